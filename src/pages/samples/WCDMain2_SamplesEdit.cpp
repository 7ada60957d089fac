#include "pages/samples/WCDMain2_SamplesEdit.h"

namespace kovra {
namespace {
const WindowTemplate kTemplate{145, nullptr, 560, 320, {}};
}  // namespace

WCDMain2_SamplesEdit::WCDMain2_SamplesEdit(QWidget* parent) : Page(parent, kTemplate) {}

}  // namespace kovra
