// Nothing a user typed is lost: "Выйти", the close box, Esc and a failed
// save all keep or settle the work on screen, driven through the main window
// as a user drives it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "app/WCDMain.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;
namespace ae = analysis_edit;
namespace se = samples_ids;
using test::Answer;
using test::Press;
using test::Type;

const QString kAnalysesQuestion = "Данные анализов изменены.\nСохранить данные?";
const QString kPatientQuestion = "Данные пациента изменены.\nСохранить данные?";

// Patient 1 with sample 29 (RIN 7.5) and its analysis 290.
class UnsavedWork : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Configuration cfg = ReadConfiguration(data.path());
    SetAppConfig(cfg);
    test::LogInAsAdministrator();
    PatientRecord p;
    p.ID = 1, p.LNAME = Cp("Зайцева");
    ASSERT_EQ(InsertPatient(p), 0);
    SampleRecord s;
    ResetSampleRecord(s);
    s.ID = 29, s.PATID = 1, s.RIN = 7.5, s.DESCR = Cp("Гемолиз"), s.SDATE = {2012, 3, 5};
    s.analyses.resize(1);
    s.analyses[0].ID = 290, s.analyses[0].RES[0] = 1.25;
    ASSERT_EQ(InsertSample(s, UserConnection(), 1), 0);
    main = std::make_unique<WCDMain>(nullptr);
    main->show();
  }
  void TearDown() override {
    main.reset();
    UiTest::TearDown();
  }
  template <class P>
  P& Page(PageId id) {
    EXPECT_TRUE(main->SelectPage(id));
    return *main->PageAs<P>(id);
  }
  // Sample 29's analysis on the analyses editor, with a result and the
  // description typed over.
  WCDMain2_AnalysisEdit& EditAnalysis() {
    auto& page = Page<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
    Type(page, ae::kSampleId, "29");
    Press(page, ae::kLoad);
    Type(page, ae::kFirstValue, "0,5");
    page.ui.Get<QWidget>(ae::kDescr)->setFocus();
    QTest::keyClicks(page.ui.Control(ae::kDescr), "second look");
    return page;
  }
  std::string StoredResult0() { return test::RootQuery("SELECT RES0 FROM Kovra.analysis WHERE ID = 290").at(0); }
  bool SessionOpen() { return main->isVisible() && main->result() != QDialog::Accepted; }

  std::unique_ptr<WCDMain> main;
};

// "Выйти" asks about the analysis typed: Cancel keeps the session and the
// typing, No drops it and ends the session; the close box asks the same.
TEST_F(UnsavedWork, ExitAsksAndCancelKeepsTheSession) {
  auto& page = EditAnalysis();
  Answer(IDCANCEL);
  Press(*main, 1);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{kAnalysesQuestion});
  EXPECT_TRUE(SessionOpen());
  EXPECT_EQ(page.ui.Get<QLineEdit>(ae::kFirstValue)->text(), "0,5");
  EXPECT_EQ(StoredResult0(), "1.25");

  seams::Reset();
  Answer(IDCANCEL);
  main->close();
  EXPECT_EQ(MessageTexts(), std::vector<QString>{kAnalysesQuestion});
  EXPECT_TRUE(main->isVisible());

  seams::Reset();
  Answer(IDNO);
  Press(*main, 1);
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(StoredResult0(), "1.25");
}

