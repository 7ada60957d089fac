#pragma once
#include <QApplication>
#include <QIcon>

namespace kovra {

// Dialog font, Russian standard buttons, the database layer's messages shown
// in message boxes.
void SetupApplication(QApplication& app);

// The application icon, drawn rather than shipped.
QIcon AppIcon();

}  // namespace kovra
