#include "db/dblog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kovra {
namespace {
std::string& LogPath() {
  static std::string path;
  return path;
}
}  // namespace

void DbLog::SetPath(const std::string& dataFolder) { LogPath() = dataFolder + "/" + "./dblog"; }

const std::string& DbLog::Path() { return LogPath(); }

// The log holds the login names typed: its owner's only, a log an older
// version left readable included.
void LogLine(std::string_view text) {
  if (LogPath().empty()) return;
  const int fd = ::open(LogPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) fchmod(fd, 0600);
  std::string line(text);
  line += '\n';
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace kovra
