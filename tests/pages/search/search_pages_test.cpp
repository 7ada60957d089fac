#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QWindow>

#include <filesystem>
#include <functional>

#include "app/WCDMain.h"
#include "config/configuration.h"
#include "config/cp1251.h"
#include "controls/CWLocationTree.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "frame/Seams.h"
#include "pages/search/WCDMain2_AnalysisSearch.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDSamplesShow.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;
namespace ss = samples_search_ids;
namespace as = analysis_search_ids;

// Both search pages have their ">>>" under one id.
static_assert(int{ss::kSearch} == int{as::kSearch});

// Cyrillic, brackets and a dotted folder shown under its plain name.
const char* kPlaces[] = {"Морозильник 1 (-80)/Полка/[A]", "Морозильник 1 (-80)/Полка/[B]", "Rack.2"};

// Patients and samples with every criterion varying, and analyses whose
// results 0, 37 and 199 vary; one sample without analyses, one whose
// results were emptied.
class SearchPages : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::string config = test::ReadFileBytes(data.file("Config.txt"));
    for (int i = 0; i < 3; ++i) {
      config += "SampleType" + std::to_string(i) + "=T" + std::to_string(i) + "\n";
      config += "SampleTypeShort" + std::to_string(i) + "=t" + std::to_string(i) + "\n";
      config += "AnalysisType" + std::to_string(i) + "=A" + std::to_string(i) + "\n";
    }
    test::WriteFileBytes(data.file("Config.txt"), config);
    for (const char* place : kPlaces) fs::create_directories(data.file("Locations/" + std::string(place)));
    test::WriteFileBytes(data.file("Locations/Rack"), "");  // Rack.2 shows as Rack beside it
    SetAppConfig(ReadConfiguration(data.path()));

    test::LogInAsAdministrator();
    const char* names[] = {"Иванов", "Иванова", "Петров", "Сидоров"};
    const char* locs[] = {"\\Все\\Морозильник 1 (-80)\\Полка\\[A]\\", "\\Все\\Морозильник 1 (-80)\\Полка\\[B]\\",
                          "\\Все\\Rack\\", ""};
    int n = 0;
    for (int k = 0; k < 4; ++k) {
      PatientRecord p;
      p.LNAME = Cp(names[k]);
      p.SEX = k % 2, p.DIAG = k % 2;
      p.BDATE = k == 3 ? DbDate{} : DbDate{1950 + k, 1 + k, 10};
      p.DIAG_DESCR = Cp(k == 0 ? "Рак (T2N0)" : "Норма");
      ASSERT_EQ(InsertPatient(p), 0);
      for (int j = 0; j < 3; ++j, ++n) {
        SampleRecord s;
        s.PATID = p.ID;
        s.TYPE = j;
        s.RNAQ = 1.0 + j, s.RIN = 5 + k;
        s.LOCDESCR = Cp(locs[(k + j) % 4]);
        s.STORDATE = {2012, 1 + j, 1};
        for (int a = 0; a < (n % 3); ++a) {
          AnalysisRecord q;
          q.TYPE = a;
          q.RES[0] = 0.5 * n;
          q.RES[37] = 0.25 * (n + a);
          q.RES[199] = n % 5 == 0 ? -2e30 : 10.0 * a;
          if (n == 4) q.RES.fill(-2e30);  // emptied
          s.analyses.push_back(q);
        }
        ASSERT_EQ(InsertSample(s, Login().connection.get(), 1), 0);
      }
    }
    Login().connection.Close();
  }
  void TearDown() override {
    main.reset();
    UiTest::TearDown();
  }
  void Open(RoleFlags role) {
    main.reset();
    test::LogInWithRole(role);
    main = std::make_unique<WCDMain>(nullptr);
    main->resize(1100, 700);
  }
  WCDMain2_SamplesSearch* Samples(PageId id = PageId::SamplesSearch) { return main->PageAs<WCDMain2_SamplesSearch>(id); }
  WCDMain2_AnalysisSearch* Analyses(PageId id = PageId::AnalysisSearch) {
    return main->PageAs<WCDMain2_AnalysisSearch>(id);
  }
  // Presses ">>>" and returns the (sample, analysis count) of the window it opened.
  std::vector<std::pair<uint64_t, int>> Search(Page* page) {
    for (WCDSamplesShow* w : page->findChildren<WCDSamplesShow*>()) delete w;
    test::Click(page->ui.Get<QPushButton>(ss::kSearch));
    std::vector<std::pair<uint64_t, int>> out;
    for (WCDSamplesShow* w : page->findChildren<WCDSamplesShow*>())
      for (const SampleRecord& s : w->samples()) out.emplace_back(s.ID, s.analysisCount());
    return out;
  }
  // The same from plain SQL: sample IDs in the order the pages list them,
  // with how many analyses meet `analysis` (a condition on table a).
  static std::vector<std::pair<uint64_t, int>> Expected(const std::string& where, const std::string& analysis = "",
                                                        bool withoutAnalyses = true) {
    const std::string a = analysis.empty() ? "1" : analysis;
    std::vector<std::pair<uint64_t, int>> out;
    for (const std::string& row : test::RootQuery(
             Cp("SELECT s.ID, (SELECT COUNT(*) FROM Kovra.analysis a WHERE a.SID = s.ID AND " + a +
                ") FROM Kovra.patients p JOIN Kovra.samples s ON p.ID = s.PATID WHERE " + where + " ORDER BY p.ID, s.ID"))) {
      const size_t tab = row.find('\t');
      const int count = std::stoi(row.substr(tab + 1));
      if (count > 0 || withoutAnalyses) out.emplace_back(std::stoull(row.substr(0, tab)), count);
    }
    return out;
  }

  std::unique_ptr<WCDMain> main;
};

