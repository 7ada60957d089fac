/*
 * Puts message boxes, file dialogs, modal dialogs, progress, menus, notes and the clipboard behind
 * functions that branch on one test flag. With the flag off they run the Qt widgets; with it on
 * they record the request and, where an answer is needed, take the oldest queued one. Queues,
 * records and the flag live in a single State reached through S(), which has no lock, so calls
 * belong on the user interface thread. A test queues its answers before the code that asks for
 * them runs, and Reset clears them between cases.
 */
#include "frame/Seams.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProgressDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QFileInfo>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <deque>

#include "frame/WindowFrame.h"
#include "frame/file_folder.h"

namespace kovra {
namespace {

// The deques are answers, added at the back and used up from the front; the vectors are records
// that grow until Reset.
struct State {
  bool testMode = false;
  std::deque<int> messageAnswers;
  std::vector<seams::ShownMessage> messages;
  std::deque<QString> fileAnswers;
  std::vector<seams::FileRequest> files;
  std::deque<std::function<void(QDialog&)>> drivers;
  std::vector<QString> unexpectedModals;
  std::vector<QString> unanswered;
  std::deque<int64_t> progressCancels;
  std::vector<seams::ShownProgress> progresses;
  QString clipboard;
  bool noClipboard = false;
  std::deque<int> menuAnswers;
  std::vector<QStringList> menus;
  std::vector<QString> notices;
  QString lastFolder;  // of the last file chosen
};

State& S() {
  static State s;
  return s;
}

// What a dialog closed without a choice returns.
int NeutralAnswer(MsgButtons b) {
  // A Yes/No box has no Cancel, so its neutral answer is No; the default covers the two kinds that
  // do have one.
  switch (b) {
    case MsgButtons::Ok: return IDOK;
    case MsgButtons::YesNo: return IDNO;
    default: return IDCANCEL;
  }
}

// Falls back to the home folder when the documents folder is unknown or does not exist on disk.
// The last chosen folder is passed along as well, and DialogStartPath combines the three.
QString StartPath(const QString& initialName) {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty() || !QDir(documents).exists()) documents = QDir::homePath();
  return QString::fromStdString(
      DialogStartPath(initialName.toStdString(), S().lastFolder.toStdString(), documents.toStdString()));
}

// Passes the path through unchanged. An empty one, a cancelled dialog, leaves the remembered
// folder as it was.
QString Remembered(const QString& path) {
  if (!path.isEmpty()) S().lastFolder = QString::fromStdString(ChosenFolder(path.toStdString()));
  return path;
}

// The start path is recorded before the answer is remembered, so it shows where this dialog opens,
// not where the next one will. With no answer queued the empty result reads as a cancel.
QString FileAnswer(bool save, const QString& title, const FileFilter& f, const QString& initial) {
  S().files.push_back({save, title, f.filter, f.defaultExtension, initial, StartPath(initial)});
  if (S().fileAnswers.empty()) {
    S().unanswered.push_back("file: " + title);
    return {};
  }
  QString a = S().fileAnswers.front();
  S().fileAnswers.pop_front();
  return a;
}

}  // namespace

QString AppName() { return QStringLiteral("Kovra"); }

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text, MsgButtons buttons,
                                            const QString& title) {
  auto made = std::make_unique<QMessageBox>(parent);
  QMessageBox& box = *made;
  box.setWindowTitle(title);
  box.setText(text);
  switch (buttons) {
    case MsgButtons::Ok:
      box.setIcon(QMessageBox::Information);
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MsgButtons::OkCancel:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MsgButtons::YesNo:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MsgButtons::YesNoCancel:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  return made;
}

int MessageBox(QWidget* parent, const QString& text, MsgButtons buttons, const QString& title) {
  if (S().testMode) {
    S().messages.push_back({text, title, buttons});
    if (S().messageAnswers.empty()) {
      S().unanswered.push_back("message: " + text);
      return NeutralAnswer(buttons);
    }
    // Returned as queued, without a check that the box has such a button.
    int a = S().messageAnswers.front();
    S().messageAnswers.pop_front();
    return a;
  }
  const std::unique_ptr<QMessageBox> made = MakeMessageBox(parent, text, buttons, title);
  QMessageBox& box = *made;
  switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    // Any other result becomes No where the box has no Cancel button, as in NeutralAnswer.
    default: return buttons == MsgButtons::YesNo ? IDNO : IDCANCEL;
  }
}

