// Draws the installed icon files, DIR/<size>/kovra.png, with the same code
// that draws the windows' icon. Run by the build (offscreen, no display).
#include <QApplication>
#include <QDir>

#include <cstdio>

#include "app/UiSetup.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kovra_icons DIR\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString folder = QString("%1/%2").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    if (!QDir().mkpath(folder) || !kovra::AppIconPixmap(size).save(folder + "/kovra.png")) {
      std::fprintf(stderr, "kovra_icons: cannot write %s/kovra.png\n", folder.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
