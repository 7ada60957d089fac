// "Из таблицы…" as a user drives it from the editors: which roles see it,
// the problems of a bad file cell by cell and saved as CSV, the summary and
// its confirmation, the progress and its "Отмена", and the server's rows.
#include <gtest/gtest.h>

#include <QLabel>

#include <filesystem>
#include <memory>

#include "app/WCDMain.h"
#include "config/configuration.h"
#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "db/login_context.h"
#include "pages/import/WCD_Import.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDSamplesShow.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

// Positions are the stored codes: "Костный мозг" is 0 and "Рецидив" is 1. Plain "Кровь" is
// missing, which kBadFile relies on. No result names are set, and the files below head their
// results P1 and P2, which are stored in RES0 and RES1.
constexpr const char* kLists =
    "SampleType0=Костный мозг\nSampleTypeShort0=КМ\nSampleType1=Периферическая кровь\nSampleTypeShort1=ПК\n"
    "SampleSourceType0=Диагностика\nSampleSourceType1=Рецидив\n"
    "AnalysisType0=ОТ-ПЦР\nAnalysisTypeShort0=ПЦР\n";

// Has no PRIV_ADD_ANALYSES, yet imports an analysis below: PRIV_EDIT_ANALYSIS_RESULTS is enough
// for that.
constexpr RoleFlags kAssistant =
    PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL;

// Four problems in two rows: an unlisted type in row 2, then in row 3 an unknown patient, a 31
// April and a place that does not exist.
const char kBadFile[] =
    "ID образца,ID пациента,Тип образца,Дата забора,Место хранения\r\n"
    "1,1,Кровь,05.03.2024,\r\n"
    "2,7,Костный мозг,31.04.2024,\\Все\\Шкаф\\\r\n";
// The second sample has no patient, source or place, to show what empty cells store.
const char kGoodFile[] =
    "ID образца,ID пациента,Тип образца,Источник,Дата забора,Место хранения\r\n"
    "1,1,Костный мозг,Рецидив,05.03.2024,\\Все\\Морозильник\\\r\n"
    "2,,Периферическая кровь,,2024-03-06,\r\n";
// The 1 is the sample's ID in kGoodFile, not one on the server. There is no type column: the type
// comes from the sheet name ПЦР, taken from the file name.
const char kGoodAnalyses[] = "ID образца,Дата анализа,P1,P2\r\n1,07.03.2024,\"1,5\",2\r\n";

// Gives each test the code lists, one storage place and one patient, which the files above refer
// to.
class ImportDialog : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Configuration cfg;
    ApplyConfigText(cfg, Cp(kLists));
    cfg.dataFolder = data.path();
    SetAppConfig(cfg);
    fs::create_directories(data.file("Locations/Морозильник"));
    // Both sample files name patient 1; without this row the good file would have a problem too.
    test::RootExec("INSERT INTO Kovra.patients (ID, LNAME) VALUES (1, 'a')");
  }
  void TearDown() override {
    // The configuration is shared by the whole process, so it is put back to defaults before the
    // next test.
    SetAppConfig(Configuration{});
    UiTest::TearDown();
  }
  std::string File(const char* name, const std::string& bytes) {
    test::WriteFileBytes(data.file(name), bytes);
    return data.file(name);
  }
  static QString Summary(WCD_Import& d) { return d.ui.Get<QLabel>(WCD_Import::kSummary)->text(); }
};

// The button shows for a role that may add samples or analyses, or may edit analysis results.
// Rights over patients alone do not bring it up.
TEST_F(ImportDialog, EachEditorOffersItToTheRolesThatMayAddRows) {
  const struct {
    const char* name;
    RoleFlags role;
    bool shown;
  } kRoles[] = {
      {"ivanova", PRIV_SUPERUSER, true},
      {"smirnova", PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_STATUS | PRIV_EDIT_PATIENT_ANY | PRIV_VIEW_USERS, false},
      {"petrov", kAssistant, true},
      {"sokolova", PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL, true},
      {"volkov", PRIV_VIEW_ALL_NONPERSONAL | PRIV_VIEW_USERS, false},
      {"kuznetsov", PRIV_ADD_ANALYSES, true},
      {"orlov", PRIV_VIEW_USERS, false},
  };
  for (const auto& r : kRoles) {
    SCOPED_TRACE(r.name);
    // The login comes before the editors are built, and both are built anew for each role.
    test::LogInWithRole(r.role);
    WCDMain2_SamplesEdit samples(nullptr);
    WCDMain2_AnalysisEdit analyses(nullptr);
    EXPECT_EQ(samples.ui.IsShown(WCD_Import::kOpenButton), r.shown);
    EXPECT_EQ(analyses.ui.IsShown(WCD_Import::kOpenButton), r.shown);
    EXPECT_EQ(samples.ui.Caption(WCD_Import::kOpenButton), QStringLiteral("Из таблицы…"));
  }
}

