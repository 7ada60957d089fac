/*
 * Builds the start-up configuration from a data folder and keeps one copy for the whole process.
 * ReadConfiguration sets placeholder result names, overlays them from the name files, then passes
 * Config.txt to ApplyConfigText, which cuts it into lines for ApplyConfigLine to match by key.
 * Unknown keys and unusable numbers are skipped silently and leave the earlier value standing.
 * Readers see the result only once SetAppConfig has stored it; until then AppConfig returns the
 * built-in defaults.
 */
#include "config/configuration.h"

#include <sys/stat.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/numbers.h"

namespace kovra {
namespace {

constexpr size_t kPiece = 511;    // a line is read in pieces of this many characters
constexpr size_t kMaxKey = 99;    // longer keys are no key of ours: the line is skipped

bool IsSpaceTab(char c) { return c == ' ' || c == '\t'; }
// cp1251 letters can be negative as char, a value isspace must not be given, so the bytes are
// compared directly.
bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
  return s;
}

// An empty file still returns true, so an empty Config.txt counts as read and is not replaced by
// the defaults.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// %d at the start of s (optional sign, digits); false when there is none.
bool LeadingInt(std::string_view s, int64_t& v) {
  if (s.empty() || IsWhite(s[0])) return false;  // keys hold no blanks
  auto r = ParseInt(s);
  if (!r) return false;
  v = *r;
  return true;
}

}  // namespace

// The table follows the order of CodeListId, so both must change together; a name left out would
// leave a null pointer at the end, which ApplyConfigLine would turn into a string_view.
const char* CodeListKey(CodeListId id) {
  static const char* keys[kCodeListCount] = {
      "Diagnosis", "DiagnosisShort", "PatientStatus", "PatientStatusShort",
      "SampleType", "SampleTypeShort", "SampleSourceType", "SampleSourceTypeShort",
      "SampleStorageFormType", "SampleStorageFormTypeShort", "SampleLocationType",
      "SampleLocationTypeShort", "AnalysisType", "AnalysisTypeShort"};
  return keys[id];
}

// The bound is countList's count, not shortList's own: a code that only the count list covers
// gives the short list's untouched, empty slot.
const std::string& Configuration::ShortName(CodeListId shortList, CodeListId countList, int32_t code) const {
  static const std::string none;
  if (code < 0 || code >= list(countList).count || code >= kCodeListSize) return none;
  return list(shortList)[code];
}

int32_t Configuration::ResultCount(int type) const {
  if (type < 0 || type >= kResultTypes) return kResultSlots;
  return results[static_cast<size_t>(type)].count;
}

const std::string& Configuration::ResultName(int type, int i) const {
  static const std::string none;
  if (type < 0 || type >= kResultTypes || i < 0 || i >= ResultCount(type)) return none;
  return results[static_cast<size_t>(type)].names[static_cast<size_t>(i)];
}

std::string ResolveDataFolder(const std::string& option) {
  if (!option.empty()) return option;
  if (const char* env = std::getenv("KOVRA_DATA_DIR"); env && *env) return env;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/KovraTestDB";
}

// Blanks around the key and before the value are dropped: "  HostPort = 3307" gives "HostPort" and
// "3307". A blank inside the key ends it, and with no "=" next the line is ignored. Blanks after
// the value stay in DBName and HostIP.
void ApplyConfigLine(Configuration& cfg, std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsSpaceTab(line[i])) ++i;
  size_t k = i;
  while (i < line.size() && line[i] != '=' && !IsSpaceTab(line[i])) ++i;
  std::string_view key = line.substr(k, i - k);
  while (i < line.size() && IsSpaceTab(line[i])) ++i;
  if (i >= line.size() || line[i] != '=') return;
  ++i;
  while (i < line.size() && IsSpaceTab(line[i])) ++i;
  std::string_view value = line.substr(i);
  if (key.size() > kMaxKey) return;

  if (EqualNoCase(key, "DBName")) cfg.DBName = std::string(value);
  if (EqualNoCase(key, "HostIP")) cfg.HostIP = std::string(value);
  if (EqualNoCase(key, "HostPort")) {
    auto port = ParseInt(value);
    if (port && *port >= INT32_MIN && *port <= INT32_MAX) cfg.HostPort = static_cast<int32_t>(*port);
  }
  if (EqualNoCase(key, "DBTimeout")) {
    auto seconds = ParseInt(value);
    if (seconds && *seconds >= 1 && *seconds <= 3600) cfg.DBTimeout = static_cast<int32_t>(*seconds);
  }
  // One list name can begin another, so the rest of the key must start with a number.
  // "DiagnosisShort3" fails for Diagnosis, whose rest is "Short3", then matches DiagnosisShort
  // with index 3 and raises its count to at least 4. Unlike the keys above, these are
  // case-sensitive.
  for (int l = 0; l < kCodeListCount; ++l) {
    std::string_view name = CodeListKey(static_cast<CodeListId>(l));
    if (!key.starts_with(name)) continue;
    int64_t index;
    if (!LeadingInt(key.substr(name.size()), index) || index < 0 || index >= kCodeListSize) continue;
    CodeList& list = cfg.lists[static_cast<size_t>(l)];
    list.count = std::max<int32_t>(list.count, static_cast<int32_t>(index + 1));
    list.names[static_cast<size_t>(index)] = std::string(Trim(value));
    break;
  }
}

