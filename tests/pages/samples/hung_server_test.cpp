// A server that stops answering (SIGSTOP) while a user saves: the window
// stays alive, the busy dialog comes up, and the save ends after the
// connection's timeout with a clear message; once the server goes on, the
// next save goes through.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include "config/configuration.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "db/statement.h"
#include "db/own_server.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

using namespace samples_ids;

class HungServer : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(server.ok());
    saved = AppConfig();
    Configuration cfg;
    cfg.dataFolder = data.path();
    SetAppConfig(cfg);
    Login().userParams = server.Admin();
    Login().userParams.ioTimeout = 2;  // seconds: the test waits for it twice
    Login().serviceParams = server.Service();
    Login().readParams = server.Admin();
    Login().readParams.database = ReadSchema(Login().readParams.database);
    Login().readParams.ioTimeout = 2;
    ASSERT_EQ(Connect(Login().connection, Login().userParams), 0);
    ASSERT_EQ(LoadUserRecord(&Login().userParams, "Administrator", Login().currentUser), 0);
    PatientRecord p;
    p.ID = 1;
    ASSERT_EQ(InsertPatient(p), 0);
    SampleRecord s;
    ResetSampleRecord(s);
    s.ID = 10, s.PATID = 1, s.RIN = 7.5;
    ASSERT_EQ(InsertSample(s, Login().connection.get(), 1), 0);
  }
  void TearDown() override {
    server.Resume();  // never left stopped, whatever failed
    SetStatementHook(nullptr);
    SetAnswerHook(nullptr);
    Login().connection.Close();
    Login().readParams = {};
    SetAppConfig(saved);
    UiTest::TearDown();
  }
  double StoredRin() {
    return std::stod(test::RootQueryOn(server.root(), "SELECT RIN FROM samples WHERE ID = 10").at(0));
  }

  test::OwnServer server;
  Configuration saved;
};

TEST_F(HungServer, ASaveWaitsWithTheWindowAliveAndEndsAfterTheTimeout) {
  WCDMain2_SamplesEdit page(nullptr);
  page.resize(1000, 600);
  page.show();
  ASSERT_TRUE(test::ChooseKey(page.ui, kPatients, 1));
  test::Type(page.ui, kRin, "5");

  int ticks = 0;  // the window's event loop, alive while the save waits
  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
  clock.start(50);

  server.Pause();
  test::Press(page.ui, kSave);
  EXPECT_GT(ticks, 10);
  ASSERT_FALSE(seams::Progresses().empty());
  EXPECT_EQ(seams::Progresses().back().text, "Сохранение…");
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удается записать изменения в БД\nНет связи с сервером базы данных."});
  EXPECT_TRUE(page.HasUnsavedChanges());
  server.Resume();
  seams::Reset();
  test::Press(page.ui, kSave);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_FALSE(page.HasUnsavedChanges());
  EXPECT_EQ(StoredRin(), 5.0);

  // Stopped as the COMMIT goes out (it waits in the server's socket): the
  // answer never comes in time, the program cannot tell whether it landed,
  // and says so.
  test::Type(page.ui, kRin, "6");
  SetStatementHook([&](MYSQL*, std::string_view sql) {
    if (sql == "COMMIT") server.Pause();
  });
  seams::Reset();
  test::Press(page.ui, kSave);
  SetStatementHook(nullptr);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_TRUE(MessageTexts()[0].startsWith("Связь с сервером базы данных прервалась в момент записи. Проверить, "
                                           "сохранены ли изменения, не удалось"))
      << MessageTexts()[0].toStdString();
  EXPECT_TRUE(page.HasUnsavedChanges());
  server.Resume();
  seams::Reset();
  test::Press(page.ui, kSave);  // again: the same row, whatever the first did
  EXPECT_EQ(StoredRin(), 6.0);
  EXPECT_EQ(test::RootQueryOn(server.root(), "SELECT COUNT(*) FROM samples").at(0), "1");
}

}  // namespace
}  // namespace kovra
