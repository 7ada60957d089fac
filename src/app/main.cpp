// kovra [--data-dir DIR] [--help] [--version]
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/CKovraApp.h"
#include "app/UiSetup.h"
#include "config/configuration.h"
#include "config/process_secrets.h"

namespace {

const char* kUsage =
    "Usage: kovra [--data-dir DIR] [--help] [--version]\n"
    "\n"
    "  --data-dir DIR   data folder (Config.txt, name files, log, documents);\n"
    "                   default $KOVRA_DATA_DIR, else ~/KovraTestDB\n"
    "  --help           this text\n"
    "  --version        the program's version\n";

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the option and moves i onto it, so the loop does not read it as an
    // option: for "--data-dir /x", i goes from 1 to 2 here and to 3 in the loop.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kovra: %s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      out = argv[++i];
    };
    // Answered during parsing, before the display check, so help and version work without a
    // graphical session.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("Kovra %s\n", KOVRA_VERSION);
      return 0;
    } else if (a == "--data-dir") {
      value(dataDir);
    } else if (a.rfind("--data-dir=", 0) == 0) {
      // The prefix "--data-dir=" is 11 characters long, so "--data-dir=/x" leaves "/x". With
      // nothing after the sign, dataDir is empty, as if the option were absent.
      dataDir = a.substr(11);
    } else {
      std::fprintf(stderr, "kovra: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  // Checked before QApplication, which aborts the process when it finds no usable platform. A
  // QT_QPA_PLATFORM set by the user, such as offscreen, skips the check.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
             qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fprintf(stderr,
                 "kovra: no display: DISPLAY and WAYLAND_DISPLAY are not set. Start it in a "
                 "graphical session.\n");
    return 1;
  }
  kovra::KeepSecretsFromOthers();
  QApplication app(argc, argv);
  kovra::SetupApplication(app);
  std::string folder = kovra::ResolveDataFolder(dataDir);
  return kovra::CKovraApp(folder).InitInstance();
}
