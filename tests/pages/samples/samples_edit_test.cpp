#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "app/WCDMain.h"
#include "config/configuration.h"
#include "config/cp1251.h"
#include "controls/CWLocationTree.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "db/statement.h"
#include "frame/UiText.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/shared/document_store.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"


namespace kovra {
namespace {

namespace fs = std::filesystem;
using namespace samples_ids;

constexpr const char* kLists =
    "SampleType0=Костный мозг\nSampleTypeShort0=КМ\nSampleType1=Периферическая кровь\nSampleTypeShort1=ПК\n"
    "SampleType2=Лимфатический узел\nSampleTypeShort2=ЛУ\n"
    "SampleSourceType0=Диагностика\nSampleSourceType1=Контроль терапии\nSampleSourceType2=Рецидив\n"
    "SampleLocationType0=Морозильник -80 °C\nSampleLocationType1=Морозильник -20 °C\nSampleLocationType2=Жидкий азот\n"
    "SampleStorageFormType0=Тотальная РНК\nSampleStorageFormType1=кДНК\nSampleStorageFormType2=Лизат в TRIzol\n";

std::string Box() { return Cp("\\Все\\Морозильник 1 (-80)\\Полка 1\\Коробка A1\\"); }
std::string Shelf2() { return Cp("\\Все\\Морозильник 1 (-80)\\Полка 2\\"); }

// Three patients: Иванов (two samples, the first with two analyses),
// Иванова (one sample) and one whose dates are unknown (one sample).
class SamplesEdit : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Configuration cfg;
    ApplyConfigText(cfg, Cp(kLists));
    cfg.dataFolder = data.path();
    SetAppConfig(cfg);
    for (const char* f : {"Морозильник 1 (-80)/Полка 1/Коробка A1", "Морозильник 1 (-80)/Полка 2", "Сосуд Дьюара"})
      fs::create_directories(data.file(std::string("Locations/") + f));
    Login().serviceParams = test::ReadEverythingParams();
    ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
    Seed();
  }
  void TearDown() override {
    page.reset();
    for (const std::string& t : triggers) test::RootExec("DROP TRIGGER IF EXISTS Kovra." + t);
    UiTest::TearDown();
  }

  void Seed() {
    std::swap(Login().connection, admin);
    auto patient = [](uint64_t id, const char* l, const char* f, const char* m, DbDate birth, const char* descr,
                      DbDate diag, const char* comment) {
      PatientRecord p;
      p.ID = id, p.LNAME = Cp(l), p.FNAME = Cp(f), p.MNAME = Cp(m), p.BDATE = birth;
      p.DIAG_DESCR = Cp(descr), p.DIAG_DATE = diag, p.COMMENT = Cp(comment);
      ASSERT_EQ(InsertPatient(p), 0);
    };
    patient(1, "Иванов", "Сергей", "Петрович", {1958, 4, 12}, "Вариант M2, t(8;21)", {2011, 3, 14}, "К-1024");
    patient(2, "Иванова", "Мария", "Ивановна", {1962, 1, 5}, "M4", {2012, 1, 1}, "К-2000");
    patient(3, "Петров", "Олег", "", {}, "", {}, "");
    std::swap(Login().connection, admin);
    SampleRecord s;
    ResetSampleRecord(s);
    s.ID = 10, s.PATID = 1, s.TYPE = 1, s.SOURCETYPE = 2, s.SDATE = {2011, 3, 14}, s.RDATE = {2011, 3, 15};
    s.RNAQ = 10.35, s.RIN = 7.5, s.LOCDESCR = Box(), s.LOCTYPE = 1, s.SFORM = 2, s.STORDATE = {2011, 3, 16};
    s.DESCR = Cp("Гемолиз");
    s.analyses.resize(2);
    s.analyses[0].ID = 100, s.analyses[1].ID = 101;
    Insert(s);
    ResetSampleRecord(s);
    s.ID = 11, s.PATID = 1, s.TYPE = 7, s.SDATE = {}, s.RDATE = {2012, 5, 6}, s.RNAQ = 0.1 + 0.2;
    Insert(s);
    ResetSampleRecord(s);
    s.ID = 20, s.PATID = 2, s.LOCDESCR = Shelf2();
    Insert(s);
    ResetSampleRecord(s);
    s.ID = 30, s.PATID = 3;
    Insert(s);
  }
  void Insert(SampleRecord s) { ASSERT_EQ(InsertSample(s, admin.get(), 1), 0); }

  // Logs in as Administrator (a superuser) or as a new user with the bits,
  // and opens the page.
  void Open(RoleFlags role = PRIV_SUPERUSER) {
    std::string id = "Administrator";
    ConnectionParams params = test::AdminParams();
    if (role != PRIV_SUPERUSER) {
      id = test::UniqueName("se");
      ASSERT_EQ(InsertUserOn(admin.get(), UserRecord{id, "", "", "", "", role}, "pw", 1), 0);
      params = test::ParamsFor(id, "pw");
    }
    Login().connection.Close();
    Login().userParams = params;
    ASSERT_EQ(Connect(Login().connection, params), 0);
    ASSERT_EQ(LoadUserRecord(&Login().serviceParams, id, Login().currentUser), 0);
    page = std::make_unique<WCDMain2_SamplesEdit>(nullptr);
    page->resize(1000, 600);
    page->show();
  }

