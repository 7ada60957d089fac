/*
 * Replaces the check box's own click order, in which the indeterminate state would come before
 * checked, not after it.
 */
#include "frame/TriStateCheck.h"

namespace kovra {

TriStateCheck::TriStateCheck(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setTristate(true);
}

void TriStateCheck::nextCheckState() {
  switch (checkState()) {
    case Qt::Unchecked: setCheckState(Qt::Checked); break;
    case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
    case Qt::PartiallyChecked: setCheckState(Qt::Unchecked); break;
  }
}

}  // namespace kovra
