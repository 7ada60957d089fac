#include "pages/parameters/WCDMain_Parameters.h"

namespace kovra {
namespace {
const WindowTemplate kTemplate{143, nullptr, 560, 320, {}};
}  // namespace

WCDMain_Parameters::WCDMain_Parameters(QWidget* parent) : Page(parent, kTemplate) {}

}  // namespace kovra
