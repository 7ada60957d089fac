/*
 * Turns test steps into the Qt events or widget calls that a user's action would produce. The
 * overloads taking a WindowFrame and an id look the control up, check that it is shown, and hand
 * over to the overload for the widget itself where there is one. A failed ASSERT returns from the
 * helper it stands in, not from the test, so the caller carries on unless it checks for failure.
 * Steps in the tree share one lookup, which opens and scrolls the tree before any click position
 * is computed.
 */
#include "support/Hands.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "controls/CWLocationTree.h"
#include "frame/Seams.h"

namespace kovra::test {

// Key presses carrying the text, as a keyboard sends them in any layout.
void Keys(QWidget* w, const QString& text) {
  for (QChar c : text) {
    // Qt's key codes for ASCII letters are the upper-case ones, so 'a' and 'A' both give 0x41 and
    // the event's text keeps the case. Other characters have no code here; the widget has to go by
    // the text.
    const int key = c.unicode() < 128 ? static_cast<int>(c.toUpper().unicode()) : static_cast<int>(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

void Scan(const QString& text, int msApart) {
  for (QChar c : text) {
    // Asked again for each character, since a field may pass the focus on in the middle of a scan.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no field has the keyboard focus";
    Keys(focus, QString(c));
    // Runs the event loop, so timers and queued signals get their turn between two keys.
    QTest::qWait(msApart);
  }
  // The last character may have moved the focus too, and Enter belongs to whatever has it now.
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_Return);
}

void Click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  // A check box may be laid out much wider than its label, and a click in the empty part does
  // nothing; 7 pixels from the left edge falls on the box.
  const QPoint where = qobject_cast<QPushButton*>(button) ? button->rect().center() : QPoint(7, button->height() / 2);
  QTest::mouseClick(button, Qt::LeftButton, {}, where);
}

void DoubleClick(QWidget* widget, QPoint at) {
  const QPointF local(at), global(widget->mapToGlobal(at));
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    // An event reports the buttons held after it: none after a release, the left one after a press
    // or double click.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
  }
}

void Press(WindowFrame& ui, int id) {
  auto* button = ui.Get<QAbstractButton>(id);
  ASSERT_TRUE(ui.IsShown(id)) << "button " << id << " is hidden";
  ASSERT_TRUE(button->isEnabled()) << "button " << id << " is disabled";
  Click(button);
}

void Type(QLineEdit* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  // Deleting by key goes through the field's own key handling, and leaves it empty when text is
  // empty.
  QTest::keyClick(field, Qt::Key_Delete);
  Keys(field, text);
  // Catches a field that refused or changed a key: "12a" typed where a validator takes digits
  // alone would leave "12".
  ASSERT_EQ(field->text(), text);
}

void TypeAtEnd(QLineEdit* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  // Moves without selecting; a selection left standing would be replaced by the first key.
  field->end(false);
  Keys(field, text);
}

void BackSpace(QLineEdit* field, int times) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  // The cursor is not moved first. If something is selected, the first press removes all of it.
  for (int i = 0; i < times; ++i) QTest::keyClick(field, Qt::Key_Backspace);
}

void Type(QPlainTextEdit* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  const QStringList lines = text.split(u'\n');
  // "a\n\nb" splits into "a", "" and "b": Return goes out before the second and third, and the
  // empty line sends no other key.
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(field, Qt::Key_Return);
    Keys(field, lines[i]);
  }
  ASSERT_EQ(field->toPlainText(), text);
}

void Paste(QLineEdit* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  // Replaces the selection in one change without key events. The result is not compared, unlike in
  // Type.
  field->insert(text);
}

void Paste(WindowFrame& ui, int id, const QString& text) {
  ASSERT_TRUE(ui.IsShown(id)) << "field " << id << " is hidden";
  Paste(ui.Get<QLineEdit>(id), text);
}

void Type(WindowFrame& ui, int id, const QString& text) {
  ASSERT_TRUE(ui.IsShown(id)) << "field " << id << " is hidden";
  if (auto* lines = qobject_cast<QPlainTextEdit*>(ui.Control(id)))
    Type(lines, text);
  else
    Type(ui.Get<QLineEdit>(id), text);
}

