#include "pages/users/WCDMain_Users.h"

namespace kovra {
namespace {
const WindowTemplate kTemplate{130, nullptr, 560, 320, {}};
}  // namespace

WCDMain_Users::WCDMain_Users(QWidget* parent) : Page(parent, kTemplate) {}

}  // namespace kovra