TEST_F(SearchPages, SampleCriteriaFindExactlyWhatSqlFinds) {
  Open(PRIV_SUPERUSER);
  WCDMain2_SamplesSearch* page = Samples();
  EXPECT_EQ(Search(page), Expected("1"));  // no criterion: every sample, with analyses or not

  test::Type(page->ui, ss::kLName, "Иванов");  // a prefix: Иванова too
  EXPECT_EQ(Search(page), Expected("p.LNAME LIKE 'Иванов%'"));

  // The place itself: Cyrillic, brackets and a dotted name, byte for byte.
  test::Type(page->ui, ss::kLName, "");
  test::ClickPlace(page->tree(), {"Морозильник 1 (-80)", "Полка", "[A]"});
  EXPECT_EQ(Search(page), Expected("BINARY s.LOCDESCR = '\\\\Все\\\\Морозильник 1 (-80)\\\\Полка\\\\[A]\\\\'"));
  test::ClickPlace(page->tree(), {"Rack"});
  EXPECT_EQ(Search(page), Expected("BINARY s.LOCDESCR = '\\\\Все\\\\Rack\\\\'"));

  // Together with a type and a quantity typed with a decimal comma.
  page->ui.SetSelection(ss::kType, 2);  // code 1
  test::Type(page->ui, ss::kRnaqMin, "1,5");
  test::Type(page->ui, ss::kRnaqMax, "2");
  EXPECT_EQ(Search(page), Expected("BINARY s.LOCDESCR = '\\\\Все\\\\Rack\\\\' AND s.TYPE = 1 AND s.RNAQ BETWEEN 1.5 AND 2"));
  test::Click(page->ui.Get<QPushButton>(ss::kClearSample));  // "x" of the sample group
  test::Type(page->ui, ss::kStorage, "1.2.2012-1.3.2012");
  EXPECT_EQ(Search(page), Expected("s.STORDATE BETWEEN '2012-02-01' AND '2012-03-01'"));
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
}