void Choose(WindowFrame& ui, int id, int index) {
  auto* combo = ui.Get<QComboBox>(id);
  ASSERT_TRUE(ui.IsShown(id)) << "combo " << id << " is hidden";
  ASSERT_LT(index, combo->count());
  combo->setCurrentIndex(index);
  // Setting the index from code does not emit activated, which Qt keeps for the user's choice. It
  // comes after the index is set, so handlers read the new entry, and also when the same entry is
  // chosen again.
  emit combo->activated(index);
}

bool ChooseKey(WindowFrame& ui, int id, int64_t key) {
  for (int i = 0; i < ui.Count(id); ++i)
    if (ui.ItemKey(id, i) == key) {
      Choose(ui, id, i);
      return true;
    }
  // ASSERT macros need a void function, hence the recorded failure and the explicit return.
  ADD_FAILURE() << "no entry with key " << key << " in combo " << id;
  return false;
}

bool ChooseText(WindowFrame& ui, int id, const QString& text) {
  const int index = ui.Get<QComboBox>(id)->findText(text, Qt::MatchExactly);
  if (index < 0) {
    ADD_FAILURE() << "no entry " << text.toStdString() << " in combo " << id;
    return false;
  }
  Choose(ui, id, index);
  return true;
}

namespace {
// The item these names lead to, expanded to and scrolled into view; null
// after failing the test.
QTreeWidgetItem* ShownPlace(CWLocationTree* tree, const std::vector<const char*>& names) {
  QTreeWidgetItem* item = tree->root();
  for (const char* name : names) {
    // Children of a closed item have no rectangle on screen, so every level on the way is opened.
    tree->expandItem(item);
    QTreeWidgetItem* next = nullptr;
    // Stops at the first match: of two siblings with the same name the upper one is taken.
    for (int i = 0; i < item->childCount() && !next; ++i)
      if (item->child(i)->text(0) == QString::fromUtf8(name)) next = item->child(i);
    EXPECT_NE(next, nullptr) << "no place " << name;
    if (!next) return nullptr;
    item = next;
  }
  // An item scrolled out of sight has a rectangle outside the viewport, and a click there would
  // miss it.
  tree->scrollToItem(item);
  return item;
}
}  // namespace

void ClickPlace(CWLocationTree* tree, const std::vector<const char*>& names) {
  QTreeWidgetItem* item = ShownPlace(tree, names);
  ASSERT_NE(item, nullptr);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  ASSERT_EQ(tree->currentItem(), item);
}

void RightClickPlace(CWLocationTree* tree, const std::vector<const char*>& names) {
  QTreeWidgetItem* item = ShownPlace(tree, names);
  ASSERT_NE(item, nullptr);
  const QPoint at = tree->visualItemRect(item).center();
  // Sent as the finished menu request, with no button press before it that could change the
  // current item.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree->viewport(), &menu);
}

void ClickHeader(QTableView* list, int column) {
  QHeaderView* head = list->horizontalHeader();
  ASSERT_TRUE(!head->isHidden() && !head->isSectionHidden(column)) << "column head " << column << " not shown";
  // The viewport position allows for scrolling and moved columns: a section starting at 120 and 80
  // wide is clicked at 160.
  const QPoint at(head->sectionViewportPosition(column) + head->sectionSize(column) / 2, head->height() / 2);
  QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
}

void ClickRow(QListWidget* list, int row) {
  ASSERT_TRUE(list->isVisible() && list->isEnabled()) << "list cannot be used";
  ASSERT_TRUE(row >= 0 && row < list->count()) << "no row " << row;
  list->scrollToItem(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

void DragThumb(WindowFrame& ui, int id, int position) {
  auto* bar = ui.Get<QScrollBar>(id);
  ASSERT_TRUE(ui.IsShown(id) && bar->isEnabled()) << "scroll bar " << id << " cannot be used";
  // While the slider counts as held, a new position is reported as a move by the user. Letting go
  // makes a bar without tracking take the position as its value.
  bar->setSliderDown(true);
  bar->setSliderPosition(position);
  bar->setSliderDown(false);
}

void Answer(int answer) { seams::AnswerMessage(answer); }

}  // namespace kovra::test
