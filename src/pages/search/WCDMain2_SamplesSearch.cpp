#include "pages/search/WCDMain2_SamplesSearch.h"

namespace kovra {
namespace {
const WindowTemplate kTemplate{147, nullptr, 560, 320, {}};
}  // namespace

WCDMain2_SamplesSearch::WCDMain2_SamplesSearch(QWidget* parent) : Page(parent, kTemplate) {}

}  // namespace kovra
