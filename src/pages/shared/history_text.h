#pragma once
// What the history window shows of a row's changes: plain texts (cp1251),
// newest change first; each change opens with a line of its time, its author
// and what happened, followed by a line per field with the value before and
// after.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "db/history.h"

namespace kovra {

struct HistoryLine {
  std::string when;    // on a change's first line only
  std::string who;     // likewise
  std::string field;   // what happened (first line) or the field's name
  std::string before;
  std::string after;
  bool operator==(const HistoryLine&) const = default;
};

// The trail's UTC time ("YYYY-MM-DD hh:mm:ss[.ffffff]") as the user reads
// it: local time, "DD.MM.YYYY hh:mm:ss". A text that is no such time is
// shown as it is.
std::string LocalTimeText(std::string_view utc);

// Who made a change: the server's account first, then the application user
// the program said it acted for, named as the program's claim (the server
// does not check it), cut to kClaimShown bytes with its control characters
// shown as '?', so that no claim hides or pushes away the account.
constexpr size_t kClaimShown = 32;
std::string AuthorText(const HistoryEntry& entry);

// A field's name: a result column by the analysis type's result name, the
// others by their captions.
std::string FieldName(std::string_view table, std::string_view column, int analysisType, const Configuration& cfg);

// A stored value as shown: a code with its name from the code list, dates
// as in the lists, a missing result as a dash, line ends as a pilcrow,
// privilege sets in their letters.
std::string FieldValueText(std::string_view table, std::string_view column, std::string_view value,
                           const Configuration& cfg);

// The lines of the changes of a row of `table` (entries newest first, as
// SelectHistory gives them). A change's fields: for an insert or a deletion
// every field that holds something, for an update the fields that differ.
std::vector<HistoryLine> HistoryLines(const std::vector<HistoryEntry>& entries, std::string_view table,
                                      const Configuration& cfg,
                                      const std::function<std::string(std::string_view)>& timeText = LocalTimeText);

// The window's title for a row: "История изменений: анализ 100".
std::string HistoryTitle(std::string_view table, std::string_view rowId);

}  // namespace kovra
