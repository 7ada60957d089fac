#pragma once
// A multi-line field of cp1251 text. The widget shows lines ended by LF; the
// stored text has CR LF (line_ends.h). A text the program wrote comes back
// byte for byte until the user changes the field, so a stored text with
// other line ends is never rewritten by merely being shown.
#include <QPlainTextEdit>

#include <string>
#include <string_view>

namespace kovra {

class MultiLineEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit MultiLineEdit(QWidget* parent = nullptr);

  void SetStoredText(std::string_view cp1251);
  std::string StoredText() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  QString Lines() const;  // the shown text, lines ended by LF

  std::string written_;
  QString shown_;
};

}  // namespace kovra
