#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "config/process_secrets.h"
#include "db/dblog.h"
#include "support/test_env.h"

namespace kovra {
namespace {

// No password on any command line of a process that ./test's set-up or
// ./run's first start runs, and none in what they print. The command lines
// are every execve that strace saw (scripts/trace-commands).

std::string Value(const std::string& path, const std::string& key) {
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line))
    if (key.empty() ? !line.empty() : line.rfind(key + "=", 0) == 0) return key.empty() ? line : line.substr(key.size() + 1);
  return {};
}

// The passwords of a state folder ./run or ./test made.
std::vector<std::string> Passwords(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::string> out;
  for (const auto& [path, key] : files) {
    std::string pw = Value(path, key);
    EXPECT_GE(pw.size(), 12u) << "no password in " << path;
    if (!pw.empty()) out.push_back(pw);
  }
  return out;
}

void ExpectNone(const std::vector<std::string>& passwords, const std::string& text, const std::string& what) {
  for (const std::string& pw : passwords)
    EXPECT_EQ(text.find(pw), std::string::npos) << "a password is in " << what;
}

TEST(Secrets, NoPasswordOnACommandLineOrInTheOutputOfTheTestSetUp) {
  const std::string dir = test::Server().dir;
  const std::string commands = test::ReadFileBytes(dir + "/setup-commands.log");
  // The set-up was traced: its programs are there.
  for (const char* program : {"mariadb-install-db", "mariadbd", "openssl", "bootstrap", "mariadb\""})
    EXPECT_NE(commands.find(program), std::string::npos) << program << " not traced";
  auto passwords = Passwords({{dir + "/root.cnf", "password"},
                              {dir + "/service.cnf", "password"},
                              {dir + "/admin-password", ""}});
  ExpectNone(passwords, commands, "a command line of the set-up");
  ExpectNone(passwords, test::ReadFileBytes(dir + "/setup-output.log"), "the set-up's output");
}

TEST(Secrets, NoPasswordOnACommandLineOrInTheOutputOfTheFirstRun) {
  const char* source = std::getenv("KOVRA_SOURCE_DIR");
  ASSERT_TRUE(source && *source) << "run with ctest (or ./test)";
  test::ScratchDir home;
  const std::string state = home.path() + "/kovra";
  setenv("XDG_DATA_HOME", home.path().c_str(), 1);  // a first start: nothing there yet
  std::string output;
  // No display: ./run stops after starting the server and preparing its folder.
  int rc = test::RunScript("trace-commands", {home.file("commands.log"), std::string(source) + "/run"}, &output);
  const std::string commands = test::ReadFileBytes(home.file("commands.log"));
  EXPECT_EQ(rc, 1) << output;  // "No display here"
  EXPECT_NE(output.find("No display here"), std::string::npos) << output;
  for (const char* program : {"mariadb-install-db", "mariadbd", "openssl", "bootstrap", "demo-data"})
    EXPECT_NE(commands.find(program), std::string::npos) << program << " not traced";
  auto passwords = Passwords({{state + "/mariadb/root.cnf", "password"},
                              {state + "/service.cnf", "password"},
                              {state + "/administrator-password", ""}});
  // The demo users' passwords, one "login password" per line.
  std::istringstream demo(test::ReadFileBytes(state + "/demo-passwords"));
  for (std::string login, pw; demo >> login >> pw;) passwords.push_back(pw);
  EXPECT_GE(passwords.size(), 8u);
  ExpectNone(passwords, commands, "a command line of ./run");
  ExpectNone(passwords, output, "the output of ./run");
  ExpectNone(passwords, test::ReadFileBytes(state + "/data/Config.txt"), "Config.txt");
  test::RunScript("mariadb-private", {"stop", state + "/mariadb"});
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// A logged-in program holds passwords: it cannot be dumped or read by
// another process of another user, and its log and files are its user's
// only, an older log left readable by everyone included.
TEST(Secrets, TheProcessAndItsFilesKeepThemFromOthers) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir.file("dblog"), "an older line\n");
  chmod(dir.file("dblog").c_str(), 0644);
  DbLog::SetPath(dir.path());
  LogLine("Failed to connect to the database");
  struct stat st;
  ASSERT_EQ(stat(dir.file("dblog").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(test::ReadFileBytes(dir.file("dblog")), "an older line\nFailed to connect to the database\n");

  KeepSecretsFromOthers();
  EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
  std::FILE* f = std::fopen(dir.file("Config.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_EQ(mkdir(dir.file("documents").c_str(), 0777), 0);
  ASSERT_EQ(stat(dir.file("Config.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(dir.file("documents").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace kovra