// Two changed pages: No for the samples page, Cancel for the analyses page.
// The exit does not go on, so nothing is dropped: the samples page keeps
// its RIN, still changed, and the next exit asks both again.
TEST_F(UnsavedWork, ExitCancelledOnALaterPageDropsNothing) {
  auto& samples = Page<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
  ASSERT_TRUE(test::ChooseKey(samples, se::kPatients, 1));
  ASSERT_EQ(samples.samples().size(), 1u);
  Type(samples, se::kRin, "8,5");
  auto& analyses = EditAnalysis();
  ASSERT_TRUE(samples.HasUnsavedChanges());
  ASSERT_TRUE(analyses.HasUnsavedChanges());
  const std::vector<std::string> before = test::RootQuery("SELECT * FROM Kovra.samples");

  Answer(IDNO);
  Answer(IDCANCEL);
  Press(*main, 1);
  EXPECT_EQ(MessageTexts(), (std::vector<QString>{kAnalysesQuestion, kAnalysesQuestion}));
  EXPECT_TRUE(SessionOpen());
  EXPECT_TRUE(samples.HasUnsavedChanges());
  EXPECT_EQ(samples.ui.Get<QLineEdit>(se::kRin)->text(), "8,5");
  EXPECT_TRUE(analyses.HasUnsavedChanges());
  EXPECT_EQ(analyses.ui.Get<QLineEdit>(ae::kFirstValue)->text(), "0,5");

  // Yes on the samples page saves at once (saving loses nothing); Cancel on
  // the analyses page again keeps the session and the analysis typed.
  seams::Reset();
  Answer(IDYES);
  Answer(IDCANCEL);
  Press(*main, 1);
  EXPECT_EQ(MessageTexts().size(), 2u);
  EXPECT_TRUE(SessionOpen());
  EXPECT_FALSE(samples.HasUnsavedChanges());
  EXPECT_EQ(test::RootQuery("SELECT RIN FROM Kovra.samples WHERE ID = 29").at(0), "8.5");
  EXPECT_TRUE(analyses.HasUnsavedChanges());

  // No for the analyses: the session ends, the analysis as stored.
  seams::Reset();
  Answer(IDNO);
  Press(*main, 1);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{kAnalysesQuestion});
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(StoredResult0(), "1.25");
  EXPECT_NE(test::RootQuery("SELECT * FROM Kovra.samples"), before);
}

// Yes saves, then the session ends; a save that fails keeps it.
TEST_F(UnsavedWork, ExitWithYesSavesFirst) {
  EditAnalysis();
  Answer(IDYES);
  Press(*main, 1);
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(StoredResult0(), "0.5");
  EXPECT_EQ(test::RootQuery("SELECT DESCR FROM Kovra.analysis WHERE ID = 290").at(0), "second look");
}

TEST_F(UnsavedWork, ExitWhoseSaveFailsStays) {
  auto& page = EditAnalysis();
  test::RootExec("DELETE FROM Kovra.analysis WHERE ID = 290");  // another client deletes it meanwhile
  Answer(IDYES);
  Press(*main, 1);
  EXPECT_TRUE(SessionOpen());
  EXPECT_EQ(MessageTexts().back(), "Запись анализа удалена из БД другим пользователем.\nИзменения не записаны.");
  EXPECT_TRUE(page.HasUnsavedChanges());
}

// The samples editor's "x" leaves no sample behind: a later "Сохранить"
// writes nothing over the stored one, whatever the fields show.
TEST_F(UnsavedWork, ClearingTheSampleThenSavingChangesNothingStored) {
  auto& page = Page<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
  ASSERT_TRUE(test::ChooseKey(page, se::kPatients, 1));
  ASSERT_EQ(page.samples().size(), 1u);
  const std::vector<std::string> before = test::RootQuery("SELECT * FROM Kovra.samples");
  Type(page, se::kRin, "8");
  Answer(IDNO);
  Press(page, se::kClearSample);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{kAnalysesQuestion});
  EXPECT_EQ(page.ui.Get<QLineEdit>(se::kRin)->text(), "");
  EXPECT_FALSE(page.ui.IsShown(se::kRin));  // no sample: nothing to type into
  seams::Reset();
  Press(page, se::kSave);
  Press(page, se::kClearSample);
  page.ui.SetText(se::kRin, "5");
  Press(page, se::kSave);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(test::RootQuery("SELECT * FROM Kovra.samples"), before);
}

