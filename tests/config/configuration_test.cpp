/*
 * Checks how settings become a Configuration and how the service account is loaded. The text rules
 * run in memory through one small helper, while the folder tests write real files into a
 * ScratchDir and pass its path to ReadConfiguration or LoadServiceAccount. Bad input is expected
 * to fall back to defaults or return a message, and a Config.txt that exists but can't be read
 * must stay as it was. Several tests share the process environment and file modes, so the order of
 * setenv, unsetenv and chmod around each call decides what is being tested.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "config/service_account.h"
#include "support/test_env.h"

namespace kovra {
namespace {

using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

// Each call starts from a fresh Configuration, so a key the text doesn't set, or sets badly, shows
// its default in the checks, and nothing carries over from an earlier call.
Configuration Apply(std::string_view text) {
  Configuration c;
  ApplyConfigText(c, text);
  return c;
}

TEST(ConfigText, KeyAndValueRules) {
  // Connection keys ignore letter case and keep trailing blanks.
  EXPECT_EQ(Apply("  dbname \t=  Test  \n").DBName, "Test  ");
  EXPECT_EQ(Apply("HOSTIP=10.0.0.1").HostIP, "10.0.0.1");
  // Number reading stops at the first character that doesn't fit, so "-7x" gives -7. With no
  // digits at all, or a value too large for the type, the default 3306 stays.
  EXPECT_EQ(Apply("HostPort= -7x").HostPort, -7);
  EXPECT_EQ(Apply("HostPort=abc").HostPort, 3306);
  EXPECT_EQ(Apply("HostPort=99999999999").HostPort, 3306);
  // The connection timeout in seconds: 1 to 3600, else the default.
  EXPECT_EQ(Apply("DBTimeout=15").DBTimeout, 15);
  EXPECT_EQ(Apply("dbtimeout= 3600").DBTimeout, 3600);
  for (const char* bad : {"DBTimeout=0", "DBTimeout=-5", "DBTimeout=3601", "DBTimeout=abc"})
    EXPECT_EQ(Apply(bad).DBTimeout, 60) << bad;
  // Indexed keys are case-exact.
  EXPECT_EQ(Apply("  diagnosis1 = A  ").list(Diagnosis).count, 0);
  // A key followed by a word but no '=' is ignored; so are comments.
  EXPECT_EQ(Apply("DBName other\n# DBName=x\n").DBName, "Kovra");
}

TEST(ConfigText, CodeLists) {
  auto c = Apply("Diagnosis3 = A\n");
  // Indexes start at 0 and the count is the highest index set plus one, so entry 3 alone makes 4
  // entries, with 0 to 2 empty.
  EXPECT_EQ(c.list(Diagnosis).count, 4);
  EXPECT_EQ(c.list(Diagnosis)[3], "A");
  EXPECT_EQ(c.list(Diagnosis)[0], "");
  c = Apply("DiagnosisShort3=B\nDiagnosis200=X\nDiagnosis-1=Y\nDiagnosis5q=Z\n");
  EXPECT_EQ(c.list(DiagnosisShort).count, 4);
  EXPECT_EQ(c.list(DiagnosisShort)[3], "B");
  // Indexes 200 and -1 are dropped: had 200 been taken, the count would be 201 and not 6.
  EXPECT_EQ(c.list(Diagnosis).count, 6);  // Diagnosis5q sets entry 5
  EXPECT_EQ(c.list(Diagnosis)[5], "Z");
  c = Apply("AnalysisType0=  \t ПЦР в реальном времени \t \nAnalysisType0=later\r\nSampleType1=x\r\n");
  EXPECT_EQ(c.list(AnalysisType)[0], "later");
  EXPECT_EQ(c.list(SampleType)[1], "x");  // CR LF is the line end
  // List values lose the blanks at both ends but keep those inside, unlike the connection keys,
  // which keep trailing ones.
  c = Apply("AnalysisType0=  a b  \n");
  EXPECT_EQ(c.list(AnalysisType)[0], "a b");
  EXPECT_EQ(c.list(AnalysisTypeShort).count, 0);
}

TEST(ConfigText, LongLinesAreReadInPieces) {
  // 511 characters make one piece; the rest of the line is a line of its own.
  std::string line = "Diagnosis1=" + std::string(500, 'x') + "Diagnosis2=tail\n";
  // "Diagnosis1=" is 11 characters, and with 500 of x the first piece is exactly 511. The second
  // piece therefore starts right at "Diagnosis2=" and is read as a key.
  auto c = Apply(line);
  EXPECT_EQ(c.list(Diagnosis)[1].size(), 500u);
  EXPECT_EQ(c.list(Diagnosis)[2], "tail");
  // A key longer than 99 characters is no key; nothing crashes on any size.
  c = Apply("Diagnosis4" + std::string(200, '7') + "=x\n" + std::string(100000, '=') + "\n");
  // The key here is 210 characters long, so it must not be cut down to some Diagnosis4 entry,
  // which would make the count 5 or more.
  EXPECT_EQ(c.list(Diagnosis).count, 0);
}

TEST(ResultNames, CountWordsAndDefaults) {
  ScratchDir dir;
  WriteFileBytes(dir.file("Config.txt"), "");
  // The file number is one above the index in the code: name3.txt feeds ResultCount(2). The first
  // word is the count and the words after it are names, split at any blank.
  WriteFileBytes(dir.file("name3.txt"), "4\n  alpha\tbeta\n");
  WriteFileBytes(dir.file("name1.txt"), "-5 a");
  WriteFileBytes(dir.file("name2.txt"), "500 " + std::string(40, 'n'));
  auto c = ReadConfiguration(dir.path());
  EXPECT_EQ(c.ResultCount(2), 4);
  EXPECT_EQ(c.ResultName(2, 0), "alpha");
  EXPECT_EQ(c.ResultName(2, 1), "beta");
  // Names the file doesn't give, but the count covers, become P and the position from 1, so index
  // 2 reads P3.
  EXPECT_EQ(c.ResultName(2, 2), "P3");
  EXPECT_EQ(c.ResultName(2, 4), "");  // beyond the count
  EXPECT_EQ(c.ResultCount(0), 0);    // negative counts clamp to 0
  EXPECT_EQ(c.ResultCount(1), 200);  // and large ones to 200
  EXPECT_EQ(c.ResultName(1, 0).size(), 40u);
  EXPECT_EQ(c.ResultCount(3), 0);
  // Index 3 without a file counts 0, but index 7 answers 200 with empty names.
  EXPECT_EQ(c.ResultCount(7), 200);
  EXPECT_EQ(c.ResultName(7, 0), "");
}

TEST(ReadConfiguration, MissingFileWritesDefaults) {
  ScratchDir dir;
  // The folder doesn't exist yet, so the call has to create it, along with pars, before it can
  // write the file.
  std::string folder = dir.file("data");
  auto c = ReadConfiguration(folder);
  EXPECT_EQ(ReadFileBytes(folder + "/Config.txt"), "DBName=Kovra\nHostIP=127.0.0.1\nHostPort=3306\n");
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/pars"));
  EXPECT_EQ(c.DBName, "Kovra");
  EXPECT_EQ(c.HostPort, 3306);
  EXPECT_EQ(c.list(Diagnosis).count, 0);
}

TEST(ReadConfiguration, UnreadableFileIsNeverOverwritten) {
  ScratchDir dir;
  WriteFileBytes(dir.file("Config.txt"), "DBName=Mine\n");
  chmod(dir.file("Config.txt").c_str(), 0);
  // Mode 0 doesn't stop root from reading, so the call runs without privileges. The mode is
  // restored afterwards so that the test can compare the bytes.
  const std::string db = test::AsUnprivileged({dir.path()}, [&] { return ReadConfiguration(dir.path()).DBName; });
  chmod(dir.file("Config.txt").c_str(), 0600);
  EXPECT_EQ(ReadFileBytes(dir.file("Config.txt")), "DBName=Mine\n");
  EXPECT_EQ(db, "Kovra");  // the defaults, as for a missing file
}

TEST(ReadConfiguration, ADirectoryInPlaceOfTheFileIsLeftAlone) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.file("Config.txt"));
  auto c = ReadConfiguration(dir.path());
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("Config.txt")));
  EXPECT_EQ(c.DBName, "Kovra");
}

TEST(ReadConfiguration, FolderThatCannotBeCreatedIsSilent) {
  // Nobody can create a directory under /proc, not even root, so this fails whoever runs the test.
  auto c = ReadConfiguration("/proc/kovra-cannot-exist/data");
  EXPECT_EQ(c.DBName, "Kovra");
}

TEST(DataFolder, OptionThenEnvironmentThenHome) {
  setenv("KOVRA_DATA_DIR", "/env/dir", 1);
  EXPECT_EQ(ResolveDataFolder("/opt/dir"), "/opt/dir");
  EXPECT_EQ(ResolveDataFolder(""), "/env/dir");
  // The variable has to go before the HOME step, since it would win over HOME.
  unsetenv("KOVRA_DATA_DIR");
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(ResolveDataFolder(""), "/home/u/KovraTestDB");
}

TEST(ServiceAccount, FromEnvironmentOrOwnerOnlyFile) {
  ScratchDir dir;
  ServiceAccount a;
  // The environment wins over service.cnf, so a value left by the caller would hide the missing
  // file.
  unsetenv("KOVRA_SERVICE_USER");
  EXPECT_NE(LoadServiceAccount(dir.path(), a), "");  // nothing configured
  WriteFileBytes(dir.file("ca.pem"), "x");
  WriteFileBytes(dir.file("service.cnf"), "[client]\r\nuser=svc\r\npassword=s3cr'et\r\nssl-ca=ca.pem\r\n");
  // Others may read the file at 0644, so it is refused as a whole: the message names the cure
  // without quoting the password, and the account stays empty. The same file passes once it is
  // 0600.
  chmod(dir.file("service.cnf").c_str(), 0644);
  std::string msg = LoadServiceAccount(dir.path(), a);
  EXPECT_NE(msg.find("chmod 600"), std::string::npos);
  EXPECT_EQ(msg.find("s3cr"), std::string::npos);
  EXPECT_EQ(a.user, "");
  chmod(dir.file("service.cnf").c_str(), 0600);
  EXPECT_EQ(LoadServiceAccount(dir.path(), a), "");
  EXPECT_EQ(a.user, "svc");
  EXPECT_EQ(a.password, "s3cr'et");
  // service.cnf is still there and valid, so this shows that the environment's user and password
  // replace the file's.
  setenv("KOVRA_SERVICE_USER", "envsvc", 1);
  setenv("KOVRA_SERVICE_PASSWORD", "pw", 1);
  EXPECT_EQ(LoadServiceAccount(dir.path(), a), "");
  EXPECT_EQ(a.user, "envsvc");
  EXPECT_EQ(a.password, "pw");
  unsetenv("KOVRA_SERVICE_USER");
  unsetenv("KOVRA_SERVICE_PASSWORD");
}

TEST(ServiceAccount, TlsSettingsBesideTheAccountOrInTheEnvironment) {
  ScratchDir dir;
  for (const char* f : {"ca.pem", "env-ca.pem", "client-cert.pem", "client-key.pem", "open-key.pem"}) {
    WriteFileBytes(dir.file(f), "x");
    chmod(dir.file(f).c_str(), 0600);
  }
  // Only this key is open to others, so the chmod message in the last case can come from nothing
  // else.
  chmod(dir.file("open-key.pem").c_str(), 0644);
  // Relative names in service.cnf are resolved against the data folder, so the expected paths
  // carry it as a prefix.
  const std::string d = dir.path() + "/";
  struct Case {
    const char* lines;     // of service.cnf after user= and password=
    // Works only as a switch: its text isn't used, and any non-null value points the variable at
    // env-ca.pem.
    const char* envCa;     // KOVRA_SSL_CA, or none
    const char* envUser;   // KOVRA_SERVICE_USER, or none
    std::string ca, cert, key;
    std::string problem;   // part of the message, empty for none
  } cases[] = {
      {"", nullptr, nullptr, "", "", "", "(ssl-ca)"},  // no connection without it
      {"ssl-ca=ca.pem\n", nullptr, nullptr, d + "ca.pem", "", "", ""},
      {"ssl_ca = ca.pem \n", nullptr, nullptr, d + "ca.pem", "", "", ""},
      {"ssl-ca=ca.pem\nssl-cert=client-cert.pem\nssl-key=client-key.pem\n", nullptr, nullptr,
       d + "ca.pem", d + "client-cert.pem", d + "client-key.pem", ""},
      {"ssl-ca=ca.pem\n", "ENV", nullptr, d + "env-ca.pem", "", "", ""},
      {"", "ENV", nullptr, d + "env-ca.pem", "", "", ""},
      {"ssl-ca=ca.pem\n", nullptr, "envsvc", d + "ca.pem", "", "", ""},
      // Settings the connection would fail on: said at start, and TLS stays required.
      {"ssl-cert=client-cert.pem\nssl-key=client-key.pem\n", nullptr, nullptr, "",
       d + "client-cert.pem", d + "client-key.pem", "(ssl-ca)"},
      {"ssl-ca=ca.pem\nssl-cert=client-cert.pem\n", nullptr, nullptr, d + "ca.pem",
       d + "client-cert.pem", "", "(ssl-key)"},
      {"ssl-ca=nowhere.pem\n", nullptr, nullptr, d + "nowhere.pem", "", "", "nowhere.pem (ssl-ca)"},
      {"ssl-ca=ca.pem\nssl-cert=client-cert.pem\nssl-key=open-key.pem\n", nullptr, nullptr,
       d + "ca.pem", d + "client-cert.pem", d + "open-key.pem", "chmod 600 " + d + "open-key.pem"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir.file("service.cnf"), "[client]\nuser=svc\npassword=s3cr3t\n" + std::string(c.lines));
    chmod(dir.file("service.cnf").c_str(), 0600);
    if (c.envCa) setenv("KOVRA_SSL_CA", dir.file("env-ca.pem").c_str(), 1);
    if (c.envUser) setenv("KOVRA_SERVICE_USER", c.envUser, 1);
    ServiceAccount a;
    std::string msg = LoadServiceAccount(dir.path(), a);
    // Both variables are cleared right after the call, before any check, so the next case doesn't
    // inherit them.
    unsetenv("KOVRA_SSL_CA");
    unsetenv("KOVRA_SERVICE_USER");
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(a.user, c.envUser ? c.envUser : "svc");
    // The paths are compared in failing cases too: a problem is reported, yet the settings read so
    // far stay filled in, such as the path of nowhere.pem.
    EXPECT_EQ(a.tls.ca, c.ca);
    EXPECT_EQ(a.tls.cert, c.cert);
    EXPECT_EQ(a.tls.key, c.key);
    if (!c.problem.empty()) EXPECT_NE(msg.find(c.problem), std::string::npos) << msg;
    else EXPECT_EQ(msg, "");
    EXPECT_EQ(msg.find("s3cr3t"), std::string::npos);
  }
}

}  // namespace
}  // namespace kovra
