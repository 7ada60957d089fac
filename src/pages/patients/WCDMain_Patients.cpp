#include "pages/patients/WCDMain_Patients.h"

namespace kovra {
namespace {
const WindowTemplate kTemplate{132, nullptr, 560, 320, {}};
}  // namespace

WCDMain_Patients::WCDMain_Patients(QWidget* parent) : Page(parent, kTemplate) {}

}  // namespace kovra
