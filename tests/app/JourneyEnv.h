#pragma once
// What the journeys share: the demo data folder and the demo data on the
// test server with generated rows beside it, the demo users, a session from
// the login window through the main window, the server's tables read with
// plain SQL, and the hands of a user (tabs, buttons, fields, combos, the
// location tree).
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CKovraDlg.h"
#include "app/WCDMain.h"
#include "db/records.h"
#include "frame/WindowFrame.h"
#include "frame/Windows.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"


namespace kovra {

class CWLocationTree;
class WCDMain2_SamplesEdit;
class WCDSamplesShow;

namespace journey {

// A user of the demo set (scripts/demo-data, its USERS block).
struct DemoUser {
  std::string id;  // the demo login
  std::string lname, fname, mname, position;  // UTF-8
  RoleFlags role = 0;
  std::string password;  // made for the journey
};

// The rows of the program's tables and the server's accounts and grants,
// each as the text lines of a plain SELECT, sorted.
using ServerState = std::map<std::string, std::vector<std::string>>;
ServerState ReadServerState();

// Lines of a table that only `after` holds (added or changed rows) and that
// only `before` holds (removed or changed rows).
struct TableChange {
  std::vector<std::string> added, removed;
};
TableChange Changes(const ServerState& before, const ServerState& after, const std::string& table);
// The first field of a row line (its ID).
uint64_t RowId(const std::string& line);

// 200 result values as an instrument writes them, with decimal commas: one a
// line (CR LF) and tab-separated. Value i is (first + i * step) hundredths.
struct Instrument {
  std::array<double, kResultCount> values;
  std::string lines, tabs;
};
Instrument InstrumentValues(int firstHundredths, int stepHundredths);

// One column of one row, read as root (cp1251).
std::string Column(const std::string& table, const std::string& column, uint64_t id);

class Journey : public test::UiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  const DemoUser& User(const std::string& login) const;
  // Logs in through the login window as a user would, works in the main
  // window, and leaves it with "Выйти". False when the main window never
  // opened (the test has failed then).
  bool Session(const std::string& login, const std::string& password, const std::function<void(WCDMain&)>& body);
  bool Session(const DemoUser& u, const std::function<void(WCDMain&)>& body) {
    return Session(u.id, u.password, body);
  }

  // A file of the journey's own, outside the data folder.
  std::string SourceFile(const std::string& name, const std::string& bytes);

  std::unique_ptr<CKovraDlg> login;
  std::vector<DemoUser> users;
  test::ScratchDir files;
  std::vector<QString> tabsSeen;  // the tab texts of the last session
};

// What an import into an analysis just added says ("Добавить" comes first
// for a sample without analyses, whose page shows no fields before).
extern const char kNewRecordMessage[];

// The tab texts the main window offers for a privilege set, in order.
std::vector<QString> TabTexts(RoleFlags role);

// The hands of a user (the test support's), and the tab strip's.
using namespace test;
// Clicks the page's tab; the page must show.
void OpenTab(WCDMain& main, PageId id);
// A sample added on the samples editor for the patient it shows: its fields
// as the user fills them (an empty text or -1 is left alone), placed in the
// Locations tree, saved. Its ID.
struct NewSample {
  int type = -1, source = -1;
  QString sdate{}, rnaq{}, rin{};
  std::vector<const char*> place{};
};
uint64_t AddSample(WCDMain2_SamplesEdit& page, const NewSample& sample);
// The results window the page opened last (null when none).
WCDSamplesShow* LastResults(QWidget* owner);

// Sample IDs of a results window, in its order.
std::vector<uint64_t> Ids(const WCDSamplesShow* window);
// Sample IDs in the order the search pages list them (by patient, then
// sample), as plain SQL finds them: `where` is a condition on patients p,
// samples s and, when joinAnalyses, their analyses a.
std::vector<uint64_t> SqlSamples(const std::string& where, bool joinAnalyses = true);

// The road of a result search: "Поиск анализов" finds the samples with
// result 0 from 0.5 to 1, the results window is narrowed by "Поиск2
// образцов" (bone marrow) and that window by "Поиск2 анализов" (result 1
// from 1 to 3); the last one writes its report to `report`. Each window
// holds what SQL finds. Returns the last window.
WCDSamplesShow* SearchNarrowAndReport(WCDMain& main, const std::string& report);

// Every text the user can be shown in a window and below it: fields, list
// cells, combo entries, labels, card lines, titles. Hidden controls count
// too (a page on another tab is a click away), unless shownOnly.
std::vector<QString> WindowTexts(QWidget* window, bool shownOnly = false);
// The patients' names and birth dates as the program writes them anywhere
// (every patient on the server).
std::vector<QString> PersonalTexts();

}  // namespace journey
}  // namespace kovra
