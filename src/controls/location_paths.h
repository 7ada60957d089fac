#pragma once
// The storage-location tree: a folder hierarchy under the data folder's
// Locations folder, which an administrator keeps with the file manager, and
// the path texts a sample stores in LOCDESCR ("\Все\A\B\", backslashes on
// every platform). Texts are cp1251.
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The root item's text, "Все".
extern const std::string kLocationRootText;

struct LocationNode {
  std::string name;  // display name, cp1251
  std::vector<LocationNode> children;
  bool operator==(const LocationNode&) const = default;
};

std::string LocationsFolder(const std::string& dataFolder);
// Makes the Locations and pars folders of the data folder when missing;
// false when Locations is not a folder afterwards.
bool EnsureLocationFolders(const std::string& dataFolder);

// The name an entry is shown under: the part before its last full stop,
// unless that stop is the first character. Bytes as on disk.
std::string LocationDisplayName(std::string_view entryName);

// The items below a folder, recursively. An entry is shown under its display
// name when an entry of exactly that name exists beside it (so Box.txt only
// beside Box); it has children when that entry is a folder. Hidden entries
// (a leading full stop) are skipped and symbolic links are never followed.
// Names are read as UTF-8, a name that is not valid UTF-8 as cp1251; a name
// that cp1251 cannot hold, or that holds a backslash (the path separator),
// is left out and noted in the database log, as is a folder that cannot be
// read. Siblings are sorted by name, letter case ignored, so every machine
// shows the same tree.
std::vector<LocationNode> ReadLocationFolder(const std::string& folder);

// The path of an item from the texts of the items from the root down to it:
// each text after a backslash, and a closing backslash; "\" for none.
std::string LocationPathOf(const std::vector<std::string>& textsFromRoot);

// What showing a path means for the tree.
struct LocationSteps {
  enum Kind {
    kSelectRoot,  // an empty path: select the root and highlight it
    kNothing,     // a single backslash: change nothing
    kWalk,        // from the root, follow the components as far as they go
  } kind = kNothing;
  std::vector<std::string> components;  // below the root (the first one stands for it)
  bool operator==(const LocationSteps&) const = default;
};
LocationSteps StepsOfLocationPath(std::string_view path);

}  // namespace kovra
