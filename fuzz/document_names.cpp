// UniqueDocumentName: for any list of stored names and any new name, the
// name chosen is the name itself or name_k, taken by no document of the list
// and by no file in the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/cp1251.h"
#include "fuzz_check.h"
#include "pages/shared/document_store.h"

using namespace kovra;

namespace {

// The scratch folder with a few files, made once.
const std::string& Folder() {
  static const bool made = [] {
    for (const char* f : {"a", "a_1", "report.txt", "дело.txt", "дело.txt_1"})
      std::ofstream(fuzz::ScratchFolder() + "/" + f) << "x";
    return true;
  }();
  (void)made;
  return fuzz::ScratchFolder();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DocumentStore store;
  store.folder = Folder();
  // Lines: the stored names, then the new file's name.
  size_t start = 0;
  std::string_view name;
  for (size_t nl; (nl = bytes.find('\n', start)) != std::string_view::npos; start = nl + 1)
    store.documents.push_back({std::string(bytes.substr(start, nl - start)), {}});
  name = bytes.substr(start);
  if (name.empty() || name.find('\0') != std::string_view::npos || name.find('/') != std::string_view::npos ||
      store.documents.size() > 300)
    return 0;  // no file has such a name

  std::string chosen = UniqueDocumentName(store, name);
  bool form = chosen == name;
  if (!form && chosen.size() > name.size() + 1 && chosen.compare(0, name.size(), name) == 0 &&
      chosen[name.size()] == '_') {
    std::string k = chosen.substr(name.size() + 1);
    form = k.find_first_not_of("0123456789") == std::string::npos && k[0] != '0';
  }
  fuzz::Check(form, "the name itself or name_k", chosen);
  for (const StoredDocument& d : store.documents) fuzz::Check(d.name != chosen, "free in the list", chosen);
  std::error_code ec;
  fuzz::Check(!std::filesystem::exists(Folder() + "/" + Cp1251ToFileName(chosen), ec), "free on disk", chosen);
  return 0;
}
