#pragma once
#include <QApplication>
#include <QIcon>

namespace kovra {

// Dialog font, Russian standard buttons, the database layer's messages shown
// in message boxes.
void SetupApplication(QApplication& app);

// The application icon, drawn rather than shipped: the windows take it from
// here, and the build draws the installed icon files with AppIconPixmap.
QIcon AppIcon();
QPixmap AppIconPixmap(int size);

}  // namespace kovra
