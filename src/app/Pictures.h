#pragma once
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "app/pictures_index.h"

namespace kovra {

// Saves windows as DIR/<name>.png, shown offscreen for the shot, and keeps
// what each shows (window and role) for DIR/index.html.
class Shooter {
 public:
  explicit Shooter(const std::string& dir);
  // role: empty for a window that looks the same for every role.
  void Shoot(QWidget& w, const QString& name, const QString& window, const QString& role = {});
  void Save(const QPixmap& picture, const QString& name, const QString& window, const QString& role = {});
  // DIR/index.html: every picture saved, in a grid by window and role.
  bool WriteIndex() const;

 private:
  QString dir_;
  std::vector<Picture> pictures_;
};

// Renders every window to DIR/<class>[-<login>].png without a display, with
// the data of the server named in the data folder, and DIR/index.html. Logs
// in as each demo user (logins and passwords, "login password" a line, in
// the file $KOVRA_DEMO_PASSWORDS_FILE) through the login window and shows
// every page and dialog the user can open; without that file as
// Administrator (password from $KOVRA_ADMIN_PASSWORD or the file
// $KOVRA_ADMIN_PASSWORD_FILE). Returns the exit code.
int RenderPictures(const std::string& dataFolder, const std::string& dir);

}  // namespace kovra
