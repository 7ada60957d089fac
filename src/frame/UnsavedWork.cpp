/*
 * Asks about unsaved changes and maps the answer, and the save's success, to a Settled value.
 */
#include "frame/UnsavedWork.h"

#include "frame/Seams.h"

namespace kovra {

Settled AskUnsavedWork(QWidget* parent, UnsavedWork& work) {
  if (!work.HasUnsavedChanges()) return Settled::kNothing;
  switch (MessageBox(parent, work.UnsavedQuestion(), MsgButtons::YesNoCancel, QString())) {
    // A failed save counts as kStay, so the window keeps the typing.
    case IDYES: return work.SaveUnsavedChanges() ? Settled::kSaved : Settled::kStay;
    case IDNO: return Settled::kDropped;
    default: return Settled::kStay;
  }
}

Settled SettleUnsavedWork(QWidget* parent, UnsavedWork& work) {
  const Settled s = AskUnsavedWork(parent, work);
  // Only here is work dropped; AskUnsavedWork leaves it intact.
  if (s == Settled::kDropped) work.DropUnsavedChanges();
  return s;
}

}  // namespace kovra