  QLineEdit* Edit(int id) { return page->ui.Get<QLineEdit>(id); }
  QComboBox* Combo(int id) { return page->ui.Get<QComboBox>(id); }
  CWLocationTree* Tree() { return page->ui.Get<CWLocationTree>(kTree); }
  // The user's hands: each refuses a control the user cannot see.
  void Type(int id, const char* utf8) { test::Type(page->ui, id, QString::fromUtf8(utf8)); }
  void Click(int id) { test::Press(page->ui, id); }
  void Choose(int id, int index) { test::Choose(page->ui, id, index); }
  void Pick(uint64_t patient) { test::ChooseKey(page->ui, kPatients, static_cast<int64_t>(patient)); }
  void Place(const std::vector<const char*>& names) { test::ClickPlace(Tree(), names); }
  void Paste(int id, const char* utf8) { test::Paste(page->ui, id, QString::fromUtf8(utf8)); }
  // Keys pressed over a field's whole text, one by one: a refused change
  // takes the stored text back at the first key.
  void Keys(int id, const char* utf8) {
    ASSERT_TRUE(Shown(id)) << id;
    Edit(id)->setFocus();
    Edit(id)->selectAll();
    test::Keys(Edit(id), QString::fromUtf8(utf8));
  }
  int64_t SelectedPatient() {
    const int i = Combo(kPatients)->currentIndex();
    return i < 0 ? -1 : page->ui.ItemKey(kPatients, i);
  }
  std::vector<QString> Entries(int id) {
    std::vector<QString> out;
    for (int i = 0; i < Combo(id)->count(); ++i) out.push_back(Combo(id)->itemText(i));
    return out;
  }
  // The samples the navigator lists, by the IDs its entries end with.
  std::vector<uint64_t> LoadedIds() {
    std::vector<uint64_t> out;
    for (const QString& e : Entries(kNavigator)) out.push_back(e.section(": ", 1).toULongLong());
    return out;
  }
  QString Current() { return Combo(kNavigator)->currentText(); }
  QString Highlighted() { return Tree()->dropHighlight()->text(0); }
  bool NewRecord() { return page->ui.Caption(kSampleGroup) == "Образцы [новая запись]"; }
  // Whether leaving would ask to save first.
  bool Unsaved() { return static_cast<UnsavedWork&>(*page).HasUnsavedChanges(); }
  bool Shown(int id) { return page->ui.IsShown(id); }
  // The sample added last.
  uint64_t Added() { return std::stoull(test::RootQuery("SELECT MAX(ID) FROM Kovra.samples").at(0)); }
  std::optional<SampleRecord> Stored(uint64_t id) {
    SampleFilter f;
    f.useID = 1, f.ID = id;
    std::vector<SampleRecord> found;
    int count = 0;
    EXPECT_EQ(SelectSamples(f, admin.get(), found, count), 0);
    if (found.empty()) return std::nullopt;
    return found[0];
  }
  std::string Count(const std::string& table) { return test::RootQuery("SELECT COUNT(*) FROM Kovra." + table).at(0); }
  // A trigger that refuses the statement when the condition holds.
  void Refuse(const std::string& when, const std::string& table, const std::string& condition) {
    const std::string name = "refuse_" + std::to_string(triggers.size());
    test::RootExec("CREATE TRIGGER Kovra." + name + " BEFORE " + when + " ON Kovra." + table +
                   " FOR EACH ROW IF " + condition + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'; END IF");
    triggers.push_back(name);
  }
  void Answer(int result) { test::Answer(result); }

  DbConnection admin;
  std::unique_ptr<WCDMain2_SamplesEdit> page;
  std::vector<std::string> triggers;
};

TEST_F(SamplesEdit, SuperuserFindsAPatientByNameAndStepsThroughTheSamples) {
  Open();
  Type(kLName, "Ив");  // typing refills the list
  EXPECT_EQ(Entries(kPatients), (std::vector<QString>{"Иванов Сергей Петрович (1) [12.04.58]",
                                                       "Иванова Мария Ивановна (2) [05.01.62]"}));
  EXPECT_EQ(SelectedPatient(), 2);  // the last one returned
  Pick(1);
  EXPECT_EQ(Edit(kFName)->text(), "Сергей");
  EXPECT_EQ(Edit(kBirth)->text(), "12.4.1958-12.4.1958");
  EXPECT_EQ(Edit(kDiagDescr)->text(), "Вариант M2, t(8;21)");  // REGEXP characters find themselves
  EXPECT_EQ(Entries(kNavigator), (std::vector<QString>{"1/2: 10", "2/2: 11"}));
  EXPECT_EQ(Current(), "1/2: 10");
  EXPECT_EQ(Combo(kType)->currentText(), "ПК");
  EXPECT_EQ(Combo(kSource)->currentText(), "Рецидив");
  EXPECT_EQ(Edit(kSDate)->text(), "14.3.2011");
  EXPECT_EQ(Edit(kRin)->text(), "7.5");
  EXPECT_EQ(Edit(kRnaq)->text(), "10.35");
  EXPECT_EQ(Highlighted(), "Коробка A1");
  EXPECT_EQ(page->ui.Get<QPlainTextEdit>(kDescr)->toPlainText(), "Гемолиз");
  Click(kNext);
  EXPECT_EQ(Current(), "2/2: 11");
  EXPECT_EQ(Combo(kType)->currentIndex(), -1);  // code 7 has no entry
  EXPECT_EQ(Edit(kSDate)->text(), "1.1.1900");  // unknown
  EXPECT_EQ(Tree()->dropHighlight(), Tree()->root());
  Click(kNext);  // stays on the last
  EXPECT_EQ(Current(), "2/2: 11");
  Click(kPrevious);
  EXPECT_EQ(Current(), "1/2: 10");
  Choose(kNavigator, 1);
  EXPECT_EQ(Current(), "2/2: 11");
  EXPECT_EQ(Edit(kSDate)->text(), "1.1.1900");
  for (int id : {kFName, kBirth, kType, kTree, kDescr, kAdd, kSave, kDelete, kAnalyses, kNavigator, kMark5})
    EXPECT_TRUE(Shown(id)) << id;
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(SamplesEdit, SuperuserAddsFillsPlacesAndSavesASample) {
  Open();
  Pick(1);
  const std::string before = Count("samples");
  Click(kAdd);
  EXPECT_TRUE(NewRecord());
  EXPECT_EQ(Current(), "3/3: новый");
  EXPECT_EQ(Count("samples"), before);  // nothing on the server before the first save
  Choose(kType, 2);
  Choose(kSource, 1);
  Type(kSDate, "5.3.2012");
  Type(kRDate, "6 3 2012");
  Type(kRnaq, "12,25");
  Type(kRin, " 7.5 ");
  Type(kStorDate, "7-3-2012");
  Choose(kLocType, 2);
  Choose(kForm, 1);
  Place({"Морозильник 1 (-80)", "Полка 2"});
  Type(kDescr, "Первая строка\nвторая 'строка'");
  Click(kSave);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_FALSE(NewRecord());
  EXPECT_FALSE(Unsaved());
  EXPECT_EQ(page->ui.Caption(kSampleGroup), "Образцы");
  const uint64_t id = Added();
  EXPECT_EQ(Current(), QString("3/3: %1").arg(id));
  const SampleRecord s = *Stored(id);
  EXPECT_EQ(s.PATID, 1u);
  EXPECT_EQ(s.TYPE, 2);
  EXPECT_EQ(s.SOURCETYPE, 1);
  EXPECT_EQ(s.SDATE, (DbDate{2012, 3, 5}));
  EXPECT_EQ(s.RDATE, (DbDate{2012, 3, 6}));
  EXPECT_EQ(s.STORDATE, (DbDate{2012, 3, 7}));
  EXPECT_EQ(s.RNAQ, 12.25);
  EXPECT_EQ(s.RIN, 7.5);
  EXPECT_EQ(s.LOCTYPE, 2);
  EXPECT_EQ(s.SFORM, 1);
  EXPECT_EQ(s.LOCDESCR, Shelf2());
  EXPECT_EQ(s.DESCR, Cp("Первая строка\r\nвторая 'строка'"));  // lines end with CR LF when stored
  // Loaded again, it shows as it was typed.
  Click(kLoad);
  EXPECT_EQ(LoadedIds(), (std::vector<uint64_t>{10, 11, id}));
  Choose(kNavigator, 2);
  EXPECT_EQ(Edit(kRin)->text(), "7.5");
  EXPECT_EQ(Edit(kRnaq)->text(), "12.25");
  EXPECT_EQ(Highlighted(), "Полка 2");
  EXPECT_EQ(page->ui.Get<QPlainTextEdit>(kDescr)->toPlainText(), "Первая строка\nвторая 'строка'");
}

// Mend: a refill while typing selected the last patient by the prefix of
// its text; the picked patient stays selected, and Add attaches to it.
TEST_F(SamplesEdit, AddAttachesTheSampleToThePickedPatientAfterARefill) {
  Open();
  Pick(1);
  for (int id : {kFName, kMName, kBirth, kDiagDate, kDiagDescr, kComment}) Type(id, "");
  EXPECT_EQ(Combo(kPatients)->count(), 2);  // Иванов and Иванова, Иванова returned last
  EXPECT_EQ(SelectedPatient(), 1);
  Click(kAdd);
  Click(kSave);
  EXPECT_EQ(Stored(Added())->PATID, 1u);
  // With nothing picked, the entry shown selected is the one added to.
  Click(kClearPatient);
  EXPECT_EQ(SelectedPatient(), -1);
  Click(kAdd);
  EXPECT_EQ(MessageTexts().back(), "Не выделен пациент, для которого должны быть созданы новые результаты анализов");
}

// Mend: a user who may view users but not patients' names got names in the
// list and the ID written where the filter reads a last name, and found
// nothing. Now the list, the field and the filter all speak of IDs: who
// only moves samples has no list and types the ID; who also adds samples
// picks it from the list, and the field then holds what the filter reads.
TEST_F(SamplesEdit, PickingWritesWhatTheFilterReadsBack) {
  struct Case {
    const char* name;
    RoleFlags role;
    bool picks;
  } cases[] = {
      {"moves samples: types the ID", PRIV_VIEW_USERS | PRIV_EDIT_SAMPLE_LOCATION, false},
      {"adds and moves samples: picks from the list", PRIV_VIEW_USERS | PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.role);
    EXPECT_EQ(page->ui.Caption(kLNameLabel), "ID:");
    EXPECT_EQ(Shown(kPatients), c.picks);
    if (c.picks) {
      EXPECT_EQ(Entries(kPatients), (std::vector<QString>{"1", "2", "3"}));
      Pick(1);
      EXPECT_EQ(Edit(kLName)->text(), "1");
      EXPECT_EQ(Entries(kPatients), std::vector<QString>{"1"});  // the list refilled from the field
    } else {
      Type(kLName, "1");
    }
    Click(kLoad);
    EXPECT_EQ(Entries(kNavigator), (std::vector<QString>{"1/2: 10", "2/2: 11"}));
  }
}

// Mend: an unknown birth or diagnosis date gave "1.1.1900-0.0.0", which no
// date satisfies; the interval stays empty instead.
TEST_F(SamplesEdit, APatientWithUnknownDatesCanBePicked) {
  Open();
  Pick(3);
  EXPECT_EQ(Edit(kBirth)->text(), "");
  EXPECT_EQ(Edit(kDiagDate)->text(), "");
  EXPECT_EQ(SelectedPatient(), 3);
  EXPECT_EQ(LoadedIds(), (std::vector<uint64_t>{30}));
}

// Mend: untouched dates stay unknown, a code without an entry keeps its
// code, and a number keeps every digit.
TEST_F(SamplesEdit, AnEditKeepsWhatItDidNotTouch) {
  Open();
  Pick(1);
  Click(kNext);  // sample 11: TYPE 7, SDATE and STORDATE unknown
  Type(kDescr, "Только описание");
  EXPECT_TRUE(Unsaved());
  Click(kSave);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  const SampleRecord s = *Stored(11);
  EXPECT_EQ(s.TYPE, 7);
  EXPECT_EQ(s.SDATE, DbDate{});
  EXPECT_EQ(s.STORDATE, DbDate{});
  EXPECT_EQ(s.RNAQ, 0.1 + 0.2);
  EXPECT_EQ(s.DESCR, Cp("Только описание"));
}

TEST_F(SamplesEdit, ALocationOnlyUserFindsByIdAndMovesASample) {
  Open(PRIV_EDIT_SAMPLE_LOCATION);
  EXPECT_EQ(page->ui.Caption(kLNameLabel), "ID:");
  for (int id : {kTree, kSave, kLoad, kNext, kNavigator}) EXPECT_TRUE(Shown(id)) << id;
  for (int id : {kPatients, kAdd, kDelete, kType, kSDate, kDescr, kFName, kBirth, kAnalyses})
    EXPECT_FALSE(Shown(id)) << id;
  Type(kLName, "1");
  Click(kLoad);
  EXPECT_EQ(LoadedIds(), (std::vector<uint64_t>{10, 11}));
  const SampleRecord before = *Stored(10);
  Place({"Сосуд Дьюара"});
  EXPECT_EQ(Highlighted(), "Сосуд Дьюара");
  Click(kSave);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  SampleRecord after = *Stored(10);
  EXPECT_EQ(after.LOCDESCR, Cp("\\Все\\Сосуд Дьюара\\"));
  after.LOCDESCR = before.LOCDESCR;
  EXPECT_EQ(after, before);  // nothing else changed
  // The unknown storage date of sample 11 moves along unknown: no refusal.
  Click(kNext);
  Place({"Морозильник 1 (-80)"});
  Click(kSave);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(Stored(11)->STORDATE, DbDate{});
}

// Editing any sample without seeing names: found by ID, every column
// rewritten on the user's own connection, deleted with its analyses.
TEST_F(SamplesEdit, AnEditingUserRewritesAddsAndDeletesOnItsOwnGrants) {
  Open(PRIV_EDIT_SAMPLE_ANALYSIS_ANY);
  EXPECT_EQ(page->ui.Caption(kLNameLabel), "ID:");
  EXPECT_EQ(Entries(kPatients), (std::vector<QString>{"1", "2", "3"}));
  Pick(1);
  for (int id : {kType, kRin, kTree, kDescr, kAdd, kSave, kDelete, kAnalyses}) EXPECT_TRUE(Shown(id)) << id;
  for (int id : {kFName, kBirth, kDiagDescr}) EXPECT_FALSE(Shown(id)) << id;
  Choose(kType, 0);
  Type(kRDate, "1.2.2013");
  Type(kRnaq, "0,5");
  Place({"Сосуд Дьюара"});
  Click(kSave);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  const SampleRecord s = *Stored(10);
  EXPECT_EQ(s.TYPE, 0);
  EXPECT_EQ(s.RDATE, (DbDate{2013, 2, 1}));
  EXPECT_EQ(s.RNAQ, 0.5);
  EXPECT_EQ(s.LOCDESCR, Cp("\\Все\\Сосуд Дьюара\\"));
  EXPECT_EQ(s.analyses.size(), 2u);  // the analyses stay with the rewritten row
  Click(kAdd);
  Type(kRin, "5");
  Click(kSave);
  const uint64_t added = Added();
  EXPECT_EQ(Stored(added)->PATID, 1u);
  EXPECT_EQ(Stored(added)->RIN, 5.0);
  Choose(kNavigator, 0);
  Answer(IDYES);
  Click(kDelete);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Удалить текущую запись образца?\n"});  // and nothing else
  EXPECT_FALSE(Stored(10).has_value());
  EXPECT_EQ(Count("analysis"), "0");
}

TEST_F(SamplesEdit, AnAnalysesUserStepsAndJumpsOnly) {
  Open(PRIV_EDIT_ANALYSIS_RESULTS);
  for (int id : {kLoad, kPrevious, kNavigator, kNext}) EXPECT_TRUE(Shown(id)) << id;
  for (int id : {kPatients, kTree, kSave, kAdd, kDelete, kType, kDescr, kAnalyses}) EXPECT_FALSE(Shown(id)) << id;
  Type(kLName, "2");
  Click(kLoad);
  EXPECT_EQ(LoadedIds(), std::vector<uint64_t>{20});
  EXPECT_TRUE(Shown(kAnalyses));
  QSignalSpy spy(page.get(), &WCDMain2_SamplesEdit::analysesRequested);
  Click(kAnalyses);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].value<uint64_t>(), 20u);
  EXPECT_TRUE(MessageTexts().empty());
}

