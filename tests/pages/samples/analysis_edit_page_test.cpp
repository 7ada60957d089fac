/*
 * Drives the analysis page as a user would, by key presses, clicks and queued dialog answers, and
 * then compares what the page holds with what a separate administrator connection reads from the
 * database. The fixture writes a small configuration, stores one sample with two analyses and one
 * without, and restores the old configuration afterwards. A test first logs in through LogInAs,
 * which creates a user with the wanted rights and builds the page; until then there is no page to
 * act on. Answers to questions and file dialogs have to be queued before the press that opens
 * them. Messages collect until ExpectMessages compares and clears them, so each check covers the
 * steps since the previous one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/samples.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;
using namespace analysis_edit;
using Values = std::array<double, kResultCount>;

// What a write the server refused for want of a right says.
const char kRefused[] = "Сервер отказал: у пользователя нет прав на это действие.";
const char kNewRecordMessage[] =
    "Вы находитесь в режиме создания новой записи\nДля создания еще одной новой  записи надо сохранить текущую";
const char kRefusedImport[] =
    "Данному пользователю запрещено редактировать данные анализов.\nДанные анализов введены не будут.";

// 200 values that six digits cannot hold, as an instrument writes them: the
// text, and the values it means.
struct Instrument {
  // Parsed from the same text that is imported, so the tests can compare doubles for equality
  // instead of within a tolerance.
  Values values;
  std::string lines, tabs;  // one a line with decimal commas and CR LF; tab-separated with points
};

// Builds slot i from the integer base + i with fixed decimals appended as text. With base 1000
// slot 0 is 1000.123456789; with base -50 slot 23 is -27.123456789, since the decimals follow the
// sign and lead away from zero.
Instrument InstrumentValues(int base) {
  Instrument out;
  for (size_t i = 0; i < kResultCount; ++i) {
    const std::string text = std::to_string(base + static_cast<int>(i)) + ".123456789";
    // from_chars reads a decimal point whatever the locale and gives the nearest double, which is
    // what an exact import has to arrive at.
    std::from_chars(text.data(), text.data() + text.size(), out.values[i]);
    std::string comma = text;
    comma[comma.find('.')] = ',';
    // The last value gets its line end too, and the last one in tabs its tab, so an import also
    // meets a separator with nothing behind it.
    out.lines += comma + "\r\n";
    out.tabs += text + "\t";
  }
  return out;
}

// Holds the database connections, the two stored samples and the page under test. The database and
// the page's data folder are both changed for real, so a test can look at either side after an
// action.
class AnalysisPage : public test::UiTest {
 protected:
  // Order matters: the configuration files are written before ReadConfiguration reads them, and
  // both connections are open before the samples are inserted.
  void SetUp() override {
    UiTest::SetUp();
    savedConfig = AppConfig();
    // The argument that reads the old contents is evaluated before the file is rewritten, so the
    // three analysis types are appended to the existing settings.
    test::WriteFileBytes(data.file("Config.txt"),
                         test::ReadFileBytes(data.file("Config.txt")) +
                             Cp("AnalysisType0=Экспрессия генов\nAnalysisType1=Химерные транскрипты\n"
                                "AnalysisType2=Мутации\n"));
    // Three result names, which the page shows beside the first three rows of a type 0 analysis;
    // row 3 and those after it have no name.
    test::WriteFileBytes(data.file("name1.txt"), "3\nGAPDH ABL1 WT1\n");
    SetAppConfig(ReadConfiguration(data.path()));
    ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
    ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);  // the users are made as Administrator

    // Sample 1 with two analyses, sample 2 without any.
    withTwo.ID = 0;
    // The two analyses differ in type, date and first value, so a test can tell from any of these
    // which one is shown.
    withTwo.analyses.resize(2);
    withTwo.analyses[0].TYPE = 0;
    withTwo.analyses[0].ADATE = {2012, 3, 5};
    withTwo.analyses[0].DESCR = Cp("строка 1\r\nстрока 2");
    withTwo.analyses[0].RES[0] = 0.325;
    withTwo.analyses[1].TYPE = 1;
    withTwo.analyses[1].ADATE = {2012, 3, 6};
    withTwo.analyses[1].RES[0] = 1.5;
    // The tests use withTwo.ID and the IDs of its analyses as keys afterwards, so they rely on the
    // insert having filled them in.
    ASSERT_EQ(InsertSample(withTwo, admin.get(), 1), 0);
    ASSERT_EQ(InsertSample(empty, admin.get(), 0), 0);
    // Tests start without TEMP in the environment; the one that expects clip.txt sets it to its
    // own folder.
    unsetenv("TEMP");
  }
  // The page goes first, while the configuration it was built under is still in force.
  void TearDown() override {
    page.reset();
    SetAppConfig(savedConfig);
    UiTest::TearDown();
  }

  // Logs in as a new user holding role and opens the page.
  void LogInAs(RoleFlags role) {
    // A fresh name per call lets one test log in several times, with different rights, without
    // colliding with an earlier user.
    const std::string id = test::UniqueName("an");
    Login().connection.Close();
    // An earlier call leaves this connection open as its restricted user, so it is reopened as
    // administrator before the next user is created.
    ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);
    ASSERT_EQ(InsertUser(UserRecord{id, "Тестов", "", "", "", role}, "pw", 1), 0);
    userId = id;
    Login().connection.Close();
    Login().userParams = test::ParamsFor(id, "pw");
    // From here the connection belongs to the new user, so the server applies that user's rights
    // as well as the page. The REVOKE tests depend on this.
    ASSERT_EQ(Connect(Login().connection, Login().userParams), 0);
    // Loading analyses uses these parameters and not the user's own connection: with a wrong
    // password here, a load fails although the user is still logged in.
    Login().serviceParams = test::ReadEverythingParams();
    ASSERT_EQ(LoadUserRecord(&Login().serviceParams, id, Login().currentUser), 0);
    // Built after the login because what the page shows depends on the user's rights. On a second
    // login the new page is constructed before the assignment destroys the old one.
    page = std::make_unique<WCDMain2_AnalysisEdit>(nullptr);
    page->resize(1000, 640);
    page->show();
  }

  bool Shown(int id) { return page->ui.IsShown(id); }
  // A click on a control the user can see.
  void Press(int id) { test::Press(page->ui, id); }
  // Sends real key events. The separate Delete is what makes an empty text work: keyClicks would
  // then send nothing and the old contents would stay.
  void Type(int id, const QString& text) {
    auto* e = page->ui.Get<QLineEdit>(id);
    ASSERT_TRUE(Shown(id)) << id << " is hidden";
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }
  void Load(uint64_t sample) {
    Type(kSampleId, QString::number(sample));
    Press(kLoad);
  }
  // triggerAction goes through the same signal as a user's scroll, so the page applies its own
  // step sizes instead of just receiving a new bar value.
  void Scroll(QAbstractSlider::SliderAction a) { page->ui.Get<QScrollBar>(kScroll)->triggerAction(a); }
  // The row is counted from the top of the visible part, so it shows result firstRow() + row: with
  // firstRow() 20, row 3 is result 23.
  QString Value(int row) { return page->ui.Get<QLineEdit>(kFirstValue + row)->text(); }
  QString Label(int row) { return page->ui.Get<QLineEdit>(ResultLabelId(row))->text(); }
  static void Clipboard(const std::string& text) { seams::SetClipboard(QString::fromStdString(text)); }
  std::string File(const std::string& name, const std::string& bytes) {
    test::WriteFileBytes(files.file(name), bytes);
    return files.file(name);
  }

  // Reads through the administrator's connection, so the outcome depends neither on the rights of
  // the user under test nor on what the page remembers.
  std::vector<AnalysisRecord> Stored(uint64_t sample) {
    std::vector<AnalysisRecord> out;
    int samples = 0;
    EXPECT_EQ(SelectSampleAnalyses(admin.get(), sample, out, samples), 0);
    return out;
  }
  // Counts the analyses of all samples, so a row written under a wrong sample would be noticed
  // too.
  int AnalysisRows() { return std::stoi(test::RootQuery("SELECT COUNT(*) FROM Kovra.analysis").at(0)); }
  std::string Folder(uint64_t analysis) { return AnalysisDocumentsFolder(data.path(), analysis); }
  // Compares the whole list, in order, so an unexpected extra message fails as well; an empty list
  // asserts silence. The reset keeps these messages out of the next check, and where only labels a
  // failure.
  void ExpectMessages(const std::vector<QString>& texts, const char* where) {
    EXPECT_EQ(MessageTexts(), texts) << where;
    seams::Reset();
  }

  // Taken before the test configuration replaces it, and put back in TearDown.
  Configuration savedConfig;
  DbConnection admin;
  SampleRecord withTwo, empty;
  // The user made by the latest LogInAs, needed to name the account in REVOKE statements.
  std::string userId;
  test::ScratchDir files;
  // Empty until LogInAs; destroyed explicitly in TearDown or at the end of a role's round.
  std::unique_ptr<WCDMain2_AnalysisEdit> page;
};

// A laboratory day for each role that works with analyses: load, add by
// importing 200 values from the clipboard and then from a file, scroll,
// correct one value, save, and find every value on the server exactly.
TEST_F(AnalysisPage, EachRoleImportsScrollsEditsAndSavesEveryValueExactly) {
  struct Case {
    const char* name;
    RoleFlags role;
    bool reads;    // loads the sample's analyses with "=>"
    bool deletes;  // has "Удалить" and the documents
  } cases[] = {
      {"superuser", PRIV_SUPERUSER, true, true},
      {"edit any", PRIV_EDIT_SAMPLE_ANALYSIS_ANY, true, true},
      {"results", PRIV_EDIT_ANALYSIS_RESULTS, true, false},
      {"laboratory assistant (s, l, r, c)", 142, true, false},
      {"add analyses", PRIV_ADD_ANALYSES, false, false},
  };
  // The two sets share no value at the same slot, so the file import can only pass if it replaces
  // everything the clipboard import left.
  const Instrument fromClipboard = InstrumentValues(1000), fromFile = InstrumentValues(-50);
  const std::string valueFile = File("values.txt", fromFile.lines);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogInAs(c.role);
    // Counted anew for each role, because the checks below are about the change that one role
    // makes.
    const int rowsBefore = AnalysisRows();
    if (c.reads) {
      Load(withTwo.ID);
      ASSERT_EQ(page->analyses().size(), 2u);
      EXPECT_EQ(Value(0), "0.325");
      EXPECT_EQ(page->ui.Count(kNavigator), 2);
      // A stored analysis is shown at this point, so the import has to start a new one and must
      // not write over the 0.325.
      Clipboard(fromClipboard.tabs);
      Press(kFromClipboard);  // adds the analysis the values go into
    } else {
      EXPECT_FALSE(Shown(kLoad));
      Type(kSampleId, QString::number(withTwo.ID));
      Press(kAdd);
      Clipboard(fromClipboard.tabs);
      // The values go into the analysis just added: no word of another one.
      Press(kFromClipboard);
      ExpectMessages({}, "import into the added analysis");
    }
    ExpectMessages({}, "clipboard import");
    ASSERT_TRUE(page->newRecordMode());
    EXPECT_EQ(page->ui.Caption(kGroup), "Анализы [новая запись]");
    EXPECT_EQ(AnalysisRows(), rowsBefore);  // the first save inserts it
    // The record keeps every digit while the field shows six: 1000.123456789 appears as 1000.12.
    EXPECT_EQ(page->editRecord().RES, fromClipboard.values);
    EXPECT_EQ(Value(0), "1000.12");
    EXPECT_EQ(Label(0), "GAPDH");

    // The page is still in new-record mode, so this second import goes into the same unsaved
    // analysis and does not add another.
    seams::AnswerFile(QString::fromStdString(valueFile));
    Press(kFromFile);
    ExpectMessages({}, "file import");
    EXPECT_EQ(page->editRecord().RES, fromFile.values);

    // A page step is ten rows, so two of them put result 20 at the top. Row 3 is then result 23,
    // -50 + 23 with the decimals, shown in six digits as -27.1235.
    Scroll(QAbstractSlider::SliderPageStepAdd);
    Scroll(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(page->firstRow(), 20);
    EXPECT_EQ(Value(3), "-27.1235");
    Type(kFirstValue + 3, "7,5");
    // Result 23 moves from row 3 to row 8, as 15 + 8 = 23. The typed value must therefore live in
    // the record and survive its field being reused for result 18.
    Scroll(QAbstractSlider::SliderToMinimum);  // 5 up
    EXPECT_EQ(page->firstRow(), 15);
    EXPECT_TRUE(page->modified());
    Press(kSave);
    // The ID is read from the page after the save, so the notice has to name the ID the analysis
    // ended up with.
    EXPECT_EQ(seams::Notices(), std::vector<QString>{"Анализ записан, ID=" + QString::number(page->analyses().back().ID)});
    ExpectMessages({}, "save");
    EXPECT_FALSE(page->newRecordMode());
    EXPECT_FALSE(page->modified());
    EXPECT_EQ(AnalysisRows(), rowsBefore + 1);

    // Only slot 23 differs from the file. Had the save taken the other values back from the
    // fields, -50.123456789 would have come out rounded to six digits and failed here.
    Values expected = fromFile.values;
    expected[23] = 7.5;
    const AnalysisRecord& saved = page->analyses().back();
    std::vector<AnalysisRecord> stored = Stored(withTwo.ID);
    // Searched by ID, so the check does not depend on the order in which the server returns the
    // rows.
    auto it = std::find_if(stored.begin(), stored.end(), [&](const AnalysisRecord& a) { return a.ID == saved.ID; });
    ASSERT_NE(it, stored.end());
    EXPECT_EQ(it->RES, expected);
    EXPECT_EQ(it->SID, withTwo.ID);
    EXPECT_EQ(*it, saved);

    EXPECT_EQ(Shown(kDelete), c.deletes);
    EXPECT_EQ(Shown(kAddFile), c.deletes);
    // The document is added first so that the delete has a folder to remove: row and folder must
    // both be gone afterwards.
    if (c.deletes) {
      seams::AnswerFile(QString::fromStdString(File("протокол.txt", "PCR run")));
      Press(kAddFile);
      ASSERT_TRUE(fs::exists(Folder(saved.ID) + "/протокол.txt"));
      seams::AnswerMessage(IDYES);
      Press(kDelete);
      ExpectMessages({"Удалить текущую запись анализов?\n"}, "delete");
      EXPECT_FALSE(fs::exists(Folder(saved.ID)));
      EXPECT_EQ(AnalysisRows(), rowsBefore);
      EXPECT_EQ(page->analyses().size(), 2u);
    }
    page.reset();
    // Roles without a delete button leave their analysis behind. Removing the IDs above the second
    // original one gives the next role the same two analyses to load.
    test::RootExec("DELETE FROM Kovra.analysis WHERE SID = " + std::to_string(withTwo.ID) + " AND ID > " +
                   std::to_string(withTwo.analyses[1].ID));
  }
}

TEST_F(AnalysisPage, RestrictedUsersAreRefusedAndNothingChangesOnTheServer) {
  // Taken before any login, so the comparison at the end covers both restricted users.
  const auto before = Stored(withTwo.ID);
  const int rows = AnalysisRows();

  // Adding analyses alone: nothing to import into before an Add.
  LogInAs(PRIV_ADD_ANALYSES);
  EXPECT_TRUE(Shown(kAdd));
  EXPECT_FALSE(Shown(kFromClipboard));
  Clipboard("1 2 3");
  // The button is hidden, so the method is called directly: the refusal has to come from the
  // method too, not only from hiding the control.
  page->ImportFromClipboard();
  ExpectMessages({kRefusedImport}, "import");
  Press(kAdd);
  ExpectMessages({"Не задан ID образца"}, "add without a sample");
  Type(kSampleId, "999999");
  Press(kAdd);
  ExpectMessages({"Не найдено образца с данным ID"}, "add to no sample");

  // A user who reads analyses and may add, but not edit what is stored.
  LogInAs(PRIV_ADD_ANALYSES | PRIV_VIEW_ALL_NONPERSONAL);
  page->OpenSample(withTwo.ID);
  ASSERT_EQ(page->analyses().size(), 2u);
  // Asks for type 2 while the stored one is 0; the selection has to return to 0 so the page does
  // not show a type the record lacks.
  page->OnTypeSelected(2);
  ExpectMessages({"Данному пользователю запрещено изменять тип анализов.\nТип анализов изменен не будет."}, "type");
  EXPECT_EQ(page->ui.Selection(kType), 0);
  // Setting the text runs the page's change handling as typing would. The refused date is replaced
  // by the stored one, 5 March 2012, shown as day, month, year without leading zeros.
  page->ui.SetText(kDate, "1.1.2001");
  ExpectMessages({"Данному пользователю запрещено изменять дату анализов.\nДата анализов изменена не будет."},
                 "date");
  EXPECT_EQ(page->ui.Text(kDate), "5.3.2012");
  page->ui.SetText(kFirstValue, "99");
  ExpectMessages({"Данному пользователю запрещено редактировать данные анализов.\nДанные анализов изменены не будут."},
                 "result");
  EXPECT_EQ(Value(0), "0.325");
  // The warning is remembered by the page object, so a new login would give it again.
  page->ui.SetText(kFirstValue, "98");  // once per page: then silently ignored
  ExpectMessages({}, "second result");
  page->ImportFromClipboard();
  ExpectMessages({kRefusedImport}, "import of a stored analysis");
  page->OnSave();
  ExpectMessages({}, "save");

  EXPECT_EQ(Stored(withTwo.ID), before);
  EXPECT_EQ(AnalysisRows(), rows);
}

TEST_F(AnalysisPage, OpenedWithASampleOfA64BitId) {
  // 4294967303, which cut to 32 bits would be 7. Any narrowing on the way from the ID field to the
  // query would therefore look for a different sample.
  const uint64_t big = 4294967296ull + 7;
  test::RootExec("INSERT INTO Kovra.samples (ID) VALUES (" + std::to_string(big) + ")");
  // The analysis gets a wide ID of its own, so the navigator text and the record are checked
  // beyond 32 bits as well.
  test::RootExec("INSERT INTO Kovra.analysis (ID, SID, TYPE, ADATE) VALUES (" + std::to_string(big + 1) + ", " +
                 std::to_string(big) + ", 1, '2013-1-2')");
  LogInAs(PRIV_EDIT_ANALYSIS_RESULTS);
  page->OpenSample(big);
  EXPECT_EQ(page->ui.Text(kSampleId), std::to_string(big));
  EXPECT_EQ(page->loadedSample(), big);
  ASSERT_EQ(page->analyses().size(), 1u);
  EXPECT_EQ(page->ui.ItemText(kNavigator, 0), "1/1: " + std::to_string(big + 1));
  EXPECT_EQ(page->editRecord().SID, big);
}

// The sample's label as each user sees it: it holds no personal data, so it
// follows who may view users.
TEST_F(AnalysisPage, TheSampleLabelFollowsWhoMayViewUsers) {
  // Either right over users, viewing or editing, gives the long label; without one the label stays
  // short, even for a user who may edit patients.
  const struct {
    RoleFlags role;
    const char* label;
  } cases[] = {
      {PRIV_SUPERUSER, "ID образца:"},
      {PRIV_VIEW_USERS | PRIV_EDIT_ANALYSIS_RESULTS, "ID образца:"},
      {PRIV_EDIT_USERS | PRIV_ADD_ANALYSES, "ID образца:"},
      {PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_EDIT_PATIENT_ANY, "ID:"},  // sees personal data, not users
      {PRIV_ADD_ANALYSES, "ID:"},
  };
  for (const auto& c : cases) {
    LogInAs(c.role);
    EXPECT_EQ(page->ui.Caption(kSampleLabel), c.label) << c.role;
  }
}

TEST_F(AnalysisPage, LoadingBadAndEmptySamples) {
  LogInAs(PRIV_SUPERUSER);
  EXPECT_EQ(page->ui.Caption(kSampleLabel), "ID образца:");
  Load(withTwo.ID);
  ASSERT_EQ(page->analyses().size(), 2u);
  struct Case {
    const char* text;
    std::vector<QString> messages;
    size_t analyses;
  } cases[] = {
      {"abc", {"Не задан ID образца"}, 2},  // what is shown stays
      {"", {"Не задан ID образца"}, 2},
      {"-3", {"Не задан ID образца"}, 2},
      {"999999", {"Не найдено образца с данным ID"}, 0},
  };
  // Each case starts from two loaded analyses. Text that is no usable ID, including a negative
  // number, leaves them shown, while a well-formed ID that matches no sample empties the page.
  for (const Case& c : cases) {
    Load(withTwo.ID);
    Type(kSampleId, c.text);
    Press(kLoad);
    ExpectMessages(c.messages, c.text);
    EXPECT_EQ(page->analyses().size(), c.analyses) << c.text;
  }

  Load(empty.ID);  // a sample without analyses: an empty page
  ExpectMessages({}, "empty sample");
  EXPECT_TRUE(page->analyses().empty());
  EXPECT_EQ(page->loadedSample(), empty.ID);
  for (int id : {kType, kDate, kDescr, kFirstValue, kScroll, kFiles, kFromClipboard})
    EXPECT_FALSE(Shown(id)) << id;
  EXPECT_TRUE(Shown(kAdd));
  // Both presses are checked together: the one expected message belongs to the delete, so the save
  // has to stay silent.
  Press(kSave);  // nothing shown: nothing written
  Press(kDelete);
  ExpectMessages({"Нет записей анализов"}, "delete of nothing");

  // Changed after a successful login and earlier loads, so the failure shows that a load uses
  // these parameters anew.
  Login().serviceParams.password = "wrong";
  Load(withTwo.ID);
  ExpectMessages({"Не удается получить данные по анализам"}, "no service connection");
}

TEST_F(AnalysisPage, SaveAfterTheLastDeleteWritesNothing) {
  LogInAs(PRIV_SUPERUSER);
  Load(withTwo.ID);
  // Each delete asks its own question, so one answer is queued per press.
  for (int i = 0; i < 2; ++i) {
    seams::AnswerMessage(IDYES);
    Press(kDelete);
  }
  ExpectMessages({"Удалить текущую запись анализов?\n", "Удалить текущую запись анализов?\n"}, "deletes");
  EXPECT_TRUE(page->analyses().empty());
  Press(kSave);
  ExpectMessages({}, "save");
  // Zero for the whole table, since the fixture stores no analyses besides the two deleted here.
  EXPECT_EQ(AnalysisRows(), 0);  // the last deleted row is not written back
}

// Deleting the analysis just added ends new-record mode: the caption says
// "Анализы", "Добавить" adds again, and the next save writes the analysis
// shown as a stored one.
TEST_F(AnalysisPage, DeletingTheNewAnalysisEndsNewRecordMode) {
  LogInAs(PRIV_SUPERUSER);
  Load(withTwo.ID);
  Press(kAdd);
  ASSERT_TRUE(page->newRecordMode());
  // Read before the delete, because afterwards the page shows another analysis and this ID could
  // not be looked up on the server.
  const uint64_t added = page->editRecord().ID;
  seams::AnswerMessage(IDYES);
  Press(kDelete);
  ExpectMessages({"Удалить текущую запись анализов?\n"}, "delete the new analysis");
  EXPECT_FALSE(page->newRecordMode());
  EXPECT_EQ(page->ui.Caption(kGroup), "Анализы");
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.analysis WHERE ID = " + std::to_string(added)).at(0), "0");

  Press(kAdd);  // no word of a new record still being made
  ExpectMessages({}, "add again");
  EXPECT_TRUE(page->newRecordMode());
  EXPECT_EQ(page->ui.Caption(kGroup), "Анализы [новая запись]");
  // The two stored analyses and the one just added; the deleted one must not linger in the list.
  EXPECT_EQ(page->analyses().size(), 3u);
}

TEST_F(AnalysisPage, StepsThroughAnalysesAskingBeforeChangesAreLost) {
  LogInAs(PRIV_SUPERUSER);
  Load(withTwo.ID);
  // The page hands back the stored text with CR LF, while the widget itself works with bare line
  // feeds. Both are checked because only the first may be written back.
  EXPECT_EQ(page->ui.Text(kDescr), Cp("строка 1\r\nстрока 2"));
  EXPECT_EQ(page->ui.Get<QPlainTextEdit>(kDescr)->toPlainText(), "строка 1\nстрока 2");
  Type(kFirstValue + 1, "2,25");

  // The navigator asks as the arrows do; Cancel keeps everything.
  seams::AnswerMessage(IDCANCEL);
  auto* nav = page->ui.Get<QComboBox>(kNavigator);
  // Qt emits activated only for a user's choice, so the test moves the box and then emits the
  // signal itself. The box already stands at 1 when the page asks, and on Cancel the page has to
  // set it back to 0.
  nav->setCurrentIndex(1);
  emit nav->activated(1);
  ExpectMessages({"Данные анализов изменены.\nСохранить данные?"}, "navigator cancel");
  EXPECT_EQ(page->currentIndex(), 0);
  EXPECT_EQ(nav->currentIndex(), 0);
  EXPECT_EQ(page->editRecord().RES[1], 2.25);

  seams::AnswerMessage(IDNO);
  Press(kNext);
  ExpectMessages({"Данные анализов изменены.\nСохранить данные?"}, "next, no");
  EXPECT_EQ(page->currentIndex(), 1);
  EXPECT_EQ(page->editRecord().TYPE, 1);
  EXPECT_EQ(Value(0), "1.5");
  // If the page reloaded or marked the record as changed here, a question would appear and the
  // next message check would catch it.
  Press(kNext);  // the last stays the last, unchanged: no question
  EXPECT_EQ(page->currentIndex(), 1);

  Press(kPrevious);
  EXPECT_EQ(page->analyses()[0].RES[1], NO_VALUE);  // "No" dropped the change
  Type(kFirstValue + 1, "3");
  seams::AnswerMessage(IDYES);
  emit nav->activated(1);
  ExpectMessages({"Данные анализов изменены.\nСохранить данные?"}, "navigator yes");
  EXPECT_EQ(page->currentIndex(), 1);
  const auto stored = Stored(withTwo.ID);
  EXPECT_EQ(stored[0].RES[1], 3);
  // Only a result was edited, so saving must not run the description through the widget's line
  // ends.
  EXPECT_EQ(stored[0].DESCR, Cp("строка 1\r\nстрока 2"));  // not edited: stored back byte for byte
  EXPECT_EQ(stored[0].ADATE, (DbDate{2012, 3, 5}));
}

TEST_F(AnalysisPage, ScrollingShowsTheLastResultsAndKeepsTypedValues) {
  LogInAs(PRIV_EDIT_SAMPLE_ANALYSIS_ANY);
  Load(withTwo.ID);
  EXPECT_EQ(Label(0), "GAPDH");
  EXPECT_EQ(Label(3), "");  // type 0 names three results
  Type(kFirstValue + 10, "-0,5");
  // Clearing stores -2e30 in the record and leaves the field empty; the value survives the save
  // and is read back below.
  page->ui.Get<QPushButton>(kFirstClear)->click();  // "x" of row 0
  EXPECT_EQ(page->editRecord().RES[0], -2e30);
  EXPECT_EQ(Value(0), "");
  Scroll(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(page->firstRow(), 5);
  auto* bar = page->ui.Get<QScrollBar>(kScroll);
  // Stands for dragging the thumb far past the end. The page has to stop where the last of its
  // rows shows the last slot: row 10 is then slot 199, so the first row is 189.
  bar->setSliderPosition(500);
  bar->triggerAction(QAbstractSlider::SliderMove);
  EXPECT_EQ(page->firstRow(), kLastFirstRow);
  EXPECT_EQ(bar->value(), kLastFirstRow);
  Type(kFirstValue + 10, "1e300");  // result 200
  // A step down at the end must neither move the rows nor lose the value just typed into the last
  // one.
  Scroll(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(page->firstRow(), kLastFirstRow);
  EXPECT_TRUE(page->modified());
  Press(kSave);
  ExpectMessages({}, "save");
  const AnalysisRecord a = Stored(withTwo.ID)[0];
  EXPECT_EQ(a.RES[0], -2e30);
  EXPECT_EQ(a.RES[10], -0.5);
  EXPECT_EQ(a.RES[199], 1e300);
}

TEST_F(AnalysisPage, AnUnknownDateStaysUnknownAndLineEndsStayAsStored) {
  // The doubled backslash leaves \n for the server to turn into a bare line feed, a line end that
  // the page itself would not write for an edited text.
  test::RootExec("UPDATE Kovra.analysis SET ADATE = '0000-00-00', DESCR = 'one\\ntwo' WHERE ID = " +
                 std::to_string(withTwo.analyses[0].ID));
  LogInAs(PRIV_SUPERUSER);
  Load(withTwo.ID);
  EXPECT_EQ(page->ui.Text(kDate), "1.1.1900");
  Type(kFirstValue, "4");
  Press(kSave);
  ExpectMessages({}, "save");
  AnalysisRecord a = Stored(withTwo.ID)[0];
  EXPECT_EQ(a.ADATE, (DbDate{0, 0, 0}));
  EXPECT_EQ(a.DESCR, "one\ntwo");

  auto* descr = page->ui.Get<QPlainTextEdit>(kDescr);
  // The text is appended at the end so that the existing line break is kept; editing rewrites the
  // whole description, and its bare line feed becomes CR LF.
  descr->moveCursor(QTextCursor::End);
  QTest::keyClicks(descr, "!");
  Type(kDate, "7.8.2011");
  Press(kSave);
  a = Stored(withTwo.ID)[0];
  EXPECT_EQ(a.DESCR, "one\r\ntwo!");  // edited: stored with CR LF
  EXPECT_EQ(a.ADATE, (DbDate{2011, 8, 7}));
}

TEST_F(AnalysisPage, ImportsNeverOverwriteTheShownAnalysisWhenAddDidNotHappen) {
  const int rows = AnalysisRows();
  struct Case {
    const char* name;
    // Runs between the load and the import and sets up the reason why the import's own Add cannot
    // go through.
    std::function<void()> before;
    std::vector<QString> messages;
  } cases[] = {
      {"save question cancelled",
       [&] {
         Type(kFirstValue, "5");
         seams::AnswerMessage(IDCANCEL);
       },
       {"Данные анализов изменены.\nСохранить данные?"}},
      {"sample deleted by another client",
       [&] { test::RootExec("DELETE FROM Kovra.samples WHERE ID = " + std::to_string(withTwo.ID)); },
       {"Не найдено образца с данным ID"}},
  };
  // The case that deletes the sample has to stay last, because each round begins by loading that
  // sample.
  for (const Case& c : cases) {
    LogInAs(PRIV_SUPERUSER);
    Load(withTwo.ID);
    c.before();
    // Copied after the preparation, so in the cancelled case the typed 5 is part of what must
    // remain.
    const AnalysisRecord shown = page->editRecord();
    Clipboard("1 2 3");
    Press(kFromClipboard);
    ExpectMessages(c.messages, c.name);
    EXPECT_EQ(page->editRecord(), shown) << c.name;
    EXPECT_EQ(Value(0), QString::fromStdString(ResultValueText(shown.RES[0]))) << c.name;
    EXPECT_FALSE(page->newRecordMode()) << c.name;
    // Holds after the sample is deleted too: its analysis rows stay in the table and the refused
    // import adds none.
    EXPECT_EQ(AnalysisRows(), rows) << c.name;
  }
  // Nothing loaded: no sample to add to, whatever the field says.
  LogInAs(PRIV_EDIT_ANALYSIS_RESULTS);
  // The ID is valid but was only typed. An import adds to the loaded sample, so it must not pick
  // this one up.
  Type(kSampleId, QString::number(empty.ID));
  page->ImportFromClipboard();
  ExpectMessages({"Не задан ID образца"}, "nothing loaded");
  EXPECT_EQ(AnalysisRows(), rows);
}

TEST_F(AnalysisPage, ClipboardAndFileCases) {
  LogInAs(PRIV_EDIT_ANALYSIS_RESULTS);
  Load(withTwo.ID);
  // The first number covers offsets 10235 to 10243 and so lies across 10240; a reader working in
  // blocks of that size would split it into two values.
  std::string longText(10235, ' ');
  longText += "1234567.5 8";
  // Reading stops at the first word that is no plain number: "1 2 abc 3" gives two values, and the
  // 3 is not taken. The message reports the count with the matching Russian plural form.
  struct Case {
    const char* name;
    std::string text;
    QString message;
    std::vector<double> first;  // the first slots after the import
  } cases[] = {
      {"tabs, line ends, commas", "1,5\t2,5\n3", "Из буфера обмена считано только 3 значения", {1.5, 2.5, 3, NO_VALUE, -2e30}},
      {"text between numbers", "1 2 abc 3", "Из буфера обмена считано только 2 значения", {1, 2, NO_VALUE, -2e30}},
      {"NaN, inf and hex never stored", "nan inf 0x10", "Из буфера обмена считано только 0 значений", {NO_VALUE, -2e30}},
      {"-172459 stops", "4 -172459 5", "Из буфера обмена считано только 1 значение", {4, NO_VALUE, -2e30}},
      {"empty", "", "Из буфера обмена считано только 0 значений", {NO_VALUE, -2e30}},
      {"read whole", longText, "Из буфера обмена считано только 2 значения", {1234567.5, 8, NO_VALUE, -2e30}},
  };
  // The first import adds the analysis; the others go into it.
  for (const Case& c : cases) {
    Clipboard(c.text);
    Press(kFromClipboard);
    ExpectMessages({c.message}, c.name);
    // Slots behind the last value read must be reset, since the cases share one analysis: after
    // "1,5 2,5 3" slot 2 holds 3, and the next import of two values has to leave NO_VALUE there.
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(page->editRecord().RES[i], c.first[i]) << c.name << " " << i;
  }
  Press(kSave);
  EXPECT_EQ(Stored(withTwo.ID).back().RES, page->editRecord().RES);

  // A file that cannot be opened and one that yields too few values give different messages; in
  // the second case the values read so far are kept.
  struct FileCase {
    const char* name;
    std::string path;
    const char* message;
  } fileCases[] = {
      {"missing", files.file("missing.txt"), "Не удается открыть файл"},
      {"a folder", files.path(), "Не удается открыть файл"},
      {"empty", File("empty.txt", ""), "Не удается считать все значения"},
      {"binary", File("binary.bin", std::string("\x00\x01\xFE\xFF", 4)), "Не удается считать все значения"},
      {"CR LF and a word too long", File("long.txt", "1\r\n2\r\n" + std::string(1024, '7')), "Не удается считать все значения"},
  };
  // Saved: the first file import adds another analysis.
  for (const FileCase& f : fileCases) {
    seams::AnswerFile(QString::fromStdString(f.path));
    Press(kFromFile);
    ExpectMessages({f.message}, f.name);
  }
  // Left by the last file case: 1 and 2 were read before the word of 1024 digits stopped the
  // import.
  EXPECT_EQ(page->editRecord().RES[0], 1);
  EXPECT_EQ(page->editRecord().RES[1], 2);
  for (size_t i = 2; i < kResultCount; ++i) ASSERT_EQ(page->editRecord().RES[i], NO_VALUE) << i;
  EXPECT_EQ(Value(1), "2");
}

TEST_F(AnalysisPage, RefusedStatementsAreReportedAndChangeNothing) {
  LogInAs(PRIV_EDIT_ANALYSIS_RESULTS);
  Load(withTwo.ID);
  const int rows = AnalysisRows();

  // The first save of a new analysis refused by the server: nothing is
  // stored, and the analysis stays unsaved, in new-record mode, with its values.
  Clipboard(InstrumentValues(0).tabs);
  Press(kFromClipboard);
  ASSERT_TRUE(page->newRecordMode());
  // The server treats the two host forms as separate accounts, and either may be the one this
  // connection matched. A table right withdrawn this way applies from the next statement, so no
  // new login is needed.
  for (const char* host : {"%", "localhost"})
    test::RootExec("REVOKE INSERT ON Kovra.analysis FROM '" + userId + "'@'" + host + "'");
  Press(kSave);
  ExpectMessages({kRefused}, "refused insert");
  EXPECT_TRUE(page->newRecordMode());
  EXPECT_TRUE(page->modified());
  EXPECT_EQ(page->ui.Caption(kGroup), "Анализы [новая запись]");
  EXPECT_EQ(page->editRecord().RES, InstrumentValues(0).values);
  EXPECT_EQ(AnalysisRows(), rows);

  // Given up, the new analysis leaves nothing behind.
  seams::AnswerMessage(IDNO);
  // The refused analysis still counts as changed, so leaving it asks first; answering No drops it
  // from the list, which returns to the two stored ones.
  Press(kPrevious);
  ExpectMessages({"Данные анализов изменены.\nСохранить данные?"}, "leaving the refused one");
  EXPECT_FALSE(page->newRecordMode());
  EXPECT_EQ(page->analyses().size(), 2u);
  EXPECT_EQ(AnalysisRows(), rows);

  // The analysis deleted by another client is not brought back.
  Type(kFirstValue, "2,5");
  // Removed behind the page's back while it holds an unsaved change. The save must report the
  // missing row and must not insert it again.
  test::RootExec("DELETE FROM Kovra.analysis WHERE ID = " + std::to_string(page->editRecord().ID));
  Press(kSave);
  ExpectMessages({"Запись анализа удалена из БД другим пользователем.\nИзменения не записаны."}, "gone");
  EXPECT_EQ(Stored(withTwo.ID).size(), 1u);

  LogInAs(PRIV_EDIT_SAMPLE_ANALYSIS_ANY);
  Load(withTwo.ID);
  // A delete refused: the row and its documents stay.
  fs::create_directories(Folder(page->editRecord().ID));
  // The document shows the order of a delete: the folder may go only once the server has removed
  // the row, so after a refusal the file must still be there.
  test::WriteFileBytes(Folder(page->editRecord().ID) + "/a.txt", "x");
  test::RootExec("REVOKE DELETE ON Kovra.analysis FROM '" + userId + "'@'%'");
  test::RootExec("REVOKE DELETE ON Kovra.analysis FROM '" + userId + "'@'localhost'");
  seams::AnswerMessage(IDYES);
  Press(kDelete);
  ExpectMessages({"Удалить текущую запись анализов?\n", kRefused}, "refused delete");
  EXPECT_EQ(AnalysisRows(), rows - 1);  // the one another client deleted
  EXPECT_TRUE(fs::exists(Folder(page->editRecord().ID) + "/a.txt"));
  EXPECT_EQ(page->analyses().size(), 1u);
}

TEST_F(AnalysisPage, DocumentsOfTheShownAnalysis) {
  LogInAs(PRIV_SUPERUSER);
  Load(withTwo.ID);
  const uint64_t id = page->editRecord().ID;
  const std::string source = File("отчет.txt", "report");
  // The same file is added twice: the second copy gets the suffix _1 and does not replace the
  // first.
  for (int i = 0; i < 2; ++i) {
    seams::AnswerFile(QString::fromStdString(source));
    Press(kAddFile);
  }
  ASSERT_EQ(page->ui.Count(kFiles), 2);
  EXPECT_EQ(page->ui.ItemText(kFiles, 0), Cp("отчет.txt"));
  EXPECT_EQ(page->ui.ItemText(kFiles, 1), Cp("отчет.txt_1"));
  ASSERT_EQ(seams::FileRequests().size(), 2u);
  EXPECT_EQ(seams::FileRequests()[0].filter, "TXT-файлы (*.txt);;Все файлы (*)");
  EXPECT_EQ(seams::FileRequests()[0].initialName, "");  // nothing in the name field

  seams::Reset();
  Press(kDeleteFile);
  Press(kExtract);
  ExpectMessages({"Документ не выбран", "Документ не выбран"}, "nothing selected");

  // Index 1 is the second copy, so the extract and the delete below must act on the selected
  // document and leave the first one in place.
  page->ui.SetSelection(kFiles, 1);
  const std::string target = files.file("out.txt");
  seams::AnswerFile(QString::fromStdString(target));
  Press(kExtract);
  EXPECT_EQ(test::ReadFileBytes(target), "report");
  // This question is confirmed with IDOK, unlike the deletion of an analysis, which expects IDYES.
  seams::AnswerMessage(IDOK);
  Press(kDeleteFile);
  ExpectMessages({"Уничтожить из Базы Данных документ 'отчет.txt_1'?"}, "delete document");
  EXPECT_EQ(page->ui.Count(kFiles), 1);
  EXPECT_FALSE(fs::exists(Folder(id) + "/отчет.txt_1"));

  // Another analysis has its own folder; coming back lists the first again.
  Press(kNext);
  EXPECT_EQ(page->ui.Count(kFiles), 0);
  Press(kPrevious);
  EXPECT_EQ(page->ui.Count(kFiles), 1);

  // A folder that cannot be written: the copy is refused, nothing listed.
  Press(kNext);
  const uint64_t other = page->editRecord().ID;
  fs::remove_all(Folder(other));
  // A plain file under the folder's name makes creating the folder fail whatever the rights of the
  // account running the tests, which a read-only folder would not do for root.
  test::WriteFileBytes(Folder(other), "a file where the folder should be");
  // Stepping away and back makes the page look at the changed path again before the document is
  // added.
  Press(kPrevious);
  Press(kNext);
  seams::AnswerFile(QString::fromStdString(source));
  Press(kAddFile);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(page->ui.Count(kFiles), 0);
}

TEST_F(AnalysisPage, AnalysePutsItsTextOnTheClipboardAndIntoClipTxt) {
  test::ScratchDir temp;
  // Set before the press, which writes clip.txt into this folder.
  setenv("TEMP", temp.path().c_str(), 1);
  LogInAs(PRIV_SUPERUSER);
  Press(kAnalyse);
  ExpectMessages({"Анализ не реализован\n(соотв.запись помещена в буфер обмена)"}, "analyse");
  EXPECT_EQ(seams::Clipboard(), "Анализ не реализован");
  // The file holds the text in the Cp encoding, whereas the clipboard check above compares Unicode
  // text.
  EXPECT_EQ(test::ReadFileBytes(temp.file("clip.txt")), Cp("Анализ не реализован"));
  unsetenv("TEMP");
}

// The user's connection killed by another client (a dropped network, a
// restarted server) before a save: said so, the page keeps the change, and
// the stored analysis is as it was.
// A connection killed under the user is opened again before the save
// sends anything: one word that it was restored, and the save goes through.
TEST_F(AnalysisPage, ASaveAfterAKilledConnectionReopensItAndSaves) {
  LogInAs(PRIV_EDIT_ANALYSIS_RESULTS);
  Load(withTwo.ID);
  Type(kFirstValue + 3, "7,5");
  // Waits until the connection is really gone, so the save cannot slip through on the old one.
  test::KillAndWait(Login().connection.get());
  Press(kSave);
  ExpectMessages({}, "killed connection");
  // The word about the restored connection arrives through capture and not as a message box, which
  // is why the list checked above is empty.
  EXPECT_EQ(capture->messages, std::vector<std::string>{kConnectionRestoredText});
  EXPECT_FALSE(page->modified());
  EXPECT_EQ(Stored(withTwo.ID).front().RES[3], 7.5);
}

}  // namespace
}  // namespace kovra
