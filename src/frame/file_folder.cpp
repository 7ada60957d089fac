/*
 * Works out where a file dialog opens and which folder to remember from the chosen path, by string
 * work alone.
 */
#include "frame/file_folder.h"

namespace kovra {

std::string DialogStartPath(const std::string& initialName, const std::string& lastFolder,
                            const std::string& documents) {
  if (!initialName.empty() && initialName.front() == '/') return initialName;
  std::string folder = lastFolder.empty() ? documents : lastFolder;
  if (initialName.empty() || folder.empty()) return initialName.empty() ? folder : initialName;
  if (folder.back() != '/') folder += '/';
  return folder + initialName;
}

std::string ChosenFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // A file directly under the root gives "/", as substr(0, 0) would be empty.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace kovra
