/*
 * Gives the application its name, font, Russian Qt texts, message sink and icon, and paints that
 * icon with QPainter at whatever pixel size is asked for.
 */
#include "app/UiSetup.h"

#include <QLibraryInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTranslator>

#include "frame/Seams.h"
#include "frame/WindowFrame.h"
#include "config/message_sink.h"

namespace kovra {

void SetupApplication(QApplication& app) {
  app.setApplicationName(AppName());
  app.setFont(DialogFont());
  auto* tr = new QTranslator(&app);
  // Installed only once the file has loaded; without it the program still runs, with Qt's built-in
  // texts.
  if (tr->load(QLocale(QLocale::Russian), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(tr);
  SetMessageSink([](const std::string& text) { MessageBox(nullptr, QString::fromStdString(text)); });
  app.setWindowIcon(AppIcon());
}

QPixmap AppIconPixmap(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The shapes below use a 32 by 32 grid. At size 48 the factor is 1.5, so the tube's left edge at
  // 6 falls on pixel 9.
  p.scale(size / 32.0, size / 32.0);
  // A test tube with a double helix beside it.
  p.setPen(QPen(QColor(40, 70, 120), 2));
  p.setBrush(QColor(220, 235, 250));
  p.drawRoundedRect(QRectF(6, 3, 9, 26), 4, 4);
  p.setBrush(QColor(200, 40, 60));
  // Without this the fill would get the tube's outline too.
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(7, 17, 7, 11), 3, 3);
  QPainterPath a, b;
  a.moveTo(20, 3);
  b.moveTo(28, 3);
  for (int y = 3; y <= 29; y += 13) {
    a.cubicTo(20, y + 4, 28, y + 9, 28, y + 13);
    b.cubicTo(28, y + 4, 20, y + 9, 20, y + 13);
  }
  p.setPen(QPen(QColor(30, 120, 60), 1.8));
  p.setBrush(Qt::NoBrush);
  p.drawPath(a);
  p.setPen(QPen(QColor(40, 70, 120), 1.8));
  p.drawPath(b);
  return pm;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addPixmap(AppIconPixmap(size));
  return icon;
}

}  // namespace kovra
