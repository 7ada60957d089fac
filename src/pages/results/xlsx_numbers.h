#pragma once
// Every digit of a number in an XLSX workbook. libxlsxwriter writes numbers
// with printf's "%.16G", and some doubles need seventeen significant digits
// to read back as themselves (0.1 + 0.2, 1.3463968515384828). Such a number
// goes into the sheet as an inline string in a style of its own (the marker);
// once the workbook is closed, those cells are rewritten as number cells
// holding the shortest text that reads back as the same double, and the CRs
// of texts in a form every reader keeps.
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Whether "%.16G" loses something of v.
bool NeedsSeventeenDigits(double v);
// The shortest text that reads back as v ("C" form, a full stop).
std::string ExactNumberText(double v);

// A sheet's XML as readers are to get it back:
// - each marked cell a number cell: <c r="B2" s="K" t="inlineStr"><is><t>
//   TEXT</t></is></c> becomes <c r="B2"><v>TEXT</v></c> for the marker's
//   style index K;
// - a CR, which the writer escapes as _x000D_ (a spreadsheet reads it back,
//   openpyxl and so pandas do not), as the character reference &#13; that
//   every XML reader gives back; an escaped underscore (_x005F_) and what
//   follows it stay as they are.
// Fed in pieces of any size; Finish() gives what is left.
class SheetRewriter {
 public:
  explicit SheetRewriter(int markerStyle);
  // Appends the rewritten XML of what can be rewritten so far to out.
  void Feed(std::string_view xml, std::string& out);
  void Finish(std::string& out);

 private:
  std::string open_, pending_;
};

// Rewrites the workbook's sheets whose numbers (from 1, in the order the
// sheets were added) are listed, in place, through a file beside it; the
// other parts of the workbook are copied as they are. False when the
// workbook could not be read or written (it is then left as it was).
bool RewriteMarkedNumbers(const std::string& path, int markerStyle, const std::vector<int>& sheets);

}  // namespace kovra
