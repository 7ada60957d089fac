#include "frame/CWComboBox.h"

#include "config/cp1251.h"
#include "frame/UiText.h"

#include <QStandardItemModel>

#include <algorithm>

namespace kovra {
namespace {
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kBytesRole = Qt::UserRole + 2;  // the text as cp1251, for comparing

std::string_view Bytes(const QVariant& v, QByteArray& keep) {
  keep = v.toByteArray();
  return {keep.constData(), static_cast<size_t>(keep.size())};
}
}

CWComboBox::CWComboBox(QWidget* parent, bool sorted) : QComboBox(parent), sorted_(sorted) {}

int CWComboBox::AddEntry(std::string_view cp1251, int64_t key) {
  int at = count();
  if (sorted_) {
    // The first entry that sorts after the new one: equal texts keep the
    // order in which they came.
    int lo = 0, hi = count();
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      QByteArray keep;
      if (CompareIgnoringCase(Bytes(itemData(mid, kBytesRole), keep), cp1251) <= 0) lo = mid + 1;
      else hi = mid;
    }
    at = lo;
  }
  // Adding never selects: a list that had no selection keeps none.
  const bool noneSelected = currentIndex() < 0;
  insertItem(at, FromCp(cp1251));
  if (noneSelected) setCurrentIndex(-1);
  setItemData(at, QByteArray(cp1251.data(), static_cast<qsizetype>(cp1251.size())), kBytesRole);
  setKey(at, key);
  return at;
}

void CWComboBox::SetEntries(std::vector<ListEntry> entries) {
  // Equal texts keep the order in which they came, as AddEntry keeps them.
  if (sorted_)
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ListEntry& a, const ListEntry& b) { return CompareIgnoringCase(a.text, b.text) < 0; });
  clear();
  auto* items = qobject_cast<QStandardItemModel*>(model());
  if (!items) {  // a model of someone else's: the slow way
    for (const ListEntry& e : entries) AddEntry(e.text, e.key);
    return;
  }
  QList<QStandardItem*> rows;
  rows.reserve(static_cast<qsizetype>(entries.size()));
  for (const ListEntry& e : entries) {
    auto* item = new QStandardItem(FromCp(e.text));
    item->setData(QByteArray(e.text.data(), static_cast<qsizetype>(e.text.size())), kBytesRole);
    item->setData(QVariant::fromValue<qint64>(e.key), kKeyRole);
    rows.push_back(item);
  }
  items->invisibleRootItem()->appendRows(rows);  // one insertion for all
  setCurrentIndex(-1);
}

int64_t CWComboBox::key(int index) const {
  return index >= 0 && index < count() ? itemData(index, kKeyRole).toLongLong() : 0;
}

void CWComboBox::setKey(int index, int64_t value) {
  if (index >= 0 && index < count()) setItemData(index, QVariant::fromValue<qint64>(value), kKeyRole);
}

}  // namespace kovra
