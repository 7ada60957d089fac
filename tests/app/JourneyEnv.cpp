#include "JourneyEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "controls/CWLocationTree.h"
#include "db/login_context.h"
#include "db/users.h"
#include "frame/UiText.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/samples/samples_edit_logic.h"
#include "pages/search/WCDMain2_AnalysisSearch.h"
#include "pages/search/WCDMain2_SamplesSearch.h"
#include "pages/results/WCDSample.h"
#include "pages/results/WCDSamplesShow.h"

namespace kovra::journey {
namespace {

std::string SourceDir() {
  const char* dir = std::getenv("KOVRA_SOURCE_DIR");
  return dir ? dir : "";
}

// The USERS block of scripts/demo-data: login|last|first|middle|position|ROLE.
std::vector<DemoUser> ReadDemoUsers() {
  std::ifstream script(SourceDir() + "/scripts/demo-data");
  std::vector<DemoUser> out;
  bool inside = false;
  for (std::string line; std::getline(script, line);) {
    if (!inside) {
      inside = line.find("<<'USERS'") != std::string::npos;
      continue;
    }
    if (line == "USERS") break;
    std::vector<std::string> f;
    std::istringstream in(line);
    // getline yields no field after a closing '|', so a line with an empty ROLE gives five fields
    // and is skipped below. An empty field in the middle is kept.
    for (std::string field; std::getline(in, field, '|');) f.push_back(field);
    if (f.size() != 6) continue;
    out.push_back(DemoUser{f[0], f[1], f[2], f[3], f[4], static_cast<RoleFlags>(std::stoul(f[5])), ""});
  }
  return out;
}

// A name without a host means '%', so two accounts go. IF EXISTS lets this run before they are
// first made.
void DropAccounts(const std::string& id) { test::RootExec("DROP USER IF EXISTS '" + id + "', '" + id + "'@localhost"); }

}  // namespace

const char kNewRecordMessage[] =
    "Вы находитесь в режиме создания новой записи\nДля создания еще одной новой  записи надо сохранить текущую";

ServerState ReadServerState() {
  ServerState s;
  for (const char* table : {"patients", "samples", "analysis", "users"})
    s[table] = test::RootQuery(std::string("SELECT * FROM Kovra.") + table + " ORDER BY ID");
  s["accounts"] = test::RootQuery("SELECT User, Host, Priv FROM mysql.global_priv ORDER BY User, Host");
  s["database grants"] = test::RootQuery("SELECT * FROM mysql.db WHERE Db = 'Kovra' ORDER BY User, Host");
  s["table grants"] = test::RootQuery(
      "SELECT User, Host, Table_name, Table_priv, Column_priv FROM mysql.tables_priv WHERE Db = 'Kovra' "
      "ORDER BY User, Host, Table_name");
  s["column grants"] = test::RootQuery(
      "SELECT User, Host, Table_name, Column_name, Column_priv FROM mysql.columns_priv WHERE Db = 'Kovra' "
      "ORDER BY User, Host, Table_name, Column_name");
  // ORDER BY follows numbers or a collation, while set_difference in Changes needs the order of
  // operator<. IDs 9 and 10 arrive in that order, but as text "10" sorts before "9".
  for (auto& [name, rows] : s) std::sort(rows.begin(), rows.end());
  return s;
}

TableChange Changes(const ServerState& before, const ServerState& after, const std::string& table) {
  const std::vector<std::string>& b = before.at(table);
  const std::vector<std::string>& a = after.at(table);
  TableChange c;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(c.added));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(c.removed));
  return c;
}

uint64_t RowId(const std::string& line) { return std::stoull(line.substr(0, line.find('\t'))); }

Instrument InstrumentValues(int firstHundredths, int stepHundredths) {
  Instrument out;
  for (int i = 0; i < kResultCount; ++i) {
    const int h = firstHundredths + i * stepHundredths;
    // Adding 100 and dropping the first digit keeps the leading zero of the hundredths: 605 gives
    // "6" and "105", so "6.05". This needs h to be zero or more.
    const std::string digits = std::to_string(h / 100) + "." + std::to_string(100 + h % 100).substr(1);
    // Parsed from the same digits that are written out, so the expected value carries no rounding
    // of its own from a division.
    std::from_chars(digits.data(), digits.data() + digits.size(), out.values[static_cast<size_t>(i)]);
    std::string comma = digits;
    comma[comma.find('.')] = ',';
    out.lines += comma + "\r\n";
    out.tabs += comma + "\t";
  }
  return out;
}

