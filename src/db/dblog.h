#pragma once
// The database log: an append-only text file in the data folder, one message
// per line, no time stamps. Opened and closed per line so lines survive a
// crash; a line that cannot be written is lost silently.
#include <string>
#include <string_view>

namespace kovra {

class DbLog {
 public:
  // "%s/%s" of the data folder and "./dblog"; set once at start.
  static void SetPath(const std::string& dataFolder);
  static const std::string& Path();
};

void LogLine(std::string_view text);

}  // namespace kovra
