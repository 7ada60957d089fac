#include "pages/shared/value_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "config/numbers.h"

namespace kovra {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A character that would make the number before it part of a word: letters
// of any script (bytes of UTF-8 and cp1251 letters are all above 0x7F), and
// control characters other than white space (binary data).
bool ContinuesWord(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '#' || u == '_' || u >= 0x7F ||
         (u < 0x20 && !IsSpace(c));
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

}  // namespace

std::optional<double> ReadNumber(std::string_view text, size_t* used) {
  if (used) *used = 0;
  size_t n = 0;
  std::optional<double> v = ParseDouble(text, &n);
  if (!v || (n < text.size() && ContinuesWord(text[n]))) return std::nullopt;
  if (used) *used = n;
  return v;
}

int ParseClipboardValues(std::string_view text, std::array<double, kResultCount>& values) {
  std::string points(WithoutByteOrderMark(text));
  std::replace(points.begin(), points.end(), ',', '.');
  std::string_view rest = points;
  int n = 0;
  for (; n < kResultCount; ++n) {
    values[static_cast<size_t>(n)] = NO_VALUE;
    size_t used = 0;
    std::optional<double> v = ReadNumber(rest, &used);
    if (!v || *v == NO_VALUE) break;
    values[static_cast<size_t>(n)] = *v;
    rest.remove_prefix(used);
  }
  return n;
}

std::optional<double> ReadValueText(std::string_view text) {
  if (text.size() > kMaxValueToken) return std::nullopt;
  std::string word(text);
  if (size_t comma = word.find(','); comma != std::string::npos) word[comma] = '.';
  return ReadNumber(word);
}

int ReadValueFile(std::istream& in, std::array<double, kResultCount>& res) {
  // The first bytes are looked at for the mark and handed on when they are
  // something else.
  std::string head(kByteOrderMark.size(), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  if (head == kByteOrderMark) head.clear();
  in.clear(in.rdstate() & ~std::ios::failbit);
  size_t pending = 0;
  auto next = [&]() -> int { return pending < head.size() ? static_cast<unsigned char>(head[pending++]) : in.get(); };

  std::string word;
  for (int i = 0; i < kResultCount; ++i) {
    int c = next();
    while (c != EOF && IsSpace(static_cast<char>(c))) c = next();
    if (c == EOF) return i;
    word.clear();
    // A word longer than any number is refused as soon as it is too long,
    // so an endless one (a device, a binary file) is never read whole.
    while (c != EOF && !IsSpace(static_cast<char>(c)) && word.size() <= kMaxValueToken) {
      word += static_cast<char>(c);
      c = next();
    }
    std::optional<double> v = ReadValueText(word);
    if (!v) return i;
    res[static_cast<size_t>(i)] = *v;
  }
  return kResultCount;
}

std::string TempFolder() {
  const char* temp = std::getenv("TEMP");
  return temp && *temp ? temp : "/tmp";
}

bool WriteClipFile(const std::string& folder, std::string_view bytes) {
  const std::string path = folder + "/clip.txt";
  // O_NOFOLLOW: a symbolic link placed there is not followed; O_NONBLOCK: a
  // FIFO placed there cannot hold the program up.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
            ftruncate(fd, 0) == 0;
  while (ok && !bytes.empty()) {
    const ssize_t w = write(fd, bytes.data(), bytes.size());
    if (w <= 0) ok = false;
    else bytes.remove_prefix(static_cast<size_t>(w));
  }
  return close(fd) == 0 && ok;
}

}  // namespace kovra
