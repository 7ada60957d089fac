/*
 * Turns a folder hierarchy into a tree of cp1251 names and converts between tree positions and
 * backslash-separated path texts. ReadLocationFolder lists one folder through ListEntries, which
 * filters, names and sorts the entries, then calls itself for those that are folders.
 * LocationPathOf and StepsOfLocationPath work on text alone and never look at the disk. They agree
 * that the first component stands for the root.
 */
#include "controls/location_paths.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "config/cp1251.h"
#include "db/dblog.h"

namespace kovra {
namespace fs = std::filesystem;

const std::string kLocationRootText = Cp("Все");

std::string LocationsFolder(const std::string& dataFolder) { return dataFolder + "/Locations"; }

bool EnsureLocationFolders(const std::string& dataFolder) {
  std::error_code ec;
  fs::create_directory(dataFolder + "/pars", ec);
  fs::create_directory(LocationsFolder(dataFolder), ec);
  // The answer rests on the folder's presence, not on the creation results, so a folder that
  // existed before counts as success. Only one level is made at a time: the data folder itself
  // must exist.
  return fs::is_directory(LocationsFolder(dataFolder), ec);
}

std::string LocationDisplayName(std::string_view entryName) {
  const size_t stop = entryName.rfind('.');
  // "Box.old.txt" gives "Box.old"; a name without a full stop, or with its only one in front,
  // stays whole.
  if (stop == std::string_view::npos || stop == 0) return std::string(entryName);
  return std::string(entryName.substr(0, stop));
}

namespace {

struct Entry {
  std::string name;       // cp1251, as shown
  std::string onDisk;     // the entry's own name
  std::string shownPath;  // the entry the display name names
  bool folder = false;
};

// The type of the entry the display name names, without following a link;
// nullopt when there is none.
std::optional<fs::file_type> TypeOf(const fs::directory_entry& entry, const std::string& onDisk,
                                    const std::string& display, const fs::path& path) {
  std::error_code ec;
  // Most entries name themselves: the listing already knows their type.
  const fs::file_status s = display == onDisk ? entry.symlink_status(ec) : fs::symlink_status(path, ec);
  if (ec || s.type() == fs::file_type::not_found || s.type() == fs::file_type::none) return std::nullopt;
  return s.type();
}

std::vector<Entry> ListEntries(const std::string& folder) {
  std::vector<Entry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) {
    LogLine("Cannot read location folder: " + folder);
    return entries;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      LogLine("Cannot read location folder: " + folder);
      break;
    }
    std::string onDisk = it->path().filename().string();
    if (onDisk.empty() || onDisk[0] == '.') continue;  // hidden, and the folder's own entries
    const std::string display = LocationDisplayName(onDisk);
    const fs::path shown = fs::path(folder) / display;
    const std::optional<fs::file_type> type = TypeOf(*it, onDisk, display, shown);
    if (!type) continue;  // Box.txt without a Box beside it
    std::optional<std::string> name = FileNameToCp1251(display);
    if (!name) {
      LogLine("Location name cannot be held in cp1251: " + shown.string());
      continue;
    }
    // A backslash inside a name would split it into two components when its path is read back.
    if (name->find('\\') != std::string::npos) {
      LogLine("Location name holds a backslash: " + shown.string());
      continue;
    }
    entries.push_back({std::move(*name), std::move(onDisk), shown.string(), *type == fs::file_type::directory});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (int c = CompareIgnoringCase(a.name, b.name); c != 0) return c < 0;
    if (a.name != b.name) return a.name < b.name;
    // Box and Box.txt can both be listed as "Box"; the disk name settles their order, since
    // directory iteration promises none.
    return a.onDisk < b.onDisk;
  });
  return entries;
}

}  // namespace

std::vector<LocationNode> ReadLocationFolder(const std::string& folder) {
  std::vector<Entry> entries = ListEntries(folder);
  std::vector<LocationNode> nodes;
  nodes.reserve(entries.size());
  for (Entry& e : entries) {
    nodes.push_back({std::move(e.name), {}});
    // A symbolic link has its own type, not its target's, so it is never descended into and a link
    // cycle cannot make this recursion endless.
    if (e.folder) nodes.back().children = ReadLocationFolder(e.shownPath);
  }
  return nodes;
}

std::string LocationPathOf(const std::vector<std::string>& textsFromRoot) {
  std::string path = "\\";
  for (const std::string& t : textsFromRoot) path += t + "\\";
  return path;
}

LocationSteps StepsOfLocationPath(std::string_view path) {
  if (path.empty()) return {LocationSteps::kSelectRoot, {}};
  std::string p(path);
  if (p.front() != '\\') p.insert(p.begin(), '\\');
  // The closing backslash guarantees that every find in the loop below succeeds, so stop is never
  // npos.
  if (p.back() != '\\') p.push_back('\\');
  if (p == "\\") return {LocationSteps::kNothing, {}};
  // Empty pieces between doubled backslashes are no components.
  LocationSteps steps{LocationSteps::kWalk, {}};
  bool root = true;
  for (size_t start = 0; start < p.size();) {
    const size_t stop = p.find('\\', start);
    if (stop > start) {
      // "\Все\A\B\" gives A and B. The first piece is dropped without being compared with the
      // root's text, so a bare "A" gives a walk with no components.
      if (!root) steps.components.push_back(p.substr(start, stop - start));
      root = false;
    }
    start = stop + 1;
  }
  return steps;
}

}  // namespace kovra
