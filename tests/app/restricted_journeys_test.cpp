// The two narrow roles of the demo set. The results-only user finds samples
// and corrects a result; its other changes are refused and stay refused on
// the server. The view-only user looks everywhere it may, and every change
// it tries is refused with the system's message, the server unchanged.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>

#include "JourneyEnv.h"
#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/samples/samples_edit_logic.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDSample.h"
#include "pages/results/WCDSamplesShow.h"
#include "pages/users/UserEditors.h"
#include "pages/users/WCDMain_Users.h"

namespace kovra::journey {
namespace {

namespace se = samples_ids;
namespace ae = analysis_edit;
namespace pe = patient_edit_ids;

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    out.push_back(line.substr(start, tab - start));
  out.push_back(line.substr(start));
  return out;
}

TEST_F(Journey, ResultsOnlyFindsSamplesCorrectsAResultAndItsRefusalsHold) {
  const DemoUser& user = User("sokolova");
  ASSERT_EQ(user.role, PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL);
  const ServerState before = ReadServerState();
  const uint64_t patient = 1;  // the demo's Иванов: two samples with analyses
  uint64_t sample = 0, analysis = 0;

  ASSERT_TRUE(Session(user, [&](WCDMain& main) {
    // Finds the patient's samples on the search page by number.
    OpenTab(main, PageId::SamplesSearch);
    auto* search = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch);
    Type(*search, samples_search_ids::kLName, QString::number(patient));
    Press(*search, samples_search_ids::kSearch);
    WCDSamplesShow* found = LastResults(search);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Ids(found), SqlSamples("p.ID = " + std::to_string(patient), false));
    ASSERT_FALSE(found->samples().empty());
    ASSERT_FALSE(found->samples()[0].analyses.empty());
    sample = found->samples()[0].ID;
    analysis = found->samples()[0].analyses.back().ID;

    // The patients page: a double click opens the patient, whose status it
    // may not change.
    OpenTab(main, PageId::Patients);
    CWListCtrl* list = main.PageAs<WCDMain_Patients>(PageId::Patients)->list();
    test::Drive<WCD_PatientEdit>([](WCD_PatientEdit& d) {
      Click(d.ui.Get<QRadioButton>(d.ui.Get<QRadioButton>(pe::kStatus0)->isChecked() ? pe::kStatus1 : pe::kStatus0));
      Click(d.ui.Get<QPushButton>(pe::kOk));
    });
    DoubleClick(list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
    EXPECT_EQ(MessageTexts(), std::vector<QString>{"Данному пользователю запрещено изменять статус пациента.\n"
                                                   "Статус изменен не будет."});
    seams::Reset();

    // The samples editor lets it step through the patient's samples and go
    // to their analyses, nothing more.
    OpenTab(main, PageId::SamplesEdit);
    auto* samples = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
    Type(*samples, se::kLName, QString::number(patient));
    Press(*samples, se::kLoad);
    EXPECT_EQ(samples->samples().size(), found->samples().size());
    for (int id : {se::kAdd, se::kSave, se::kDelete, se::kType, se::kSDate, se::kTree, se::kDescr})
      EXPECT_FALSE(samples->ui.IsShown(id)) << id;

    // The analyses editor offers the results and their save alone; the
    // corrected result is saved.
    Press(*samples, se::kAnalyses);
    auto* analyses = main.PageAs<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
    ASSERT_EQ(analyses->loadedSample(), sample);
    Choose(*analyses, ae::kNavigator, static_cast<int>(analyses->analyses().size()) - 1);
    ASSERT_EQ(analyses->editRecord().ID, analysis);
    for (int id : {ae::kType, ae::kDate, ae::kDescr, ae::kAdd, ae::kDelete, ae::kAddFile, ae::kDeleteFile})
      EXPECT_FALSE(analyses->ui.IsShown(id)) << id;
    Type(*analyses, ae::kFirstValue + 2, "7,25");
    Press(*analyses, ae::kSave);
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
    EXPECT_FALSE(analyses->modified());
  }));
  EXPECT_EQ(tabsSeen, TabTexts(user.role));

  // On the server: that analysis's result 2 and nothing else.
  const ServerState after = ReadServerState();
  for (const auto& [table, rows] : before) {
    if (table != "analysis") {
      EXPECT_EQ(after.at(table), rows) << table;
    }
  }
  const TableChange a = Changes(before, after, "analysis");
  ASSERT_EQ(a.added.size(), 1u);
  ASSERT_EQ(a.removed.size(), 1u);
  EXPECT_EQ(RowId(a.added[0]), analysis);
  std::vector<std::string> was = Fields(a.removed[0]), now = Fields(a.added[0]);
  ASSERT_EQ(now.size(), 207u);
  EXPECT_EQ(now[7 + 2], "7.25");  // RES2
  was[7 + 2] = now[7 + 2];
  EXPECT_EQ(now, was);
}

