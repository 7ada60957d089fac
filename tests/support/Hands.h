#pragma once
// The user's hands, for every window test: type keys into a field, click a
// control where a user clicks it, choose an entry, pick a place in the tree.
// Each fails the test when the control is one the user could not use
// (hidden, disabled, a missing entry).
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPoint>
#include <QString>
#include <QTableView>

#include <cstdint>
#include <vector>

#include "frame/WindowFrame.h"

namespace kovra {
class CWLocationTree;
}

namespace kovra::test {

// Key presses carrying the text, as a keyboard sends them in any layout.
void Keys(QWidget* w, const QString& text);
// A handheld scanner: the text's keys a few milliseconds apart, each to
// whatever has the keyboard focus then, and Enter after the last.
void Scan(const QString& text, int msApart = 3);
// Clicks a button where the user clicks it: a push button in its middle, a
// check box or radio button on its box.
void Click(QAbstractButton* button);
// A double click at a point of a widget, as the window system delivers it
// (press, release, double click, release).
void DoubleClick(QWidget* widget, QPoint at);
// Clicks a button the user can see.
void Press(WindowFrame& ui, int id);
// Replaces a field's text by typing it (in a multi-line field "\n" is the
// Enter key).
void Type(WindowFrame& ui, int id, const QString& text);
void Type(QLineEdit* field, const QString& text);
void Type(QPlainTextEdit* field, const QString& text);
// Keys typed after what a field holds (the cursor put at its end, as a
// click behind the text does), and BackSpace pressed n times there.
void TypeAtEnd(QLineEdit* field, const QString& text);
void BackSpace(QLineEdit* field, int times = 1);
// Replaces a field's text at once, as pasting does.
void Paste(WindowFrame& ui, int id, const QString& text);
void Paste(QLineEdit* field, const QString& text);
// Chooses a combo's entry as the user does (it must be there).
void Choose(WindowFrame& ui, int id, int index);
// Chooses the entry with this key, or this text; false when there is none.
bool ChooseKey(WindowFrame& ui, int id, int64_t key);
bool ChooseText(WindowFrame& ui, int id, const QString& text);
// The same on a page or window.
template <class W>
void Press(W& w, int id) { Press(w.ui, id); }
template <class W>
void Type(W& w, int id, const QString& text) { Type(w.ui, id, text); }
template <class W>
void Choose(W& w, int id, int index) { Choose(w.ui, id, index); }
template <class W>
bool ChooseKey(W& w, int id, int64_t key) { return ChooseKey(w.ui, id, key); }
// Clicks the tree item these names lead to below the root.
void ClickPlace(CWLocationTree* tree, const std::vector<const char*>& names);
// Right-clicks it (its context menu), leaving the selection where it is.
void RightClickPlace(CWLocationTree* tree, const std::vector<const char*>& names);
// Clicks a list's column head.
void ClickHeader(QTableView* list, int column);
// Clicks a list box's row in its middle.
void ClickRow(QListWidget* list, int row);
// Drags a scroll bar's thumb to a position and lets it go.
void DragThumb(WindowFrame& ui, int id, int position);
// The next question's answer (IDYES, IDNO, IDCANCEL, IDOK).
void Answer(int answer);

}  // namespace kovra::test
