// A scanner's code, typed fast into "Код образца" from any page, opens its
// sample: in the samples editor where the role has it, else in a card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "app/WCDMain.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "pages/labels/WCD_Labels.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDSamplesShow.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

namespace se = samples_ids;
using test::Answer;

class SampleScan : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetAppConfig(ReadConfiguration(data.path()));
    test::LogInAsAdministrator();
    for (uint64_t patient : {1, 2}) {
      PatientRecord p;
      p.ID = patient, p.LNAME = Cp(patient == 1 ? "Зайцева" : "Орлов");
      ASSERT_EQ(InsertPatient(p), 0);
    }
    for (auto [id, patient] : {std::pair<uint64_t, uint64_t>{29, 1}, {30, 1}, {41, 2}}) {
      SampleRecord s;
      ResetSampleRecord(s);
      s.ID = id, s.PATID = patient, s.RIN = 7.5;
      ASSERT_EQ(InsertSample(s, UserConnection(), 1), 0);
    }
  }
  void TearDown() override {
    main.reset();
    UiTest::TearDown();
  }
  void OpenMain(RoleFlags role) {
    main.reset();
    test::LogInAs(role);
    main = test::ShowMainWindow();
  }
  // F2, then the scanner's keys.
  void ScanCode(const QString& code) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_F2);
    ASSERT_EQ(QApplication::focusWidget(), main->ui.Control(main_ids::kCode));
    test::Scan(code);
  }
  WCDMain2_SamplesEdit* Editor() { return main->PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit); }
  std::vector<WCDSamplesShow*> Cards() {
    std::vector<WCDSamplesShow*> out;
    for (QObject* o : main->page(PageId::SamplesSearch)->children())
      if (auto* w = qobject_cast<WCDSamplesShow*>(o)) out.push_back(w);
    return out;
  }
  QString CodeField() { return main->ui.Get<QLineEdit>(main_ids::kCode)->text(); }

  std::unique_ptr<WCDMain> main;
};

// From every page of each role, the code opens the right sample where the
// role may see it, and the field is ready for the next code.
TEST_F(SampleScan, FromEveryPageOpensTheRightSample) {
  struct Case {
    RoleFlags role;
    bool editor;
  };
  const Case cases[] = {
      {PRIV_SUPERUSER, true},
      {PRIV_EDIT_SAMPLE_LOCATION, true},
      {PRIV_EDIT_ANALYSIS_RESULTS, true},
      {PRIV_VIEW_ALL_NONPERSONAL, false},
  };
  const uint64_t ids[] = {41, 29, 30};
  for (const Case& c : cases) {
    OpenMain(c.role);
    const int tabs = main->tabs()->bar()->count();
    for (int tab = 0; tab < tabs; ++tab) {
      main->tabs()->bar()->setCurrentIndex(tab);
      const uint64_t id = ids[tab % 3];
      ScanCode(QStringLiteral("KOVRA-S%1").arg(id));
      const std::string where = std::to_string(c.role) + " from tab " + std::to_string(tab);
      EXPECT_TRUE(MessageTexts().empty()) << where << ": " << MessageTexts().front().toStdString();
      EXPECT_EQ(CodeField(), "") << where;
      if (c.editor) {
        EXPECT_FALSE(main->page(PageId::SamplesEdit)->isHidden()) << where;
        EXPECT_EQ(Editor()->editRecord().ID, id) << where;
      } else {
        ASSERT_EQ(Cards().size(), 1u) << where;
        EXPECT_EQ(Cards().front()->samples().at(0).ID, id) << where;
        EXPECT_FALSE(Cards().front()->cards().empty());
        // The card's window closes; the user is back in the main window.
        Cards().front()->close();
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        QTest::qWait(10);
      }
    }
  }
}

// An unknown or malformed code says so once; nothing else changes.
TEST_F(SampleScan, UnknownOrMalformedCodeSaysSoAndChangesNothing) {
  OpenMain(PRIV_SUPERUSER);
  ScanCode("KOVRA-S30");
  ASSERT_EQ(Editor()->editRecord().ID, 30u);
  main->tabs()->bar()->setCurrentIndex(main->tabIndex(PageId::Patients));
  struct Case {
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"KOVRA-S999", "Образец с кодом KOVRA-S999 не найден."},
      {"KOVRA-X30", "«KOVRA-X30» — не код образца.\nКод образца: KOVRA-S и номер образца, например KOVRA-S12."},
      {"30", "«30» — не код образца.\nКод образца: KOVRA-S и номер образца, например KOVRA-S12."},
      {"KOVRA-S123456789012345678901234567890123456789",
       "«KOVRA-S123456789012345678901234567890123…» — не код образца.\n"
       "Код образца: KOVRA-S и номер образца, например KOVRA-S12."},
  };
  for (const Case& c : cases) {
    seams::Reset();
    ScanCode(QString::fromUtf8(c.code));
    EXPECT_EQ(MessageTexts(), std::vector<QString>{QString::fromUtf8(c.message)});
    EXPECT_FALSE(main->page(PageId::Patients)->isHidden()) << c.code;
    EXPECT_EQ(Editor()->editRecord().ID, 30u) << c.code;
    EXPECT_TRUE(Cards().empty());
    // The code stays, selected, so the next scan replaces it.
    EXPECT_EQ(CodeField(), QString::fromUtf8(c.code));
    EXPECT_EQ(main->ui.Get<QLineEdit>(main_ids::kCode)->selectedText(), QString::fromUtf8(c.code));
  }
}

// A code scanned while the editor holds changes asks first: Cancel keeps
// the typing, No drops it and opens the scanned sample; and the label of
// the shown sample is its own.
TEST_F(SampleScan, ACodeWhileThePageHoldsChangesAsksFirst) {
  OpenMain(PRIV_SUPERUSER);
  ScanCode("KOVRA-S29");
  WCDMain2_SamplesEdit& editor = *Editor();
  ASSERT_EQ(editor.editRecord().ID, 29u);
  test::Type(editor, se::kRin, "8,5");
  ASSERT_TRUE(editor.HasUnsavedChanges());

  const QString question = "Данные анализов изменены.\nСохранить данные?";
  Answer(IDCANCEL);
  ScanCode("KOVRA-S41");
  EXPECT_EQ(MessageTexts(), std::vector<QString>{question});
  EXPECT_EQ(editor.editRecord().ID, 29u);
  EXPECT_EQ(editor.ui.Get<QLineEdit>(se::kRin)->text(), "8,5");

  seams::Reset();
  Answer(IDNO);
  ScanCode("KOVRA-S41");
  EXPECT_EQ(MessageTexts(), std::vector<QString>{question});
  EXPECT_EQ(editor.editRecord().ID, 41u);
  EXPECT_EQ(test::RootQuery("SELECT RIN FROM Kovra.samples WHERE ID = 29").at(0), "7.5");

  std::vector<LabelContent> labels;
  test::Drive<WCD_Labels>([&](WCD_Labels& d) {
    labels = d.Labels();
    d.reject();
  });
  test::Press(editor, se::kLabels);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].code, "KOVRA-S41");
}

// A role that reads no samples is told so.
TEST_F(SampleScan, ARoleThatReadsNoSamplesIsTold) {
  OpenMain(PRIV_ADD_SAMPLES);
  ScanCode("KOVRA-S29");
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Данному пользователю запрещено просматривать образцы."});
  EXPECT_TRUE(Editor()->samples().empty());
}

}  // namespace
}  // namespace kovra