// A pick finds that patient's samples, also when its description holds
// REGEXP characters and its birth date is unknown.
TEST_F(SearchPages, APickFindsThePatientItself) {
  for (RoleFlags role : {PRIV_SUPERUSER, PRIV_VIEW_ALL_NONPERSONAL, PRIV_VIEW_ALL_NONPERSONAL | PRIV_VIEW_USERS}) {
    Open(role);
    WCDMain2_SamplesSearch* page = Samples();
    const std::string lname = role == PRIV_SUPERUSER ? Cp("Иванов") : std::string();
    for (const char* who : {"Иванов", "Сидоров"}) {
      test::Click(page->ui.Get<QPushButton>(ss::kClearPatient));  // the patient group's "x": every patient listed again
      const uint64_t id = std::stoull(test::RootQuery(Cp("SELECT ID FROM Kovra.patients WHERE LNAME='" + std::string(who) + "'"))[0]);
      int index = -1;
      for (int i = 0; i < page->ui.Count(ss::kPatients); ++i)
        if (static_cast<uint64_t>(page->ui.ItemKey(ss::kPatients, i)) == id) index = i;
      ASSERT_GE(index, 0) << who << " role " << role << " entries " << page->ui.Count(ss::kPatients) << " "
                          << (MessageTexts().empty() ? "" : MessageTexts()[0].toStdString());
      page->ui.SetSelection(ss::kPatients, index);
      page->OnPatientPicked(index);
      EXPECT_EQ(Search(page), Expected("p.ID = " + std::to_string(id))) << who << " " << role;
      if (!SeesPatientNames(role)) EXPECT_EQ(page->ui.Text(ss::kLName), std::to_string(id));  // no name reaches the page
      EXPECT_EQ(page->ui.Text(ss::kFName), "");
    }
    EXPECT_TRUE(MessageTexts().empty());
  }
}

// Mend: a pick wrote the diagnosis, its description, sex and status into
// fields hidden from users who find patients by ID, and every other ID then
// found nothing. Only the fields the page shows narrow the search now.
TEST_F(SearchPages, AnotherIdAfterAPickFindsThatPatient) {
  const RoleFlags roles[] = {
      PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL,  // petrov
      PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL,                                               // sokolova
      PRIV_VIEW_ALL_NONPERSONAL | PRIV_VIEW_USERS,                                                          // volkov
  };
  auto idOf = [](const char* lname) {
    return test::RootQuery(Cp("SELECT ID FROM Kovra.patients WHERE LNAME='" + std::string(lname) + "'"))[0];
  };
  const std::string first = idOf("Иванов"), other = idOf("Петров");
  for (RoleFlags role : roles) {
    SCOPED_TRACE(role);
    Open(role);
    WCDMain2_SamplesSearch* page = Samples();
    const PatientFieldsShown shown = PatientFieldsShownTo(Login().currentUser.ROLE, PatientFieldsPage::kSampleSearch);
    const std::pair<int, bool> fields[] = {
        {ss::kLName, shown.id || shown.names}, {ss::kFName, shown.names},      {ss::kMName, shown.names},
        {ss::kBirth, shown.birth},             {ss::kDiagDate, shown.diagDate}, {ss::kDescr, shown.diagDescr},
        {ss::kComment, shown.comment},         {ss::kDiag, shown.diag},         {ss::kSexNone, shown.sex},
        {ss::kStatus, shown.status},           {ss::kDaysMin, shown.days},      {ss::kDaysMax, shown.days}};
    for (const auto& [id, on] : fields) EXPECT_EQ(page->ui.IsShown(id), on) << id;
    // The list is hidden from these users: the pick comes as the list sends it.
    test::Click(page->ui.Get<QPushButton>(ss::kClearPatient));
    int index = -1;
    for (int i = 0; i < page->ui.Count(ss::kPatients); ++i)
      if (std::to_string(page->ui.ItemKey(ss::kPatients, i)) == first) index = i;
    ASSERT_GE(index, 0);
    page->ui.SetSelection(ss::kPatients, index);
    page->OnPatientPicked(index);
    ASSERT_EQ(page->ui.Text(ss::kLName), first);
    // Nothing went into a hidden field.
    for (int id : {ss::kFName, ss::kMName, ss::kBirth, ss::kDiagDate, ss::kDescr, ss::kComment})
      EXPECT_EQ(page->ui.Text(id), "") << id;
    EXPECT_EQ(page->ui.Selection(ss::kDiag), 0);
    EXPECT_EQ(page->ui.Selection(ss::kStatus), 0);
    EXPECT_EQ(page->ui.RadioIndex(ss::kSexNone), 0);
    EXPECT_EQ(Search(page), Expected("p.ID = " + first));
    // Another ID typed over it, with a typo fixed by BackSpace.
    auto* field = page->ui.Get<QLineEdit>(ss::kLName);
    field->setFocus();
    field->selectAll();
    test::Keys(field, QString::fromStdString(other + "9"));
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_EQ(field->text().toStdString(), other);
    EXPECT_EQ(Search(page), Expected("p.ID = " + other));
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
  }
}

