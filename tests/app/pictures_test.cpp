// `--pictures DIR` on the demo data: every demo user logs in and every tab
// it has is pictured, in a column of its own in DIR/index.html, which shows
// exactly the pictures in DIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "JourneyEnv.h"
#include "app/Pictures.h"

namespace kovra::journey {
namespace {

namespace fs = std::filesystem;

// The values of an attribute in the page, in order.
std::vector<std::string> Attributes(const std::string& html, const std::string& name) {
  std::vector<std::string> out;
  const std::string start = " " + name + "=\"";
  for (size_t at = html.find(start); at != std::string::npos; at = html.find(start, at + 1)) {
    const size_t from = at + start.size();
    out.push_back(html.substr(from, html.find('"', from) - from));
  }
  return out;
}

TEST_F(Journey, PicturesShowEveryTabOfEveryDemoRole) {
  std::string logins;
  for (const DemoUser& u : users) logins += u.id + " " + u.password + "\n";
  const std::string passwords = SourceFile("demo-passwords", logins);
  const std::string dir = files.file("pictures");
  ::setenv("KOVRA_DEMO_PASSWORDS_FILE", passwords.c_str(), 1);
  const int rc = RenderPictures(data.path(), dir);
  ::unsetenv("KOVRA_DEMO_PASSWORDS_FILE");
  ASSERT_EQ(rc, 0);

  const std::string html = test::ReadFileBytes(dir + "/index.html");
  std::set<std::string> listed, saved;
  for (const std::string& src : Attributes(html, "src")) listed.insert(src);
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".png") saved.insert(entry.path().filename().string());
  EXPECT_EQ(listed, saved);

  // A picture's title: "<window> — <login> — <position> (<privileges>)".
  const std::vector<std::string> titles = Attributes(html, "alt");
  auto pictured = [&](const QString& tab, const std::string& login) {
    const std::string window = tab.toStdString() + " (", role = ") — " + login + " — ";
    for (const std::string& t : titles)
      if (t.rfind(window, 0) == 0 && t.find(role) != std::string::npos) return true;
    return false;
  };
  for (const DemoUser& u : users) {
    const std::vector<QString> tabs = TabTexts(NormaliseRoleFlags(u.role));
    ASSERT_FALSE(tabs.empty()) << u.id;
    for (const QString& tab : tabs) EXPECT_TRUE(pictured(tab, u.id)) << u.id << ": " << tab.toStdString();
  }
  // The dialogs and windows the pages open, for the roles that open them.
  const std::pair<const char*, const char*> opened[] = {
      {"Пациент", "petrov"},          {"Пациент", "volkov"},  {"Новый пациент", "smirnova"},
      {"Результаты поиска", "sokolova"}, {"Пользователь", "orlov"}, {"Привилегии", "ivanova"},
      {"Из таблицы", "petrov"},       {"Из таблицы: проблемы файла", "sokolova"},
      {"Из таблицы: сводка перед добавлением", "kuznetsov"},
  };
  for (const auto& [window, login] : opened) EXPECT_TRUE(pictured(QString::fromUtf8(window), login)) << window;
  EXPECT_FALSE(pictured("Новый пациент", "petrov"));
  EXPECT_FALSE(pictured("Из таблицы", "volkov"));
}

}  // namespace
}  // namespace kovra::journey
