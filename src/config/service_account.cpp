#include "config/service_account.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace kovra {

std::string LoadServiceAccount(const std::string& dataFolder, ServiceAccount& out) {
  out = {};
  if (const char* user = std::getenv("KOVRA_SERVICE_USER"); user && *user) {
    out.user = user;
    if (const char* pw = std::getenv("KOVRA_SERVICE_PASSWORD")) out.password = pw;
    return {};
  }
  std::string path = dataFolder + "/service.cnf";
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return "Служебная учетная запись не задана: нет файла " + path +
           " и не задана переменная окружения KOVRA_SERVICE_USER.";
  if (!S_ISREG(st.st_mode)) return "Файл " + path + " не является обычным файлом.";
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || (st.st_uid != getuid() && st.st_uid != 0))
    return "Файл " + path +
           " доступен другим пользователям, поэтому служебная учетная запись из него не "
           "прочитана. Оставьте доступ только владельцу: chmod 600 " + path;
  std::ifstream f(path);
  if (!f) return "Не удается прочитать файл " + path + ".";
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("user=", 0) == 0) out.user = line.substr(5);
    else if (line.rfind("password=", 0) == 0) out.password = line.substr(9);
  }
  if (out.user.empty()) return "В файле " + path + " не указан пользователь (строка user=).";
  return {};
}

}  // namespace kovra
