/*
 * Checks that the keys, texts, data and selection of list rows and combo items stay together
 * through inserts, deletes and sorts, and that the arrow button draws and clicks as expected. The
 * list tests get a new widget from their fixture for each test, with its columns already in place,
 * while the combo and button tests build their own. Expected contents are compared as whole lists,
 * so a misplaced neighbour shows as well as a wrong row. Sorting is checked against a plain bubble
 * sort kept here as the reference, and mouse input is sent as synthetic Qt events. Qt needs a
 * QApplication to exist before any of these widgets is built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

#include "config/cp1251.h"
#include "controls/CButtonArrow.h"
#include "frame/CWComboBox.h"
#include "controls/CWListCtrl.h"

namespace kovra {
namespace {

// Delivers the events synchronously, so their effects can be checked as soon as it returns. The
// position is in the target's own coordinates.
void Click(QWidget* target, QPoint pos, bool twice = false) {
  const QPointF local(pos), global(target->mapToGlobal(pos));
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent e(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  // The buttons argument is the state after the event, so a release of the only button held
  // reports none.
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  if (twice) {
    // Qt reports the second press of a double click as MouseButtonDblClick, in place of another
    // press.
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
  }
}

// Rows as "text:key", to compare whole lists at once.
std::vector<std::string> Rows(const CWListCtrl& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.rowCount(); ++i)
    rows.push_back(list.ItemText(i, 0).toStdString() + ":" + std::to_string(list.key(i)));
  return rows;
}

struct CWListCtrlTest : ::testing::Test {
  CWListCtrlTest() {
    list.InsertColumn(0, "Фамилия", 120);
    list.InsertColumn(1, "Имя", 80);
  }
  // Appends at the current row count, so rows already there stay above the new ones.
  void Fill(std::initializer_list<std::pair<const char*, int64_t>> rows) {
    for (auto& [text, key] : rows) {
      int r = list.InsertItem(list.rowCount(), QString::fromUtf8(text));
      list.setKey(r, key);
    }
  }
  CWListCtrl list;
};

TEST_F(CWListCtrlTest, InsertClampsThePosition) {
  // With three rows present, 99 and 3 both end as row 3 and anything negative as row 0. The new
  // row's key reads 0 until one is set. The last case is the smallest int, written as a
  // subtraction because 2147483648 does not fit an int literal.
  struct Case { int position; int row; std::vector<std::string> after; } cases[] = {
      {-5, 0, {"new:0", "a:1", "b:2", "c:3"}},
      {99, 3, {"a:1", "b:2", "c:3", "new:0"}},
      {3, 3, {"a:1", "b:2", "c:3", "new:0"}},
      {1, 1, {"a:1", "new:0", "b:2", "c:3"}},
      {-2147483647 - 1, 0, {"new:0", "a:1", "b:2", "c:3"}},
  };
  for (auto& c : cases) {
    // The cases share one list, so each must start from the same three rows.
    list.DeleteAllItems();
    Fill({{"a", 1}, {"b", 2}, {"c", 3}});
    EXPECT_EQ(list.InsertItem(c.position, "new"), c.row) << c.position;
    EXPECT_EQ(Rows(list), c.after) << c.position;
    EXPECT_EQ(list.count(), 4);
  }
}

TEST_F(CWListCtrlTest, KeysStayWithTheirRows) {
  for (int i = 0; i < 150; ++i) {
    int r = list.InsertItem(0, QString::number(i));
    ASSERT_EQ(r, 0);
    // The widening comes before the multiplication: from i = 1 on the key no longer fits 32 bits,
    // so a key cut to int would show.
    list.setKey(r, int64_t{i} * 10000000000 + 7);
    list.SetItemText(r, 1, QString("n%1").arg(i));
  }
  ASSERT_EQ(list.rowCount(), 150);
  ASSERT_EQ(list.count(), 150);
  for (int row = 0; row < 150; ++row) {
    // Every insert went in at row 0 and pushed the others down, so row 0 holds 149 and row 149
    // holds 0.
    const int i = 149 - row;
    EXPECT_EQ(list.ItemText(row, 0), QString::number(i));
    EXPECT_EQ(list.ItemText(row, 1), QString("n%1").arg(i));
    EXPECT_EQ(list.key(row), int64_t{i} * 10000000000 + 7);
  }
  // Rows removed by any means take their keys along.
  for (int row = 149; row >= 0; row -= 3) ASSERT_TRUE(list.DeleteItem(row));
  // The loop above took rows 149, 146 … 2, fifty in all, from the bottom up so that no removal
  // shifts a row still to be taken. This one goes by another call than DeleteItem and must keep
  // the keys in step too.
  list.removeRow(0);
  ASSERT_EQ(list.count(), list.rowCount());
  // Each surviving row still names its i in column 0, so its key can be worked out from the row
  // itself.
  for (int row = 0; row < list.rowCount(); ++row)
    EXPECT_EQ(list.key(row), list.ItemText(row, 0).toLongLong() * 10000000000 + 7);
}

TEST_F(CWListCtrlTest, DeleteItem) {
  Fill({{"a", 1}, {"b", 2}, {"c", 3}});
  EXPECT_TRUE(list.DeleteItem(2));
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"a:1", "b:2"}));
  EXPECT_EQ(list.count(), 2);
  // Two rows are left, so 2 is the first index past the end.
  for (int outside : {-1, 2, 1000}) {
    EXPECT_FALSE(list.DeleteItem(outside)) << outside;
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"a:1", "b:2"})) << outside;
  }
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"b:2"}));
  list.DeleteAllItems();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.key(0), 0);
  list.setKey(0, 5);  // no row: nothing to keep it with
  // The key set while there was no row must not turn up on the row that later takes that place.
  EXPECT_EQ(list.InsertItem(0, "x"), 0);
  EXPECT_EQ(list.key(0), 0);
}

TEST_F(CWListCtrlTest, CellsDataAndColumns) {
  Fill({{"Иванов", 11}});
  EXPECT_TRUE(list.SetItemText(0, 1, "Пётр"));
  EXPECT_FALSE(list.SetItemText(0, 2, "no such column"));
  EXPECT_FALSE(list.SetItemText(1, 0, "no such row"));
  EXPECT_EQ(list.ItemText(0, 1), "Пётр");
  EXPECT_EQ(list.ItemText(5, 5), "");
  list.SetItemData(0, -42);
  EXPECT_EQ(list.GetItemData(0), -42);
  EXPECT_EQ(list.GetItemData(3), 0);

  EXPECT_EQ(list.InsertColumn(1, "Отчество", 90), 1);
  EXPECT_EQ(list.InsertColumn(-3, "ID", 40), 0);
  // Four columns exist by now, so the position is cut to 4, the end.
  EXPECT_EQ(list.InsertColumn(100, "Статус", 60), 4);
  std::vector<std::pair<QString, int>> columns;
  for (int c = 0; c < list.columnCount(); ++c)
    columns.emplace_back(list.Heading(c), list.columnWidth(c));
  EXPECT_EQ(columns, (std::vector<std::pair<QString, int>>{
                         {"ID", 40}, {"Фамилия", 120}, {"Отчество", 90}, {"Имя", 80}, {"Статус", 60}}));
  // Cells move with their columns: the surname went from 0 to 1, and the first name from 1 to 2 to
  // 3 as a column went in before it twice.
  EXPECT_EQ(list.ItemText(0, 1), "Иванов");
  EXPECT_EQ(list.ItemText(0, 3), "Пётр");
}

TEST_F(CWListCtrlTest, ClicksOnHeaderAndRows) {
  Fill({{"a", 1}, {"b", 2}, {"c", 3}});
  list.resize(300, 200);
  list.show();
  // Lets the pending show and layout events run, since the positions read below depend on the
  // laid-out geometry.
  QApplication::processEvents();

  std::vector<int> headerClicks, doubleClicks;
  QObject::connect(&list, &CWListCtrl::headerClicked, [&](int c) { headerClicks.push_back(c); });
  QObject::connect(&list, &CWListCtrl::rowDoubleClicked, [&](int r) { doubleClicks.push_back(r); });

  QHeaderView* header = list.horizontalHeader();
  // The viewport, not the header itself, receives the mouse events. Ten pixels in keeps the press
  // off the section's border, where it could start a resize instead.
  Click(header->viewport(), QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
  EXPECT_EQ(headerClicks, std::vector<int>{1});

  // A click on the header selects nothing; -1 stands for no selected row.
  EXPECT_EQ(list.SelectedRow(), -1);
  const QRect second = list.visualRect(list.model()->index(1, 1));
  Click(list.viewport(), second.center());
  EXPECT_EQ(list.SelectedRow(), 1);
  EXPECT_TRUE(list.selectionModel()->isRowSelected(1, {}));  // the whole row

  const QRect third = list.visualRect(list.model()->index(2, 0));
  // The double click must be reported once, although two full clicks are sent, and its first press
  // already selects the row.
  Click(list.viewport(), third.center(), true);
  EXPECT_EQ(doubleClicks, std::vector<int>{2});
  EXPECT_EQ(list.SelectedRow(), 2);

  list.SelectRow(0);
  EXPECT_EQ(list.SelectedRow(), 0);
  list.SelectRow(-1);
  EXPECT_EQ(list.SelectedRow(), -1);
}

// The sort of the system's list pages as it was written: neighbours swapped
// while the upper text is greater (first 1023 bytes, unsigned), passes
// repeated until none swaps; a list that needed no swap is reversed.
std::vector<int> BubbleSortOrder(const std::vector<std::string>& texts) {
  // The ranges are passed as b, then a: "b sorts before a" is the same as "a is greater". Equal
  // texts are not greater, so they are never swapped and keep their order.
  auto greater = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(reinterpret_cast<const unsigned char*>(b.data()),
                                        reinterpret_cast<const unsigned char*>(b.data()) + std::min<size_t>(b.size(), 1023),
                                        reinterpret_cast<const unsigned char*>(a.data()),
                                        reinterpret_cast<const unsigned char*>(a.data()) + std::min<size_t>(a.size(), 1023));
  };
  // Holds old positions: order[i] is the index in texts of the entry that ends at place i.
  std::vector<int> order(texts.size());
  std::iota(order.begin(), order.end(), 0);
  bool anySwap = false;
  // Written as pass + 1 < size because size() - 1 would wrap around for an empty list. For n
  // entries n - 1 passes are enough.
  for (size_t pass = 0; pass + 1 < order.size(); ++pass) {
    bool swapped = false;
    for (size_t i = 0; i + 1 < order.size(); ++i) {
      if (greater(texts[order[i]], texts[order[i + 1]])) {
        std::swap(order[i], order[i + 1]);
        swapped = anySwap = true;
      }
    }
    if (!swapped) break;
  }
  // {"b", "a", "a"} swaps twice and gives 1, 2, 0. {"a", "b"} needs no swap and gives 1, 0, so
  // sorting a sorted column again turns it round. Entries that are all equal are reversed too.
  if (!anySwap) std::reverse(order.begin(), order.end());
  return order;
}

// A list whose rows are formatted from payloads: row i shows text(payload, column).
struct VirtualList : ::testing::Test {
  VirtualList() {
    for (int c = 0; c < 3; ++c) list.InsertColumn(c, QString("c%1").arg(c), 60);
    // The payload is an index into texts, read at the moment of formatting, so a test can change
    // texts afterwards and see which rows are formatted anew. A payload out of range throws.
    list.SetFormatter([this](int64_t payload, int column) { return texts.at(static_cast<size_t>(payload))[column]; });
  }
  // Declared before the list and so destroyed after it, because the list's formatter reads it.
  std::vector<std::array<std::string, 3>> texts;
  CWListCtrl list;
};

TEST_F(VirtualList, OnlyTheRowsShownAreFormatted) {
  constexpr int kRows = 50000;
  std::vector<ListRow> rows;
  for (int i = 0; i < kRows; ++i) {
    texts.push_back({"n" + std::to_string(i), std::to_string(i % 7), "x"});
    rows.push_back({int64_t{i} + 1000000000000, i});
  }
  list.SetRows(std::move(rows));
  list.resize(400, 300);
  list.show();
  QApplication::processEvents();
  list.repaint();
  // Taken before the ItemText calls below, which format cells themselves.
  const int64_t drawn = list.formattedCells();
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, 3 * 3 * 40);  // a screenful, not 150,000 cells
  EXPECT_EQ(list.count(), kRows);
  EXPECT_EQ(list.ItemText(kRows - 1, 0), "n49999");  // formatted when asked
  EXPECT_EQ(list.key(kRows - 1), 1000000049999);
  EXPECT_EQ(list.GetItemData(kRows - 1), 1000000049999);  // item data follows the key
  EXPECT_EQ(list.payload(kRows - 1), kRows - 1);

  // A new set of rows keeps the columns as the page laid them out.
  list.setColumnWidth(1, 123);
  list.SetRows({{1, 0}});
  EXPECT_EQ(list.columnWidth(1), 123);
  EXPECT_EQ(list.columnWidth(2), 60);
}

TEST_F(VirtualList, SortGivesTheBubbleSortsOrder) {
  // A fixed seed gives the same rows on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Covers the empty text, letter case, bytes above 0x7F, which must sort after ASCII, and "10"
  // before "9", as text. The two long entries differ only past byte 1023, so they count as equal
  // and must keep their order.
  std::vector<std::string> words = {"", "a", "A", "b", "\xC0\xE1", "\xE0", "\xFF", "10", "9", "a b",
                                    std::string(1100, 'z') + "1", std::string(1100, 'z') + "0"};
  std::vector<ListRow> rows;
  for (int i = 0; i < 300; ++i) {
    // Braces evaluate left to right, which fixes which of the two draws goes to which column.
    texts.push_back({words[rng() % words.size()], words[rng() % words.size()], std::to_string(i)});
    rows.push_back({i, i});
  }
  list.SetRows(rows);
  auto keys = [&] {
    std::vector<int> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(static_cast<int>(list.key(i)));
    return out;
  };
  // Each sort starts from the order the last one left, which also decides the order of equal
  // texts. The second 1 meets a sorted column and so checks the reversal.
  for (int column : {0, 1, 1, 2, 0}) {
    std::vector<std::string> shown;
    for (int i = 0; i < list.count(); ++i) shown.push_back(list.ItemTextCp(i, column));
    std::vector<int> expected;
    const std::vector<int> before = keys();
    // Turns the old positions into keys; they must be read before the sort moves the rows.
    for (int k : BubbleSortOrder(shown)) expected.push_back(before[static_cast<size_t>(k)]);
    list.SortByColumn(column);
    EXPECT_EQ(keys(), expected) << column;
  }
}

TEST_F(VirtualList, RowsKeepTheirKeysDataAndSelectionThroughASort) {
  texts = {{"b", "", ""}, {"c", "", ""}, {"a", "", ""}};
  list.SetRows({{10, 0}, {20, 1}, {30, 2}});
  const int own = list.InsertItem(1, "d");  // a row with texts of its own
  list.setKey(own, 40);
  list.SetItemText(own, 1, "own");
  // Row 0 is "b" with key 10. Its data now differs from its key, so the check after the sort can
  // tell them apart.
  list.SetItemData(0, 99);
  list.SelectRow(0);
  list.SortByColumn(0);
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"a:30", "b:10", "c:20", "d:40"}));
  EXPECT_EQ(list.GetItemData(1), 99);
  EXPECT_EQ(list.SelectedRow(), 1);  // the selection went along with its row
  EXPECT_EQ(list.ItemText(3, 1), "own");

  // A formatted row written to keeps its texts; a changed payload shows anew.
  list.SetItemText(0, 2, "kept");
  // Payload 2 belongs to row 0, "a". Writing one cell above fixed all the row's texts, so this
  // change must not show.
  texts[2][0] = "z";
  EXPECT_EQ(list.ItemText(0, 0), "a");
  EXPECT_EQ(list.ItemText(0, 2), "kept");
  texts[0][0] = "B";
  // Row 1 has payload 0 and no texts of its own, so it picks up the "B" once it is told of the
  // change.
  list.RowChanged(1);
  EXPECT_EQ(list.ItemText(1, 0), "B");
  EXPECT_EQ(list.InsertRow(-3, {50, 1}), 0);
  EXPECT_EQ(list.ItemText(0, 0), "c");
  // The four sorted rows and the one just put in front make five, so 100 is cut to 5.
  EXPECT_EQ(list.InsertRow(100, {60, 0}), 5);
  list.SortByColumn(9);  // no such column: nothing moves
  // A reversal, as for a column that needs no swap, would have put key 50 here.
  EXPECT_EQ(list.key(5), 60);
}

TEST(CWComboBox, KeysFollowTheItems) {
  CWComboBox combo;
  auto keys = [&] {
    std::vector<std::pair<QString, int64_t>> v;
    for (int i = 0; i < combo.count(); ++i) v.emplace_back(combo.itemText(i), combo.key(i));
    return v;
  };
  combo.addItems({"a", "b", "c"});
  for (int i = 0; i < 3; ++i) combo.setKey(i, 100 + i);
  combo.insertItem(1, "x");
  // A negative index goes to the front and moves the keys already set one place on.
  combo.insertItem(-7, "first");
  combo.setKey(0, -1);
  EXPECT_EQ(keys(), (std::vector<std::pair<QString, int64_t>>{
                        {"first", -1}, {"a", 100}, {"x", 0}, {"b", 101}, {"c", 102}}));
  combo.removeItem(3);
  // An index past the end removes nothing.
  combo.removeItem(77);
  EXPECT_EQ(keys(), (std::vector<std::pair<QString, int64_t>>{
                        {"first", -1}, {"a", 100}, {"x", 0}, {"c", 102}}));
  EXPECT_EQ(combo.key(4), 0);
  combo.setKey(4, 9);
  combo.clear();
  combo.addItem("z");
  // Neither the -1 once set for item 0 nor the key set past the end may survive clear().
  EXPECT_EQ(combo.key(0), 0);
}

// A sorted combo puts each entry at its place, letter case ignored, and the
// keys stay with their entries, so a pick reads the right patient.
TEST(CWComboBox, SortedEntriesKeepTheirKeys) {
  CWComboBox combo(nullptr, true);
  const std::pair<const char*, int64_t> added[] = {
      {"Иванова Анна", 7}, {"иванов Пётр", 3}, {"Абрамов", 12}, {"Иванова Анна", 8}, {"42", 1}, {"Яковлев", 5000000000}};
  for (const auto& [text, key] : added) combo.AddEntry(Cp(text), key);
  std::vector<std::pair<QString, int64_t>> got;
  for (int i = 0; i < combo.count(); ++i) got.emplace_back(combo.itemText(i), combo.key(i));
  // The space after "иванов" sorts before the "а" of "Иванова", whatever the case of the first
  // letter. The two equal names stay in the order they were added, 7 then 8.
  EXPECT_EQ(got, (std::vector<std::pair<QString, int64_t>>{{"42", 1},
                                                          {"Абрамов", 12},
                                                          {"иванов Пётр", 3},
                                                          {"Иванова Анна", 7},
                                                          {"Иванова Анна", 8},
                                                          {"Яковлев", 5000000000}}));
  combo.removeItem(0);
  EXPECT_EQ(combo.key(0), 12);
}

// The button's picture, where light grey is the face, dark the arrow and
// middle grey its right edge.
TEST(CButtonArrow, DrawsTheArrowWhereItBelongs) {
  const QRgb face = 0xC8C8C8, dark = 0x646464, edge = 0x969696;  // RGB 200, 100, 150
  struct Size { int w, h; } sizes[] = {{17, 21}, {15, 14}, {24, 24}, {16, 20}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    CButtonArrow button;
    button.resize(w, h);
    const QImage img = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The checks below take one image pixel for one widget pixel and would read outside a smaller
    // image.
    ASSERT_EQ(img.size(), QSize(w, h));
    // For 17x21 the tip is at x 10, y 16.
    const int tipX = w / 2 + 2, tipY = h - 5;
    // Masks off the alpha byte, so that pixels compare equal to the plain RGB values above.
    auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };

    for (int y = 0; y < h; ++y) {
      std::vector<int> darks, edges;
      for (int x = 0; x < w; ++x) {
        const QRgb c = at(x, y);
        if (c == dark) {
          darks.push_back(x);
        } else if (c == edge) {
          edges.push_back(x);
        } else {
          // No blended shades are allowed, so smoothed edges would fail here.
          EXPECT_EQ(c, face) << x << "," << y;
        }
      }
      // The arrow's rows run from 5 to tipY, and its edge may reach one row further.
      if (y < 5 || y > tipY + 1) {
        EXPECT_TRUE(darks.empty() && edges.empty()) << y;
        continue;
      }
      if (y == 5) {
        // For width 17 that is x 3 to 16, 14 pixels.
        EXPECT_EQ(darks.size(), size_t(w - 3));  // the top edge, from x 3 to the right
      }
      if (y > tipY) {
        EXPECT_TRUE(darks.empty()) << y;
      }
      // One dark run per row starting no further left than x 3, and the
      // light edge only to its right.
      if (!darks.empty()) {
        EXPECT_GE(darks.front(), 3) << y;
        // The x values were collected in rising order, so the span equals the count only if there
        // is no gap: 3, 4, 6 spans 4 but counts 3.
        EXPECT_EQ(darks.back() - darks.front() + 1, int(darks.size())) << y;
        for (int x : edges) {
          EXPECT_GT(x, darks.back()) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(at(tipX, tipY), dark);           // the tip
    EXPECT_NE(at(tipX, tipY + 1), dark);
    // The mean of the corners (3, 5), (w, 5) and the tip, which lies inside the triangle: for
    // 17x21 it is x 10, y 8.
    EXPECT_EQ(at((3 + w + tipX) / 3, (5 + 5 + tipY) / 3), dark);  // the middle
    EXPECT_EQ(at(tipX + 1, tipY), edge);       // the edge beside the tip
    EXPECT_EQ(at(w - 1, h - 1), face);         // the bottom right pixel is still face
  }
}

TEST(CButtonArrow, ClickIsAnOrdinaryButtonClick) {
  CButtonArrow button;
  button.resize(16, 20);
  button.show();
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  Click(&button, QPoint(8, 10));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace kovra