QString OpenFileName(QWidget* parent, const QString& title, const FileFilter& f,
                     const QString& initialName) {
  if (S().testMode) return Remembered(FileAnswer(false, title, f, initialName));
  return Remembered(QFileDialog::getOpenFileName(parent, title, StartPath(initialName), f.filter));
}

QString SaveFileName(QWidget* parent, const QString& title, const FileFilter& f,
                     const QString& initialName) {
  QString path = Remembered(S().testMode ? FileAnswer(true, title, f, initialName)
                                        : QFileDialog::getSaveFileName(parent, title, StartPath(initialName), f.filter));
  // Applies to test answers too. With the default "txt", "report" becomes "report.txt", while
  // "report.csv" has a suffix and stays. A cancelled, empty path must stay empty, or it would turn
  // into ".txt".
  if (!path.isEmpty() && !f.defaultExtension.isEmpty() && QFileInfo(path).suffix().isEmpty())
    path += "." + f.defaultExtension;
  return path;
}

FileFilter TextFiles() { return {QStringLiteral("TXT-файлы (*.txt);;Все файлы (*)"), QStringLiteral("txt")}; }

void Notice(QWidget* window, const QString& text) {
  if (S().testMode) {
    S().notices.push_back(text);
    return;
  }
  if (!window) return;
  // The note is a direct child of the top-level window, whichever inner widget was passed, so the
  // search below finds the earlier one.
  QWidget* top = window->window();
  // One note at a time: a newer one replaces the last.
  for (QLabel* old : top->findChildren<QLabel*>(QStringLiteral("kovraNotice"), Qt::FindDirectChildrenOnly))
    old->deleteLater();
  auto* note = new QLabel(text, top);
  note->setObjectName(QStringLiteral("kovraNotice"));
  note->setMargin(4);
  note->setFrameShape(QFrame::Box);
  note->setAutoFillBackground(true);
  note->setBackgroundRole(QPalette::ToolTipBase);
  note->setForegroundRole(QPalette::ToolTipText);
  note->setAttribute(Qt::WA_TransparentForMouseEvents);
  // As wide as its text, at most the window's: it covers little, and
  // clicks go through it.
  const int room = std::max(100, top->width() - 8);
  note->setMaximumWidth(room);
  // Wraps only a text too wide for one line. In a window 600 wide the room is 592, so a note of
  // 300 stays on one line and one of 900 wraps; adjustSize then fits the label to the outcome.
  note->setWordWrap(note->sizeHint().width() > room);
  note->adjustSize();
  note->move(4, std::max(0, top->height() - note->height() - 4));
  note->show();
  note->raise();
  // The note is the timer's context object, so a note deleted earlier, by a newer one or with its
  // window, takes its timer with it.
  QTimer::singleShot(6000, note, &QObject::deleteLater);
}

int RunModal(QDialog& dialog) {
  if (!S().testMode) return dialog.exec();
  if (S().drivers.empty()) {
    S().unexpectedModals.push_back(dialog.metaObject()->className());
    return QDialog::Rejected;
  }
  // Taken off the queue before it runs, so a dialog opened from inside the driver gets the next
  // driver, not this one again.
  auto driver = std::move(S().drivers.front());
  S().drivers.pop_front();
  // A driver that just hides the dialog, without accept() or done(), thus yields Rejected.
  dialog.setResult(QDialog::Rejected);
  dialog.show();
  driver(dialog);
  // A driver that left the dialog open ends it without any question.
  if (dialog.isVisible()) dialog.done(QDialog::Rejected);
  return dialog.result();
}

