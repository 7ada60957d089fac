/*
 * Keeps the log path in a function-local static shared by the setter, the getter and LogLine;
 * lines logged before SetPath has run are dropped without error.
 */
#include "db/dblog.h"

#include <cstdio>

namespace kovra {
namespace {
std::string& LogPath() {
  static std::string path;
  return path;
}
}  // namespace

void DbLog::SetPath(const std::string& dataFolder) { LogPath() = dataFolder + "/" + "./dblog"; }

const std::string& DbLog::Path() { return LogPath(); }

void LogLine(std::string_view text) {
  if (LogPath().empty()) return;
  std::FILE* f = std::fopen(LogPath().c_str(), "a");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
}

}  // namespace kovra
