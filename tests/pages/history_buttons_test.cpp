// "История" where a patient, a sample or an analysis is shown, for those
// who may read the audit trail, driven through the main window.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>

#include "app/WCDMain.h"
#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "db/login_context.h"
#include "frame/UiText.h"
#include "db/patients.h"
#include "db/samples.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/results/WCDSample.h"
#include "pages/results/WCDSamplesShow.h"
#include "pages/shared/WCD_History.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

namespace ae = analysis_edit;
namespace se = samples_ids;
using test::Press;

// Patient 1 with sample 29 and its analysis 290, entered by Administrator.
class HistoryButtons : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetAppConfig(ReadConfiguration(data.path()));
    test::LogInAsAdministrator();
    PatientRecord p;
    p.ID = 1, p.LNAME = Cp("Зайцева");
    ASSERT_EQ(InsertPatient(p), 0);
    SampleRecord s;
    ResetSampleRecord(s);
    s.ID = 29, s.PATID = 1;
    s.analyses.resize(1);
    s.analyses[0].ID = 290;
    ASSERT_EQ(InsertSample(s, UserConnection(), 1), 0);
    sample = s;
  }
  void TearDown() override {
    main.reset();
    UiTest::TearDown();
  }
  void Open(RoleFlags role) {
    if (role != PRIV_SUPERUSER) test::LogInWithRole(role);
    main = std::make_unique<WCDMain>(nullptr);
    main->show();
  }
  template <class P>
  P& Page(PageId id) {
    EXPECT_TRUE(main->SelectPage(id));
    return *main->PageAs<P>(id);
  }
  // The next history window opened: its title and whether it read the trail.
  void ExpectHistory(const QString& title) {
    test::Drive<WCD_History>([title](WCD_History& h) {
      EXPECT_EQ(h.windowTitle(), title);
      EXPECT_TRUE(h.read());
      EXPECT_FALSE(h.lines().empty());  // its insert at least
    });
  }

  SampleRecord sample;
  std::unique_ptr<WCDMain> main;
};

TEST_F(HistoryButtons, EveryRecordShownHasItsHistory) {
  Open(PRIV_SUPERUSER);
  auto& patients = Page<WCDMain_Patients>(PageId::Patients);
  patients.list()->SelectRow(0);
  ExpectHistory(FromCp(HistoryTitle("patients", "1")));
  Press(patients, patients_ids::kHistory);

  auto& samples = Page<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
  EXPECT_FALSE(samples.ui.IsShown(se::kHistory));  // nothing loaded yet
  ASSERT_TRUE(test::ChooseKey(samples, se::kPatients, 1));
  ExpectHistory(FromCp(HistoryTitle("samples", "29")));
  Press(samples, se::kHistory);

  auto& analyses = Page<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
  test::Type(analyses, ae::kSampleId, "29");
  Press(analyses, ae::kLoad);
  ExpectHistory(FromCp(HistoryTitle("analysis", "290")));
  Press(analyses, ae::kHistory);

  // A card: a right click offers the sample's and the analysis's history.
  ResultsLinks links;
  FontRecord font;
  links.commonFont = &font;
  WCDSamplesShow results(nullptr, {sample}, links);
  results.show();
  WCDSample* card = results.cards().front();
  seams::AnswerMenu(1);
  ExpectHistory(FromCp(HistoryTitle("analysis", "290")));
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(20, 100), card->mapToGlobal(QPointF(20, 100)), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(card, &right);
  ASSERT_EQ(seams::Menus().size(), 1u);
  EXPECT_EQ(seams::Menus()[0], (QStringList{"История образца", "История анализа"}));
  EXPECT_TRUE(seams::UnexpectedModals().empty());
  EXPECT_TRUE(MessageTexts().empty());
}

// A laboratory user's account may not read the trail: no button, no menu.
TEST_F(HistoryButtons, NoneForThoseWhoMayNotReadTheTrail) {
  Open(PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL);
  auto& patients = Page<WCDMain_Patients>(PageId::Patients);
  EXPECT_FALSE(patients.ui.IsShown(patients_ids::kHistory));
  auto& analyses = Page<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
  test::Type(analyses, ae::kSampleId, "29");
  Press(analyses, ae::kLoad);
  EXPECT_FALSE(analyses.ui.IsShown(ae::kHistory));
  ResultsLinks links;
  FontRecord font;
  links.commonFont = &font;
  WCDSamplesShow results(nullptr, {sample}, links);
  results.cards().front()->ShowHistoryMenu(QPoint(0, 0));
  EXPECT_TRUE(seams::Menus().empty());
}

}  // namespace
}  // namespace kovra
