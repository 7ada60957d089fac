#include "pages/samples/WCDMain2_AnalysisEdit.h"

namespace kovra {
namespace {
const WindowTemplate kTemplate{148, nullptr, 560, 320, {}};
}  // namespace

WCDMain2_AnalysisEdit::WCDMain2_AnalysisEdit(QWidget* parent) : Page(parent, kTemplate) {}

}  // namespace kovra
