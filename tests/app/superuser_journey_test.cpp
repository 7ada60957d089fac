// The head of the laboratory, a superuser, from the login window to the
// report: a new colleague, a new patient with a document, two samples on the
// shelves, an analysis for each from the clipboard and from a file, the
// searches, the results narrowed twice, and the report with the documents
// beside it. Every change is checked on the server with plain SQL.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QRadioButton>

#include <filesystem>

#include "JourneyEnv.h"
#include "app/main_tabs.h"
#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/shared/document_store.h"
#include "pages/samples/samples_edit_logic.h"
#include "pages/search/WCDMain2_AnalysisSearch.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDSamplesShow.h"
#include "pages/users/UserEditors.h"
#include "pages/users/WCDMain_Users.h"

namespace kovra::journey {
namespace {

namespace fs = std::filesystem;
namespace se = samples_ids;
namespace ae = analysis_edit;
namespace ss = samples_search_ids;

TEST_F(Journey, SuperuserRunsTheLaboratoryFromANewColleagueToTheReport) {
  const DemoUser& head = User("ivanova");
  ASSERT_EQ(NormaliseRoleFlags(head.role), NormaliseRoleFlags(PRIV_SUPERUSER));
  const ServerState before = ReadServerState();

  const std::string colleague = test::UniqueName("novikova");
  const RoleFlags colleagueBits = PRIV_ADD_PATIENTS | PRIV_VIEW_ALL_NONPERSONAL | PRIV_ADD_ANALYSES;
  const std::string patientDocument = SourceFile("выписка.txt", "Выписка из истории болезни");
  const std::string protocol = SourceFile("протокол.txt", "Протокол ПЦР-РВ, CFX96");
  const Instrument fromClipboard = InstrumentValues(75, 75);  // RES0 0.75, RES1 1.5, …
  const Instrument fromFile = InstrumentValues(550, 10);      // RES0 5.5, RES1 5.6, …
  const std::string valueFile = SourceFile("values.txt", fromFile.lines);
  const std::string report = files.file("отчет.txt");
  uint64_t patient = 0, sample1 = 0, sample2 = 0, analysis1 = 0, analysis2 = 0;
  std::vector<uint64_t> narrowedTwice;

  // A new colleague with chosen privileges, added by Administrator: the
  // superuser whose server account may create accounts (a superuser made by
  // the program may not, see the report).
  ASSERT_TRUE(Session("Administrator", test::Server().adminPassword, [&](WCDMain& main) {
    OpenTab(main, PageId::Users);
    auto* usersPage = main.PageAs<WCDMain_Users>(PageId::Users);
    test::Drive<WCD_UserEdit>([&](WCD_UserEdit& d) {
      using namespace user_edit_ids;
      Type(d.ui.Get<QLineEdit>(kId), QString::fromStdString(colleague));
      Type(d.ui.Get<QLineEdit>(kPassword), "Пароль-1");
      Type(d.ui.Get<QLineEdit>(kLName), "Новикова");
      Type(d.ui.Get<QLineEdit>(kFName), "Елена");
      Type(d.ui.Get<QLineEdit>(kPosition), "Лаборант");
      for (int bit = 0; bit < kRoleBits; ++bit)
        if (colleagueBits & (1u << bit)) Click(d.ui.Get<QCheckBox>(UserEditCheckId(bit)));
      Click(d.ui.Get<QPushButton>(kOk));
    });
    Press(*usersPage, users_ids::kAdd);
    EXPECT_EQ(usersPage->list()->ItemText(0, 0), QString::fromStdString(colleague));
    EXPECT_EQ(usersPage->list()->ItemText(0, 3), QString::fromStdString(RoleFlagsToText(colleagueBits)));
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  }));

  // The head of the laboratory does the rest.
  ASSERT_TRUE(Session(head, [&](WCDMain& main) {
    EXPECT_EQ(tabsSeen.size(), TabTable().size());  // every tab

    // A new patient with a document.
    OpenTab(main, PageId::Patients);
    auto* patients = main.PageAs<WCDMain_Patients>(PageId::Patients);
    test::Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
      using namespace patient_edit_ids;
      Type(d.ui.Get<QLineEdit>(kLName), "Тихонова");
      Type(d.ui.Get<QLineEdit>(kFName), "Алла");
      Type(d.ui.Get<QLineEdit>(kMName), "Борисовна");
      Type(d.ui.Get<QLineEdit>(kBirth), "17.5.1970");
      Type(d.ui.Get<QLineEdit>(kCard), "К-7001");
      Click(d.ui.Get<QRadioButton>(kFemale));
      Click(d.ui.Get<QRadioButton>(kDiag1));  // ОЛЛ
      seams::AnswerFile(QString::fromStdString(patientDocument));
      Click(d.ui.Get<QPushButton>(kAddDoc));
      EXPECT_EQ(d.ui.Count(kDocuments), 1);
      Click(d.ui.Get<QPushButton>(kOk));
    });
    Press(*patients, patients_ids::kAdd);
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
    patient = static_cast<uint64_t>(patients->list()->key(0));  // the new row on top
    EXPECT_EQ(patients->list()->ItemText(0, 0), "Тихонова Алла Борисовна");

    // Two samples of the new patient, placed on the shelves.
    OpenTab(main, PageId::SamplesEdit);
    auto* samples = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
    ASSERT_TRUE(ChooseKey(*samples, se::kPatients, static_cast<int64_t>(patient)));  // the add refilled the list
    EXPECT_TRUE(samples->samples().empty());
    sample1 = AddSample(*samples, {.type = 0, .source = 0, .sdate = "5.3.2012", .rnaq = "12,5", .rin = "7.5",
                                   .place = {"Морозильник 1 (-80)", "Полка 2", "Коробка B1"}});
    sample2 = AddSample(*samples, {.type = 1, .sdate = "6.3.2012", .place = {"Сосуд Дьюара", "Канистра 2", "Штатив 1"}});
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
    ASSERT_EQ(samples->samples().size(), 2u);

    // An analysis for each: the first from the clipboard, with a document,
    // the second from a file.
    auto* analyses = main.PageAs<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
    Choose(*samples, se::kNavigator, 0);
    Press(*samples, se::kAnalyses);
    ASSERT_FALSE(analyses->isHidden());
    EXPECT_EQ(analyses->loadedSample(), sample1);
    // A new analysis filled by an import (it goes into the one just added),
    // typed and dated, saved: its ID.
    auto importIntoNew = [&](int importButton, int type, const QString& date) -> uint64_t {
      Press(*analyses, ae::kAdd);  // a sample without analyses shows no fields before
      Press(*analyses, importButton);
      EXPECT_EQ(MessageTexts(), std::vector<QString>{});
      seams::Reset();
      Choose(*analyses, ae::kType, type);
      Type(*analyses, ae::kDate, date);
      Press(*analyses, ae::kSave);
      return analyses->analyses().empty() ? 0 : analyses->analyses().back().ID;
    };
    seams::SetClipboard(QString::fromStdString(fromClipboard.tabs));
    analysis1 = importIntoNew(ae::kFromClipboard, 0, "7.3.2012");
    ASSERT_NE(analysis1, 0u);
    seams::AnswerFile(QString::fromStdString(protocol));
    Press(*analyses, ae::kAddFile);
    EXPECT_EQ(analyses->ui.Count(ae::kFiles), 1);

    OpenTab(main, PageId::SamplesEdit);
    Choose(*samples, se::kNavigator, 1);
    Press(*samples, se::kAnalyses);
    EXPECT_EQ(analyses->loadedSample(), sample2);
    seams::AnswerFile(QString::fromStdString(valueFile));
    analysis2 = importIntoNew(ae::kFromFile, 1, "8.3.2012");
    ASSERT_NE(analysis2, 0u);
    ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();

    // Searched by the patient and the place: the first sample.
    OpenTab(main, PageId::SamplesSearch);
    auto* search = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch);
    ASSERT_TRUE(ChooseKey(*search, ss::kPatients, static_cast<int64_t>(patient)));
    ClickPlace(search->tree(), {"Морозильник 1 (-80)", "Полка 2", "Коробка B1"});
    Press(*search, ss::kSearch);
    EXPECT_EQ(Ids(LastResults(search)), std::vector<uint64_t>{sample1});

    // Searched by a result range, narrowed by both second search pages,
    // written to the report: the first sample is among what is left.
    narrowedTwice = Ids(SearchNarrowAndReport(main, report));
    EXPECT_NE(std::find(narrowedTwice.begin(), narrowedTwice.end(), sample1), narrowedTwice.end());
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  }));

  EXPECT_EQ(test::ReadFileBytes(data.file("dblog")), "");  // no failure on the way

  // The colleague logs in and sees exactly the tabs of its privileges.
  ASSERT_TRUE(Session(colleague, "Пароль-1", [](WCDMain&) {}));
  EXPECT_EQ(tabsSeen, TabTexts(colleagueBits));

  // The server holds what the journey made and nothing else changed.
  const ServerState after = ReadServerState();
  const TableChange p = Changes(before, after, "patients"), s = Changes(before, after, "samples"),
                    a = Changes(before, after, "analysis"), u = Changes(before, after, "users");
  EXPECT_TRUE(p.removed.empty() && s.removed.empty() && a.removed.empty() && u.removed.empty());
  ASSERT_EQ(p.added.size(), 1u);
  EXPECT_EQ(RowId(p.added[0]), patient);
  EXPECT_EQ(Column("patients", "CONCAT_WS('|', LNAME, FNAME, MNAME, BDATE, SEX, DIAG, COMMENT)", patient),
            Cp("Тихонова|Алла|Борисовна|1970-05-17|1|1|\x01К-7001"));
  ASSERT_EQ(s.added.size(), 2u);
  EXPECT_EQ(Column("samples", "CONCAT_WS('|', PATID, TYPE, SDATE, RNAQ, RIN, LOCDESCR)", sample1),
            Cp(std::to_string(patient) + "|0|2012-03-05|12.5|7.5|\\Все\\Морозильник 1 (-80)\\Полка 2\\Коробка B1\\"));
  EXPECT_EQ(Column("samples", "CONCAT_WS('|', PATID, TYPE, SDATE, LOCDESCR)", sample2),
            Cp(std::to_string(patient) + "|1|2012-03-06|\\Все\\Сосуд Дьюара\\Канистра 2\\Штатив 1\\"));
  ASSERT_EQ(a.added.size(), 2u);
  EXPECT_EQ(Column("analysis", "CONCAT_WS('|', SID, TYPE, ADATE, RES0, RES1, RES199)", analysis1),
            std::to_string(sample1) + "|0|2012-03-07|0.75|1.5|150");
  EXPECT_EQ(Column("analysis", "CONCAT_WS('|', SID, TYPE, ADATE, RES0, RES199)", analysis2),
            std::to_string(sample2) + "|1|2012-03-08|5.5|25.4");
  ASSERT_EQ(u.added.size(), 1u);
  EXPECT_EQ(test::RootQuery("SELECT CONCAT_WS('|', LNAME, FNAME, POSITION, ROLE) FROM Kovra.users WHERE ID = '" +
                            colleague + "'"),
            std::vector<std::string>{Cp("Новикова|Елена|Лаборант|") + std::to_string(colleagueBits)});
  const TableChange accounts = Changes(before, after, "accounts");
  EXPECT_TRUE(accounts.removed.empty());
  ASSERT_EQ(accounts.added.size(), 2u);
  EXPECT_EQ(accounts.added[0].rfind(colleague + "\t%\t", 0), 0u) << accounts.added[0];
  EXPECT_EQ(accounts.added[1].rfind(colleague + "\tlocalhost\t", 0), 0u) << accounts.added[1];
  for (const char* grants : {"table grants", "column grants", "database grants"}) {
    const TableChange g = Changes(before, after, grants);
    EXPECT_TRUE(g.removed.empty()) << grants;
    for (const std::string& line : g.added) EXPECT_EQ(line.rfind(colleague + "\t", 0), 0u) << line;
  }

  // The documents: the patient's under its new ID, the analysis's copied
  // beside the report.
  EXPECT_EQ(test::ReadFileBytes(PatientDocumentsFolder(data.path(), patient) + "/выписка.txt"),
            "Выписка из истории болезни");
  const std::string text = test::ReadFileBytes(report);
  ASSERT_FALSE(text.empty());
  const std::string p1 = std::to_string(patient), s1 = std::to_string(sample1), a1 = std::to_string(analysis1);
  EXPECT_EQ(text.find(Cp("Отчет по выборке за ")), 0u);
  for (const std::string& line :
       {std::string("Образец ID=") + s1, "   Пациент ID=" + p1, std::string("   Тихонова Алла Борисовна"),
        std::string("   Д.Р.: 17.05.1970; Пол: Ж"), "Анализ ID=" + a1, std::string("Тип анализа: ПЦР-РВ; дата=07.03.2012"),
        std::string("1 ассоциированный файл:"), "  .\\" + p1 + "\\" + s1 + "\\" + a1 + "\\протокол.txt",
        std::string("GAPDH=0.75"), std::string("ABL1=1.5")})
    EXPECT_NE(text.find(Cp(line) + "\r\n"), std::string::npos) << line;
  for (uint64_t id : narrowedTwice) EXPECT_NE(text.find("ID=" + std::to_string(id) + "\r\n"), std::string::npos) << id;
  EXPECT_EQ(test::ReadFileBytes(files.file("отчет/" + p1 + "/" + s1 + "/" + a1 + "/протокол.txt")),
            "Протокол ПЦР-РВ, CFX96");
}

}  // namespace
}  // namespace kovra::journey
