/*
 * Shows a table whose cell texts are made when a row is painted, measured or sorted, unless the
 * row holds its own. The model owns rows and headings and brackets its structural changes with
 * Qt's begin and end calls, so the view and its selection stay in step; the widget forwards to it
 * and looks after column widths. Widths depend on shared state: the shares, the measured need of
 * the first column, and two flags that tell fitting from dragging. Set columns and formatter
 * before the rows, because SetRows does the measuring and skips it while there are no shares.
 */
#include "controls/CWListCtrl.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <memory>

#include "controls/column_sort.h"
#include "frame/UiText.h"

namespace kovra {

// The rows behind the list. A row keeps its own texts only when a page wrote
// them; otherwise the formatter makes them from the payload when asked.
class ListModel : public QAbstractTableModel {
 public:
  // Can be moved but not copied, because it owns its texts through a unique_ptr. The key and data
  // start out equal for formatted rows but are separate values: writing one leaves the other
  // alone.
  struct Row {
    int64_t key = 0;
    int64_t data = 0;
    int64_t payload = 0;
    std::unique_ptr<std::vector<QString>> texts;  // null: formatted
  };

  explicit ListModel(QObject* parent) : QAbstractTableModel(parent) {}

  // A valid parent gets 0 because the table is flat: no cell has children.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
  }
  // Roles other than the display text get an empty value, so fonts, colours and alignment come
  // from the delegate, and tooltips from viewportEvent.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return Text(index.row(), index.column());
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
    return headings_[static_cast<size_t>(section)];
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
  }

  bool HasRow(int row) const { return row >= 0 && row < rowCount(); }
  bool HasCell(int row, int column) const { return HasRow(row) && column >= 0 && column < columnCount(); }
  // Neither overload checks the row; callers test HasRow or HasCell first, or pass an index they
  // have just counted.
  Row& at(int row) { return rows_[static_cast<size_t>(row)]; }
  const Row& at(int row) const { return rows_[static_cast<size_t>(row)]; }

  // A row's own texts may be fewer than the columns: a row from InsertItem holds one, so columns 1
  // and up read as empty rather than past the end of the vector.
  QString Text(int row, int column) const {
    if (!HasCell(row, column)) return {};
    const Row& r = at(row);
    if (r.texts) return column < static_cast<int>(r.texts->size()) ? (*r.texts)[static_cast<size_t>(column)] : QString();
    return FromCp(Format(r.payload, column));
  }
  // For a formatted row the formatter's bytes are returned directly, sparing Sort a conversion to
  // QString and back for every row.
  std::string TextCp(int row, int column) const {
    if (!HasCell(row, column)) return {};
    const Row& r = at(row);
    if (r.texts) return ToCpOrEmpty(Text(row, column));
    return Format(r.payload, column);
  }
  std::string Format(int64_t payload, int column) const {
    if (!formatter_) return {};
    ++formatted_;
    return formatter_(payload, column);
  }

  // The reset makes the view ask for all texts again, and it also drops the selection. Rows that
  // hold their own texts go on showing those.
  void SetFormatter(CWListCtrl::Formatter f) {
    beginResetModel();
    formatter_ = std::move(f);
    endResetModel();
  }

  void SetRows(std::vector<ListRow> rows) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(rows.size());
    for (const ListRow& r : rows) rows_.push_back(Row{r.key, r.key, r.payload, nullptr});
    endResetModel();
  }

  // The clamped position is computed before beginInsertRows, since Qt must be told the real index:
  // position 99 in a list of 3 rows becomes 3, position -1 becomes 0.
  int Insert(int position, Row row) {
    const int at = std::clamp(position, 0, rowCount());
    beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    endInsertRows();
    return at;
  }

  bool Remove(int row) {
    if (!HasRow(row)) return false;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    return true;
  }

  void Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
  }

  // Without columns there is no last cell to name, hence the column test. A row that holds its own
  // texts is repainted but shows the same as before.
  void Changed(int row) {
    if (HasRow(row) && columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }

  bool SetText(int row, int column, const QString& text) {
    if (!HasCell(row, column)) return false;
    Row& r = at(row);
    if (!r.texts) {
      // From now on the row keeps what it shows.
      auto texts = std::make_unique<std::vector<QString>>();
      for (int c = 0; c < columnCount(); ++c) texts->push_back(Text(row, c));
      // Assigned after the loop because Text looks at r.texts: were it set earlier, the loop would
      // read the new, still empty vector instead of asking the formatter. From here on a changed
      // payload no longer alters what the row shows.
      r.texts = std::move(texts);
    }
    // Writing column 3 of a row that holds one text grows it to 4, with columns 1 and 2 left
    // empty.
    if (static_cast<int>(r.texts->size()) <= column) r.texts->resize(static_cast<size_t>(column) + 1);
    (*r.texts)[static_cast<size_t>(column)] = text;
    emit dataChanged(index(row, column), index(row, column));
    return true;
  }

  int InsertColumn(int position, const QString& heading) {
    const int at = std::clamp(position, 0, columnCount());
    beginInsertColumns({}, at, at);
    headings_.insert(headings_.begin() + at, heading);
    // Own texts must shift with the headings: {a, b, c} with a column inserted at 1 becomes {a,
    // empty, b, c}. Shorter rows need nothing, as missing texts read as empty. Formatted rows are
    // not touched either; their formatter is simply asked with the new column numbers.
    for (Row& r : rows_)
      if (r.texts && static_cast<int>(r.texts->size()) > at) r.texts->insert(r.texts->begin() + at, QString());
    endInsertColumns();
    return at;
  }

  // Texts are collected once up front, so the formatter runs once per formatted row and not once
  // per comparison. The result, order, lists old row numbers by new position.
  void Sort(int column) {
    if (column < 0 || column >= columnCount()) return;
    std::vector<std::string> texts;
    texts.reserve(rows_.size());
    for (int i = 0; i < rowCount(); ++i) texts.push_back(TextCp(i, column));
    const std::vector<int> order = ColumnSortOrder(texts);

    // Must come before the rows move: the selection turns itself into persistent indexes on this
    // signal, and those are what gets remapped below.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
      // The inverse of order, needed to carry indexes over. With order {2, 0, 1} old row 2 goes to
      // 0, old row 0 to 1 and old row 1 to 2, so newRowOf is {1, 2, 0}.
      newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
      sorted.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
      after.push_back(index(newRowOf[static_cast<size_t>(i.row())], i.column()));
    // Moves selection and current cell along with their rows; without it they would stay at the
    // old row numbers and point at other records. It has to happen before layoutChanged.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }

  int64_t formatted() const { return formatted_; }

 private:
  std::vector<Row> rows_;
  std::vector<QString> headings_;
  CWListCtrl::Formatter formatter_;
  // Mutable because texts are made inside const reads. Painting, sorting, measuring and the
  // copying in SetText all add to it; a call without a formatter does not.
  mutable int64_t formatted_ = 0;
};

namespace {

// A report list's cell: its text on one line, cut with an ellipsis where the
// column ends, on the selection's colours when selected. The style's full
// item drawing costs several times as much for every cell on screen.
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    // Filled before the test for empty text, so that a selected row is highlighted across its
    // empty cells too.
    if (selected) p->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    constexpr int kMargin = 3;
    const QRect r = option.rect.adjusted(kMargin, 0, -kMargin, 0);
    p->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, option.fontMetrics.elidedText(text, Qt::ElideRight, r.width()));
  }
};

}  // namespace