void ApplyConfigText(Configuration& cfg, std::string_view bytes) {
  // A Windows-written file ends its lines with CR LF: both are the line end.
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl;
    // Each piece is applied as a line of its own: 600 characters give one of 511 and one of 89. An
    // empty line gives length 0, and the line feed step below moves past it.
    size_t len = std::min(end - pos, kPiece);
    ApplyConfigLine(cfg, std::string_view(text).substr(pos, len));
    pos += len;
    if (pos == end && nl != std::string::npos) ++pos;  // the line feed
  }
}

void ApplyResultNames(ResultNameSet& set, std::string_view bytes) {
  // Words separated by white space, read as fscanf("%d") then "%s" would.
  size_t i = 0;
  auto skip = [&] { while (i < bytes.size() && IsWhite(bytes[i])) ++i; };
  skip();
  size_t used = 0;
  // "3 Ca Mg" sets the count to 3 and the first two names; the third keeps its old text. Without a
  // leading number the count is unchanged and the first word is already a name.
  if (auto n = ParseInt(bytes.substr(i), &used)) {
    set.count = static_cast<int32_t>(std::clamp<int64_t>(*n, 0, kResultSlots));
    i += used;
  }
  for (size_t slot = 0; slot < kResultSlots; ++slot) {
    skip();
    if (i >= bytes.size()) break;
    size_t start = i;
    while (i < bytes.size() && !IsWhite(bytes[i])) ++i;
    set.names[slot] = std::string(bytes.substr(start, i - start));
  }
}

Configuration ReadConfiguration(const std::string& dataFolder) {
  Configuration cfg;
  cfg.dataFolder = dataFolder;
  // Only the names are filled here. The counts stay 0 until a name file gives one, and ResultName
  // returns empty text at or beyond the count.
  for (auto& set : cfg.results)
    for (size_t k = 0; k < kResultSlots; ++k) set.names[k] = "P" + std::to_string(k + 1);
  for (int n = 1; n <= kResultTypes; ++n) {
    std::string bytes;
    if (ReadFile(dataFolder + "/name" + std::to_string(n) + ".txt", bytes))
      ApplyResultNames(cfg.results[static_cast<size_t>(n - 1)], bytes);
  }
  std::string path = dataFolder + "/Config.txt";
  std::string bytes;
  if (ReadFile(path, bytes)) {
    ApplyConfigText(cfg, bytes);
    return cfg;
  }
  // Write the defaults only when there is no file at all: one that exists
  // but cannot be read is never overwritten.
  struct stat st;
  // lstat looks at the link itself, so a symbolic link whose target is gone also counts as
  // existing and nothing is written through it.
  if (lstat(path.c_str(), &st) == 0) return cfg;
  std::error_code ec;
  std::filesystem::create_directories(dataFolder, ec);
  std::filesystem::create_directory(dataFolder + "/pars", ec);
  std::ofstream out(path, std::ios::binary);
  if (out) out << kDefaultConfigText;
  return cfg;
}

namespace {
Configuration& Current() {
  static Configuration cfg;
  return cfg;
}
}  // namespace

const Configuration& AppConfig() { return Current(); }
// The one object is overwritten in place without a lock, so this must run before other threads
// read it or anyone keeps a reference to its strings.
void SetAppConfig(Configuration cfg) { Current() = std::move(cfg); }

}  // namespace kovra
