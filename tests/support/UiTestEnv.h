#pragma once
// Widget tests: seams in test mode, a data folder pointing at the test server.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include "db/users.h"
#include "frame/Seams.h"
#include "support/test_env.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kovra {
class WCDMain;
}

namespace kovra::test {

// A data folder with Config.txt for the test server and an owner-only
// service.cnf.
void WriteDataFolder(const std::string& dir);

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Fails the test on dialogs and messages nobody expected.
  void ExpectNoSurprises();
  std::vector<QString> MessageTexts() const;

  Capture* capture = nullptr;
  ScratchDir data;
};

// Logs in as a new user (unique name) holding exactly these bits, as the
// login window does: its own connection, the service parameters, its
// record. Administrator when role is PRIV_SUPERUSER and asAdministrator.
void LogInWithRole(RoleFlags role);
void LogInAsAdministrator();
// The administrator for PRIV_SUPERUSER, else a new user of the role.
void LogInAs(RoleFlags role);
// The main window of the logged-in user, shown and active (it has the
// keyboard).
std::unique_ptr<WCDMain> ShowMainWindow();

// Runs fn with the next modal dialog, which must be of class D.
template <class D>
void Drive(std::function<void(D&)> fn) {
  seams::DriveModal([fn](QDialog& d) {
    auto* typed = dynamic_cast<D*>(&d);
    ASSERT_NE(typed, nullptr) << "unexpected dialog " << d.metaObject()->className();
    fn(*typed);
  });
}

inline void Click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton);
}

}  // namespace kovra::test
