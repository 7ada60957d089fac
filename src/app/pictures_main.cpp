// kovra-pictures [--data-dir DIR] OUT: every window for every demo user as
// PNG files in OUT, with OUT/index.html. A developer's tool (./run
// --pictures), built beside the program and never installed with it.
#include <QApplication>

#include <cstdio>
#include <string>

#include "app/Pictures.h"
#include "app/UiSetup.h"
#include "config/configuration.h"

namespace {

const char* kUsage =
    "Usage: kovra-pictures [--data-dir DIR] OUT\n"
    "\n"
    "Renders every window for every demo user to PNG files in OUT, with\n"
    "OUT/index.html showing them (logins from $KOVRA_DEMO_PASSWORDS_FILE, else\n"
    "Administrator with $KOVRA_ADMIN_PASSWORD or $KOVRA_ADMIN_PASSWORD_FILE).\n"
    "  --data-dir DIR   data folder; default $KOVRA_DATA_DIR, else ~/KovraTestDB\n";

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir, out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--data-dir" && i + 1 < argc) {
      dataDir = argv[++i];
    } else if (a.rfind("--", 0) != 0 && out.empty()) {
      out = a;
    } else {
      std::fprintf(stderr, "kovra-pictures: unexpected argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kovra::SetupApplication(app);
  return kovra::RenderPictures(kovra::ResolveDataFolder(dataDir), out);
}