std::string Column(const std::string& table, const std::string& column, uint64_t id) {
  const auto rows = test::RootQuery("SELECT " + column + " FROM Kovra." + table + " WHERE ID = " + std::to_string(id));
  return rows.empty() ? std::string("(no row)") : rows[0];
}

void Journey::SetUp() {
  UiTest::SetUp();
  std::string said;
  ASSERT_EQ(test::RunScript("demo-data", {"folder", data.path()}, &said), 0) << said;
  // The demo Config.txt names a server on the default port: this one instead.
  std::string config = test::ReadFileBytes(data.file("Config.txt"));
  const size_t port = config.find("HostPort=");
  ASSERT_NE(port, std::string::npos);
  // The count ends before the newline, which stays, so the setting on the next line is not joined
  // to this one.
  config.replace(port, config.find('\n', port) - port, "HostPort=" + std::to_string(test::Server().port));
  test::WriteFileBytes(data.file("Config.txt"), config);

  // The demo rows as scripts/demo-data loads them, then the generated ones.
  for (const char* f : {"data.sql", "analyses.sql", "patients.sql"}) test::RootExecFile(SourceDir() + "/sql/demo/" + f);
  test::RootExecFile(std::string(KOVRA_TESTS_DIR) + "/data/generated-rows.sql");

  // The demo users, with passwords of this journey, made as Administrator
  // makes users.
  users = ReadDemoUsers();
  ASSERT_GE(users.size(), 5u) << "no USERS block in scripts/demo-data";
  DbConnection admin;
  ASSERT_EQ(Connect(admin, test::AdminParams()), 0);
  for (DemoUser& u : users) {
    // Accounts left over from a run that was cut short could otherwise get in the way of the
    // insert.
    DropAccounts(u.id);
    u.password = test::UniqueName("pw");
    ASSERT_EQ(InsertUserOn(admin.get(), UserRecord{u.id, Cp(u.lname), Cp(u.fname), Cp(u.mname), Cp(u.position), u.role},
                           u.password, 1),
              0)
        << u.id;
  }
  login = std::make_unique<CKovraDlg>(data.path());
  login->show();
  ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
}

void Journey::TearDown() {
  // Left to the destructor, the window would outlive both the accounts and the base class's
  // TearDown. This also runs when an assertion stopped SetUp halfway, with login still null and
  // some accounts not yet made.
  login.reset();
  for (const DemoUser& u : users) DropAccounts(u.id);
  UiTest::TearDown();
}

const DemoUser& Journey::User(const std::string& id) const {
  for (const DemoUser& u : users)
    if (u.id == id) return u;
  throw std::runtime_error("no demo user " + id);
}

bool Journey::Session(const std::string& id, const std::string& password,
                      const std::function<void(WCDMain&)>& body) {
  bool opened = false;
  // The handler is set up before the login click, and opened is read right after it, so the
  // session has to run within that click. A refused login leaves opened false.
  test::Drive<WCDMain>([&](WCDMain& main) {
    opened = true;
    // Cleared only once the window is open: after a refused login tabsSeen still holds the texts
    // of an earlier session.
    tabsSeen.clear();
    for (int i = 0; i < main.tabs()->bar()->count(); ++i) tabsSeen.push_back(main.tabs()->bar()->tabText(i));
    body(main);
    // A fatal assertion in a body leaves only that body, so the exit button is still pressed and
    // Session still returns true.
    Click(main.ui.Get<QPushButton>(main_ids::kExit));
    EXPECT_FALSE(main.isVisible());
  });
  Type(login->ui.Get<QComboBox>(login_ids::kUserList)->lineEdit(), QString::fromStdString(id));
  Type(login->ui.Get<QLineEdit>(login_ids::kPassword), QString::fromStdString(password));
  Click(login->ui.Get<QPushButton>(login_ids::kLogin));
  EXPECT_TRUE(opened) << id << " did not get the main window";
  EXPECT_FALSE(Login().connection.IsOpen());  // the session ended with the window
  return opened;
}

