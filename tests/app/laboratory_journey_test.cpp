// The laboratory assistant of the demo set (samples and analyses, no
// personal data) takes the superuser's road from its side: two samples of a
// patient known by number, an analysis for each from the clipboard and from
// a file, the searches, the results narrowed twice and the report. It never
// sees a patient's name or birth date: not in a list, a combo, a field, a
// card or the report.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "JourneyEnv.h"
#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "frame/UiText.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/samples/samples_edit_logic.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDSample.h"
#include "pages/results/WCDSamplesShow.h"

namespace kovra::journey {
namespace {

namespace se = samples_ids;
namespace ae = analysis_edit;

TEST_F(Journey, LaboratoryAddsSamplesAndAnalysesAndNeverSeesANameOrBirthDate) {
  const DemoUser& lab = User("petrov");
  ASSERT_EQ(lab.role, PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS |
                          PRIV_VIEW_ALL_NONPERSONAL);
  const ServerState before = ReadServerState();
  const std::vector<QString> personal = PersonalTexts();
  ASSERT_GT(personal.size(), 900u);
  const uint64_t patient = 1;  // the demo's Иванов, with samples and analyses of his own
  const Instrument fromClipboard = InstrumentValues(75, 75);
  const std::string valueFile = SourceFile("values.txt", InstrumentValues(550, 10).lines);
  const std::string report = files.file("report.txt");
  uint64_t sample1 = 0, sample2 = 0;
  int windowsLookedAt = 0;

  // Every text of the window and of what it opened: no patient's name or
  // birth date. The main window's title names the user, not a patient.
  auto expectNothingPersonal = [&](QWidget* window, const QString& ownTitle, bool shownOnly = false) {
    ++windowsLookedAt;
    for (const QString& text : WindowTexts(window, shownOnly)) {
      if (text == ownTitle) continue;
      for (const QString& p : personal)
        EXPECT_FALSE(text.contains(p)) << window->metaObject()->className() << " shows \"" << text.toStdString()
                                       << "\", which holds \"" << p.toStdString() << "\"";
    }
  };

  ASSERT_TRUE(Session(lab, [&](WCDMain& main) {
    const QString title = main.windowTitle();

    // The patients list: numbers and diagnoses, no names.
    OpenTab(main, PageId::Patients);
    auto* patients = main.PageAs<WCDMain_Patients>(PageId::Patients);
    EXPECT_GT(patients->list()->count(), 300);
    EXPECT_EQ(patients->list()->ItemText(0, 0), "---");
    EXPECT_FALSE(patients->ui.IsShown(patients_ids::kAdd));  // it adds no patients
    // A double click opens a patient: number, diagnosis, status and
    // documents; the names and the birth date stay hidden.
    bool opened = false;
    test::Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
      opened = true;
      expectNothingPersonal(&d, title, true);
      EXPECT_FALSE(d.ui.IsShown(patient_edit_ids::kLName));
      Click(d.ui.Get<QPushButton>(patient_edit_ids::kCancel));
    });
    CWListCtrl* list = patients->list();
    DoubleClick(list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
    EXPECT_TRUE(opened);

    // Two samples of the patient, chosen by number, placed on the shelves.
    OpenTab(main, PageId::SamplesEdit);
    auto* samples = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
    EXPECT_EQ(samples->ui.Caption(se::kLNameLabel), "ID:");
    Type(*samples, se::kLName, QString::number(patient));
    ASSERT_TRUE(ChooseKey(*samples, se::kPatients, static_cast<int64_t>(patient)));
    EXPECT_EQ(samples->samples().size(), 2u);  // its demo samples
    const std::vector<const char*> box = {"Морозильник 2 (-80)", "Полка 1", "Коробка C1"};
    sample1 = AddSample(*samples, {.type = 0, .sdate = "12.3.2012", .rnaq = "3,5", .place = box});
    sample2 = AddSample(*samples, {.type = 1, .place = box});
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
    expectNothingPersonal(&main, title);

    // Analyses of the patient's demo samples, the first from the clipboard,
    // the second from a file; each import adds the analysis it fills. (A
    // sample without analyses offers no import to this role, and no
    // "Добавить".)
    auto* analyses = main.PageAs<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
    Choose(*samples, se::kNavigator, 0);
    Press(*samples, se::kAnalyses);
    ASSERT_EQ(analyses->loadedSample(), 1u);
    EXPECT_FALSE(analyses->ui.IsShown(ae::kAdd));
    seams::SetClipboard(QString::fromStdString(fromClipboard.tabs));
    Press(*analyses, ae::kFromClipboard);
    ASSERT_TRUE(analyses->newRecordMode());
    Press(*analyses, ae::kSave);
    OpenTab(main, PageId::SamplesEdit);
    Choose(*samples, se::kNavigator, 1);
    Press(*samples, se::kAnalyses);
    ASSERT_EQ(analyses->loadedSample(), 2u);
    seams::AnswerFile(QString::fromStdString(valueFile));
    Press(*analyses, ae::kFromFile);
    Press(*analyses, ae::kSave);
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();

    // Found by the patient's number and the place.
    OpenTab(main, PageId::SamplesSearch);
    auto* search = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch);
    Type(*search, samples_search_ids::kLName, QString::number(patient));
    ClickPlace(search->tree(), {"Морозильник 2 (-80)", "Полка 1", "Коробка C1"});
    Press(*search, samples_search_ids::kSearch);
    EXPECT_EQ(Ids(LastResults(search)), (std::vector<uint64_t>{sample1, sample2}));

    // By a result range, narrowed twice, and reported.
    SearchNarrowAndReport(main, report);
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();

    // Everything on the screen now: every page, every results window with
    // its cards, also the cards stepped through every sample.
    expectNothingPersonal(&main, title);
    for (WCDSamplesShow* w : main.findChildren<WCDSamplesShow*>()) {
      for (WCDSample* card : w->cards())
        for (size_t i = 0; i < w->samples().size() && i < 20; ++i) card->OnNextSample();
      expectNothingPersonal(w, title);
    }
  }));
  EXPECT_GE(windowsLookedAt, 5);

