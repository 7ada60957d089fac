#pragma once
// Modal questions, file choices and the program's own modal dialogs go
// through these seams. In test mode nothing blocks: answers are queued in
// advance, everything shown is recorded, and a dialog with no driver queued
// is cancelled and recorded as unexpected.
#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMessageBox;
class QProgressDialog;

namespace kovra {

// The application's name: the title of message boxes.
QString AppName();

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
// Values as the system's message boxes return them.
enum MsgResult { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Title defaults to the application's name.
int MessageBox(QWidget* parent, const QString& text, MsgButtons buttons = MsgButtons::Ok,
               const QString& title = AppName());

// The box MessageBox shows outside test mode (the pictures draw it too).
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text, MsgButtons buttons,
                                            const QString& title = AppName());

struct FileFilter {
  QString filter;            // e.g. "Текстовые файлы (*.txt);;Все файлы (*)"
  QString defaultExtension;  // added when the chosen name has none (save only)
};
// Empty when cancelled. The dialog opens in the folder last chosen in it,
// else in the user's documents folder.
QString OpenFileName(QWidget* parent, const QString& title, const FileFilter& f,
                     const QString& initialName = {});
QString SaveFileName(QWidget* parent, const QString& title, const FileFilter& f,
                     const QString& initialName = {});

// The text files' filter of every dialog that reads or writes them.
FileFilter TextFiles();

// A short note of what was done (written where), shown at the bottom of the
// window for a few seconds without asking anything.
void Notice(QWidget* window, const QString& text);

// Runs a dialog modally; returns QDialog::Accepted or Rejected.
int RunModal(QDialog& dialog);

// A popup menu of these items at a global position; the index chosen, -1
// when none was.
int PopupMenu(QWidget* parent, const QPoint& at, const QStringList& items);

// The clipboard's plain text: false when there is no clipboard to read or
// write. In test mode the seams hold the text.
bool ReadClipboard(QString& text);
bool WriteClipboard(const QString& text);

// A long operation's progress: a dialog with its text, a bar (a busy bar
// for a total of 0, work of unknown length) and "Отмена",
// shown once the work has taken a moment, modal over the whole program while
// it is up. Step() lets the dialog answer and says whether to go on (false
// once the user cancelled). In test mode nothing is shown: the text is
// recorded, and a test may cancel at a step it chose. Work of a known
// total shows its count under the text ("1200 из 20000").
class Progress {
 public:
  // Work that must not be left half way (a save) has no "Отмена", and the
  // window takes no input while it runs: it only repaints.
  enum class Cancel { Allowed, None };
  Progress(QWidget* parent, const QString& text, int64_t total, Cancel cancel = Cancel::Allowed);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  bool Step(int64_t done);
  bool cancelled() const { return cancelled_; }

 private:
  std::unique_ptr<QProgressDialog> dialog_;
  QString text_;
  int64_t total_;
  bool busy_;
  Cancel cancel_;
  int64_t cancelAt_ = -1;
  int64_t lastShown_ = -1;  // milliseconds since start of the last update
  bool cancelled_ = false;
  struct Clock;
  std::unique_ptr<Clock> clock_;
};

// The dialog a Progress shows (the pictures draw it too), and for work of a
// known total its bar and its count under the text.
std::unique_ptr<QProgressDialog> MakeProgressDialog(QWidget* parent, const QString& text, bool busy);
void ShowCount(QProgressDialog& dialog, const QString& text, int64_t done, int64_t total);

namespace seams {

struct ShownMessage {
  QString text;
  QString title;
  MsgButtons buttons;
};
struct FileRequest {
  bool save;
  QString title;
  QString filter;
  QString defaultExtension;
  QString initialName;
  QString startPath;  // where the dialog opened
};

void SetTestMode(bool on);
bool TestMode();
// Clears queues and records (the clipboard stays).
void Reset();

void AnswerMessage(int result);
const std::vector<ShownMessage>& Messages();

void AnswerFile(const QString& path);  // empty: cancelled
const std::vector<FileRequest>& FileRequests();

// The notices shown, oldest first.
const std::vector<QString>& Notices();

// The next progress is cancelled when its work reaches this step.
void CancelProgressAt(int64_t step);
struct ShownProgress {
  QString text;
  int64_t total;
  int64_t cancelledAt;  // -1: ran to its end
};
const std::vector<ShownProgress>& Progresses();

// A driver works the dialog (types, clicks OK) while RunModal waits for it.
void DriveModal(std::function<void(QDialog&)> driver);
// Class names of dialogs that came with no driver queued.
const std::vector<QString>& UnexpectedModals();
// Messages and files asked for with no answer queued.
const std::vector<QString>& Unanswered();

// The next popup menu's choice (-1: dismissed), and the menus shown.
void AnswerMenu(int index);
const std::vector<QStringList>& Menus();

// The test clipboard: its text, and whether there is one at all.
void SetClipboard(const QString& text);
QString Clipboard();
void SetClipboardMissing(bool missing);

}  // namespace seams
}  // namespace kovra