// Mend (privacy): no name or birth date reaches a user who may not see them.
TEST_F(SamplesEdit, NoNameOrBirthDateReachesAUserWhoMayNotSeeThem) {
  Open(PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL);
  EXPECT_EQ(page->ui.Caption(kLNameLabel), "ID:");
  EXPECT_EQ(Entries(kPatients), (std::vector<QString>{"1", "2", "3"}));
  Type(kLName, "2");
  EXPECT_EQ(Entries(kPatients), std::vector<QString>{"2"});
  Type(kLName, "Ив");  // no number: ID 0, no patient
  EXPECT_TRUE(Entries(kPatients).empty());
  Click(kClearPatient);
  Pick(1);
  EXPECT_EQ(Edit(kLName)->text(), "1");
  EXPECT_EQ(LoadedIds(), (std::vector<uint64_t>{10, 11}));
  for (QLineEdit* e : page->findChildren<QLineEdit*>())
    for (const char* personal : {"Иванов", "Сергей", "Петрович", "1958"})
      EXPECT_FALSE(e->text().contains(QString::fromUtf8(personal))) << e->text().toStdString();
  for (QComboBox* c : page->findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i) EXPECT_FALSE(c->itemText(i).contains("Иванов"));
}

TEST_F(SamplesEdit, DescriptionAndCommentNarrowThePatientList) {
  Open();
  Type(kDiagDescr, "m2");  // anywhere in the text, letter case ignored
  EXPECT_EQ(Entries(kPatients), std::vector<QString>{"Иванов Сергей Петрович (1) [12.04.58]"});
  Type(kDiagDescr, "");
  Type(kComment, "2000");
  EXPECT_EQ(Entries(kPatients), std::vector<QString>{"Иванова Мария Ивановна (2) [05.01.62]"});
  Type(kComment, "К-*4");
  EXPECT_EQ(Entries(kPatients), std::vector<QString>{"Иванов Сергей Петрович (1) [12.04.58]"});
}

