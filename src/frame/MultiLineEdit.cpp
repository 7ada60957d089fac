#include "frame/MultiLineEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

#include <stdexcept>

#include "frame/Cp1251Guard.h"
#include "frame/UiText.h"
#include "frame/line_ends.h"

namespace kovra {

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void MultiLineEdit::SetStoredText(std::string_view cp1251) {
  written_.assign(cp1251);
  shown_ = FromCp(StoredToWidgetLines(cp1251));
  setPlainText(shown_);
}

// toPlainText() would turn a no-break space (cp1251 0xA0) into a blank; the
// document's raw text keeps it, with its block and line breaks made LF.
QString MultiLineEdit::Lines() const {
  QString text = document()->toRawText();
  for (QChar& c : text)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
  return text;
}

std::string MultiLineEdit::StoredText() const {
  const QString now = Lines();
  if (now == shown_) return written_;
  std::optional<std::string> cp = ToCp(now);
  // Typing and pasting refuse such characters, so this cannot be reached.
  if (!cp) throw std::logic_error("a multi-line field holds a character cp1251 cannot hold");
  return WidgetToStoredLines(*cp);
}

void MultiLineEdit::keyPressEvent(QKeyEvent* e) {
  if (!e->text().isEmpty() && RefuseNonCp1251(this, e->text())) return;
  QPlainTextEdit::keyPressEvent(e);
}

void MultiLineEdit::inputMethodEvent(QInputMethodEvent* e) {
  if (RefuseNonCp1251(this, e->commitString())) return;
  QPlainTextEdit::inputMethodEvent(e);
}

void MultiLineEdit::insertFromMimeData(const QMimeData* source) {
  if (source->hasText() && RefuseNonCp1251(this, source->text())) return;
  QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace kovra