// Esc, "Cancel" and the close box ask before a changed patient is dropped.
TEST_F(UnsavedWork, EscInAChangedPatientDialogAsks) {
  auto& patients = Page<WCDMain_Patients>(PageId::Patients);
  bool keptByCancel = false, closedByNo = false, closedUnchanged = false;
  test::Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    QTest::keyClick(&d, Qt::Key_Escape);  // nothing typed yet: no question
    closedUnchanged = !d.isVisible();
  });
  Press(patients, patients_ids::kAdd);
  EXPECT_TRUE(closedUnchanged);
  EXPECT_TRUE(MessageTexts().empty());

  test::Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    Type(d.ui.Get<QLineEdit>(patient_edit_ids::kLName), "Белова");
    Answer(IDCANCEL);
    QTest::keyClick(&d, Qt::Key_Escape);
    keptByCancel = d.isVisible() && d.ui.Get<QLineEdit>(patient_edit_ids::kLName)->text() == "Белова";
    Answer(IDNO);
    test::Click(d.ui.Get<QPushButton>(patient_edit_ids::kCancel));
    closedByNo = !d.isVisible();
  });
  Press(patients, patients_ids::kAdd);
  EXPECT_TRUE(keptByCancel);
  EXPECT_TRUE(closedByNo);
  EXPECT_EQ(MessageTexts(), (std::vector<QString>{kPatientQuestion, kPatientQuestion}));
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.patients").at(0), "1");
}

// With the server out of reach, a patient added keeps its dialog and its
// texts, with one message; given up, it leaves no document behind.
TEST_F(UnsavedWork, AFailedPatientAddKeepsTheDialogAndItsTexts) {
  auto& patients = Page<WCDMain_Patients>(PageId::Patients);
  Login().serviceParams.password = Login().userParams.password = "unreachable";
  test::RootExec("KILL CONNECTION " + std::to_string(mysql_thread_id(Login().connection.get())));
  const std::string doc = data.file("scan.txt");
  test::WriteFileBytes(doc, "scan");
  int32_t provisional = 0;
  std::vector<QString> afterOk;
  bool kept = false;
  test::Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    provisional = static_cast<int32_t>(d.record.ID);
    Type(d.ui.Get<QLineEdit>(patient_edit_ids::kLName), "Белова");
    Type(d.ui.Get<QLineEdit>(patient_edit_ids::kFName), "Ольга");
    seams::AnswerFile(QString::fromStdString(doc));
    test::Click(d.ui.Get<QPushButton>(patient_edit_ids::kAddDoc));
    test::Click(d.ui.Get<QPushButton>(patient_edit_ids::kOk));
    afterOk = MessageTexts();
    kept = d.isVisible() && d.ui.Get<QLineEdit>(patient_edit_ids::kLName)->text() == "Белова" &&
           d.ui.Get<QLineEdit>(patient_edit_ids::kFName)->text() == "Ольга" && d.ui.Count(patient_edit_ids::kDocuments) == 1;
    Answer(IDNO);
    d.reject();
  });
  Press(patients, patients_ids::kAdd);
  EXPECT_EQ(afterOk, std::vector<QString>{"Не удалось добавить пациента\nНет связи с сервером базы данных."});
  EXPECT_TRUE(kept);
  EXPECT_EQ(MessageTexts().size(), 2u);  // and the question when given up: nothing else
  EXPECT_FALSE(fs::exists(NewPatientDocumentsFolder(data.path(), provisional)));
}

// A connection killed under the user (a restarted server, a dropped
// network): the save finds it gone before sending anything, opens it
// again, says so once in words of no failure, and writes once.
TEST_F(UnsavedWork, TheSaveOpensTheLostConnectionAgainFirst) {
  auto& page = EditAnalysis();
  test::KillAndWait(Login().connection.get());
  Press(page, ae::kSave);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(capture->messages, std::vector<std::string>{kConnectionRestoredText});
  EXPECT_FALSE(page.HasUnsavedChanges());
  EXPECT_EQ(StoredResult0(), "0.5");
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.analysis").at(0), "1");
  Press(page, ae::kSave);  // nothing more to say
  EXPECT_EQ(capture->messages.size(), 1u);
}

}  // namespace
}  // namespace kovra