// Model and delegate are children of the list, so Qt deletes them with it.
CWListCtrl::CWListCtrl(QWidget* parent) : QTableView(parent), model_(new ListModel(this)) {
  setModel(model_);
  setItemDelegate(new CellDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setSortingEnabled(false);  // pages sort on header clicks themselves
  setTextElideMode(Qt::ElideRight);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  // Fixed row heights: the view never measures rows it does not show.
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
  // The signal also fires when code sets a width, so fitting_ marks those changes. A list without
  // shares has nothing to refit and never sets the flag.
  connect(header, &QHeaderView::sectionResized, this, [this] {
    if (!fitting_ && !shares_.empty()) userWidths_ = true;
  });
  connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { emit rowDoubleClicked(i.row()); });
}

CWListCtrl::~CWListCtrl() = default;

void CWListCtrl::SetFormatter(Formatter formatter) { model_->SetFormatter(std::move(formatter)); }

// Measuring comes first because FitColumns passes firstNeeds_ on to the width calculation.
void CWListCtrl::SetRows(std::vector<ListRow> rows) {
  model_->SetRows(std::move(rows));
  MeasureFirstColumn();
  FitColumns();
}

// The rows a first screen shows (formatted for it anyway) and a few dozen
// spread over the rest: a list of thousands is never read whole for a width.
void CWListCtrl::MeasureFirstColumn() {
  firstNeeds_ = 0;
  // Without shares the widths are not fitted, so no row is formatted just to be measured.
  if (shares_.empty()) return;
  const int rows = model_->rowCount();
  const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
  // One row more than fits, for the partly visible one. A height of 400 with rows of 20 gives 21;
  // a list not yet laid out still measures up to two.
  const int screen = std::min(rows, std::max(1, contentsRect().height() / rowHeight) + 1);
  const QFontMetrics metrics(font());
  auto measure = [&](int r) { firstNeeds_ = std::max(firstNeeds_, metrics.horizontalAdvance(model_->Text(r, 0))); };
  for (int r = 0; r < screen; ++r) measure(r);
  constexpr int kSpread = 32;
  // Even steps that end on the last row: with 1000 rows and a screen of 21, k = 1 reads row 51 and
  // k = 32 row 999. When few rows remain, some are measured more than once. The 64-bit product
  // keeps long lists from overflowing.
  for (int k = 1; k <= kSpread && rows > screen; ++k) measure(screen + static_cast<int>(int64_t{rows - screen - 1} * k / kSpread));
  // Room for the cell's margins, added only when some text was found, so that 0 keeps meaning no
  // need.
  if (firstNeeds_ > 0) firstNeeds_ += 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
}

