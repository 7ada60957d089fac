/*
 * Hands the combo's model to keys_ at construction and forwards key access by item index.
 */
#include "controls/CWComboBox.h"

namespace kovra {

CWComboBox::CWComboBox(QWidget* parent) : QComboBox(parent) { keys_.Attach(this, model()); }

int64_t CWComboBox::key(int index) const { return keys_.get(index); }

void CWComboBox::setKey(int index, int64_t value) { keys_.set(index, value); }

}  // namespace kovra
