#pragma once
// Widget tests: seams in test mode, a data folder pointing at the test server.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string>

#include "frame/Seams.h"
#include "support/test_env.h"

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
