/*
 * Assembles the service account and TLS paths in layers: service.cnf first, then environment
 * variables over it, then a check of the merged TLS settings. Loading goes on after a problem, so
 * the caller gets both a message and whatever could be read. Only one message is returned, and one
 * about the account comes before one about TLS.
 */
#include "config/service_account.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <utility>

namespace kovra {
namespace {

// Absent and Refused are kept apart because an account from the environment makes up for an absent
// file, while a refused one is still reported.
enum class FileState { Absent, Refused, Read };

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The value of a "key=" line. A file's key may be spelt with "_" for "-"
// and have blanks around "=" (then the value is trimmed), as client defaults
// files allow; the account's lines stay exact, so a password keeps its
// blanks.
bool TakeValue(const std::string& line, const char* key, std::string& value, bool loose) {
  // With loose set, "ssl_ca = ca.pem" matches the key "ssl-ca" and gives "ca.pem". Without it "="
  // must follow the key at once, so "user =x" is no match. The value is left alone when false is
  // returned.
  size_t n = std::char_traits<char>::length(key);
  if (line.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (line[i] != key[i] && !(loose && key[i] == '-' && line[i] == '_')) return false;
  size_t eq = loose ? line.find_first_not_of(" \t", n) : n;
  if (eq >= line.size() || line[eq] != '=') return false;
  value = loose ? Trimmed(line.substr(eq + 1)) : line.substr(eq + 1);
  return true;
}

// A file named in service.cnf is found beside it when the path is relative.
std::string InFolder(const std::string& folder, const std::string& path) {
  // An empty path stays empty; joined to the folder it would look like a setting that was given.
  return path.empty() || path[0] == '/' ? path : folder + "/" + path;
}

FileState ReadServiceFile(const std::string& dataFolder, ServiceAccount& out, std::string& problem) {
  std::string path = dataFolder + "/service.cnf";
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FileState::Absent;
  if (!S_ISREG(st.st_mode)) {
    problem = "Файл " + path + " не является обычным файлом.";
    return FileState::Refused;
  }
  // Any group or other permission bit refuses the file: 0640 fails, 0600 passes. The owner must be
  // the current user or root. stat follows links, so the target's mode and owner are what count.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || (st.st_uid != getuid() && st.st_uid != 0)) {
    problem = "Файл " + path +
              " доступен другим пользователям, поэтому служебная учетная запись из него не "
              "прочитана. Оставьте доступ только владельцу: chmod 600 " + path;
    return FileState::Refused;
  }
  std::ifstream f(path);
  if (!f) {
    problem = "Не удается прочитать файл " + path + ".";
    return FileState::Refused;
  }
  std::string line, value;
  while (std::getline(f, line)) {
    // getline leaves the CR of a CR LF line end, which would otherwise become the last character
    // of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (TakeValue(line, "user", value, false)) out.user = value;
    else if (TakeValue(line, "password", value, false)) out.password = value;
    else if (TakeValue(line, "ssl-ca", value, true)) out.tls.ca = InFolder(dataFolder, value);
    else if (TakeValue(line, "ssl-cert", value, true)) out.tls.cert = InFolder(dataFolder, value);
    else if (TakeValue(line, "ssl-key", value, true)) out.tls.key = InFolder(dataFolder, value);
  }
  if (out.user.empty()) problem = "В файле " + path + " не указан пользователь (строка user=).";
  return FileState::Read;
}

// An empty variable counts as unset, so it cannot clear a path from the file. Paths taken here do
// not pass through InFolder: a relative one is resolved against the working directory.
void FromEnvironment(const char* name, std::string& value) {
  if (const char* v = std::getenv(name); v && *v) value = v;
}

// Settings the connection would fail on are said at start, in words; the
// connection itself still requires TLS, so nothing falls back to the clear.
std::string TlsProblem(const TlsOptions& tls) {
  if (tls.ca.empty())
    return "Не задан файл центра сертификации (ssl-ca), по которому проверяется сертификат "
           "сервера базы данных. Без него программа к серверу не подключается.";
  // True when exactly one of the two is set; both empty means no client certificate.
  if (tls.cert.empty() != tls.key.empty())
    return "Сертификат клиента (ssl-cert) и его ключ (ssl-key) задаются вместе.";
  const std::pair<const char*, const std::string*> files[] = {
      {"ssl-ca", &tls.ca}, {"ssl-cert", &tls.cert}, {"ssl-key", &tls.key}};
  for (const auto& [name, file] : files)
    if (!file->empty() && access(file->c_str(), R_OK) != 0)
      return "Файл " + *file + " (" + name + ") не найден или не читается.";
  struct stat st;
  if (!tls.key.empty() && stat(tls.key.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return "Ключ клиента " + tls.key +
           " доступен другим пользователям. Оставьте доступ только владельцу: chmod 600 " + tls.key;
  return {};
}

}  // namespace

std::string LoadServiceAccount(const std::string& dataFolder, ServiceAccount& out) {
  out = {};
  std::string problem;
  FileState file = ReadServiceFile(dataFolder, out, problem);
  // User and password are replaced as a pair: the file's password is never combined with the
  // environment's user, and without KOVRA_SERVICE_PASSWORD the password is empty.
  if (const char* user = std::getenv("KOVRA_SERVICE_USER"); user && *user) {
    out.user = user;
    const char* pw = std::getenv("KOVRA_SERVICE_PASSWORD");
    out.password = pw ? pw : "";
    if (file == FileState::Read) problem.clear();  // the file's missing user does not matter
  } else if (file == FileState::Absent) {
    problem = "Служебная учетная запись не задана: нет файла " + dataFolder +
              "/service.cnf и не задана переменная окружения KOVRA_SERVICE_USER.";
  }
  FromEnvironment("KOVRA_SSL_CA", out.tls.ca);
  FromEnvironment("KOVRA_SSL_CERT", out.tls.cert);
  FromEnvironment("KOVRA_SSL_KEY", out.tls.key);
  // Runs after the overrides, so it judges the paths that will be used and not those the file
  // named.
  if (problem.empty()) problem = TlsProblem(out.tls);
  return problem;
}

}  // namespace kovra