std::string Journey::SourceFile(const std::string& name, const std::string& bytes) {
  test::WriteFileBytes(files.file(name), bytes);
  return files.file(name);
}

std::vector<QString> TabTexts(RoleFlags role) {
  std::vector<QString> out;
  for (PageId id : TabsFor(role))
    for (const TabSpec& t : TabTable())
      if (t.page == id) out.push_back(QString::fromUtf8(t.text));
  return out;
}

void OpenTab(WCDMain& main, PageId id) {
  const int index = main.tabIndex(id);
  // A failed ASSERT leaves OpenTab alone, not the test: the caller goes on to its next step.
  ASSERT_GE(index, 0) << "no tab for the page";
  QTabBar* bar = main.tabs()->bar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  ASSERT_EQ(bar->currentIndex(), index);
  ASSERT_FALSE(main.page(id)->isHidden());
}

uint64_t AddSample(WCDMain2_SamplesEdit& page, const NewSample& s) {
  namespace se = samples_ids;
  Press(page, se::kAdd);
  if (s.type >= 0) Choose(page, se::kType, s.type);
  if (s.source >= 0) Choose(page, se::kSource, s.source);
  const std::pair<int, const QString&> fields[] = {{se::kSDate, s.sdate}, {se::kRnaq, s.rnaq}, {se::kRin, s.rin}};
  for (const auto& [field, text] : fields)
    if (!text.isEmpty()) Type(page, field, text);
  ClickPlace(page.tree(), s.place);
  Press(page, se::kSave);
  return page.editRecord().ID;  // the first save gave it
}

WCDSamplesShow* LastResults(QWidget* owner) {
  // A narrowed results window is a child of the window it came from, so a search through all
  // levels could return one of those. Children are listed in the order they were added, which puts
  // the newest last.
  const auto windows = owner->findChildren<WCDSamplesShow*>(Qt::FindDirectChildrenOnly);
  return windows.isEmpty() ? nullptr : windows.back();
}

std::vector<uint64_t> Ids(const WCDSamplesShow* window) {
  std::vector<uint64_t> ids;
  if (window)
    for (const SampleRecord& s : window->samples()) ids.push_back(s.ID);
  return ids;
}

std::vector<uint64_t> SqlSamples(const std::string& where, bool joinAnalyses) {
  std::vector<uint64_t> ids;
  const std::string join = joinAnalyses ? " JOIN Kovra.analysis a ON a.SID = s.ID" : "";
  // The join gives one row for each matching analysis, and DISTINCT folds a sample with two of
  // them into one. p.ID is selected because the rows are ordered by it; s.ID stands first because
  // RowId reads the first field.
  for (const std::string& row : test::RootQuery(Cp("SELECT DISTINCT s.ID, p.ID FROM Kovra.samples s JOIN Kovra.patients p "
                                                   "ON p.ID = s.PATID" + join + " WHERE " + where +
                                                   " ORDER BY p.ID, s.ID")))
    ids.push_back(RowId(row));
  return ids;
}