// One dialog goes through a bad file, then a good one, a refused confirmation and an accepted one.
// Only the last may change the server.
TEST_F(ImportDialog, ABadFileShowsItsProblemsAndAGoodOneIsAddedAfterTheSummary) {
  test::LogInWithRole(kAssistant);
  const std::string bad = File("bad.csv", kBadFile);
  const std::string good = File("good.csv", kGoodFile);
  // The user picks only good.csv; this table is found beside it by the shared start of its name.
  File("good_ПЦР.csv", kGoodAnalyses);
  const std::string saved = data.file("problems.csv");
  auto page = std::make_unique<WCDMain2_SamplesEdit>(nullptr);
  std::vector<uint64_t> imported;
  QObject::connect(page.get(), &WCDMain2_SamplesEdit::rowsImported,
                   [&](const std::vector<uint64_t>& ids) { imported = ids; });
  // Only registers the steps. They run when the button press further down opens the dialog, so
  // everything they use must be ready by then.
  test::Drive<WCD_Import>([&](WCD_Import& d) {
    // The answer to a file or message box is set before the press that opens the box.
    seams::AnswerFile(QString::fromStdString(bad));
    test::Press(d, WCD_Import::kChoose);
    CWListCtrl* list = d.list();
    ASSERT_EQ(list->rowCount(), 4);
    const struct {
      const char* sheet;
      const char* row;
      const char* column;
      const char* cell;
    } kShown[] = {{"bad", "2", "C: Тип образца", "Кровь"},
                  {"bad", "3", "B: ID пациента", "7"},
                  {"bad", "3", "D: Дата забора", "31.04.2024"},
                  {"bad", "3", "E: Место хранения", "\\Все\\Шкаф\\"}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(list->ItemText(i, 0), QString::fromUtf8(kShown[i].sheet));
      EXPECT_EQ(list->ItemText(i, 1), QString::fromUtf8(kShown[i].row));
      EXPECT_EQ(list->ItemText(i, 2), QString::fromUtf8(kShown[i].column));
      EXPECT_EQ(list->ItemText(i, 3), QString::fromUtf8(kShown[i].cell));
    }
    EXPECT_TRUE(Summary(d).startsWith(QStringLiteral("Проблем: 4.")));
    // A file with any problem cannot be imported, not even its good rows.
    EXPECT_FALSE(d.ui.Control(WCD_Import::kImport)->isEnabled());
    seams::AnswerFile(QString::fromStdString(saved));
    test::Press(d, WCD_Import::kSaveProblems);
    EXPECT_EQ(test::ReadFileBytes(saved), ProblemsCsv(d.checked().plan.problems));

    seams::AnswerFile(QString::fromStdString(good));
    test::Press(d, WCD_Import::kChoose);
    // Choosing another file replaces the earlier result, so the four problems are gone.
    EXPECT_EQ(d.list()->rowCount(), 0);
    EXPECT_EQ(Summary(d), QStringLiteral("Проблем нет, будет добавлено: 2 образца, 1 анализ."));
    // "Нет" at the summary adds nothing; "Да" adds the rows.
    test::Answer(IDNO);
    test::Press(d, WCD_Import::kImport);
    EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.samples").at(0), "0");
    test::Answer(IDYES);
    // Answers the closing message that reports what was added.
    test::Answer(IDOK);
    test::Press(d, WCD_Import::kImport);
  });
  test::Press(*page, WCD_Import::kOpenButton);
  const std::vector<QString> messages = MessageTexts();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2],
            QStringLiteral("Из файла будет добавлено: 2 образца, 1 анализ.\nДобавить эти строки в базу данных?"));
  EXPECT_EQ(messages.back(), QStringLiteral("Добавлено: 2 образца, 1 анализ."));
  // One progress for two presses of the button: the refused confirmation never started a write.
  ASSERT_EQ(seams::Progresses().size(), 1u);
  // Steps are counted by row: 2 samples plus 1 analysis.
  EXPECT_EQ(seams::Progresses()[0].total, 3);
  EXPECT_EQ(seams::Progresses()[0].cancelledAt, -1);
  // Row one stores "Костный мозг" as 0 and "Рецидив" as 1. In row two the empty patient and source
  // become 0 and the place an empty text.
  EXPECT_EQ(test::RootQuery("SELECT PATID, TYPE, SOURCETYPE, SDATE, LOCDESCR FROM Kovra.samples ORDER BY ID"),
            (std::vector<std::string>{"1\t0\t1\t2024-03-05\t" + Cp("\\Все\\Морозильник\\"),
                                      "0\t1\t0\t2024-03-06\t"}));
  // The first column is 1 when the analysis points at the ID the server gave its sample, which
  // need not be the 1 in the file.
  EXPECT_EQ(test::RootQuery("SELECT a.SID = s.ID, a.ADATE, a.RES0, a.RES1 FROM Kovra.analysis a, Kovra.samples s "
                            "WHERE s.PATID = 1"),
            (std::vector<std::string>{"1\t2024-03-07\t1.5\t2"}));
  // Three rows were written but two ids are reported, as many as there are samples.
  EXPECT_EQ(imported.size(), 2u);
}

