#pragma once
// A 64-bit key per row of an item model, kept in step however rows are
// inserted or removed. Reading outside the rows gives 0, writing is ignored.
#include <QAbstractItemModel>

#include <cstdint>
#include <vector>

namespace kovra {

class RowKeys {
 public:
  // Follows model's rows for as long as context lives.
  void Attach(QObject* context, QAbstractItemModel* model);
  int64_t get(int row) const;
  void set(int row, int64_t value);
  int count() const { return static_cast<int>(keys_.size()); }

 private:
  void Inserted(const QModelIndex& parent, int first, int last);
  void Removed(const QModelIndex& parent, int first, int last);
  void Resync();

  QAbstractItemModel* model_ = nullptr;
  std::vector<int64_t> keys_;
};

}  // namespace kovra