WCDSamplesShow* SearchNarrowAndReport(WCDMain& main, const std::string& report) {
  OpenTab(main, PageId::AnalysisSearch);
  auto* byResult = main.PageAs<WCDMain2_AnalysisSearch>(PageId::AnalysisSearch);
  Type(*byResult, analysis_search_ids::kLower, "0,5");
  Type(*byResult, analysis_search_ids::kUpper, "1");
  Press(*byResult, analysis_search_ids::kSearch);
  WCDSamplesShow* found = LastResults(byResult);
  EXPECT_NE(found, nullptr);
  if (!found) return nullptr;
  EXPECT_EQ(Ids(found), SqlSamples("a.RES0 BETWEEN 0.5 AND 1"));
  EXPECT_GT(Ids(found).size(), 5u);

  OpenTab(main, PageId::SamplesSearch2);
  Choose(*main.PageAs<Page>(PageId::SamplesSearch2), samples_search_ids::kType, 1);  // code 0: КМ
  OpenTab(main, PageId::AnalysisSearch2);
  auto* analyses2 = main.PageAs<Page>(PageId::AnalysisSearch2);
  // The field IDs run on by result: kLower belongs to result 0 and kLower + 1 to result 1, RES1 in
  // the SQL below.
  Type(*analyses2, analysis_search_ids::kLower + 1, "1");
  Type(*analyses2, analysis_search_ids::kUpper + 1, "3");
  Press(*found, results_ids::kBySamples);
  WCDSamplesShow* bySamples = LastResults(found);
  EXPECT_NE(bySamples, nullptr);
  if (!bySamples) return nullptr;
  EXPECT_EQ(Ids(bySamples), SqlSamples("a.RES0 BETWEEN 0.5 AND 1 AND s.TYPE = 0"));
  Press(*bySamples, results_ids::kByAnalyses);
  WCDSamplesShow* byBoth = LastResults(bySamples);
  EXPECT_NE(byBoth, nullptr);
  if (!byBoth) return nullptr;
  // Both result conditions name the same joined row, so one analysis has to meet both; two
  // analyses meeting one each are no match.
  EXPECT_EQ(Ids(byBoth), SqlSamples("a.RES0 BETWEEN 0.5 AND 1 AND s.TYPE = 0 AND a.RES1 BETWEEN 1 AND 3"));
  // Each step keeps some and leaves some.
  EXPECT_LT(Ids(bySamples).size(), Ids(found).size());
  EXPECT_LT(Ids(byBoth).size(), Ids(bySamples).size());
  EXPECT_GT(Ids(byBoth).size(), 1u);

  seams::AnswerFile(QString::fromStdString(report));
  Press(*byBoth, results_ids::kToFile);
  return byBoth;
}

std::vector<QString> WindowTexts(QWidget* window, bool shownOnly) {
  std::vector<QString> out;
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    // isVisibleTo asks whether w would show if the window did, so the window itself need not be on
    // the screen.
    if (shownOnly && w != window && !w->isVisibleTo(window)) continue;
    if (w->isWindow()) out.push_back(w->windowTitle());
    if (auto* e = qobject_cast<QLineEdit*>(w)) out.push_back(e->text());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) out.push_back(e->toPlainText());
    if (auto* l = qobject_cast<QLabel*>(w)) out.push_back(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out.push_back(b->text());
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i));
    if (auto* l = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text());
    if (auto* t = qobject_cast<QTreeWidget*>(w))
      for (QTreeWidgetItemIterator it(t); *it; ++it) out.push_back((*it)->text(0));
    if (auto* l = qobject_cast<CWListCtrl*>(w))
      for (int r = 0; r < l->count(); ++r)
        for (int c = 0; c < l->columnCount(); ++c) out.push_back(l->ItemText(r, c));
    if (auto* card = qobject_cast<WCDSample*>(w)) {
      card->grab();  // paints: what it shows now
      for (const std::string& line : card->shownTexts()) out.push_back(FromCp(line));
    }
  }
  return out;
}

std::vector<QString> PersonalTexts() {
  std::vector<QString> out;
  for (const std::string& row : test::RootQuery(
           "SELECT LNAME, FNAME, MNAME, DATE_FORMAT(BDATE, '%d.%m.%y'), DATE_FORMAT(BDATE, '%d.%m.%Y'), "
           "DATE_FORMAT(BDATE, '%e.%c.%Y') FROM Kovra.patients")) {
    std::vector<std::string> f;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, '\t');) f.push_back(field);
    if (f.size() != 6) continue;
    // Callers look for these texts as substrings, and a name of one or two letters would turn up
    // inside ordinary words. In cp1251 size() counts letters.
    if (f[0].size() >= 3) out.push_back(FromCp(f[0]));
    if (!f[1].empty()) out.push_back(FromCp(f[0] + " " + f[1]));
    // A zero date is no birth date; listed, it would match wherever an empty date is written that
    // way.
    if (f[4] != "00.00.0000") {
      // A birth date of 5 March 1950 gives "[05.03.50]", "05.03.1950" and "5.3.1950". The
      // two-digit form keeps its brackets, since bare it would match any other date written so.
      out.push_back("[" + QString::fromStdString(f[3]) + "]");  // as a patient list entry ends
      out.push_back(QString::fromStdString(f[4]));
      out.push_back(QString::fromStdString(f[5]));
    }
  }
  // unique drops only equal neighbours, so names and dates shared by several patients must be
  // sorted together first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace kovra::journey
