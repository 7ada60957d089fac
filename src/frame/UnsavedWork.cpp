/*
 * Puts an editor's own question and turns the answer into an outcome; a failed save counts as
 * staying.
 */
#include "frame/UnsavedWork.h"

#include "frame/Seams.h"

namespace kovra {

Settled SettleUnsavedWork(QWidget* parent, UnsavedWork& work) {
  if (!work.HasUnsavedChanges()) return Settled::kNothing;
  // The empty title replaces the default one.
  switch (MessageBox(parent, work.UnsavedQuestion(), MsgButtons::YesNoCancel, QString())) {
    case IDYES: return work.SaveUnsavedChanges() ? Settled::kSaved : Settled::kStay;
    case IDNO: work.DropUnsavedChanges(); return Settled::kDropped;
    default: return Settled::kStay;
  }
}

}  // namespace kovra