// Refits because one more row may call for the scroll bar, but does not measure the new text:
// firstNeeds_ stays as the last SetRows left it.
int CWListCtrl::InsertRow(int position, const ListRow& row) {
  const int at = model_->Insert(position, ListModel::Row{row.key, row.key, row.payload, nullptr});
  FitColumns();
  return at;
}

QWidget* CWListCtrl::Make(QWidget* parent, const ControlSpec&) { return new CWListCtrl(parent); }

// Expects a list without columns: headings are appended at the end, while shares are matched to
// columns counted from 0.
void CWListCtrl::SetColumns(const std::vector<ListColumn>& columns) {
  shares_.clear();
  userWidths_ = false;
  // Needed from the second column on: shares_ is no longer empty then, and setting a width would
  // pass for a drag by the user.
  fitting_ = true;
  for (const ListColumn& c : columns) {
    InsertColumn(columnCount(), QString::fromUtf8(c.heading), 0);
    shares_.push_back(c.share);
  }
  fitting_ = false;
  FitColumns();
}

// Qt also sends this when a scroll bar appears or goes, as it reports the viewport's size, so the
// columns are then refitted to the room really left.
void CWListCtrl::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  FitColumns();
}

bool CWListCtrl::viewportEvent(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QTableView::viewportEvent(e);
  auto* help = static_cast<QHelpEvent*>(e);
  const QModelIndex at = indexAt(help->pos());
  const QString text = at.isValid() ? model_->Text(at.row(), at.column()) : QString();
  // An invalid index gives an empty rectangle, but its text is empty too, so the tip is hidden. In
  // a cell 100 pixels wide a text of 95 shows its tip and one of 94 does not.
  const QRect cell = visualRect(at);
  constexpr int kMargins = 6;  // the cell delegate's, both sides
  if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > cell.width() - kMargins)
    QToolTip::showText(help->globalPos(), text, viewport(), cell);
  else
    QToolTip::hideText();
  // Reported as handled, so the base class does not go on to look for a tooltip of its own.
  return true;
}