// Defined here so that the header needs no QElapsedTimer.
struct Progress::Clock {
  QElapsedTimer timer;
};

// The bar moves in thousandths, so a total of any size fits its int range.
constexpr int kProgressSteps = 1000;

// The count is clamped into the total and multiplied in 64 bits before the division. 1200 of 20000
// gives 1200 * 1000 / 20000 = 60 thousandths; 25000 of 20000 is shown as 20000 and fills the bar.
// The floor of 1 keeps a total of 0 from dividing by zero.
void ShowCount(QProgressDialog& dialog, const QString& text, int64_t done, int64_t total) {
  const int64_t shown = std::clamp<int64_t>(done, 0, std::max<int64_t>(total, 1));
  dialog.setLabelText(QStringLiteral("%1\n%2 из %3").arg(text).arg(shown).arg(total));
  dialog.setValue(static_cast<int>(shown * kProgressSteps / std::max<int64_t>(total, 1)));
}

// A total of 0 or less makes the work busy, and total_ is raised to 1. In test mode dialog_ stays
// null, which is how Step() tells the two modes apart.
Progress::Progress(QWidget* parent, const QString& text, int64_t total, Cancel cancel)
    : text_(text), total_(std::max<int64_t>(total, 1)), busy_(total <= 0), cancel_(cancel),
      clock_(std::make_unique<Clock>()) {
  clock_->timer.start();
  if (S().testMode) {
    S().progresses.push_back({text, total, -1});
    // Work that cannot be cancelled leaves the queue alone, so a cancel point set for a later read
    // is not used up by a save before it.
    if (cancel_ == Cancel::Allowed && !S().progressCancels.empty()) {
      cancelAt_ = S().progressCancels.front();
      S().progressCancels.pop_front();
    }
    return;
  }
  dialog_ = MakeProgressDialog(parent, text, busy_);
  if (cancel_ == Cancel::None) dialog_->setCancelButton(nullptr);
  if (!busy_) ShowCount(*dialog_, text_, 0, total_);
}

// A range of 0 to 0 is what makes Qt draw the busy bar.
std::unique_ptr<QProgressDialog> MakeProgressDialog(QWidget* parent, const QString& text, bool busy) {
  // Work of unknown length shows a busy bar.
  auto dialog = std::make_unique<QProgressDialog>(text, QStringLiteral("Отмена"), 0, busy ? 0 : kProgressSteps, parent);
  dialog->setWindowTitle(AppName());
  dialog->setMinimumWidth(DlgToPixels(180, 0).width());
  // Nothing else may change under the work while the dialog lets events in.
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->setMinimumDuration(400);
  // Otherwise reaching the maximum would reset and hide the dialog while the work may still be
  // finishing; it stays until its Progress is destroyed.
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  // Starts the delay set above, after which the dialog shows itself.
  dialog->setValue(0);
  return dialog;
}

// Defined here because the unique_ptr members need the complete Clock and QProgressDialog types to
// delete them.
Progress::~Progress() = default;

// Once cancelled, every later call returns false, so a caller in nested loops can keep asking.
bool Progress::Step(int64_t done) {
  if (cancelled_) return false;
  if (cancel_ == Cancel::None && !dialog_) {  // test mode: nothing shown, the window still repaints
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
  }
  if (!dialog_) {
    // Compared with >= because steps may jump: a cancel at 100 with steps of 64 takes effect at
    // 128, and 128 is what is recorded. A cancelAt_ of -1 means no cancel.
    if (cancelAt_ >= 0 && done >= cancelAt_) {
      cancelled_ = true;
      if (!S().progresses.empty()) S().progresses.back().cancelledAt = done;
    }
    return !cancelled_;
  }
  // A few updates a second keep the dialog alive without slowing the work.
  const int64_t now = clock_->timer.elapsed();
  // The first call passes because lastShown_ is -1. After an update at 0 ms, calls at 20 and 40 ms
  // return at once and one at 60 ms updates. Reaching the total passes regardless, so the final
  // count is drawn.
  if (lastShown_ >= 0 && now - lastShown_ < 50 && done < total_) return true;
  lastShown_ = now;
  // A busy bar's dialog shows itself when it is due.
  if (!busy_) ShowCount(*dialog_, text_, done, total_);
  if (cancel_ == Cancel::None) {
    // Repaints and timers run, but clicks and keys are held back, so the user cannot start
    // anything in the middle of a save.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
  }
  // Events go first: the click on the cancel button is delivered here, and wasCanceled() then sees
  // it in the same step.
  QCoreApplication::processEvents();
  cancelled_ = dialog_->wasCanceled();
  return !cancelled_;
}

