#include "controls/CWComboBox.h"

namespace kovra {

CWComboBox::CWComboBox(QWidget* parent) : QComboBox(parent) {
  keys_.reserve(100);
  connect(model(), &QAbstractItemModel::rowsInserted, this, &CWComboBox::onRowsInserted);
  connect(model(), &QAbstractItemModel::rowsRemoved, this, &CWComboBox::onRowsRemoved);
  connect(model(), &QAbstractItemModel::modelReset, this, &CWComboBox::resyncKeys);
}

void CWComboBox::onRowsInserted(const QModelIndex& parent, int first, int last) {
  if (parent.isValid() || first < 0 || last < first || first > keyCount()) return resyncKeys();
  keys_.insert(keys_.begin() + first, static_cast<size_t>(last - first + 1), 0);
}

void CWComboBox::onRowsRemoved(const QModelIndex& parent, int first, int last) {
  if (parent.isValid() || first < 0 || last < first || last >= keyCount()) return resyncKeys();
  keys_.erase(keys_.begin() + first, keys_.begin() + last + 1);
}

void CWComboBox::resyncKeys() { keys_.resize(static_cast<size_t>(count()), 0); }

int64_t CWComboBox::key(int index) const {
  return index >= 0 && index < keyCount() ? keys_[static_cast<size_t>(index)] : 0;
}

void CWComboBox::setKey(int index, int64_t value) {
  if (index >= 0 && index < keyCount()) keys_[static_cast<size_t>(index)] = value;
}

}  // namespace kovra
