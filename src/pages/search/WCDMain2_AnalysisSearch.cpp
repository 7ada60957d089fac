#include "pages/search/WCDMain2_AnalysisSearch.h"

namespace kovra {
namespace {
const WindowTemplate kTemplate{146, nullptr, 560, 320, {}};
}  // namespace

WCDMain2_AnalysisSearch::WCDMain2_AnalysisSearch(QWidget* parent) : Page(parent, kTemplate) {}

}  // namespace kovra
