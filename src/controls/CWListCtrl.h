#pragma once
// Report list of the pages: columns with headings, grid lines, whole rows
// selected, and a 64-bit key per row. The keys follow the rows however rows
// are inserted or removed, so key(i) always belongs to row i.
#include <QTableWidget>

#include "controls/RowKeys.h"

#include <cstdint>
#include <vector>

namespace kovra {

class CWListCtrl : public QTableWidget {
  Q_OBJECT

 public:
  explicit CWListCtrl(QWidget* parent = nullptr);

  // Inserts a row whose first column holds text; position is clamped to
  // 0 … count. The new row's key is 0. Returns the row's index.
  int InsertItem(int position, const QString& text);
  // False when there is no such row (nothing is deleted then).
  bool DeleteItem(int position);
  void DeleteAllItems();

  // Appends nothing beyond the rows: reading outside gives 0, writing
  // outside is ignored.
  int64_t key(int row) const;
  void setKey(int row, int64_t value);
  int count() const { return keys_.count(); }

  // The row's item data, which pages keep equal to its key.
  void SetItemData(int row, int64_t value);
  int64_t GetItemData(int row) const;

  // False for a cell outside the rows and columns.
  bool SetItemText(int row, int column, const QString& text);
  QString ItemText(int row, int column) const;

  // Inserts a column at position (clamped) with its heading and width in
  // pixels; returns its index.
  int InsertColumn(int position, const QString& heading, int width);

  // The first selected row, -1 when none; selecting -1 clears the selection.
  int SelectedRow() const;
  void SelectRow(int row);

 signals:
  void headerClicked(int column);
  void rowDoubleClicked(int row);

 private:
  RowKeys keys_;
};

}  // namespace kovra
