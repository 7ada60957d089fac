// At the freezer: a sheet of labels to PDF, and a place's contents moved,
// against one raw UPDATE of the same rows, in one run:
//   kovra_bench_freezer PORT ADMIN_PASSWORD_FILE
// Prints "LabelSheet: …" and "MoveLocation: ratio R.RR (raw X ms, ours Y ms)".
// The moved samples are added for the run and deleted after it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "db/place_contents.h"
#include "db/records.h"
#include "pages/labels/LabelPages.h"
#include "pages/locations/move_plan.h"

namespace kovra {
namespace {

// Times two jobs and prints the medians: writing label PDFs, and swapping the place prefix of
// sample rows. main connects first, then runs LabelSheet, which needs no database, and
// MoveLocation, which borrows that connection. Check ends the process at the first failed step, so
// the printed figures come from rounds that succeeded. The move steps share the same rows, and
// each starts from where the one before left them.
constexpr int kLabels = 96, kMoved = 2000, kRounds = 7;

double Ms(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's vector keeps its order; v must not be empty. An even count
// gives the upper middle: 14 timings yield index 7, the eighth smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Check(bool ok, const char* what, MYSQL* c = nullptr) {
  if (ok) return;
  std::fprintf(stderr, "kovra_bench_freezer: %s%s%s\n", what, c ? ": " : "", c ? mysql_error(c) : "");
  std::exit(3);
}

void LabelSheet() {
  Configuration cfg;
  std::vector<LabelContent> labels;
  for (int i = 0; i < kLabels; ++i) {
    SampleRecord s;
    ResetSampleRecord(s);
    s.ID = 100000 + static_cast<uint64_t>(i) * 37;
    s.PATID = 5000 + static_cast<uint64_t>(i);
    // Days stop at 28, so they exist in each month: i = 30 gives month 7, day 3.
    s.SDATE = {2024, 1 + i % 12, 1 + i % 28};
    labels.push_back(LabelFor(s, nullptr, cfg, PRIV_SUPERUSER, false));
  }
  const QString pdf = QDir::tempPath() + QStringLiteral("/kovra-bench-labels-%1.pdf").arg(QCoreApplication::applicationPid());
  std::vector<double> sheet, roll;
  LabelSettings a4, tape;
  tape.medium = LabelMedium::kRoll;
  for (int r = 0; r < kRounds; ++r) {
    sheet.push_back(Ms([&] { Check(WriteLabelsPdf(pdf, a4, labels), "cannot write the sheet"); }));
    roll.push_back(Ms([&] { Check(WriteLabelsPdf(pdf, tape, labels), "cannot write the roll"); }));
  }
  std::filesystem::remove(pdf.toStdString());
  std::printf("LabelSheet: %d labels to PDF, A4 3x8 %.2f ms, roll 50x25 mm %.2f ms (%.2f ms a label)\n", kLabels,
              Median(sheet), Median(roll), Median(sheet) / kLabels);
}

void MoveLocation(MYSQL* c) {
  const std::string a = Cp("\\Все\\Стенд A\\"), b = Cp("\\Все\\Стенд B\\");
  const std::string below[] = {"", Cp("Полка 1\\Коробка 1\\"), Cp("Полка 1\\Коробка 2\\"), Cp("Полка 2\\")};
  std::string insert = "INSERT INTO samples (PATID, LOCDESCR) VALUES ";
  const Escape esc = EscapeOn(c);
  // Cycles through the four endings, so 500 rows land in each place, the first being a itself. The
  // paths are full of backslashes, which a MySQL literal would consume unescaped.
  for (int i = 0; i < kMoved; ++i) insert += (i ? ", (0, '" : "(0, '") + esc(a + below[i % 4]) + "')";
  Check(mysql_query(c, (insert + ";").c_str()) == 0, "cannot add the samples", c);
  std::set<std::string> tree = {Cp("\\Все\\"), a, b};
  // Adds each sub-place and its first level under both a and b: "Полка 1\Коробка 1\" also adds
  // "Полка 1\". The set drops repeats, leaving 11 places in all.
  for (const std::string& place : {a, b})
    for (const std::string& sub : below)
      if (!sub.empty()) tree.insert(place + sub), tree.insert(place + sub.substr(0, sub.find('\\') + 1));

  // Ours: what the user's OK runs (read, plan, locked recount, updates);
  // raw: one UPDATE of the same rows back.
  auto ours = [&] {
    std::vector<PlaceCount> stored;
    Check(SelectPlaceContents(c, a, stored) == 0, "cannot read the place", c);
    const MovePlan plan = PlanMove(a, b, stored, tree);
    // Holds only if the insert or the previous raw step left all 2000 rows under a.
    Check(plan.total == kMoved, "not every sample planned");
    Check(MovePlaceContents(c, a, plan.moves) == 0, "the move failed", c);
  };
  auto raw = [&] {
    // SUBSTRING counts from 1, so size + 1 is the first character after the prefix, as long as a
    // character takes one byte. BINARY compares exact bytes, whatever the column's collation.
    const std::string sql = "UPDATE samples SET LOCDESCR = CONCAT('" + esc(a) + "', SUBSTRING(LOCDESCR, " +
                            std::to_string(b.size() + 1) + ")) WHERE BINARY LEFT(LOCDESCR, " +
                            std::to_string(b.size()) + ") = '" + esc(b) + "';";
    Check(mysql_query(c, sql.c_str()) == 0 && mysql_affected_rows(c) == kMoved, "the raw update failed", c);
  };
  // The same in one transaction, as the move's trail rows are written.
  auto rawInTransaction = [&] {
    Check(mysql_query(c, "START TRANSACTION;") == 0, "no transaction", c);
    const std::string sql = "UPDATE samples SET LOCDESCR = CONCAT('" + esc(a) + "', SUBSTRING(LOCDESCR, " +
                            std::to_string(b.size() + 1) + ")) WHERE BINARY LEFT(LOCDESCR, " +
                            std::to_string(b.size()) + ") = '" + esc(b) + "';";
    Check(mysql_query(c, sql.c_str()) == 0 && mysql_affected_rows(c) == kMoved, "the raw update failed", c);
    Check(mysql_query(c, "COMMIT;") == 0, "no commit", c);
  };
  std::vector<double> o, r, t;
  // Ours moves a to b and either raw form moves the rows back, so they must alternate: a second
  // ours in a row would find a empty and stop at the total check. The round ends with the rows
  // under a, where the delete below looks for them.
  for (int i = 0; i < kRounds; ++i) {
    o.push_back(Ms(ours));
    r.push_back(Ms(raw));
    o.push_back(Ms(ours));
    t.push_back(Ms(rawInTransaction));
  }
  std::printf("MoveLocation/transaction: ratio %.2f (raw in one transaction %.2f ms, ours %.2f ms)\n",
              Median(o) / Median(t), Median(t), Median(o));
  const std::string remove = "DELETE FROM samples WHERE BINARY LEFT(LOCDESCR, " + std::to_string(a.size()) + ") = '" +
                             esc(a) + "';";
  Check(mysql_query(c, remove.c_str()) == 0, "cannot delete the samples", c);
  std::printf("MoveLocation: ratio %.2f (raw %.2f ms, ours %.2f ms) for %d samples in %zu places\n",
              Median(o) / Median(r), Median(r), Median(o), kMoved, std::size(below));
}

}  // namespace
}  // namespace kovra

int main(int argc, char** argv) {
  using namespace kovra;
  // Must come before QApplication is built, which picks its platform then; a value already set
  // wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt sees only the program name, and keeps a reference to this count, so it must outlive app.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: kovra_bench_freezer PORT ADMIN_PASSWORD_FILE\n");
    return 1;
  }
  ConnectionParams params;
  params.host = "127.0.0.1";
  params.port = std::stoi(argv[1]);
  params.user = "Administrator";
  params.database = "Kovra";
  // Reads up to the first whitespace, so a trailing newline stays out of the password.
  std::ifstream(argv[2]) >> params.password;
  DbConnection c;
  Check(Connect(c, params) == 0, "cannot connect to the benchmark server");
  LabelSheet();
  MoveLocation(c.get());
  return 0;
}
