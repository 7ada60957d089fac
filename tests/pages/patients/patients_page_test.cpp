/*
 * Works the patients page and its patient editor through their widgets against a real database,
 * then checks the stored row, the list on the page and the document files on disk. The fixture
 * extends the configuration and opens an admin connection; a test then stores its rows, logs in as
 * a new user whose role decides what is shown, and clicks. Order matters throughout: rows go in
 * before the page opens, because opening it reads the list. The script for an editor is handed to
 * Drive before the click that opens that editor, and answers to message boxes and file dialogs are
 * queued before the action that asks for them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <filesystem>
#include <functional>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "frame/MultiLineEdit.h"
#include "frame/UiText.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/patients/patients_logic.h"
#include "pages/shared/document_store.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

// What a write the server refused for want of a right says.
const char kRefused[] = "Сервер отказал: у пользователя нет прав на это действие.";
using test::Drive;
using test::ReadFileBytes;
using test::WriteFileBytes;

// Roles of the demo users and of the patient privileges alone.
constexpr RoleFlags kSuper = PRIV_SUPERUSER;
constexpr RoleFlags kClinician = PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_STATUS | PRIV_EDIT_PATIENT_ANY | PRIV_VIEW_USERS;
// Carries no right on patients themselves, so this role stands for a user who sees the list
// without names.
constexpr RoleFlags kLab = PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL;
constexpr RoleFlags kStatus = PRIV_EDIT_PATIENT_STATUS;
// The two rights are combined to separate seeing from changing: the editor shows more fields than
// to kStatus, yet the status is still all that may change.
constexpr RoleFlags kStatusViewer = PRIV_EDIT_PATIENT_STATUS | PRIV_VIEW_ALL_NONPERSONAL;
constexpr RoleFlags kViewer = PRIV_VIEW_ALL_NONPERSONAL;
constexpr RoleFlags kAdder = PRIV_ADD_PATIENTS;

namespace pe = patient_edit_ids;  // the editor
namespace pp = patients_ids;      // the page

// Builds a complete record so that a test can compare whole records and notice a change in any
// field. The ID also feeds the card number: Patient(11, ...) gets the card "К-11". SEX 1 is
// female, and CUR_STATUS 1 is "Ремиссия" in the configuration written by SetUp.
PatientRecord Patient(uint64_t id, const char* lname) {
  PatientRecord p;
  p.ID = id;
  // Record texts pass through Cp because they are compared as stored bytes; texts read from
  // widgets are compared without it.
  p.LNAME = Cp(lname), p.FNAME = Cp("Анна"), p.MNAME = Cp("Петровна");
  p.BDATE = {1970, 5, 17};
  p.SEX = 1, p.DIAG = 1, p.DIAG_DESCR = Cp("Вариант M2");
  p.DIAG_DATE = {2011, 3, 14};
  // The comment and the card number share one database field, joined with the character \x01
  // between them.
  p.COMMENT = JoinComment(Cp("из центра"), Cp("К-") + std::to_string(id));
  p.ST_DATE = {2012, 9, 1}, p.CUR_STATUS = 1;
  return p;
}

// Fixture shared by all the tests here. The page belongs to the user logged in last, while the
// admin connection stays the same through a test, so stored data can be checked whatever the
// current role may read.
class PatientsPage : public test::UiTest {
 protected:
  // The base SetUp comes first since the data folder and its Config.txt are used right after it.
  // The lists are appended to the file before ReadConfiguration, otherwise the page would be built
  // without these diagnoses and statuses.
  void SetUp() override {
    UiTest::SetUp();
    std::string cfg = ReadFileBytes(data.file("Config.txt"));
    const char* lists[][2] = {{"Diagnosis", "ОМЛ"}, {"Diagnosis", "ОЛЛ"}, {"Diagnosis", "ХМЛ"}, {"Diagnosis", "МДС"}};
    // Each round adds a long and a short name with the same text, for k = 0 "Diagnosis0=ОМЛ" and
    // "DiagnosisShort0=ОМЛ". The index is the code stored in DIAG, so the order of the array
    // matters.
    for (int k = 0; k < 4; ++k)
      cfg += std::string(lists[k][0]) + std::to_string(k) + "=" + Cp(lists[k][1]) + "\n" + lists[k][0] + "Short" +
             std::to_string(k) + "=" + Cp(lists[k][1]) + "\n";
    const char* statuses[] = {"Первичный", "Ремиссия", "Рецидив", "ТКМ", "Выбыл", "Умер"};
    // Here too the position is the stored code: 1 is "Ремиссия" and 2 is "Рецидив". Tests that
    // compare status texts depend on this order.
    for (int k = 0; k < 6; ++k)
      cfg += "PatientStatus" + std::to_string(k) + "=" + Cp(statuses[k]) + "\nPatientStatusShort" + std::to_string(k) +
             "=" + Cp(statuses[k]) + "\n";
    WriteFileBytes(data.file("Config.txt"), cfg);
    SetAppConfig(ReadConfiguration(data.path()));
    // Set anew for every test, because some tests put a wrong password here to make the service
    // connection fail.
    Login().serviceParams = test::ReadEverythingParams();
    ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  }
  // The page goes before the base environment is taken down. Left to the fixture's destructor, it
  // would outlive that environment, since members are destroyed only after TearDown.
  void TearDown() override {
    page.reset();
    UiTest::TearDown();
  }

  // A new user with the role, logged in, with a fresh page.
  std::string LogInAs(RoleFlags role) {
    // A unique name keeps the account from clashing with those of other logins. The returned name
    // is what a test needs to revoke single rights from that account.
    std::string id = test::UniqueName("pt");
    UserRecord u{id, Cp("Тестов"), "", "", "", role};
    // EXPECT is used in this helper, not ASSERT, because a fatal assertion can only stand in a
    // function returning void.
    EXPECT_EQ(InsertUserOn(admin.get(), u, "pw", 1), 0);
    Login().connection.Close();
    Login().userParams = test::ParamsFor(id, "pw");
    EXPECT_EQ(Connect(Login().connection, Login().userParams), 0);
    // Reads the user through the service parameters, so these must be valid at login. A test that
    // has spoiled the password must restore it before calling LogInAs again.
    EXPECT_EQ(LoadUserRecord(&Login().serviceParams, id, Login().currentUser), 0);
    // Last, because the page takes its controls and columns from the current user's role.
    OpenPage();
    return id;
  }
  void OpenPage() {
    // Destroys the old page first; assigning alone would build the new page while the old one
    // still existed.
    page.reset();
    page = std::make_unique<WCDMain_Patients>(nullptr);
    // Connected after construction, so signals sent while the page is being built are not counted.
    // The counter is not reset here and runs on over several logins.
    QObject::connect(page.get(), &WCDMain_Patients::patientsChanged, [this] { ++changes; });
    page->resize(1000, 600);
    page->show();
  }
  // Inserts as root, so the row gets in whatever rights the logged-in user has. A page already
  // open does not show it until it reads again.
  void Store(const PatientRecord& p) { test::RootExec(InsertPatientSql(p, EscapePlain)); }
  // The stored patient, or one with ID 0.
  PatientRecord Stored(uint64_t id) {
    // Filters by ID alone and reads through the admin connection, so the answer does not depend on
    // the user's rights or on what the list shows.
    PatientFilter f;
    InitPatientFilter(f);
    f.useID = 1, f.ID = id;
    std::vector<PatientRecord> found;
    int count = 0;
    EXPECT_EQ(SelectPatients(f, admin.get(), found, count), 0);
    return found.empty() ? PatientRecord{} : found[0];
  }
  CWListCtrl* list() { return page->list(); }
  // Finds a patient by key instead of by position, since new rows go on top and sorting moves
  // them. A patient not in the list gives -1.
  int RowOf(uint64_t id) {
    for (int i = 0; i < list()->count(); ++i)
      if (list()->key(i) == static_cast<int64_t>(id)) return i;
    return -1;
  }
  // Keys come in display order, so comparing them checks the sorting as well as which patients are
  // listed.
  std::vector<int64_t> Keys() {
    std::vector<int64_t> keys;
    for (int i = 0; i < list()->count(); ++i) keys.push_back(list()->key(i));
    return keys;
  }
  QPushButton* Button(int id) { return page->ui.Get<QPushButton>(id); }
  QLineEdit* Field(int id) { return page->ui.Get<QLineEdit>(id); }
  // For a patient not in the list RowOf gives -1, which clears the selection instead of failing;
  // the next button then reports that no patient is selected.
  void Select(uint64_t id) { list()->SelectRow(RowOf(id)); }
  // The file is made in the scratch folder, apart from the data folder, so that a copy made by the
  // editor can be told from its source.
  std::string Source(const std::string& name, const std::string& bytes) {
    WriteFileBytes(files.file(name), bytes);
    return files.file(name);
  }
  // Replaces the content with typed keys. An empty text leaves the field cleared, which is how
  // tests empty a date or a card number. The assertion ends only this helper, not the calling
  // test.
  static void Type(QWidget* w, const QString& text) {
    auto* e = qobject_cast<QLineEdit*>(w);
    ASSERT_NE(e, nullptr);
    e->clear();
    test::Keys(e, text);
  }
  // Sets the text in one go instead of typing it, so it can hold line breaks and control
  // characters.
  static void SetMulti(WCD_PatientEdit& d, int id, const QString& text) {
    d.ui.Get<MultiLineEdit>(id)->setPlainText(text);
  }
  std::string Folder(uint64_t id) { return PatientDocumentsFolder(data.path(), id); }

  DbConnection admin;
  std::unique_ptr<WCDMain_Patients> page;
  test::ScratchDir files;
  int changes = 0;
};

// A patient goes through the hands of the roles that work with patients:
// added with two documents, found by name and by card number, edited,
// re-statused and deleted with its samples.
TEST_F(PatientsPage, AddFindEditStatusAndDeleteWithSamples) {
  // A bystander: the filters must hide this patient, and the deletion at the end must leave it
  // alone.
  Store(Patient(7, "Смирнова"));
  LogInAs(kClinician);
  const std::string a = Source("выписка.txt", "first"), b = Source("scan.pdf", "second");
  // The ID the editor holds before anything is stored. It names the temporary document folder, and
  // the insert later gives the patient a different ID.
  uint64_t provisional = 0;
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    provisional = d.record.ID;
    EXPECT_TRUE(d.windowTitle().endsWith(QString("[ID=%1]").arg(provisional)));
    EXPECT_FALSE(d.ui.Control(pe::kLName)->isHidden());
    Type(d.ui.Control(pe::kLName), "Кузнецов");
    Type(d.ui.Control(pe::kFName), "Олег");
    // Dates are typed day first, with a different separator in each field: "5.3.1961" is 5 March
    // 1961, "1 2 2012" is 1 February 2012 and "2-3-2012" is 2 March 2012.
    Type(d.ui.Control(pe::kBirth), "5.3.1961");
    d.ui.Get<QRadioButton>(pe::kFemale)->click();
    d.ui.Get<QRadioButton>(pe::kDiag1)->click();
    Type(d.ui.Control(pe::kDiagDate), "1 2 2012");
    SetMulti(d, pe::kDescr, "B-ОЛЛ, \"common\"");
    SetMulti(d, pe::kComment, "строка 1\nстрока 2");
    Type(d.ui.Control(pe::kCard), "К-2077");
    d.ui.Get<QRadioButton>(pe::kStatus2)->click();
    Type(d.ui.Control(pe::kStatusDate), "2-3-2012");
    for (const std::string& file : {a, b}) {
      // The answer is queued before the click, since the file dialog asks for it during the click.
      seams::AnswerFile(QString::fromStdString(file));
      test::Click(d.ui.Get<QPushButton>(pe::kAddDoc));
    }
    EXPECT_EQ(d.ui.Count(pe::kDocuments), 2);
    // The copy exists before OK is pressed: documents are put in the provisional folder as they
    // are added and moved after the insert.
    EXPECT_TRUE(fs::exists(NewPatientDocumentsFolder(data.path(), static_cast<int32_t>(provisional)) + "/scan.pdf"));
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kAdd)->click();
  // The streamed text is evaluated only when the assertion fails, so taking element 0 is no
  // problem when there are no messages.
  ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(list()->count(), 2);
  const uint64_t id = static_cast<uint64_t>(list()->key(0));  // the new row on top
  EXPECT_NE(id, provisional);
  // The trailing space comes from joining last, first and middle name with spaces while the middle
  // name is empty.
  EXPECT_EQ(list()->ItemText(0, 0), "Кузнецов Олег ");
  EXPECT_EQ(list()->ItemText(0, 1), "К-2077");
  EXPECT_EQ(list()->ItemText(0, 8), QString::number(id));
  PatientRecord stored = Stored(id);
  EXPECT_EQ(stored.BDATE, (DbDate{1961, 3, 5}));
  EXPECT_EQ(stored.SEX, 1);
  EXPECT_EQ(stored.DIAG, 1);
  EXPECT_EQ(stored.DIAG_DATE, (DbDate{2012, 2, 1}));
  EXPECT_EQ(stored.DIAG_DESCR, Cp("B-ОЛЛ, \"common\""));
  // The line break typed as \n is stored as \r\n, and the card number follows the \x01 character.
  EXPECT_EQ(stored.COMMENT, Cp("строка 1\r\nстрока 2\x01К-2077"));
  EXPECT_EQ(stored.CUR_STATUS, 2);
  EXPECT_EQ(stored.ST_DATE, (DbDate{2012, 3, 2}));
  // The documents live under the new ID now.
  EXPECT_EQ(ReadFileBytes(Folder(id) + "/выписка.txt"), "first");
  EXPECT_EQ(ReadFileBytes(Folder(id) + "/scan.pdf"), "second");
  EXPECT_FALSE(fs::exists(NewPatientDocumentsFolder(data.path(), static_cast<int32_t>(provisional))));

  // The list is filtered as the text is typed, with no button to press, and clearing the field
  // brings the other patient back.
  test::Keys(Field(pp::kLName), "Куз");
  EXPECT_EQ(Keys(), std::vector<int64_t>{static_cast<int64_t>(id)});
  Field(pp::kLName)->clear();
  EXPECT_EQ(list()->count(), 2);
  // The comment mask searches the whole stored field, card number included: "2077" finds "К-2077"
  // although the comment itself does not contain it.
  QTest::keyClicks(Field(pp::kComment), "2077");
  EXPECT_EQ(Keys(), std::vector<int64_t>{static_cast<int64_t>(id)});
  Field(pp::kComment)->clear();

  // Edited fully: the stored patient is rewritten under its ID.
  Select(id);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    EXPECT_EQ(d.ui.Get<QLineEdit>(pe::kFName)->text(), "Олег");
    EXPECT_EQ(d.ui.Get<QLineEdit>(pe::kCard)->text(), "К-2077");
    EXPECT_EQ(d.ui.Count(pe::kDocuments), 2);  // its documents, found under its ID
    // The quote and the backslash would end or alter an SQL string if sent unescaped, so this name
    // checks the escaping on the way in and the reading on the way back.
    Type(d.ui.Control(pe::kFName), "Олег'\\");
    Type(d.ui.Control(pe::kBirth), "6.3.1961");
    d.ui.Get<QRadioButton>(pe::kMale)->click();
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kEdit)->click();
  ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  stored = Stored(id);
  EXPECT_EQ(stored.FNAME, Cp("Олег'\\"));
  EXPECT_EQ(stored.BDATE, (DbDate{1961, 3, 6}));
  EXPECT_EQ(stored.SEX, 0);
  // Not touched in the editor, so the line break and the card number must survive being split into
  // two fields and joined again.
  EXPECT_EQ(stored.COMMENT, Cp("строка 1\r\nстрока 2\x01К-2077"));
  EXPECT_EQ(list()->ItemText(RowOf(id), 0), "Кузнецов Олег'\\ ");
  EXPECT_EQ(list()->ItemText(RowOf(id), 3), "М");

  // Only the status changes for a user who may change only the status.
  LogInAs(kStatus);
  Select(id);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    // The title carries the ID alone, as this role may not see the name.
    EXPECT_EQ(d.windowTitle(), QString("Пациент [ID=%1]").arg(id));
    EXPECT_TRUE(d.ui.Control(pe::kLName)->isHidden());
    EXPECT_TRUE(d.ui.IsReadOnly(pe::kCard));
    // The status buttons have consecutive ids, so kStatus0 + 1 is the button for code 1.
    d.ui.Get<QRadioButton>(pe::kStatus0 + 1)->click();
    Type(d.ui.Control(pe::kStatusDate), "9.10.2013");
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kEdit)->click();
  ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  PatientRecord restatused = Stored(id);
  EXPECT_EQ(restatused.CUR_STATUS, 1);
  EXPECT_EQ(restatused.ST_DATE, (DbDate{2013, 10, 9}));
  // The earlier snapshot is changed in just the two status fields; equality then proves that every
  // other field was left as it was.
  stored.CUR_STATUS = 1, stored.ST_DATE = {2013, 10, 9};
  EXPECT_EQ(restatused, stored);
  EXPECT_EQ(list()->ItemText(RowOf(id), 6), "Ремиссия");
  EXPECT_EQ(list()->ItemText(RowOf(id), 7), "09.10.2013");
  EXPECT_EQ(list()->ItemText(RowOf(id), 0), "---");

  // Deleted with its samples and their analyses.
  SampleRecord s;
  s.PATID = id;
  // InsertSample fills in s.ID, which the analysis row below needs to refer to the sample.
  ASSERT_EQ(InsertSample(s, admin.get(), 1), 0);
  test::RootExec("INSERT INTO Kovra.analysis (SID) VALUES (" + std::to_string(s.ID) + ")");
  LogInAs(kSuper);
  Select(id);
  seams::AnswerMessage(IDYES);
  Button(pp::kDelete)->click();
  ASSERT_EQ(seams::Messages().size(), 1u);
  // Two spaces stand before the bracket: one ends the name, whose middle part is empty, and one
  // separates it from the card number.
  EXPECT_EQ(seams::Messages()[0].text, "Убрать пациента Кузнецов Олег'\\  [К-2077; М] из базы данных?");
  EXPECT_EQ(seams::Messages()[0].title, "");
  EXPECT_EQ(seams::Messages()[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(RowOf(id), -1);
  EXPECT_EQ(Stored(id).ID, 0u);
  // The whole table is counted, which works because the sample inserted above is the only one.
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.samples")[0], "0");
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.analysis")[0], "0");
  EXPECT_NE(RowOf(7), -1);
}

// Checks the page for each role from two sides: which controls are visible, and which columns hide
// their values. Both are compared in both directions, so a field shown by mistake fails as surely
// as one missing.
TEST_F(PatientsPage, EachRoleSeesItsColumnsButtonsAndFilters) {
  Store(Patient(11, "Иванова"));
  struct Case {
    const char* name;
    RoleFlags role;
    // Column 0 is the name, 3 the sex, 6 the status and 8 the ID. The laboratory role loses 0 and
    // 2; a user with the status right alone loses 3, 4 and 5 as well.
    std::vector<int> dashed;  // columns shown as "---"
  } cases[] = {
      {"superuser", kSuper, {}},
      {"clinician", kClinician, {}},
      {"laboratory", kLab, {0, 2}},
      {"status and non-personal", kStatusViewer, {0, 2}},
      {"status", kStatus, {0, 2, 3, 4, 5}},
      {"adder", kAdder, {0, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogInAs(c.role);
    // Taken from the record loaded at login, so the expectations follow the role the page itself
    // works with.
    const RoleFlags role = Login().currentUser.ROLE;
    const std::vector<int> shown = PatientsPageShown(role);
    for (int id : PatientsPageControls())
      EXPECT_EQ(page->ui.IsShown(id), std::count(shown.begin(), shown.end(), id) == 1) << id;
    // The filter reads exactly the fields the page shows.
    const PatientFieldsShown f = PatientFieldsShownTo(role, PatientFieldsPage::kPatients);
    // Ties each filter control to the flag for its field. A hidden control that still filtered, or
    // a visible one that was ignored, would come from these two drifting apart.
    const std::pair<int, bool> filterFields[] = {
        {pp::kLName, f.names},       {pp::kFName, f.names},     {pp::kMName, f.names},
        {pp::kBirth, f.birth},       {pp::kDiagDate, f.diagDate}, {pp::kDescr, f.diagDescr},
        {pp::kComment, f.comment},   {pp::kDiagNone, f.diag},   {pp::kSexNone, f.sex},
        {pp::kDaysMin, f.days},      {pp::kDaysMax, f.days}};
    for (const auto& [id, on] : filterFields) EXPECT_EQ(page->ui.IsShown(id), on) << id;
    ASSERT_EQ(list()->count(), 1);
    for (int col = 0; col < kPatientColumnCount; ++col) {
      const bool dashed = std::count(c.dashed.begin(), c.dashed.end(), col) == 1;
      EXPECT_EQ(list()->ItemText(0, col) == "---", dashed) << col;
    }
    // The card number is readable for every role in the table, even where the name is "---".
    EXPECT_EQ(list()->ItemText(0, 1), "К-11");
    EXPECT_EQ(list()->Heading(1), "#Карты");
  }
  EXPECT_TRUE(MessageTexts().empty());
}

// The column shares fill the list, and follow it when the page grows.
TEST_F(PatientsPage, ColumnsFillTheListAtEverySize) {
  LogInAs(kSuper);
  for (QSize size : {QSize(1000, 600), QSize(1400, 800)}) {
    page->resize(size);
    int sum = 0;
    for (int c = 0; c < kPatientColumnCount; ++c) sum += list()->columnWidth(c);
    // Equality is exact, so pixels lost by rounding the shares must be given to some column.
    EXPECT_EQ(sum, list()->viewport()->width());
  }
}

// 5,000 patients need the vertical scroll bar: the columns leave it its
// room and need no horizontal one, and the names get the room they need
// first, at the page's smallest size and larger.
TEST_F(PatientsPage, ManyPatientsKeepTheNamesWholeAndNoHorizontalBar) {
  // seq_1_to_5000 is a virtual table of MariaDB's Sequence engine, so one statement makes all the
  // rows. The number is appended to the last name, which makes each name different.
  test::RootExec(Cp("INSERT INTO Kovra.patients (ID, LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DATE, ST_DATE, "
                    "CUR_STATUS) SELECT seq, CONCAT('Константинопольская', seq), 'Александра', 'Владимировна', "
                    "'1960-01-09', seq % 2, 0, '2011-02-01', '2012-03-04', 0 FROM seq_1_to_5000"));
  LogInAs(kSuper);
  ASSERT_EQ(list()->count(), 5000);
  const QFontMetrics metrics(list()->font());
  // The first size takes the larger of the page's minimum and 760 x 500 in each direction, so the
  // test never asks for less than the page allows.
  for (QSize size : {page->minimumSizeHint().expandedTo(QSize(760, 500)), QSize(1000, 600), QSize(1400, 800)}) {
    page->resize(size);
    // Lets the layout and the scroll bars settle; widths read before that could still belong to
    // the previous size.
    QApplication::processEvents();
    int sum = 0;
    for (int c = 0; c < kPatientColumnCount; ++c) sum += list()->columnWidth(c);
    EXPECT_TRUE(list()->verticalScrollBar()->isVisible()) << size.width();
    EXPECT_FALSE(list()->horizontalScrollBar()->isVisible()) << size.width();
    // The sum may fall short of the viewport here but must not exceed it, since one pixel more
    // would bring up the horizontal bar.
    EXPECT_LE(sum, list()->viewport()->width()) << size.width();
    for (int row : {0, 1, 4999})
      EXPECT_GE(list()->columnWidth(0), metrics.horizontalAdvance(list()->ItemText(row, 0)))
          << size.width() << " row " << row;
  }
}

TEST_F(PatientsPage, StatusAndNonPersonalUserChangesTheStatusOnly) {
  const PatientRecord p = Patient(21, "Орлова");
  Store(p);
  LogInAs(kStatusViewer);
  Select(21);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    // Shown, but OK would not store them: they cannot be changed.
    for (int id : {pe::kDescr, pe::kComment, pe::kCard}) EXPECT_TRUE(d.ui.IsReadOnly(id)) << id;
    EXPECT_FALSE(d.ui.Control(pe::kDiag1)->isEnabled());
    EXPECT_FALSE(d.ui.IsReadOnly(pe::kStatusDate));
    d.ui.Get<QRadioButton>(pe::kStatus2)->click();
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kEdit)->click();
  EXPECT_TRUE(MessageTexts().empty());
  // A copy of the original with only the status replaced, so the comparison also covers the fields
  // that were visible but read-only.
  PatientRecord expected = p;
  expected.CUR_STATUS = 2;
  EXPECT_EQ(Stored(21), expected);
}

TEST_F(PatientsPage, FailedRewriteLeavesTheStoredPatientUnchanged) {
  const PatientRecord p = Patient(31, "Волков");
  Store(p);
  const std::string id = LogInAs(kClinician);
  // Rights belong to a user and host pair, and the account exists for both hosts, so both lose the
  // right; otherwise the login could still match the one that kept it.
  for (const char* host : {"%", "localhost"})
    test::RootExec("REVOKE INSERT ON Kovra.patients FROM '" + id + "'@'" + host + "'");
  Select(31);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    Type(d.ui.Control(pe::kLName), "Новиков");
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kEdit)->click();
  EXPECT_EQ(MessageTexts(), std::vector<QString>{kRefused});
  // Saving a full edit needs the INSERT right, so the refusal comes in the middle of the rewrite.
  // The stored row must still equal the original in every field.
  EXPECT_EQ(Stored(31), p);
  EXPECT_EQ(list()->ItemText(RowOf(31), 0), "Волков Анна Петровна");
}

TEST_F(PatientsPage, StoredCodesWithoutButtonsAreKept) {
  PatientRecord p = Patient(41, "Зайцев");
  // The configuration has diagnoses 0 to 3 and statuses 0 to 5, so none of these codes has a
  // button.
  p.SEX = 2, p.DIAG = 9, p.CUR_STATUS = 8;  // from a longer Config.txt
  Store(p);
  LogInAs(kSuper);
  Select(41);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    // -1 means that no button of the group is checked. Were that written back on OK, the stored
    // code would be lost, which the final comparison would show.
    EXPECT_EQ(d.ui.RadioIndex(pe::kMale), -1);
    EXPECT_EQ(d.ui.RadioIndex(pe::kDiag1), -1);
    EXPECT_EQ(d.ui.RadioIndex(pe::kStatus0), -1);
    Type(d.ui.Control(pe::kMName), "Ильич");
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kEdit)->click();
  EXPECT_TRUE(MessageTexts().empty());
  p.MNAME = Cp("Ильич");
  EXPECT_EQ(Stored(41), p);
}

TEST_F(PatientsPage, ADateThatIsNoDateKeepsTheEditorOpen) {
  // Both rights are needed: the test adds patients and then reads the name in column 0, which a
  // user with the adding right alone sees as "---".
  LogInAs(kAdder | kViewer);
  struct Case {
    int field;
    const char* text;
    // Three ways of being no date: a day April does not have, a word, and a year of two digits.
    // The label is expected in the message so that the user knows which field is meant.
    const char* label;
  } cases[] = {{pe::kBirth, "31.4.2012", "День Рождения"},
               {pe::kDiagDate, "вчера", "Дата диагноза"},
               {pe::kStatusDate, "5.3.12", "Дата статуса"}};
  for (const Case& c : cases) {
    seams::Reset();
    // Starts as false and is set inside the script, so the check after the click also fails if the
    // editor never opened.
    bool keptOpen = false;
    Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
      Type(d.ui.Control(pe::kLName), "Лебедева");
      Type(d.ui.Control(c.field), c.text);
      test::Click(d.ui.Get<QPushButton>(pe::kOk));
      keptOpen = d.isVisible();
      EXPECT_EQ(d.ui.Get<QLineEdit>(pe::kLName)->text(), "Лебедева");  // nothing typed is lost
      EXPECT_EQ(d.ui.Get<QLineEdit>(c.field)->text(), c.text);
      // 2012 is a leap year, so this date is valid and the second OK stores the patient and closes
      // the editor.
      Type(d.ui.Control(c.field), "29.2.2012");
      test::Click(d.ui.Get<QPushButton>(pe::kOk));
    });
    Button(pp::kAdd)->click();
    EXPECT_TRUE(keptOpen) << c.text;
    ASSERT_EQ(MessageTexts().size(), 1u) << c.text;
    EXPECT_TRUE(MessageTexts()[0].contains(c.label)) << MessageTexts()[0].toStdString();
    EXPECT_TRUE(MessageTexts()[0].contains(c.text)) << MessageTexts()[0].toStdString();
    EXPECT_EQ(list()->ItemText(0, 0), "Лебедева  ");
  }
  // Each case stores one new patient with the leap day in a different column, which makes three
  // rows.
  EXPECT_EQ(test::RootQuery("SELECT COUNT(*) FROM Kovra.patients WHERE BDATE='2012-02-29' OR "
                            "DIAG_DATE='2012-02-29' OR ST_DATE='2012-02-29'")[0],
            "3");
}

// A patient's documents carry personal data: a laboratory user, who sees
// no names, gets neither the list nor "Извлечь", and nothing is read.
TEST_F(PatientsPage, DocumentsStayWithThoseWhoSeePersonalData) {
  Store(Patient(91, "Гусева"));
  const std::string folder = PatientDocumentsFolder(data.path(), 91);
  // The folder is made by hand, so the patient has a document before any user logs in.
  fs::create_directories(folder);
  WriteFileBytes(folder + "/выписка.txt", "Гусева Анна Петровна, 17.05.1970");
  for (RoleFlags role : {kLab, kStatusViewer, kSuper}) {
    SCOPED_TRACE(role);
    LogInAs(role);
    Select(91);
    const bool sees = role == kSuper;
    Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
      for (int id : {pe::kDocuments, pe::kAddDoc, pe::kDeleteDoc, pe::kExtractDoc})
        EXPECT_EQ(d.ui.IsShown(id), sees) << id;
      EXPECT_EQ(d.ui.Count(pe::kDocuments), sees ? 1 : 0);
      // Counts what the editor holds, not what its list displays: for a user without personal data
      // the documents must not even be loaded behind hidden controls.
      EXPECT_EQ(d.documents().count(), sees ? 1 : 0);
      d.reject();
    });
    Button(pp::kEdit)->click();
  }
  EXPECT_TRUE(fs::exists(folder + "/выписка.txt"));
}

// An unknown date shows as 1.1.1900 and stays unknown through any OK; an
// emptied date field makes a known date unknown again.
TEST_F(PatientsPage, UnknownDatesStayUnknownAndAnEmptyFieldMakesOne) {
  PatientRecord p = Patient(95, "Орлова");
  // Empty dates are the unknown ones; they must come back equal to DbDate{} and not as the
  // 1.1.1900 shown in the field.
  p.BDATE = {}, p.DIAG_DATE = {}, p.ST_DATE = {};
  Store(p);
  for (RoleFlags role : {kSuper, kStatus}) {
    SCOPED_TRACE(role);
    LogInAs(role);
    Select(95);
    Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
      EXPECT_EQ(d.ui.Get<QLineEdit>(pe::kBirth)->text(), "1.1.1900");
      // The superuser changes a name so that the full record is stored again, dates included; the
      // status user just presses OK.
      if (role == kSuper) Type(d.ui.Control(pe::kFName), "Вера");
      test::Click(d.ui.Get<QPushButton>(pe::kOk));
    });
    Button(pp::kEdit)->click();
    EXPECT_TRUE(MessageTexts().empty());
    const PatientRecord stored = Stored(95);
    EXPECT_EQ(stored.BDATE, DbDate{});
    EXPECT_EQ(stored.DIAG_DATE, DbDate{});
    EXPECT_EQ(stored.ST_DATE, DbDate{});
  }
  EXPECT_EQ(Stored(95).FNAME, Cp("Вера"));

  // Changed directly in the database, so a new login is needed for the page to read the known
  // date.
  test::RootExec("UPDATE Kovra.patients SET BDATE = '1970-05-17' WHERE ID = 95");
  LogInAs(kSuper);
  Select(95);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    Type(d.ui.Control(pe::kBirth), "");
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kEdit)->click();
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(Stored(95).BDATE, DbDate{});
}

// A status changed for a patient another client deleted meanwhile is said
// to be gone, not stored.
TEST_F(PatientsPage, AStatusForAPatientDeletedMeanwhileIsReported) {
  Store(Patient(96, "Лосева"));
  LogInAs(kStatus);
  Select(96);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    // Runs while the editor is open, after the patient was loaded, so only the saving itself can
    // notice that the row is gone.
    test::RootExec("DELETE FROM Kovra.patients WHERE ID = 96");
    d.ui.Get<QRadioButton>(pe::kStatus2)->click();
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
    EXPECT_TRUE(d.isVisible());  // nothing stored: the editor stays
    // Answers the question about unsaved changes that reject() raises, as the chosen status is
    // still not stored.
    seams::AnswerMessage(IDNO);
    d.reject();
  });
  Button(pp::kEdit)->click();
  ASSERT_FALSE(MessageTexts().empty());
  // Only the first message is compared, since the question about unsaved changes comes after it.
  EXPECT_EQ(MessageTexts()[0], "Пациент не найден в базе данных: возможно, его удалил другой пользователь.");
  EXPECT_EQ(Stored(96).ID, 0u);
}

// The service connection failing when a patient is opened says so once.
TEST_F(PatientsPage, OneFailureOneMessage) {
  Store(Patient(97, "Зуева"));
  LogInAs(kSuper);
  Select(97);
  // Affects only service connections opened from now on; the user's own connection stays as it is.
  Login().serviceParams.password = "wrong";
  Button(pp::kEdit)->click();
  // A failure can be reported in a message box or in the captured messages. Adding the two counts
  // catches the same failure being told once in each.
  EXPECT_EQ(MessageTexts().size() + capture->messages.size(), 1u);
}

TEST_F(PatientsPage, ViewerCannotChangeTheStatus) {
  const PatientRecord p = Patient(51, "Егорова");
  Store(p);
  LogInAs(kViewer);
  // The button is hidden for this role, so the editor has to be reached by a double click on the
  // row.
  EXPECT_FALSE(Button(pp::kEdit)->isVisible());
  list()->SelectRow(0);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    d.ui.Get<QRadioButton>(pe::kStatus2)->click();
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  emit list()->rowDoubleClicked(0);  // no edit button, but the row opens
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Данному пользователю запрещено изменять статус пациента.\n"
                                                 "Статус изменен не будет."});
  EXPECT_EQ(Stored(51), p);
}

TEST_F(PatientsPage, FailuresAreReportedAndLoseNothing) {
  Store(Patient(61, "Белова"));
  Store(Patient(62, "Белов"));
  LogInAs(kSuper);

  // Nothing selected.
  list()->SelectRow(-1);
  // Neither click may open the editor or ask for confirmation; each gives just its own message.
  Button(pp::kEdit)->click();
  Button(pp::kDelete)->click();
  EXPECT_EQ(MessageTexts(), (std::vector<QString>{"Пациент не выбран", "Пациент не выбран"}));

  // Deleted by another client before Edit.
  seams::Reset();
  test::RootExec("DELETE FROM Kovra.patients WHERE ID=62");
  // The deleted patient is still in the list because the page has not read it again, so the row
  // can be selected.
  Select(62);
  Button(pp::kEdit)->click();
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удается получить данные по пользователю"});

  // REGEXP characters in a mask are plain letters: nothing found, nothing refused.
  seams::Reset();
  // The open bracket would be an invalid pattern if passed on as a regular expression, and the
  // server would refuse the query.
  test::Keys(Field(pp::kLName), "Бел(");
  EXPECT_EQ(list()->count(), 0);
  EXPECT_TRUE(MessageTexts().empty());
  Field(pp::kLName)->clear();
  // Clearing the field reads the list again, and this time the patient deleted above is missing.
  EXPECT_EQ(Keys(), std::vector<int64_t>{61});

  // No service connection: the rows stay.
  seams::Reset();
  Login().serviceParams.password = "wrong";
  // Typing in a filter starts a new read, which now fails. The rows already shown stay, unlike at
  // opening, where a failed read leaves the list empty.
  QTest::keyClicks(Field(pp::kDaysMax), "1");
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удается получить данные по пользователю"});
  EXPECT_EQ(Keys(), std::vector<int64_t>{61});
}

TEST_F(PatientsPage, RefusedInsertStatusUpdateAndDelete) {
  Store(Patient(71, "Титова"));
  const std::string clinician = LogInAs(kClinician);
  for (const char* host : {"%", "localhost"})
    test::RootExec("REVOKE INSERT ON Kovra.patients FROM '" + clinician + "'@'" + host + "'");
  const std::string doc = Source("a.txt", "kept");
  int32_t provisional = 0;
  // A refused insert keeps the editor open with everything typed and the
  // document attached; given up, the new patient leaves no document behind.
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    // Kept outside the script so that the provisional folder can be checked after the editor has
    // gone.
    provisional = static_cast<int32_t>(d.record.ID);
    Type(d.ui.Control(pe::kLName), "Отказов");
    seams::AnswerFile(QString::fromStdString(doc));
    test::Click(d.ui.Get<QPushButton>(pe::kAddDoc));
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.ui.Get<QLineEdit>(pe::kLName)->text(), "Отказов");
    EXPECT_EQ(ReadFileBytes(NewPatientDocumentsFolder(data.path(), provisional) + "/a.txt"), "kept");
    // Gives up the patient: No to the question about saving drops the changes, and the copied
    // document with them.
    seams::AnswerMessage(IDNO);
    d.reject();
  });
  Button(pp::kAdd)->click();
  EXPECT_EQ(MessageTexts(), (std::vector<QString>{kRefused,
                                                  "Данные пациента изменены.\nСохранить данные?"}));
  EXPECT_EQ(changes, 1);  // refused and given up: the other pages are told all the same
  EXPECT_EQ(Keys(), std::vector<int64_t>{71});
  EXPECT_FALSE(fs::exists(NewPatientDocumentsFolder(data.path(), provisional)));

  // The patient has no samples, but its samples cannot be read: nothing goes.
  seams::Reset();
  Select(71);
  seams::AnswerMessage(IDYES);
  Button(pp::kDelete)->click();
  // The confirmation comes first in the list of messages, so the refusal is looked for at the end.
  EXPECT_EQ(MessageTexts().back(), kRefused);
  EXPECT_EQ(Keys(), std::vector<int64_t>{71});
  EXPECT_EQ(Stored(71).ID, 71u);

  seams::Reset();
  const std::string statusUser = LogInAs(kStatus);
  // The UPDATE right is revoked for just these two columns, the ones a status change writes.
  for (const char* host : {"%", "localhost"})
    test::RootExec("REVOKE UPDATE (ST_DATE, CUR_STATUS) ON Kovra.patients FROM '" + statusUser + "'@'" + host + "'");
  Select(71);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    d.ui.Get<QRadioButton>(pe::kStatus2)->click();
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kEdit)->click();
  EXPECT_EQ(MessageTexts(), std::vector<QString>{kRefused});
  EXPECT_EQ(Stored(71).CUR_STATUS, 1);
  EXPECT_EQ(list()->ItemText(0, 6), "Ремиссия");
}

TEST_F(PatientsPage, NoServiceConnectionAtOpening) {
  Store(Patient(81, "Сидоров"));
  struct Case {
    RoleFlags role;
    const char* message;
  } cases[] = {{kSuper, "Не удается получить данные по пользователям"},
               {kClinician, "Не удается получить данные по пользователям"},
               {kStatusViewer, "Не удается получить данные по пользователю"}};
  for (const Case& c : cases) {
    // Must come before LogInAs: the previous round left a wrong password, and loading the user's
    // record needs a working service connection.
    Login().serviceParams = test::ReadEverythingParams();
    LogInAs(c.role);
    ASSERT_EQ(list()->count(), 1);
    seams::Reset();
    Login().serviceParams.password = "wrong";
    // Opens the page a second time for the same user, now without a service connection, so the
    // messages belong to the opening alone.
    OpenPage();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{c.message});
    EXPECT_EQ(list()->count(), 0);
    for (int id : PatientsPageControls()) EXPECT_FALSE(page->ui.IsShown(id)) << id;
  }
}

// A folder for the new ID already holds a file (left by a deleted patient):
// the new patient's documents join it under unique names.
TEST_F(PatientsPage, NoDocumentIsStrandedAfterTheInsert) {
  test::RootExec("INSERT INTO Kovra.patients (LNAME) VALUES ('probe')");
  // The probe row reveals the counter for new IDs: if it got 5, the next patient gets 6. Deleting
  // the row does not turn the counter back.
  const uint64_t next = std::stoull(test::RootQuery("SELECT MAX(ID) FROM Kovra.patients")[0]) + 1;
  test::RootExec("DELETE FROM Kovra.patients");
  // Needed first because create_directory makes one level only and fails when the parent is
  // missing.
  ASSERT_TRUE(EnsurePatientDocumentsRoot(data.path()));
  fs::create_directory(Folder(next));
  WriteFileBytes(Folder(next) + "/a.txt", "old");
  LogInAs(kSuper);
  const std::string doc = Source("a.txt", "new");
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    Type(d.ui.Control(pe::kLName), "Новый");
    seams::AnswerFile(QString::fromStdString(doc));
    test::Click(d.ui.Get<QPushButton>(pe::kAddDoc));
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kAdd)->click();
  EXPECT_TRUE(MessageTexts().empty());
  // Confirms that the predicted ID was right; otherwise the folder prepared above would belong to
  // nobody and the checks below would mean nothing.
  ASSERT_EQ(list()->key(0), static_cast<int64_t>(next));
  EXPECT_EQ(ReadFileBytes(Folder(next) + "/a.txt"), "old");
  // The number is added after the extension, giving "a.txt_1" and leaving the older file
  // untouched.
  EXPECT_EQ(ReadFileBytes(Folder(next) + "/a.txt_1"), "new");
}

TEST_F(PatientsPage, TextsTheServerWouldRefuseKeepTheEditorOpen) {
  LogInAs(kClinician);
  struct Case {
    // The first case types 256 letters, one more than the 255 named in the message. The second
    // puts \x01 into the comment, where it would be taken for the separator before the card
    // number.
    std::function<void(WCD_PatientEdit&)> type;
    const char* said;  // part of the message
  } cases[] = {
      {[](WCD_PatientEdit& d) { Type(d.ui.Control(pe::kLName), QString(256, QChar(0x416))); }, "255"},
      {[](WCD_PatientEdit& d) { SetMulti(d, pe::kComment, QString("до\x01после")); }, "номер карты"},
  };
  for (const Case& c : cases) {
    seams::Reset();
    Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
      Type(d.ui.Control(pe::kFName), "Ия");
      c.type(d);
      test::Click(d.ui.Get<QPushButton>(pe::kOk));
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(d.ui.Get<QLineEdit>(pe::kFName)->text(), "Ия");
      seams::AnswerMessage(IDNO);  // the changes are dropped
      d.reject();
    });
    Button(pp::kAdd)->click();
    // The first message explains why OK did not store the patient, the second is the question
    // raised by reject().
    ASSERT_EQ(MessageTexts().size(), 2u);
    EXPECT_EQ(MessageTexts()[1], "Данные пациента изменены.\nСохранить данные?");
    EXPECT_TRUE(MessageTexts()[0].contains(c.said)) << MessageTexts()[0].toStdString();
  }
  EXPECT_EQ(list()->count(), 0);
}

TEST_F(PatientsPage, ADocumentsFolderThatCannotBeMadeIsReported) {
  // A plain file holds the name of the documents folder, so the folder cannot be created.
  WriteFileBytes(data.file("AddFiles"), "a file where the folder belongs");
  LogInAs(kSuper);
  const std::string doc = Source("a.txt", "A");
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    seams::AnswerFile(QString::fromStdString(doc));
    test::Click(d.ui.Get<QPushButton>(pe::kAddDoc));
    EXPECT_EQ(d.ui.Count(pe::kDocuments), 0);
    // No answer is queued: the document was not added and nothing was typed, so closing raises no
    // question and one message is all there is.
    d.reject();
  });
  Button(pp::kAdd)->click();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_TRUE(MessageTexts()[0].contains("a.txt")) << MessageTexts()[0].toStdString();
  EXPECT_EQ(ReadFileBytes(data.file("AddFiles")), "a file where the folder belongs");
}

TEST_F(PatientsPage, CardNumberClearedAndCommentKept) {
  PatientRecord p = Patient(91, "Карпов");
  // The literal is split in two because a hexadecimal escape takes every hex digit that follows;
  // written together, the digits of the card number would become part of \x01.
  p.COMMENT = "abc\x01" "12345";
  Store(p);
  LogInAs(kClinician);
  Select(91);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    EXPECT_EQ(d.ui.Text(pe::kComment), "abc");
    EXPECT_EQ(d.ui.Text(pe::kCard), "12345");
    Type(d.ui.Control(pe::kCard), "");
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kEdit)->click();
  // The separator is stored even when the card number after it is empty.
  EXPECT_EQ(Stored(91).COMMENT, std::string("abc\x01"));
  EXPECT_EQ(list()->ItemText(RowOf(91), 1), "");
}

TEST_F(PatientsPage, HeaderClicksSortAndRowsKeepTheirPatients) {
  // The same name stands at 101 and 104, to show what sorting does with equal names.
  const char* names[] = {"Яковлев", "Абрамов", "Мельникова", "Борисов", "Абрамов"};
  for (uint64_t i = 0; i < 5; ++i) Store(Patient(100 + i, names[i]));
  LogInAs(kSuper);
  emit list()->headerClicked(0);
  EXPECT_EQ(Keys(), (std::vector<int64_t>{101, 104, 103, 102, 100}));  // equal names keep their order
  emit list()->headerClicked(0);
  // The second click on the same heading gives the exact reverse, so the equal names change places
  // too: 104 comes before 101.
  EXPECT_EQ(Keys(), (std::vector<int64_t>{100, 102, 103, 104, 101}));
  // All the IDs have three digits, so their order as texts is also their order as numbers.
  emit list()->headerClicked(8);  // IDs as texts
  EXPECT_EQ(Keys(), (std::vector<int64_t>{100, 101, 102, 103, 104}));
  // Sorting must move the patient records together with the rows, or a button would act on a
  // different patient than the one selected.
  for (int i = 0; i < list()->count(); ++i) EXPECT_EQ(static_cast<int64_t>(page->RowPatient(i).ID), list()->key(i));

  list()->SelectRow(2);
  seams::AnswerMessage(IDYES);
  Button(pp::kDelete)->click();
  // Row 2 holds 102 after the sort by ID, while the patient stored third is the same one; the
  // other four must remain.
  EXPECT_EQ(Stored(102).ID, 0u);
  EXPECT_EQ(Keys(), (std::vector<int64_t>{100, 101, 103, 104}));
}

TEST_F(PatientsPage, EditorDocumentButtons) {
  LogInAs(kSuper);
  const std::string a = Source("a.txt", "A");
  const std::string out = files.file("out.txt");
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    // Nothing is selected yet, so each of the two clicks gives only the message that no document
    // is chosen.
    test::Click(d.ui.Get<QPushButton>(pe::kDeleteDoc));
    test::Click(d.ui.Get<QPushButton>(pe::kExtractDoc));
    // The same file is added twice, so the second copy has to take another name.
    for (int k = 0; k < 2; ++k) {
      seams::AnswerFile(QString::fromStdString(a));
      test::Click(d.ui.Get<QPushButton>(pe::kAddDoc));
    }
    EXPECT_EQ(d.ui.ItemText(pe::kDocuments, 0), "a.txt");
    EXPECT_EQ(d.ui.ItemText(pe::kDocuments, 1), "a.txt_1");
    // A source that vanished before the copy.
    seams::AnswerFile(QString::fromStdString(files.file("gone.txt")));
    test::Click(d.ui.Get<QPushButton>(pe::kAddDoc));
    EXPECT_EQ(d.ui.Count(pe::kDocuments), 2);

    // Extracts the second copy and then deletes the first, which shows that each button acts on
    // the selected row.
    d.ui.SetSelection(pe::kDocuments, 1);
    seams::AnswerFile(QString::fromStdString(out));
    test::Click(d.ui.Get<QPushButton>(pe::kExtractDoc));
    d.ui.SetSelection(pe::kDocuments, 0);
    seams::AnswerMessage(IDOK);
    test::Click(d.ui.Get<QPushButton>(pe::kDeleteDoc));
    EXPECT_EQ(d.ui.Count(pe::kDocuments), 1);
    EXPECT_EQ(d.ui.ItemText(pe::kDocuments, 0), "a.txt_1");
    seams::AnswerMessage(IDNO);
    d.reject();  // a new patient given up takes its documents along
  });
  Button(pp::kAdd)->click();
  const auto& m = seams::Messages();
  // Two messages for the missing selection, one for the vanished source, one confirming the
  // deletion and one about unsaved changes make five.
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[4].text, "Данные пациента изменены.\nСохранить данные?");
  EXPECT_EQ(m[4].buttons, MsgButtons::YesNoCancel);
  // Giving up a new patient removes its provisional folder itself and not only the files in it.
  EXPECT_TRUE(fs::is_empty(data.file("AddFiles")));
  EXPECT_EQ(m[0].text, "Документ не выбран");
  EXPECT_EQ(m[1].text, "Документ не выбран");
  EXPECT_TRUE(m[2].text.contains("gone.txt")) << m[2].text.toStdString();
  EXPECT_EQ(m[3].text, "Уничтожить из Базы Данных документ 'a.txt'?");
  EXPECT_EQ(m[3].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(m[3].title, "");
  EXPECT_EQ(ReadFileBytes(out), "A");
  const auto& f = seams::FileRequests();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f[0].filter, "TXT-файлы (*.txt);;Все файлы (*)");
  EXPECT_EQ(f[0].defaultExtension, "txt");
  EXPECT_EQ(f[0].initialName, "");  // nothing in the name field
}

// The user's connection killed by another client before the editor's OK:
// opened again before anything is sent, said once, and the change stored.
TEST_F(PatientsPage, AnEditAfterAKilledConnectionReopensItAndSaves) {
  const PatientRecord p = Patient(32, "Соколов");
  Store(p);
  LogInAs(kSuper);
  Select(32);
  Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
    Type(d.ui.Control(pe::kLName), "Орлов");
    // The connection dies while the editor is open, so the first statement sent on OK would fail
    // if the connection were not opened again before it.
    test::KillAndWait(Login().connection.get());
    test::Click(d.ui.Get<QPushButton>(pe::kOk));
  });
  Button(pp::kEdit)->click();
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  // The notice about the restored connection goes to the captured messages and not to a message
  // box, so it does not interrupt the saving.
  EXPECT_EQ(capture->messages, std::vector<std::string>{kConnectionRestoredText});
  EXPECT_EQ(Stored(32).LNAME, Cp("Орлов"));
  EXPECT_EQ(list()->ItemText(RowOf(32), 0), "Орлов Анна Петровна");
}

}  // namespace
}  // namespace kovra