// Mend: a pick wrote the description, comment and diagnosis date into
// fields a user who finds patients by ID does not see, and the list then
// stayed empty for any other ID. Hidden fields never narrow now: a pick
// followed by another ID, typed as users type, finds that patient.
TEST_F(SamplesEdit, APickFollowedByAnotherIdFindsThatPatient) {
  struct Role {
    const char* name;
    RoleFlags bits;
    bool loads;
  } roles[] = {
      {"petrov (adds and moves samples, enters results)",
       PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL, true},
      {"edits any sample", PRIV_EDIT_SAMPLE_ANALYSIS_ANY, true},
      {"adds samples only", PRIV_ADD_SAMPLES, false},
  };
  struct Typing {
    const char* name;
    uint64_t picked;
    bool retype;       // over the whole text, else after its end
    const char* keys;  // '\b' is BackSpace
    uint64_t found;
  } typings[] = {
      {"another ID typed over the picked one", 1, true, "2", 2},
      {"a typo fixed with BackSpace", 1, true, "3\b2", 2},
      {"the last digit replaced", 2, false, "\b3", 3},
      {"back to the first patient", 3, false, "\b1", 1},
  };
  const std::map<uint64_t, std::vector<uint64_t>> samplesOf = {{1, {10, 11}}, {2, {20}}, {3, {30}}};
  for (const Role& r : roles) {
    SCOPED_TRACE(r.name);
    Open(r.bits);
    // The selection fields shown are the ones the filter reads.
    const PatientFieldsShown shown = PatientFieldsShownTo(Login().currentUser.ROLE, PatientFieldsPage::kSamplesEditor);
    EXPECT_TRUE(shown.id);
    const std::pair<int, bool> fields[] = {{kLName, shown.id || shown.names}, {kFName, shown.names},
                                           {kMName, shown.names},            {kBirth, shown.birth},
                                           {kDiagDate, shown.diagDate},      {kDiagDescr, shown.diagDescr},
                                           {kComment, shown.comment}};
    for (const auto& [id, on] : fields) EXPECT_EQ(Shown(id), on) << id;
    for (const Typing& e : typings) {
      SCOPED_TRACE(e.name);
      Click(kClearPatient);
      Pick(e.picked);
      ASSERT_EQ(Edit(kLName)->text(), QString::number(e.picked));
      for (const auto& [id, on] : fields)
        if (!on) EXPECT_EQ(page->ui.Text(id), "") << id;  // the pick wrote nothing there
      QLineEdit* field = Edit(kLName);
      field->setFocus();
      if (e.retype) field->selectAll();
      else field->end(false);
      for (const char* k = e.keys; *k; ++k) {
        if (*k == '\b') QTest::keyClick(field, Qt::Key_Backspace);
        else test::Keys(field, QString(QChar(*k)));
      }
      EXPECT_EQ(field->text(), QString::number(e.found));
      EXPECT_EQ(Entries(kPatients), std::vector<QString>{QString::number(e.found)});
      if (r.loads) {
        Click(kLoad);
        EXPECT_EQ(LoadedIds(), samplesOf.at(e.found));
      }
    }
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  }
}

