#include "controls/CWListCtrl.h"

#include <QHeaderView>

#include <algorithm>

namespace kovra {
namespace {
constexpr int kDataRole = Qt::UserRole;
}

CWListCtrl::CWListCtrl(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setSortingEnabled(false);  // pages sort on header clicks themselves
  setTextElideMode(Qt::ElideRight);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  verticalHeader()->hide();
  const int rowHeight = fontMetrics().height() + 4;
  verticalHeader()->setMinimumSectionSize(rowHeight);
  verticalHeader()->setDefaultSectionSize(rowHeight);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView* header = horizontalHeader();
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setHighlightSections(false);
  header->setSectionsClickable(true);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);

  connect(header, &QHeaderView::sectionClicked, this, &CWListCtrl::headerClicked);
  connect(this, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { emit rowDoubleClicked(row); });
  keys_.Attach(this, model());
}

int CWListCtrl::InsertItem(int position, const QString& text) {
  const int row = std::clamp(position, 0, rowCount());
  insertRow(row);
  SetItemText(row, 0, text);
  return row;
}

bool CWListCtrl::DeleteItem(int position) {
  if (position < 0 || position >= rowCount()) return false;
  removeRow(position);
  return true;
}

void CWListCtrl::DeleteAllItems() { setRowCount(0); }

int64_t CWListCtrl::key(int row) const {
  return keys_.get(row);
}

void CWListCtrl::setKey(int row, int64_t value) {
  keys_.set(row, value);
}

void CWListCtrl::SetItemData(int row, int64_t value) {
  if (row < 0 || row >= rowCount()) return;
  if (!item(row, 0) && columnCount() > 0) SetItemText(row, 0, QString());
  if (QTableWidgetItem* it = item(row, 0)) it->setData(kDataRole, QVariant::fromValue<qint64>(value));
}

int64_t CWListCtrl::GetItemData(int row) const {
  const QTableWidgetItem* it = row >= 0 && row < rowCount() ? item(row, 0) : nullptr;
  return it ? it->data(kDataRole).toLongLong() : 0;
}

bool CWListCtrl::SetItemText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
  if (QTableWidgetItem* it = item(row, column)) {
    it->setText(text);
  } else {
    auto* created = new QTableWidgetItem(text);
    created->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setItem(row, column, created);
  }
  return true;
}

QString CWListCtrl::ItemText(int row, int column) const {
  const QTableWidgetItem* it = item(row, column);
  return it ? it->text() : QString();
}

int CWListCtrl::InsertColumn(int position, const QString& heading, int width) {
  const int column = std::clamp(position, 0, columnCount());
  insertColumn(column);
  setHorizontalHeaderItem(column, new QTableWidgetItem(heading));
  setColumnWidth(column, std::max(width, 0));
  return column;
}

int CWListCtrl::SelectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  int first = -1;
  for (const QModelIndex& index : rows)
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

void CWListCtrl::SelectRow(int row) {
  if (row < 0 || row >= rowCount()) {
    clearSelection();
    return;
  }
  selectRow(row);
}

}  // namespace kovra
