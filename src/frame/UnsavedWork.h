#pragma once
// Unsaved work, one protocol for every editor page and editor dialog: the
// window says whether it holds changes the user made and has not saved, and
// settles them with its own question before anything ends them ("Выйти",
// closing a window, Esc, Cancel, loading something else).
#include <QString>

class QWidget;

namespace kovra {

class UnsavedWork {
 public:
  virtual ~UnsavedWork() = default;
  virtual bool HasUnsavedChanges() const = 0;
  // The window's question, for example "Данные анализов изменены.\nСохранить данные?".
  virtual QString UnsavedQuestion() const = 0;
  // Writes the changes; false after telling the user why they were not
  // written, with everything typed still on screen.
  virtual bool SaveUnsavedChanges() = 0;
  // Forgets the changes: what the window holds is the stored state again.
  virtual void DropUnsavedChanges() = 0;
};

enum class Settled {
  kNothing,  // there were no changes
  kSaved,    // Yes, and the save succeeded
  kDropped,  // No
  kStay,     // Cancel, or a save that failed: the work goes on
};

// Asks the window's question (Yes/No/Cancel) when it holds changes.
Settled SettleUnsavedWork(QWidget* parent, UnsavedWork& work);
// The same, but No only answers: the caller drops the work once everything
// its operation settles may end. Several windows asked in turn, a Cancel
// for the last leaves the earlier ones answered No as they were.
Settled AskUnsavedWork(QWidget* parent, UnsavedWork& work);
// True when the work may end (nothing to settle, saved or dropped).
inline bool MayEnd(Settled s) { return s != Settled::kStay; }

}  // namespace kovra