// An ADD_SAMPLES user sees the combo and "Добавить"; the fields appear for
// the new sample and hide again after saving it.
TEST_F(SamplesEdit, AnAddingUserAddsAndSavesANewSample) {
  Open(PRIV_ADD_SAMPLES);
  EXPECT_TRUE(Shown(kPatients));
  EXPECT_TRUE(Shown(kAdd));
  EXPECT_FALSE(Shown(kType));
  EXPECT_FALSE(Shown(kLoad));
  Pick(2);
  EXPECT_EQ(Edit(kLName)->text(), "2");
  for (int id : {kType, kDescr, kNavigator, kAnalyses}) EXPECT_FALSE(Shown(id)) << id;  // this user loads no samples
  Click(kAdd);
  for (int id : {kType, kSDate, kTree, kDescr, kSave}) EXPECT_TRUE(Shown(id)) << id;
  Choose(kType, 1);
  Type(kRin, "8,5");
  Place({"Сосуд Дьюара"});  // the sample just added is the user's own
  EXPECT_EQ(page->ui.Caption(kSampleGroup), "Образцы [новая запись]");
  Click(kSave);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(page->ui.Caption(kSampleGroup), "Образцы");  // saved: new-record mode is over
  const SampleRecord s = *Stored(Added());
  EXPECT_EQ(s.PATID, 2u);
  EXPECT_EQ(s.TYPE, 1);
  EXPECT_EQ(s.RIN, 8.5);
  EXPECT_EQ(s.LOCDESCR, Cp("\\Все\\Сосуд Дьюара\\"));
  for (int id : {kType, kSDate, kTree, kDescr, kSave}) EXPECT_FALSE(Shown(id)) << id;
  EXPECT_TRUE(Shown(kAdd));
  // The fields are gone: a note says what was written.
  EXPECT_EQ(seams::Notices(), std::vector<QString>{"Образец записан, ID=" + QString::number(Added())});
}

