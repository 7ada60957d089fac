#pragma once
// Combo box with a 64-bit key per item. Pages fill it with the ordinary
// combo operations; the keys follow the items, so key(i) belongs to item i.
#include <QComboBox>

#include "controls/RowKeys.h"

#include <cstdint>
#include <vector>

namespace kovra {

class CWComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit CWComboBox(QWidget* parent = nullptr);

  // Reading outside the items gives 0, writing outside is ignored; a new
  // item's key is 0.
  int64_t key(int index) const;
  void setKey(int index, int64_t value);
  int keyCount() const { return keys_.count(); }

 private:
  RowKeys keys_;
};

}  // namespace kovra