// The viewport follows the list's size only once it is shown: measure the list.
void CWListCtrl::FitColumns() {
  if (shares_.empty() || userWidths_) return;
  int w = contentsRect().width();
  // The scroll bar the rows are about to need takes its room now: fitted
  // to the width without it, the columns would need a horizontal one.
  const int header = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
  // For example 30 rows of 20 pixels need 600, more than the 475 left by a height of 500 and a
  // header of 25. Widened to 64 bits so that the product cannot overflow.
  const bool needsBar = static_cast<int64_t>(model_->rowCount()) * verticalHeader()->defaultSectionSize() >
                        contentsRect().height() - header;
  if (verticalScrollBar()->isVisible() || (needsBar && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff))
    w -= verticalScrollBar()->isVisible() ? verticalScrollBar()->width()
                                          : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const std::vector<int> widths = ColumnWidths(shares_, w, firstNeeds_);
  // Tells the sectionResized handler that these widths are not the user's; otherwise the first fit
  // would also be the last.
  fitting_ = true;
  for (size_t c = 0; c < widths.size(); ++c) setColumnWidth(static_cast<int>(c), widths[c]);
  fitting_ = false;
}

void CWListCtrl::RowChanged(int row) { model_->Changed(row); }

int64_t CWListCtrl::payload(int row) const { return model_->HasRow(row) ? model_->at(row).payload : 0; }

// Only column 0 gets a text. Add the columns beforehand: inserting one at 0 later moves this text
// on to column 1.
int CWListCtrl::InsertItem(int position, const QString& text) {
  auto texts = std::make_unique<std::vector<QString>>();
  texts->push_back(text);
  return model_->Insert(position, ListModel::Row{0, 0, 0, std::move(texts)});
}

bool CWListCtrl::DeleteItem(int position) { return model_->Remove(position); }

void CWListCtrl::DeleteAllItems() { model_->Clear(); }

int64_t CWListCtrl::key(int row) const { return model_->HasRow(row) ? model_->at(row).key : 0; }

// No change is announced, since the key is neither displayed nor given to the formatter.
void CWListCtrl::setKey(int row, int64_t value) {
  if (model_->HasRow(row)) model_->at(row).key = value;
}

int CWListCtrl::count() const { return model_->rowCount(); }

int CWListCtrl::columnCount() const { return model_->columnCount(); }

void CWListCtrl::SetItemData(int row, int64_t value) {
  if (model_->HasRow(row)) model_->at(row).data = value;
}

int64_t CWListCtrl::GetItemData(int row) const { return model_->HasRow(row) ? model_->at(row).data : 0; }

bool CWListCtrl::SetItemText(int row, int column, const QString& text) { return model_->SetText(row, column, text); }

QString CWListCtrl::ItemText(int row, int column) const { return model_->Text(row, column); }

std::string CWListCtrl::ItemTextCp(int row, int column) const { return model_->TextCp(row, column); }

int CWListCtrl::InsertColumn(int position, const QString& heading, int width) {
  const int column = model_->InsertColumn(position, heading);
  setColumnWidth(column, std::max(width, 0));
  return column;
}

QString CWListCtrl::Heading(int column) const {
  return model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void CWListCtrl::SortByColumn(int column) { model_->Sort(column); }

// Qt does not promise the selected rows in ascending order, so the smallest is searched for.
int CWListCtrl::SelectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  int first = -1;
  for (const QModelIndex& index : rows)
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

// Any row outside the list clears the selection, not just -1.
void CWListCtrl::SelectRow(int row) {
  if (!model_->HasRow(row)) {
    clearSelection();
    return;
  }
  selectRow(row);
}

int64_t CWListCtrl::formattedCells() const { return model_->formatted(); }

}  // namespace kovra