// A pick that cannot read its patient says so once.
TEST_F(SearchPages, AFailedPickSaysSoOnce) {
  Open(PRIV_SUPERUSER);
  WCDMain2_SamplesSearch* page = Samples();
  ASSERT_GT(page->ui.Count(ss::kPatients), 0);
  Login().readParams.password = "wrong";
  page->ui.SetSelection(ss::kPatients, 0);
  page->OnPatientPicked(0);
  EXPECT_EQ(MessageTexts().size() + capture->messages.size(), 1u);
  EXPECT_EQ(page->ui.Text(ss::kLName), "");  // nothing written
}

TEST_F(SearchPages, ResultBoundsOnResults0_37_199) {
  Open(PRIV_EDIT_ANALYSIS_RESULTS);  // no read rights of its own: the search uses the service account
  WCDMain2_AnalysisSearch* page = Analyses();
  // No criterion: every sample that has at least one analysis; samples
  // without analyses are found by the sample search page.
  EXPECT_EQ(Search(page), Expected("1", "", false));
  EXPECT_EQ(Search(Samples()), Expected("1"));

  struct Bound {
    int row;  // scroll first, then the row's bounds
    const char *lo, *hi;
    std::string sql;
  } bounds[] = {
      {0, "1,5", "", "a.RES0 >= 1.5"},
      {37, "0.5", "2", "a.RES37 BETWEEN 0.5 AND 2"},
      {199, "", "10", "a.RES199 <= 10 AND a.RES199 > -1e30"},
  };
  for (const Bound& b : bounds) {
    test::Click(page->ui.Get<QPushButton>(as::kClear));
    test::DragThumb(page->ui, as::kScroll, std::min(b.row, WCDMain2_AnalysisSearch::kLastFirstRow));
    const int row = b.row - page->firstRow();
    test::Type(page->ui, as::kLower + row, QString::fromUtf8(b.lo));
    test::Type(page->ui, as::kUpper + row, QString::fromUtf8(b.hi));
    EXPECT_EQ(Search(page), Expected("1", b.sql, false)) << b.sql;
  }
  // The kept samples come with all their analyses.
  page->ui.SetChecked(as::kAllAnalyses, true);
  const auto withAll = Search(page);
  const auto kept = Expected("1", bounds[2].sql, false);
  ASSERT_EQ(withAll.size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(withAll[i], Expected("s.ID = " + std::to_string(kept[i].first))[0]);
  EXPECT_TRUE(MessageTexts().empty());
}

// A half-filled RIN range, a reversed interval, a bound that is no number:
// the search runs as ever, and each such field says beside it that it is
// not used as typed (its tooltip); typing it right takes the mark away.
TEST_F(SearchPages, CriteriaNotUsedAsTypedAreMarkedAndNeverStopTheSearch) {
  Open(PRIV_SUPERUSER);
  WCDMain2_SamplesSearch* page = Samples();
  auto marks = [&](std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (int id : ids) out.push_back(page->ui.FieldMark(id).toStdString());
    return out;
  };
  const std::string none, half = kNoteHalfBound;
  test::Type(page->ui, ss::kRinMin, "7,5");
  EXPECT_EQ(marks({ss::kRinMin, ss::kRinMax}), (std::vector<std::string>{half, half}));
  EXPECT_EQ(page->ui.Get<QLineEdit>(ss::kRinMin)->toolTip().toStdString(), half);
  EXPECT_EQ(Search(page), Expected("1"));  // ignored, as ever
  test::Type(page->ui, ss::kRinMax, "8");
  EXPECT_EQ(marks({ss::kRinMin, ss::kRinMax}), (std::vector<std::string>{none, none}));
  EXPECT_EQ(Search(page), Expected("s.RIN BETWEEN 7.5 AND 8"));
  // The results window stays above the main window that opened it.
  main->show();
  Search(page);
  for (WCDSamplesShow* w : page->findChildren<WCDSamplesShow*>()) {
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), main->windowHandle());
    EXPECT_EQ(w->windowHandle()->type(), Qt::Dialog);
  }

  const struct {
    int id;
    const char* typed;
    const char* mark;
  } cases[] = {
      {ss::kStorage, "[4.1.2027 - 1.1.1960]", kNoteReversedInterval},
      {ss::kSampling, "1.1.2012", kNoteBadInterval},
      {ss::kDiagDate, "[2.1.2011 - 1.1.2011]", kNoteReversedInterval},
      {ss::kRnaqMin, "1", kNoteHalfBound},
      {ss::kRnaqMax, "много", kNoteNotANumber},
      {ss::kDaysMax, "x", kNoteNotANumber},
  };
  for (const auto& c : cases) {
    test::Type(page->ui, c.id, QString::fromUtf8(c.typed));
    EXPECT_EQ(page->ui.FieldMark(c.id).toStdString(), c.mark) << c.typed;
  }
  EXPECT_EQ(page->ui.FieldMark(ss::kRnaqMin).toStdString(), half);  // "до" no number: "от" alone
  Search(page);  // searched all the same (the reversed interval finds nothing)
  EXPECT_EQ(MessageTexts().back(), "Не найдено анализов, отвечающих маске");
  // A typo mended with BackSpace: "[4.1.2027 - 1.1.1960]" becomes a forward interval.
  auto* storage = page->ui.Get<QLineEdit>(ss::kStorage);
  storage->setFocus();
  storage->end(false);
  for (int i = 0; i < 5; ++i) QTest::keyClick(storage, Qt::Key_Backspace);
  test::Keys(storage, "2030]");
  EXPECT_EQ(storage->text(), "[4.1.2027 - 1.1.2030]");
  EXPECT_EQ(page->ui.FieldMark(ss::kStorage), "");
  // "x" empties the fields and their marks with them.
  test::Click(page->ui.Get<QPushButton>(ss::kClearAll));
  for (int id : {ss::kStorage, ss::kSampling, ss::kDiagDate, ss::kRnaqMin, ss::kRnaqMax, ss::kDaysMax, ss::kRinMin})
    EXPECT_EQ(page->ui.FieldMark(id), "") << id;

  // The analysis search: a result's bounds the wrong way round, a bound that
  // is no number; the marks follow the rows as they scroll.
  WCDMain2_AnalysisSearch* analyses = Analyses();
  test::Type(analyses->ui, as::kLower + 1, "5");
  test::Type(analyses->ui, as::kUpper + 1, "1");
  test::Type(analyses->ui, as::kUpper + 2, "abc");
  test::Type(analyses->ui, as::kDate, "[4.1.2027 - 1.1.1960]");
  EXPECT_EQ(analyses->ui.FieldMark(as::kLower + 1).toStdString(), kNoteReversedBounds);
  EXPECT_EQ(analyses->ui.FieldMark(as::kUpper + 1).toStdString(), kNoteReversedBounds);
  EXPECT_EQ(analyses->ui.FieldMark(as::kUpper + 2).toStdString(), kNoteNotANumber);
  EXPECT_EQ(analyses->ui.FieldMark(as::kDate).toStdString(), kNoteReversedInterval);
  test::DragThumb(analyses->ui, as::kScroll, 1);
  EXPECT_EQ(analyses->ui.FieldMark(as::kLower + 0).toStdString(), kNoteReversedBounds);  // result 2, a row up
  EXPECT_EQ(analyses->ui.FieldMark(as::kLower + 1).toStdString(), none);  // "abc" was no bound: shown empty now
  Search(analyses);
  EXPECT_EQ(MessageTexts().back(), "Подходящих анализов не найдено");
}