int PopupMenu(QWidget* parent, const QPoint& at, const QStringList& items) {
  if (S().testMode) {
    S().menus.push_back(items);
    if (S().menuAnswers.empty()) {
      S().unanswered.push_back("menu: " + items.join(", "));
      return -1;
    }
    const int a = S().menuAnswers.front();
    S().menuAnswers.pop_front();
    return a;
  }
  QMenu menu(parent);
  for (const QString& item : items) menu.addAction(item);
  QAction* chosen = menu.exec(at);
  // The action is looked up by pointer, so two items with the same text still give different
  // indexes. A dismissed menu returns null, hence -1.
  return chosen ? static_cast<int>(menu.actions().indexOf(chosen)) : -1;
}

bool ReadClipboard(QString& text) {
  if (S().testMode) {
    // Filled even when false is returned; on the live path false leaves text untouched.
    text = S().clipboard;
    return !S().noClipboard;
  }
  QClipboard* c = QGuiApplication::clipboard();
  if (!c) return false;
  text = c->text();
  return true;
}

bool WriteClipboard(const QString& text) {
  if (S().testMode) {
    // A write to a missing clipboard leaves the stored text as it was.
    if (S().noClipboard) return false;
    S().clipboard = text;
    return true;
  }
  QClipboard* c = QGuiApplication::clipboard();
  if (!c) return false;
  c->setText(text);
  return true;
}

namespace seams {

void SetTestMode(bool on) { S().testMode = on; }
bool TestMode() { return S().testMode; }
// The clipboard outlives a reset, as the desktop's does.
void Reset() {
  // Builds a fresh State and carries over just these two fields, so the remembered folder and the
  // missing-clipboard flag also return to their defaults.
  State s;
  s.testMode = S().testMode;
  s.clipboard = S().clipboard;
  S() = std::move(s);
}
void AnswerMessage(int result) { S().messageAnswers.push_back(result); }
// A reference to the live record: it grows with later messages and is emptied by Reset, so copy it
// to compare before and after.
const std::vector<ShownMessage>& Messages() { return S().messages; }
void AnswerFile(const QString& path) { S().fileAnswers.push_back(path); }
const std::vector<FileRequest>& FileRequests() { return S().files; }
void CancelProgressAt(int64_t step) { S().progressCancels.push_back(step); }
const std::vector<ShownProgress>& Progresses() { return S().progresses; }
const std::vector<QString>& Notices() { return S().notices; }
void DriveModal(std::function<void(QDialog&)> driver) { S().drivers.push_back(std::move(driver)); }
const std::vector<QString>& UnexpectedModals() { return S().unexpectedModals; }
const std::vector<QString>& Unanswered() { return S().unanswered; }
void AnswerMenu(int index) { S().menuAnswers.push_back(index); }
const std::vector<QStringList>& Menus() { return S().menus; }
void SetClipboard(const QString& text) { S().clipboard = text; }
QString Clipboard() { return S().clipboard; }
// Leaves the stored text alone, so it can be read again once the clipboard is back.
void SetClipboardMissing(bool missing) { S().noClipboard = missing; }

}  // namespace seams
}  // namespace kovra
