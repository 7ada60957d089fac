#pragma once
// The one line-end rule of multi-line fields: stored texts end their lines
// with CR LF (as the records, reports and older clients of the same data
// have them), the widget works with LF alone.
#include <string>
#include <string_view>

namespace kovra {

// CR LF and a lone CR become LF.
std::string StoredToWidgetLines(std::string_view stored);
// Every LF becomes CR LF (a CR already before it is kept once).
std::string WidgetToStoredLines(std::string_view widget);

}  // namespace kovra
