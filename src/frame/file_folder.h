#pragma once
// Where a file dialog opens.
#include <string>

namespace kovra {

// The folder the user chose a file in last, else the documents folder; an
// initial name without a folder of its own is put inside it. Paths use "/".
std::string DialogStartPath(const std::string& initialName, const std::string& lastFolder,
                            const std::string& documents);

// The folder of a chosen path ("" when it names none).
std::string ChosenFolder(const std::string& path);

}  // namespace kovra
