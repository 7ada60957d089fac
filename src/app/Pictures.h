#pragma once
#include <QString>
#include <QWidget>

#include <string>

namespace kovra {

// Saves a window as DIR/<name>.png, shown offscreen for the shot.
class Shooter {
 public:
  explicit Shooter(const std::string& dir);
  void Shoot(QWidget& w, const QString& name);

 private:
  QString dir_;
};

// Renders every window to DIR/<class>[-<role>].png without a display, with
// the data of the server named in the data folder. Logs in as Administrator
// (password from $KOVRA_ADMIN_PASSWORD or the file $KOVRA_ADMIN_PASSWORD_FILE)
// and shows each role as the demo user that holds it. Returns the exit code.
int RenderPictures(const std::string& dataFolder, const std::string& dir);

}  // namespace kovra