// A row's "x" empties that row's two bounds (and their marks), whichever
// result the row shows after scrolling; the other rows keep theirs.
TEST_F(SearchPages, ARowsXEmptiesItsBoundsOnly) {
  Open(PRIV_EDIT_ANALYSIS_RESULTS);
  WCDMain2_AnalysisSearch* page = Analyses();
  test::Type(page->ui, as::kLower + 0, "1");
  test::DragThumb(page->ui, as::kScroll, 37);  // result 38 in the first row
  test::Type(page->ui, as::kLower + 0, "2");
  test::Type(page->ui, as::kUpper + 0, "0,5");  // reversed: marked
  test::Type(page->ui, as::kUpper + 1, "9");    // result 39
  ASSERT_EQ(page->ui.FieldMark(as::kLower + 0).toStdString(), kNoteReversedBounds);
  test::Click(page->ui.Get<QPushButton>(as::kClearRow + 0));
  for (int id : {as::kLower + 0, as::kUpper + 0}) {
    EXPECT_EQ(page->ui.Text(id), "") << id;
    EXPECT_EQ(page->ui.FieldMark(id), "") << id;
  }
  EXPECT_EQ(page->ui.Text(as::kUpper + 1), "9");
  const AnalysisCriteria c = page->Criteria();
  EXPECT_TRUE(IsNoValue(c.RESMin[37]));
  EXPECT_TRUE(IsNoValue(c.RESMax[37]));
  EXPECT_EQ(c.RESMax[38], 9);
  EXPECT_EQ(c.RESMin[0], 1);  // scrolled away, kept
  test::Click(page->ui.Get<QPushButton>(as::kClearRow + 1));
  EXPECT_EQ(page->ui.Text(as::kUpper + 1), "");
  EXPECT_EQ(Search(page), Expected("1", "a.RES0 >= 1", false));  // result 1's bound alone
}