// The cancel comes after the user has confirmed, while the rows are being written, and both tables
// must still end up empty.
TEST_F(ImportDialog, OtmenaDuringTheWriteLeavesNothing) {
  test::LogInWithRole(kAssistant);
  const std::string good = File("good.csv", kGoodFile);
  File("good_ПЦР.csv", kGoodAnalyses);
  // Built without an editor, so the role the editor would pass on is taken from the login.
  WCD_Import d(nullptr, Login().currentUser.ROLE);
  d.show();
  seams::AnswerFile(QString::fromStdString(good));
  test::Press(d, WCD_Import::kChoose);
  // Cancels at the very first step of the write.
  seams::CancelProgressAt(0);
  test::Answer(IDYES);
  test::Answer(IDOK);
  test::Press(d, WCD_Import::kImport);
  EXPECT_EQ(MessageTexts().back(), QStringLiteral("Импорт отменён: ничего не добавлено."));
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.samples").at(0), "0");
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.analysis").at(0), "0");
  EXPECT_TRUE(d.isVisible());  // the checked file stays, to try again
}

// After an import the analyses editor shows its sample's new analyses and
// a results window opens on the imported samples, through the main
// window's wiring.
TEST_F(ImportDialog, AfterAnImportTheShownSampleReloadsAndAResultsWindowOpens) {
  test::LogInWithRole(PRIV_SUPERUSER);
  test::RootExec("INSERT INTO Kovra.samples (ID, PATID) VALUES (40, 1)");
  WCDMain main(nullptr);
  auto* analyses = main.PageAs<WCDMain2_AnalysisEdit>(PageId::AnalysisEdit);
  auto* search = main.PageAs<WCDMain2_SamplesSearch>(PageId::SamplesSearch);
  ASSERT_NE(analyses, nullptr);
  ASSERT_NE(search, nullptr);
  // The sample is open with no analyses before the import, so the one found later can only come
  // from a reload.
  analyses->OpenSample(40);
  EXPECT_TRUE(analyses->analyses().empty());
  // The file name matches no analysis type, so here the type column supplies it, by its full name.
  const std::string file = File("results.csv", "ID образца,Тип анализа,Дата анализа,P1\r\n40,ОТ-ПЦР,01.02.2024,5\r\n");
  test::Drive<WCD_Import>([&](WCD_Import& d) {
    seams::AnswerFile(QString::fromStdString(file));
    test::Press(d, WCD_Import::kChoose);
    test::Answer(IDYES);
    test::Answer(IDOK);
    test::Press(d, WCD_Import::kImport);
  });
  main.SelectPage(PageId::AnalysisEdit);
  test::Press(*analyses, WCD_Import::kOpenButton);
  // Nothing in the test reopens sample 40 after the import; the editor has to reload it by itself.
  ASSERT_EQ(analyses->analyses().size(), 1u);
  EXPECT_EQ(analyses->analyses()[0].RES[0], 5);
  // The results window belongs to the search page although the import began in the analyses
  // editor, so finding it there proves the main window passed the ids on.
  const auto windows = search->findChildren<WCDSamplesShow*>();
  ASSERT_EQ(windows.size(), 1);
  // Sample 40 was stored before the import and only gained an analysis, yet it counts as imported
  // and is shown.
  ASSERT_EQ(windows[0]->samples().size(), 1u);
  EXPECT_EQ(windows[0]->samples()[0].ID, 40u);
  EXPECT_EQ(windows[0]->samples()[0].analyses.size(), 1u);
  windows[0]->close();
}

}  // namespace
}  // namespace kovra
