#pragma once
// Report list of the pages: columns with headings, grid lines, whole rows
// selected, and a 64-bit key per row. The keys follow the rows however rows
// are inserted, removed or sorted, so key(i) always belongs to row i.
//
// The list is virtual: a row either holds its own texts (rows made with
// InsertItem) or a payload that the page's formatter turns into texts when
// the row is drawn or sorted. A list of 50,000 patients costs a vector of
// small rows; only the rows on screen are ever formatted.
#include <QTableView>

#include "controls/column_sort.h"
#include "frame/WindowFrame.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kovra {

class ListModel;

// A row formatted on demand: its key (also its item data) and what the
// formatter is told.
struct ListRow {
  int64_t key = 0;
  int64_t payload = 0;
};

class CWListCtrl : public QTableView {
  Q_OBJECT

 public:
  explicit CWListCtrl(QWidget* parent = nullptr);
  ~CWListCtrl() override;

  // The factory of a list in a window's template.
  static QWidget* Make(QWidget* parent, const ControlSpec& control);

  // Columns that share the list's width in proportion to their shares;
  // refitted whenever the list changes size or gains rows, until the user
  // drags a column's edge: from then on the widths are the user's.
  void SetColumns(const std::vector<ListColumn>& columns);

  // The cp1251 text of a column for a formatted row's payload.
  using Formatter = std::function<std::string(int64_t payload, int column)>;
  void SetFormatter(Formatter formatter);

  // Replaces every row by formatted rows, in this order.
  void SetRows(std::vector<ListRow> rows);
  // Inserts one formatted row; position is clamped to 0 … count. Returns its index.
  int InsertRow(int position, const ListRow& row);
  // The row's payload changed (or what it shows): it is formatted again.
  void RowChanged(int row);
  int64_t payload(int row) const;

  // Inserts a row whose first column holds text; position is clamped to
  // 0 … count. The new row's key is 0. Returns the row's index.
  int InsertItem(int position, const QString& text);
  // False when there is no such row (nothing is deleted then).
  bool DeleteItem(int position);
  void DeleteAllItems();

  // Reading outside the rows gives 0, writing outside is ignored.
  int64_t key(int row) const;
  void setKey(int row, int64_t value);
  int count() const;
  int rowCount() const { return count(); }
  int columnCount() const;
  void removeRow(int row) { DeleteItem(row); }

  // The row's item data, which pages keep equal to its key.
  void SetItemData(int row, int64_t value);
  int64_t GetItemData(int row) const;

  // False for a cell outside the rows and columns. Writing a cell of a
  // formatted row makes the row keep its texts from then on.
  bool SetItemText(int row, int column, const QString& text);
  QString ItemText(int row, int column) const;
  std::string ItemTextCp(int row, int column) const;  // cp1251

  // Inserts a column at position (clamped) with its heading and width in
  // pixels; returns its index.
  int InsertColumn(int position, const QString& heading, int width);
  QString Heading(int column) const;

  // The order of a click on a heading: ascending by the column's text,
  // bytewise, equal texts keeping their order; an ascending list is reversed.
  // Rows move whole, with their keys, data and selection.
  void SortByColumn(int column);

  // The first selected row, -1 when none; selecting -1 clears the selection.
  int SelectedRow() const;
  void SelectRow(int row);

  // How many cell texts the formatter made so far (for tests and benchmarks).
  int64_t formattedCells() const;

 signals:
  void headerClicked(int column);
  void rowDoubleClicked(int row);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  // A cell cut at its column's end shows its whole text on hover.
  bool viewportEvent(QEvent* e) override;

 private:
  void FitColumns();

  ListModel* model_;
  std::vector<int> shares_;
  int firstNeeds_ = 0;  // the first column's widest text on the first screen, in pixels
  bool fitting_ = false;    // the columns are being fitted, not dragged
  bool userWidths_ = false; // the user dragged a column's edge: the widths are the user's
  void MeasureFirstColumn();
};

}  // namespace kovra
