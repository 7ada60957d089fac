#pragma once
// Combo box with a 64-bit key per entry. The key is the entry's own data, so
// it stays with its entry however entries are inserted, removed or sorted.
// A sorted combo inserts each new entry at its place in the order of the
// texts, letter case ignored.
#include <QComboBox>

#include <cstdint>
#include <string_view>
#include <vector>

#include "frame/list_entry.h"

namespace kovra {

class CWComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit CWComboBox(QWidget* parent = nullptr, bool sorted = false);

  bool sorted() const { return sorted_; }
  // Appends, or inserts in order when sorted; returns the entry's index.
  int AddEntry(std::string_view cp1251, int64_t key);
  // Replaces every entry with these, in the order that AddEntry one by one
  // into an empty box would give, and selects none.
  void SetEntries(std::vector<ListEntry> entries);

  // Reading outside the entries gives 0, writing outside is ignored; an
  // entry added without one has key 0.
  int64_t key(int index) const;
  void setKey(int index, int64_t value);

 private:
  bool sorted_;
};

}  // namespace kovra