// A restricted user's change of a field is refused and the field shows the
// stored value again; the location refusal comes once. The user adds
// samples and works on results: the new sample's fields are still on
// screen when the navigator leaves it for a sample that is not the user's.
TEST_F(SamplesEdit, RestrictedChangesAreRefusedAndNothingIsWritten) {
  Open(PRIV_ADD_SAMPLES | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL);
  Pick(1);
  const std::string before = Count("samples");
  Click(kAdd);
  Choose(kNavigator, 0);  // leaves the untouched new sample: nothing asked, nothing stored
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_FALSE(NewRecord());
  EXPECT_EQ(Current(), "1/2: 10");
  seams::Reset();
  Choose(kType, 0);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Данному пользователю запрещено изменять тип анализов.\n"
                                                 "Тип анализов изменен не будет."});
  EXPECT_EQ(Combo(kType)->currentText(), "ПК");
  Paste(kSDate, "1.1.2000");
  EXPECT_EQ(MessageTexts().back(), "Данному пользователю запрещено изменять дату анализов.\n"
                                   "Дата анализов изменена не будет.");
  EXPECT_EQ(Edit(kSDate)->text(), "14.3.2011");
  Keys(kRnaq, "abc");
  EXPECT_EQ(Edit(kRnaq)->text(), "10.35");
  seams::Reset();
  Place({"Сосуд Дьюара"});
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Данному пользователю запрещено изменять место хранения "
                                                 "анализов.\nМесто хранения анализов изменено не будет."});
  EXPECT_EQ(Highlighted(), "Коробка A1");
  Place({"Морозильник 1 (-80)"});
  EXPECT_EQ(MessageTexts().size(), 1u);  // once per page
  EXPECT_EQ(Highlighted(), "Коробка A1");
  const SampleRecord stored = *Stored(10);
  EXPECT_EQ(stored.TYPE, 1);
  EXPECT_EQ(stored.SDATE, (DbDate{2011, 3, 14}));
  EXPECT_EQ(stored.LOCDESCR, Box());
  EXPECT_EQ(Count("samples"), before);
  // Mend: the description is free; the unknown dates it did not touch bring no refusal.
  Answer(IDNO);
  Click(kNext);  // sample 11: collection and storage dates unknown, shown as 1.1.1900
  seams::Reset();
  Type(kDescr, "Аликвота");
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(page->ui.Get<QPlainTextEdit>(kDescr)->toPlainText(), "Аликвота");
  EXPECT_EQ(Edit(kSDate)->text(), "1.1.1900");
}

TEST_F(SamplesEdit, DeleteAsksAndTakesTheAnalysesAndTheirDocuments) {
  Open();
  for (uint64_t a : {100, 101}) {
    ASSERT_TRUE(EnsureAnalysisDocumentsRoot(data.path()));
    fs::create_directories(AnalysisDocumentsFolder(data.path(), a));
    test::WriteFileBytes(AnalysisDocumentsFolder(data.path(), a) + "/report.txt", "x");
  }
  Pick(1);
  Answer(IDNO);
  Click(kDelete);
  EXPECT_EQ(seams::Messages().back().text, "Удалить текущую запись образца?\n");
  EXPECT_EQ(seams::Messages().back().buttons, MsgButtons::YesNo);
  EXPECT_TRUE(Stored(10).has_value());
  // Refused: everything stays, the documents too.
  Refuse("DELETE", "samples", "OLD.ID = 10");
  Answer(IDYES);
  Click(kDelete);
  EXPECT_EQ(MessageTexts().back(), "Не удается удалить запись");
  EXPECT_EQ(Count("analysis"), "2");
  EXPECT_TRUE(fs::exists(AnalysisDocumentsFolder(data.path(), 100)));
  EXPECT_EQ(LoadedIds(), (std::vector<uint64_t>{10, 11}));
  test::RootExec("DROP TRIGGER Kovra.refuse_0");
  triggers.clear();
  Answer(IDYES);
  Click(kDelete);
  EXPECT_FALSE(Stored(10).has_value());
  EXPECT_EQ(Count("analysis"), "0");
  for (uint64_t a : {100, 101}) EXPECT_FALSE(fs::exists(AnalysisDocumentsFolder(data.path(), a)));
  EXPECT_EQ(Entries(kNavigator), std::vector<QString>{"1/1: 11"});
  // The last one: every field empties, the description too, and they hide.
  Answer(IDYES);
  Click(kDelete);
  EXPECT_TRUE(Entries(kNavigator).empty());
  EXPECT_EQ(page->ui.Get<QPlainTextEdit>(kDescr)->toPlainText(), "");
  EXPECT_EQ(Edit(kRin)->text(), "");
  EXPECT_FALSE(Shown(kType));
  // Mend: with nothing shown, Save writes nothing back.
  Click(kSave);
  EXPECT_FALSE(Stored(11).has_value());
  Click(kDelete);
  EXPECT_EQ(MessageTexts().back(), "Нет записей образцов");
}

