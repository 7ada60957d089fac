#include "frame/CWComboBox.h"

#include "config/cp1251.h"
#include "frame/UiText.h"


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

int64_t CWComboBox::key(int index) const {
  return index >= 0 && index < count() ? itemData(index, kKeyRole).toLongLong() : 0;
}

void CWComboBox::setKey(int index, int64_t value) {
  if (index >= 0 && index < count()) setItemData(index, QVariant::fromValue<qint64>(value), kKeyRole);
}

}  // namespace kovra