TEST_F(Journey, ViewOnlyLooksEverywhereAndEveryChangeItTriesIsRefused) {
  const DemoUser& viewer = User("volkov");
  ASSERT_EQ(viewer.role, PRIV_VIEW_ALL_NONPERSONAL | PRIV_VIEW_USERS);
  const ServerState before = ReadServerState();
  const std::string report = files.file("report.txt");

  ASSERT_TRUE(Session(viewer, [&](WCDMain& main) {
    // Users: the list, and "Просмотр" instead of changing anything: the
    // editor shows the user and lets nothing be changed.
    OpenTab(main, PageId::Users);
    auto* users = main.PageAs<WCDMain_Users>(PageId::Users);
    EXPECT_GE(users->list()->count(), static_cast<int>(this->users.size()));
    EXPECT_FALSE(users->ui.IsShown(users_ids::kAdd));
    EXPECT_FALSE(users->ui.IsShown(users_ids::kDelete));
    EXPECT_EQ(users->ui.Get<QPushButton>(users_ids::kEdit)->text(), "Просмотр");
    int row = -1;
    for (int i = 0; i < users->list()->count(); ++i)
      if (users->list()->ItemText(i, 0) == "petrov") row = i;
    ASSERT_GE(row, 0);
    users->list()->SelectRow(row);
    test::Drive<WCD_UserEdit>([](WCD_UserEdit& d) {
      auto* name = d.ui.Get<QLineEdit>(user_edit_ids::kLName);
      EXPECT_EQ(name->text(), "Петров");
      EXPECT_TRUE(name->isReadOnly());
      name->setFocus();
      Keys(name, "-Водкин");
      EXPECT_EQ(name->text(), "Петров");
      for (int bit = 0; bit < kRoleBits; ++bit) EXPECT_FALSE(d.ui.Control(UserEditCheckId(bit))->isEnabled());
      Click(d.ui.Get<QPushButton>(user_edit_ids::kOk));
      EXPECT_FALSE(d.isVisible());  // OK closes the view
    });
    Press(*users, users_ids::kEdit);

    // Patients: no names, no buttons; a double click opens the patient,
    // whose status it may not change.
    OpenTab(main, PageId::Patients);
    auto* patients = main.PageAs<WCDMain_Patients>(PageId::Patients);
    for (int id : {patients_ids::kAdd, patients_ids::kDelete, patients_ids::kEdit})
      EXPECT_FALSE(patients->ui.IsShown(id)) << id;
    CWListCtrl* list = patients->list();
    ASSERT_GT(list->count(), 300);
    EXPECT_EQ(list->ItemText(0, 0), "---");
    test::Drive<WCD_PatientEdit>([](WCD_PatientEdit& d) {
      const int status = d.ui.Get<QRadioButton>(pe::kStatus0)->isChecked() ? pe::kStatus1 : pe::kStatus0;
      auto* other = d.ui.Get<QRadioButton>(status);
      Click(other);
      Click(d.ui.Get<QPushButton>(pe::kOk));
    });
    const QRect first = list->visualRect(list->model()->index(0, 1));
    DoubleClick(list->viewport(), first.center());

    // The searches and the results: looked at and written to a file.
    OpenTab(main, PageId::SamplesSearch);
    auto* search = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch);
    Type(*search, samples_search_ids::kLName, "1");  // no names for this user: the patient's ID
    Press(*search, samples_search_ids::kSearch);
    WCDSamplesShow* found = LastResults(search);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Ids(found), SqlSamples("p.ID = 1", false));
    seams::AnswerFile(QString::fromStdString(report));
    Press(*found, results_ids::kToFile);
    for (WCDSample* card : found->cards()) {
      card->grab();
      EXPECT_FALSE(card->shownTexts().empty());
    }
  }));
  EXPECT_EQ(tabsSeen, TabTexts(viewer.role));
  EXPECT_EQ(MessageTexts(), (std::vector<QString>{"Данному пользователю запрещено изменять статус пациента.\n"
                                                  "Статус изменен не будет."}));
  EXPECT_NE(test::ReadFileBytes(report).find(Cp("Пациент ID=1\r\n")), std::string::npos);

  // Nothing changed on the server: rows, accounts and grants.
  const ServerState after = ReadServerState();
  for (const auto& [table, rows] : before) EXPECT_EQ(after.at(table), rows) << table;
}

}  // namespace
}  // namespace kovra::journey
