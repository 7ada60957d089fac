/*
 * Drives the font button of the parameters page in a real main window and checks the font file it
 * leaves in the data folder. A test answers the QFontDialog, then reads the file or builds a
 * second WCDMain, because a window takes its common font when it is constructed. The configuration
 * and the login must be in place before the first window is built, which is the work of the
 * fixture's SetUp.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDialog>
#include <QPushButton>
#include <filesystem>

#include "app/WCDMain.h"
#include "config/CommonFont.h"
#include "config/configuration.h"
#include "db/login_context.h"
#include "pages/parameters/WCDMain_Parameters.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

class ParametersPage : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Configuration cfg;
    cfg.dataFolder = data.path();
    SetAppConfig(cfg);
    std::filesystem::create_directory(data.file("pars"));
    test::LogInAsAdministrator();  // the pages read through the logged-in connection
    Login().currentUser = UserRecord{"Administrator", "", "", "", "", 0xFFFFFFFFu};
  }
  std::string FontFile() { return data.file("pars/DefaultLogFont.bin"); }
  void ChooseFont(WCDMain& main, const QString& family, int pixels) {
    // The handler is registered before the click, since the modal dialog runs inside click() and
    // the test gets no turn until it has closed.
    test::Drive<QFontDialog>([&](QFontDialog& d) {
      QFont f(family);
      f.setPixelSize(pixels);
      d.setCurrentFont(f);
      d.accept();
    });
    main.page(PageId::Parameters)->findChild<QPushButton*>()->click();
  }
};

TEST_F(ParametersPage, ChosenFontIsWrittenAndUsedFromTheNextLogin) {
  FontRecord before;
  {
    WCDMain main(nullptr);
    before = main.commonFont;
    ChooseFont(main, "DejaVu Serif", 20);
    EXPECT_EQ(main.commonFont, before);  // this login keeps its font
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  }
  std::string bytes = test::ReadFileBytes(FontFile());
  ASSERT_EQ(bytes.size(), 60u);
  WCDMain next(nullptr);
  EXPECT_EQ(next.commonFont.FaceName(), "DejaVu Serif");
  // Pixel sizes are stored as negative heights, so the 20 pixels chosen come back as -20.
  EXPECT_EQ(next.commonFont.height, -20);
}

TEST_F(ParametersPage, FileThatCannotBeOpenedShowsItsPath) {
  std::filesystem::remove_all(data.file("pars"));
  // With a plain file named pars, no path below it can be opened, whatever rights the process has.
  test::WriteFileBytes(data.file("pars"), "a file where the folder should be");
  WCDMain main(nullptr);
  ChooseFont(main, "DejaVu Sans", 14);
  ASSERT_EQ(seams::Messages().size(), 1u);
  EXPECT_EQ(seams::Messages()[0].text.toStdString(), FontFile());
  EXPECT_EQ(seams::Messages()[0].title, "Не могу открыть файл(81432)");
}

TEST_F(ParametersPage, CancelWritesNothing) {
  WCDMain main(nullptr);
  test::Drive<QFontDialog>([](QFontDialog& d) { d.reject(); });
  main.page(PageId::Parameters)->findChild<QPushButton*>()->click();
  EXPECT_FALSE(std::filesystem::exists(FontFile()));
}

TEST_F(ParametersPage, CommonFontAtLogin) {
  {
    WCDMain main(nullptr);  // no file: the application's font
    EXPECT_EQ(FontFromRecord(main.commonFont).family(), QApplication::font().family());
  }
  test::WriteFileBytes(FontFile(), "");
  {
    WCDMain main(nullptr);  // an empty file is taken as it is
    EXPECT_EQ(main.commonFont, FontRecord{});
    FontRecord r;
    EXPECT_TRUE(LoadCommonFont(r));  // while the loader falls back
    EXPECT_NE(r, FontRecord{});
  }
  // The record starts with its height, low byte first: F4 FF FF FF reads as -12. The file is 204
  // bytes long, 144 more than a record takes.
  test::WriteFileBytes(FontFile(), std::string("\xF4\xFF\xFF\xFF", 4) + std::string(200, '\x7F'));
  WCDMain garbage(nullptr);  // garbage and overlong files: the first 60 bytes, no crash
  EXPECT_EQ(garbage.commonFont.height, -12);
}

}  // namespace
}  // namespace kovra