TEST_F(SearchPages, RestrictedByTheSamplePage) {
  Open(PRIV_VIEW_ALL_NONPERSONAL);
  WCDMain2_SamplesSearch* samples = Samples();
  WCDMain2_AnalysisSearch* page = Analyses(PageId::AnalysisSearch2);  // both instances use the first sample page
  samples->ui.SetSelection(ss::kType, 1);  // code 0
  page->ui.SetChecked(as::kBySamples, true);
  test::Type(page->ui, as::kLower, "1");
  EXPECT_EQ(Search(page), Expected("s.TYPE = 0", "a.RES0 >= 1", false));
  test::Type(page->ui, as::kLower, "1000");
  EXPECT_TRUE(Search(page).empty());
  EXPECT_EQ(MessageTexts().back(), "Подходящих анализов не найдено");
}

// A window opened by a search narrows by the second search pages and keeps
// exactly the samples plain SQL keeps.
TEST_F(SearchPages, NarrowingByTheSecondPages) {
  Open(PRIV_SUPERUSER);
  WCDMain2_SamplesSearch* page = Samples();
  test::Click(page->ui.Get<QPushButton>(ss::kSearch));
  const auto windows = page->findChildren<WCDSamplesShow*>();
  ASSERT_EQ(windows.size(), 1);
  WCDSamplesShow* w = windows.front();
  const auto all = Expected("1");
  EXPECT_EQ(w->windowTitle(), QString("Образцы/Анализы (%1)").arg(all.size()));

  auto children = [&] { return w->findChildren<WCDSamplesShow*>(QString(), Qt::FindDirectChildrenOnly); };
  auto shown = [](WCDSamplesShow* window) {
    std::vector<std::pair<uint64_t, int>> out;
    for (const SampleRecord& s : window->samples()) out.emplace_back(s.ID, s.analysisCount());
    return out;
  };
  WCDMain2_SamplesSearch* samples2 = Samples(PageId::SamplesSearch2);
  test::Type(samples2->ui, ss::kLName, "Иванов");
  samples2->ui.SetSelection(ss::kType, 2);  // code 1
  test::Click(w->ui.Get<QPushButton>(results_ids::kBySamples));
  ASSERT_EQ(children().size(), 1);
  EXPECT_EQ(shown(children()[0]), Expected("p.LNAME LIKE 'Иванов%' AND s.TYPE = 1"));

  WCDMain2_AnalysisSearch* analyses2 = Analyses(PageId::AnalysisSearch2);
  test::Type(analyses2->ui, as::kLower, "1");
  test::Click(w->ui.Get<QPushButton>(results_ids::kByAnalyses));
  ASSERT_EQ(children().size(), 2);
  EXPECT_EQ(shown(children()[1]), Expected("1", "a.RES0 >= 1", false));
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(SearchPages, AServerProblemIsNoEmptyResult) {
  Open(PRIV_SUPERUSER);
  Login().readParams.password = "wrong";
  EXPECT_TRUE(Search(Samples()).empty());
  EXPECT_TRUE(Search(Analyses()).empty());
  const auto texts = MessageTexts();
  ASSERT_GE(texts.size(), 2u);
  for (const QString& t : texts) EXPECT_EQ(t, "Не удается получить данные по пользователю");
}

// A search that waits on the server (root holds the tables locked) is
// cancelled from its progress dialog: with the lock still held, its
// statement is gone from the server's process list, no window opens and
// nothing is said; once the lock is gone the same search runs at once.
TEST_F(SearchPages, ACancelledSearchStopsOnTheServerAndTheNextOneRuns) {
  Open(PRIV_SUPERUSER);
  const std::string waiting = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '" +
                              Login().serviceParams.user + "' AND INFO IS NOT NULL";
  for (Page* page : std::initializer_list<Page*>{Samples(), Analyses()}) {
    const auto found = Search(page);
    ASSERT_FALSE(found.empty());
    DbConnection holder = test::RootConnection();
    ASSERT_EQ(mysql_query(holder.get(), "LOCK TABLES Kovra.patients WRITE, Kovra.samples WRITE, Kovra.analysis WRITE"), 0);
    seams::CancelProgressAt(4);  // 200 ms into the wait
    EXPECT_TRUE(Search(page).empty());
    ASSERT_FALSE(seams::Progresses().empty());
    EXPECT_EQ(seams::Progresses().back().cancelledAt, 4);
    EXPECT_EQ(seams::Progresses().back().text, page == Samples() ? "Поиск образцов…" : "Поиск анализов…");
    std::string left = "1";
    for (int i = 0; i < 40 && left != "0"; ++i, QThread::msleep(50)) left = test::RootQuery(waiting).at(0);
    EXPECT_EQ(left, "0") << "the cancelled statement still runs on the server";
    EXPECT_TRUE(MessageTexts().empty());
    ASSERT_EQ(mysql_query(holder.get(), "UNLOCK TABLES"), 0);
    EXPECT_EQ(Search(page), found);
  }
}

}  // namespace
}  // namespace kovra