  // The report: the patient by number only.
  const QString text = FromCp(test::ReadFileBytes(report));
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(text.contains("Пациент ID="));
  for (const QString& p : personal) EXPECT_FALSE(text.contains(p)) << "the report holds " << p.toStdString();

  // On the server: the two samples and their analyses, nothing else.
  const ServerState after = ReadServerState();
  for (const auto& [table, rows] : before) {
    const TableChange c = Changes(before, after, table);
    EXPECT_TRUE(c.removed.empty()) << table;
    if (table != "samples" && table != "analysis") {
      EXPECT_TRUE(c.added.empty()) << table;
    }
  }
  const TableChange s = Changes(before, after, "samples"), a = Changes(before, after, "analysis");
  ASSERT_EQ(s.added.size(), 2u);
  EXPECT_EQ(Column("samples", "CONCAT_WS('|', PATID, TYPE, SDATE, RNAQ, LOCDESCR)", sample1),
            Cp("1|0|2012-03-12|3.5|\\Все\\Морозильник 2 (-80)\\Полка 1\\Коробка C1\\"));
  EXPECT_EQ(Column("samples", "CONCAT_WS('|', PATID, TYPE, LOCDESCR)", sample2),
            Cp("1|1|\\Все\\Морозильник 2 (-80)\\Полка 1\\Коробка C1\\"));
  ASSERT_EQ(a.added.size(), 2u);
  std::vector<std::string> added;
  for (const std::string& line : a.added)
    added.push_back(Column("analysis", "CONCAT_WS('|', SID, RES0, RES1, RES199)", RowId(line)));
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, (std::vector<std::string>{"1|0.75|1.5|150", "2|5.5|5.6|25.4"}));
}

}  // namespace
}  // namespace kovra::journey