TEST_F(SamplesEdit, JumpsToTheSamplesAnalyses) {
  Open();
  Pick(1);
  QSignalSpy spy(page.get(), &WCDMain2_SamplesEdit::analysesRequested);
  Click(kNext);
  Click(kAnalyses);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].value<uint64_t>(), 11u);
}

// Mend: a refused save is reported; the page keeps the change and, for a
// new sample, new-record mode. Nothing stored changes.
TEST_F(SamplesEdit, ARefusedSaveIsReportedAndKept) {
  Open();
  Pick(1);
  Refuse("INSERT", "samples", "NEW.DESCR = 'refuse'");
  const SampleRecord before = *Stored(10);
  Type(kDescr, "refuse");
  Click(kSave);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удается записать изменения в БД"});
  EXPECT_EQ(page->ui.Get<QPlainTextEdit>(kDescr)->toPlainText(), "refuse");
  EXPECT_EQ(*Stored(10), before);  // the replace is one change: the row is as it was
  Answer(IDCANCEL);
  Click(kAdd);  // asks first: save the changes?
  EXPECT_EQ(seams::Messages().back().text, "Данные анализов изменены.\nСохранить данные?");
  EXPECT_FALSE(NewRecord());
  Answer(IDNO);
  Click(kAdd);
  ASSERT_TRUE(NewRecord());
  const std::string samples = Count("samples");
  Type(kDescr, "refuse");
  seams::Reset();
  Click(kSave);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удается записать изменения в БД"});
  EXPECT_TRUE(NewRecord());
  EXPECT_TRUE(Unsaved());
  EXPECT_EQ(Count("samples"), samples);
  // Navigating with Yes saves again; refused, it stays.
  Answer(IDYES);
  Choose(kNavigator, 0);
  EXPECT_EQ(Current(), "3/3: новый");
  EXPECT_TRUE(NewRecord());
  EXPECT_EQ(Count("samples"), samples);
}

TEST_F(SamplesEdit, FieldsThatCannotBeStoredAreRefusedAtSave) {
  Open();
  Pick(1);
  const SampleRecord before = *Stored(10);
  Type(kSDate, "31.4.2012");
  Click(kSave);
  EXPECT_TRUE(MessageTexts().back().startsWith("В поле «Дата забора» не дата: «31.4.2012»."));
  EXPECT_TRUE(Unsaved());
  Type(kSDate, "30.4.2012");
  Type(kRin, "семь");
  Click(kSave);
  EXPECT_TRUE(MessageTexts().back().startsWith("В поле «RIN» не число"));
  Type(kRin, "11");
  Click(kSave);
  EXPECT_TRUE(MessageTexts().back().startsWith("В поле «RIN» число вне допустимых пределов"));
  EXPECT_EQ(*Stored(10), before);
  Type(kRin, "9,25");
  seams::Reset();
  Click(kSave);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(Stored(10)->RIN, 9.25);
  EXPECT_EQ(Stored(10)->SDATE, (DbDate{2012, 4, 30}));
}

TEST_F(SamplesEdit, NavigatingWithChangesAsks) {
  Open();
  Pick(1);
  Type(kRin, "6");
  Answer(IDCANCEL);
  Click(kNext);
  EXPECT_EQ(Current(), "1/2: 10");
  EXPECT_EQ(Edit(kRin)->text(), "6");
  EXPECT_TRUE(Unsaved());
  Answer(IDNO);
  Click(kNext);
  EXPECT_EQ(Current(), "2/2: 11");
  EXPECT_EQ(Stored(10)->RIN, 7.5);
  Click(kPrevious);
  EXPECT_EQ(Edit(kRin)->text(), "7.5");
  Type(kRin, "6");
  Answer(IDYES);
  Click(kNext);
  EXPECT_EQ(Stored(10)->RIN, 6.0);
  // Dropping the samples asks as well.
  Type(kRin, "5");
  Answer(IDCANCEL);
  Pick(1);
  Answer(IDCANCEL);
  Click(kClearPatient);
  EXPECT_EQ(LoadedIds(), (std::vector<uint64_t>{10, 11}));
  EXPECT_EQ(Edit(kRin)->text(), "5");
  EXPECT_EQ(Edit(kLName)->text(), "Иванов");
  EXPECT_EQ(seams::Messages().size(), 5u);
}

TEST_F(SamplesEdit, RecordsDeletedByAnotherClient) {
  Open();
  Pick(1);
  test::RootExec("DELETE FROM Kovra.samples WHERE ID = 10");
  Type(kDescr, "x");
  Click(kSave);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Образец 10 не найден в базе данных: возможно, его удалил другой "
                                                 "пользователь.\nИзменения не записаны."});
  EXPECT_FALSE(Stored(10).has_value());  // not written back
  Answer(IDNO);
  Click(kClearPatient);
  test::RootExec("DELETE FROM Kovra.patients WHERE ID = 2");
  Pick(2);
  EXPECT_EQ(MessageTexts().back(), "Пациент не найден в базе данных: возможно, его удалил другой пользователь.");
  test::RootExec("DELETE FROM Kovra.patients WHERE ID = 3");
  Pick(3);
  EXPECT_EQ(MessageTexts().back(), "Пациент не найден в базе данных: возможно, его удалил другой пользователь.");
  Pick(1);
  test::RootExec("DELETE FROM Kovra.patients WHERE ID = 1");
  seams::Reset();
  Click(kAdd);  // no sample for a patient that is gone
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Пациент не найден в базе данных: возможно, его удалил другой "
                                                 "пользователь."});
  EXPECT_EQ(Count("samples"), "3");
}

