/*
 * Keeps a vector of keys index by index beside a model's top-level rows. Row signals splice it
 * directly; a signal that concerns child rows or does not fit the present size falls back to
 * resizing to the model's row count. Attach must come first, since that fallback reads the model
 * pointer.
 */
#include "controls/RowKeys.h"

namespace kovra {

void RowKeys::Attach(QObject* context, QAbstractItemModel* model) {
  model_ = model;
  keys_.reserve(100);
  // The handlers capture this, so the object must stay at its address while both context and model
  // live.
  QObject::connect(model, &QAbstractItemModel::rowsInserted, context,
                   [this](const QModelIndex& p, int first, int last) { Inserted(p, first, last); });
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, context,
                   [this](const QModelIndex& p, int first, int last) { Removed(p, first, last); });
  QObject::connect(model, &QAbstractItemModel::modelReset, context, [this] { Resync(); });
  Resync();
}

void RowKeys::Inserted(const QModelIndex& parent, int first, int last) {
  if (parent.isValid() || first < 0 || last < first || first > count()) return Resync();
  keys_.insert(keys_.begin() + first, static_cast<size_t>(last - first + 1), 0);
}

void RowKeys::Removed(const QModelIndex& parent, int first, int last) {
  if (parent.isValid() || first < 0 || last < first || last >= count()) return Resync();
  keys_.erase(keys_.begin() + first, keys_.begin() + last + 1);
}

void RowKeys::Resync() { keys_.resize(static_cast<size_t>(model_->rowCount()), 0); }

int64_t RowKeys::get(int row) const { return row >= 0 && row < count() ? keys_[static_cast<size_t>(row)] : 0; }

void RowKeys::set(int row, int64_t value) {
  if (row >= 0 && row < count()) keys_[static_cast<size_t>(row)] = value;
}

}  // namespace kovra