TEST_F(SamplesEdit, AServiceConnectionThatCannotBeOpened) {
  Open(PRIV_EDIT_SAMPLE_LOCATION | PRIV_VIEW_ALL_NONPERSONAL);
  Login().serviceParams.password = "wrong";
  Type(kLName, "1");
  EXPECT_EQ(MessageTexts().back(), "Не удается получить данные по пользователю");
  Click(kLoad);
  EXPECT_EQ(MessageTexts().back(), "Не удается получить данные по анализам");
  EXPECT_TRUE(Entries(kNavigator).empty());
}

// The tree is read once, with the page, not on every visit of its tab.
TEST_F(SamplesEdit, TheTreeIsReadOnceAndTheTabSwitchesToTheAnalyses) {
  Login().connection.Close();
  ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);
  ASSERT_EQ(LoadUserRecord(&Login().serviceParams, "Administrator", Login().currentUser), 0);
  WCDMain main(nullptr);
  main.show();
  auto* samples = main.PageAs<WCDMain2_SamplesEdit>(PageId::SamplesEdit);
  QTreeWidgetItem* root = samples->ui.Get<CWLocationTree>(kTree)->root();
  EXPECT_EQ(root->childCount(), 2);
  fs::create_directories(data.file("Locations/Новый"));
  main.SelectPage(PageId::Users);
  main.SelectPage(PageId::SamplesEdit);
  EXPECT_EQ(samples->ui.Get<CWLocationTree>(kTree)->root(), root);
  EXPECT_EQ(root->childCount(), 2);
  test::Choose(*samples, kPatients, 0);
  test::Press(*samples, kAnalyses);
  EXPECT_FALSE(main.page(PageId::AnalysisEdit)->isHidden());
  EXPECT_TRUE(samples->isHidden());
}

// The user's connection killed by another client before a save: it is
// opened again before anything is sent, the user is told so once, in words
// of no failure, and the save goes through.
TEST_F(SamplesEdit, ASaveAfterAKilledConnectionReopensItAndSaves) {
  Open();
  Pick(1);
  Type(kDescr, "после обрыва");
  test::KillAndWait(Login().connection.get());
  Click(kSave);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  EXPECT_EQ(capture->messages, std::vector<std::string>{"Соединение с сервером базы данных было потеряно и восстановлено."});
  EXPECT_FALSE(Unsaved());
  EXPECT_EQ(Stored(10)->DESCR, Cp("после обрыва"));
}

// A refusal an earlier action met (the login's users list, for a user
// without the users bits) never names the cause of a later failure: a save
// that cannot reach the server says so, once.
TEST_F(SamplesEdit, AStaleRefusalNeverShowsForAConnectionFailure) {
  Open(PRIV_EDIT_SAMPLE_ANALYSIS_ANY);
  Pick(1);
  EXPECT_NE(Execute(UserConnection(), "SELECT ID FROM users", ""), 0);
  ASSERT_TRUE(IsRefusal(LastFailedStatementError()));
  Type(kDescr, "не дойдет");
  Login().userParams.password = "no longer this one";
  test::KillAndWait(Login().connection.get());
  Click(kSave);
  EXPECT_EQ(MessageTexts(), std::vector<QString>{"Не удается записать изменения в БД\nНет связи с сервером базы данных."});
  EXPECT_TRUE(Unsaved());
}

// The save's COMMIT carried out and its answer lost: the page reads the row
// back and says it was saved; lost before the COMMIT, it says it was not and
// keeps the typing. A new sample whose first save is cut either way is
// never stored twice.
TEST_F(SamplesEdit, AnInterruptedSaveIsReadBackAndToldTruly) {
  Open();
  Pick(1);
  auto cutAt = [&](bool afterCommit) {
    SetStatementHook([=](MYSQL* c, std::string_view sql) {
      if (!afterCommit && sql == "COMMIT") test::KillAndWait(c);
    });
    SetAnswerHook([=](MYSQL* c, std::string_view sql) {
      if (!afterCommit || sql != "COMMIT") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server commits meanwhile
      test::CutOnClientSide(c);
    });
  };
  auto uncut = [] {
    SetStatementHook(nullptr);
    SetAnswerHook(nullptr);
  };
  Type(kRin, "8.5");
  cutAt(false);
  Click(kSave);
  uncut();
  EXPECT_EQ(MessageTexts().back(), "Связь с сервером базы данных прервалась в момент записи. Запись проверена на "
                                   "сервере: изменения не сохранены.\nОни остались на экране: сохраните их еще раз.");
  EXPECT_TRUE(Unsaved());
  EXPECT_EQ(Stored(10)->RIN, 7.5);
  cutAt(true);
  Click(kSave);
  uncut();
  EXPECT_EQ(MessageTexts().back(),
            "Связь с сервером базы данных прервалась в момент записи. Запись проверена на сервере: изменения сохранены.");
  EXPECT_FALSE(Unsaved());
  EXPECT_EQ(Stored(10)->RIN, 8.5);

  const std::string samples = Count("samples");
  Click(kAdd);
  Type(kRin, "3");
  cutAt(true);
  Click(kSave);
  uncut();
  EXPECT_FALSE(NewRecord());
  Click(kSave);  // nothing more to write
  EXPECT_EQ(std::stoi(Count("samples")), std::stoi(samples) + 1);
  EXPECT_EQ(Stored(Added())->RIN, 3.0);
}

}  // namespace
}  // namespace kovra
