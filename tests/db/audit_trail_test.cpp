// The audit trail the server keeps (sql/trail.sql): every write of the
// program leaves exactly the rows it should, with who made it; so does any
// other client; nobody of the program can change it; and it reads back as
// the changes a user made.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "data_fixture.h"
#include "db/history.h"
#include "db/patients.h"
#include "db/samples.h"
#include "db/users.h"
#include "support/write_operations.h"

namespace kovra {
namespace {

using test::RootExec;
using test::RootQuery;

uint64_t TrailMark() { return std::stoull(RootQuery("SELECT IFNULL(MAX(ID), 0) FROM Kovra.audit_trail").at(0)); }

// The trail rows after the mark, one line each: table, row, action, the
// server account's user, the claim ("-": none) and the transaction, named
// T1, T2 … in order of appearance, so that rows of one transaction show it
// (a row written outside a transaction is one of its own).
std::vector<std::string> TrailSince(uint64_t mark) {
  std::vector<std::string> out;
  std::map<std::string, int> transactions;
  for (const std::string& row :
       RootQuery("SELECT TABLE_NAME, ROW_ID, ACTION, SUBSTRING_INDEX(SERVER_USER, '@', 1), "
                 "IFNULL(CLAIMED_USER, '-'), IFNULL(TRX_ID, CONCAT('row ', ID)) FROM Kovra.audit_trail WHERE ID > " +
                 std::to_string(mark) + " ORDER BY ID")) {
    const size_t tab = row.rfind('\t');
    const std::string trx = row.substr(tab + 1);
    if (!transactions.count(trx)) transactions[trx] = static_cast<int>(transactions.size()) + 1;
    std::string line = row.substr(0, tab) + "\tT" + std::to_string(transactions[trx]);
    for (char& c : line)
      if (c == '\t') c = ' ';
    out.push_back(line);
  }
  return out;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "\n  " + l;
  return s;
}

class AuditTrail : public test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    test::SeedRows(admin());
    service_ = test::ReadEverythingParams();
    service_.applicationUser = "ivanova";
    Login().serviceParams = service_;
  }
  std::string Service() const { return test::Server().serviceUser; }
  ConnectionParams service_;
};

// Every write path of the pages, by the statement functions they call, with
// the rows it leaves. Writes on the user's own connection are the user's
// (here Administrator); those through the service account carry the
// program's claim of the logged-in user.
TEST_F(AuditTrail, EveryWriteOfTheProgramLeavesExactlyItsRows) {
  using test::kSeedAnalysis;
  using test::kSeedPatient;
  using test::kSeedSample;
  struct Case {
    const char* name;
    std::function<int()> write;
    std::vector<std::string> rows;  // "%S" stands for the service account
  };
  auto user = [this] { return Login().connection.get(); };
  auto stored = [this](uint64_t id) {
    auto found = SamplesOf(id);
    return found.empty() ? SampleRecord{} : found[0];
  };
  const std::vector<Case> cases = {
      {"add a patient",
       [] {
         PatientRecord p = test::MakePatient("Новиков");
         return InsertPatient(p);
       },
       {"patients 3 INSERT Administrator - T1"}},
      {"edit a patient (replace)",
       [] {
         PatientRecord p = test::MakePatient("Иванова");
         p.ID = kSeedPatient;
         return ReplacePatient(p);
       },
       {"patients 1 DELETE Administrator - T1", "patients 1 INSERT Administrator - T1"}},
      {"change a patient's status", [] { return UpdatePatientStatus(kSeedPatient, 3, DbDate{2020, 1, 2}); },
       {"patients 1 UPDATE Administrator - T1"}},
      {"delete a patient with its samples", [] { return DeletePatient(kSeedPatient, 1); },
       {"analysis 100 DELETE Administrator - T1", "analysis 101 DELETE Administrator - T1",
        "samples 10 DELETE Administrator - T1", "samples 11 DELETE Administrator - T1",
        "patients 1 DELETE Administrator - T1"}},
      {"add a sample",
       [&] {
         SampleRecord s;
         ResetSampleRecord(s);
         s.PATID = kSeedPatient;
         return InsertSample(s, user(), 1);
       },
       {"samples 13 INSERT Administrator - T1"}},
      {"save a new sample (its first save, with its fields)",
       [&] {
         SampleRecord s;
         ResetSampleRecord(s);
         s.PATID = kSeedPatient;
         s.DESCR = "new";
         return InsertSample(s, user(), 1);
       },
       {"samples 13 INSERT Administrator - T1"}},
      {"edit a sample: place, then the row",
       [&] {
         SampleRecord s = stored(kSeedSample);
         s.LOCDESCR = "\\Все\\B\\";
         s.DESCR = "edited";
         int rc = UpdateSampleLocation(s.LOCDESCR, s.ID, s.LOCATION, s.LOCTYPE, s.SFORM, s.STORDATE);
         return rc != 0 ? rc : ReplaceSampleOn(user(), s);
       },
       {"samples 10 UPDATE Administrator - T1", "samples 10 DELETE Administrator - T2",
        "samples 10 INSERT Administrator - T2"}},
      {"delete a sample with its analyses",
       [&] { return InTransaction(user(), [&] { return DeleteSampleStrict(user(), kSeedSample); }); },
       {"analysis 100 DELETE Administrator - T1", "analysis 101 DELETE Administrator - T1",
        "samples 10 DELETE Administrator - T1"}},
      {"save a new analysis (its first save)",
       [&] {
         AnalysisRecord a;
         a.SID = kSeedSample;
         a.RES[0] = 1.5;
         return InTransaction(user(), [&] { return InsertAnalysis(user(), a); });
       },
       {"analysis 103 INSERT Administrator - T1"}},
      {"import values into a new analysis, then its first save",
       [&] {
         AnalysisRecord a;
         a.SID = kSeedSample;
         for (int i = 0; i < kResultCount; ++i) a.RES[static_cast<size_t>(i)] = i * 0.5;
         return InTransaction(user(), [&] { return InsertAnalysis(user(), a); });
       },
       {"analysis 103 INSERT Administrator - T1"}},
      {"edit an analysis",
       [&] {
         AnalysisRecord a = stored(kSeedSample).analyses.at(0);
         a.RES[3] = 42;
         return ReplaceAnalysisOn(user(), a);
       },
       {"analysis 100 DELETE Administrator - T1", "analysis 100 INSERT Administrator - T1"}},
      {"delete an analysis", [&] { return DeleteAnalysis(user(), kSeedAnalysis); },
       {"analysis 100 DELETE Administrator - T1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::EmptyDataTables(admin());
    for (const char* t : {"patients", "samples", "analysis"}) RootExec(std::string("ALTER TABLE Kovra.") + t + " AUTO_INCREMENT = 1");
    test::SeedRows(admin());
    const uint64_t mark = TrailMark();
    ASSERT_EQ(c.write(), 0);
    std::vector<std::string> expected;
    for (std::string row : c.rows) {
      if (size_t at = row.find("%S"); at != std::string::npos) row.replace(at, 2, Service());
      expected.push_back(row);
    }
    EXPECT_EQ(TrailSince(mark), expected) << Lines(TrailSince(mark));
  }
}

// A write the server refuses, or that is cut short before its commit,
// leaves no trail row: the trigger's row goes with the transaction.
TEST_F(AuditTrail, ARefusedReplaceLeavesNoRow) {
  const uint64_t mark = TrailMark();
  AnalysisRecord a = SamplesOf(test::kSeedSample).at(0).analyses.at(0);
  a.DESCR = std::string(70000, 'x');  // longer than the column
  EXPECT_NE(ReplaceAnalysisOn(admin(), a), 0);
  EXPECT_EQ(TrailSince(mark), std::vector<std::string>{});
}

// The users page's changes: each step that writes the row leaves its rows,
// the marks of an unfinished change included, and a compensation that
// takes a refused addition back leaves the row's deletion.
TEST_F(AuditTrail, UserChangesAndTheirCompensationsLeaveTheirRows) {
  const std::string id = test::UniqueName("trail"), renamed = test::UniqueName("trail_new");
  auto trail = [&](const std::function<int()>& change) {
    const uint64_t mark = TrailMark();
    EXPECT_EQ(change(), 0);
    std::vector<std::string> out;
    for (std::string line : TrailSince(mark)) {
      for (const std::string* name : {&renamed, &id})
        if (size_t at = line.find(*name); at != std::string::npos) line.replace(at, name->size(), name == &id ? "ID" : "NEW");
      out.push_back(line);
    }
    return out;
  };
  const std::vector<std::string> add = trail([&] { return InsertUser(UserRecord{id, "L", "", "", "", PRIV_ADD_PATIENTS}, "pw", 1); });
  EXPECT_EQ(add, (std::vector<std::string>{"users ID INSERT Administrator - T1", "users ID DELETE Administrator - T2",
                                           "users ID INSERT Administrator - T2"}))
      << Lines(add);
  const std::vector<std::string> change =
      trail([&] { return ReplaceUser(id, UserRecord{renamed, "L", "", "", "", PRIV_VIEW_USERS}); });
  EXPECT_EQ(change, (std::vector<std::string>{
                        "users ID DELETE Administrator - T1", "users ID INSERT Administrator - T1",  // marked
                        "users ID DELETE Administrator - T2", "users NEW INSERT Administrator - T2",  // renamed
                        "users NEW DELETE Administrator - T3", "users NEW INSERT Administrator - T3",  // unmarked
                    }))
      << Lines(change);
  EXPECT_EQ(trail([&] { return SetUserPassword(renamed, "other"); }), std::vector<std::string>{});
  const std::vector<std::string> remove = trail([&] { return DeleteUser(renamed, 1); });
  EXPECT_EQ(remove, (std::vector<std::string>{"users NEW DELETE Administrator - T1", "users NEW INSERT Administrator - T1",
                                              "users NEW DELETE Administrator - T2"}))
      << Lines(remove);

  // A manager whose new user's account cannot be made (a server account of
  // that name, not the program's, is there): the addition is taken back.
  const std::string op = test::UniqueName("op"), refused = test::UniqueName("refused");
  ASSERT_EQ(InsertUser(UserRecord{op, "", "", "", "", PRIV_EDIT_USERS | PRIV_ADD_PATIENTS}, "op", 1), 0);
  RootExec("CREATE USER '" + refused + "'@'localhost' IDENTIFIED BY 'x'");
  DbConnection opc;
  ASSERT_EQ(Connect(opc, test::ParamsFor(op, "op")), 0);
  const uint64_t mark = TrailMark();
  EXPECT_NE(InsertUserOn(opc.get(), UserRecord{refused, "", "", "", "", PRIV_ADD_PATIENTS}, "pw", 1), 0);
  std::vector<std::string> undone = TrailSince(mark);
  for (auto& line : undone) line.replace(line.find(refused), refused.size(), "ID"), line.replace(line.find(op), op.size(), "OP");
  EXPECT_EQ(undone, (std::vector<std::string>{"users ID INSERT OP - T1", "users ID DELETE OP - T2"})) << Lines(undone);
}

// Another client is recorded like the program: a write made with the
// mariadb command line, as its own account, without any claim.
TEST_F(AuditTrail, AWriteWithTheCommandLineClientIsInTheTrail) {
  test::ScratchDir dir;
  const std::string cnf = dir.file("admin.cnf");
  test::WriteFileBytes(cnf, "[client]\nuser=Administrator\npassword=" + test::Server().adminPassword +
                                "\nhost=127.0.0.1\nport=" + std::to_string(test::Server().port) + "\n");
  const uint64_t mark = TrailMark();
  const std::string command = "mariadb --defaults-file='" + cnf +
                              "' Kovra -e \"UPDATE patients SET COMMENT = 'by hand' WHERE ID = 1\" 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  std::string said;
  while (fgets(buf, sizeof buf, p)) said += buf;
  ASSERT_EQ(pclose(p), 0) << said;
  EXPECT_EQ(TrailSince(mark), std::vector<std::string>{"patients 1 UPDATE Administrator - T1"});
  std::vector<HistoryEntry> entries;
  ASSERT_EQ(SelectHistory(admin(), "patients", "1", entries), 0);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].action, TrailAction::Update);
  EXPECT_EQ(entries[0].after.at(9), (TrailField{"COMMENT", "by hand"}));
}

// Every column of every table is in the trail, byte for byte and double for
// double, whatever the text holds.
TEST_F(AuditTrail, KeepsEveryColumnExactly) {
  ASSERT_EQ(InsertUser(UserRecord{test::UniqueName("columns"), "L", "F", "M", "P", PRIV_VIEW_USERS}, "pw", 1), 0);
  for (const char* table : {"patients", "samples", "analysis", "users"}) {
    const auto columns = RootQuery(std::string("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                               "TABLE_SCHEMA = 'Kovra' AND TABLE_NAME = '") +
                                   table + "' ORDER BY ORDINAL_POSITION");
    const auto row = RootQuery(std::string("SELECT ROW_ID FROM Kovra.audit_trail WHERE TABLE_NAME = '") + table +
                               "' AND ACTION = 'INSERT' ORDER BY ID DESC LIMIT 1");
    ASSERT_EQ(row.size(), 1u) << table;
    std::vector<HistoryEntry> entries;
    ASSERT_EQ(SelectHistory(admin(), table, row[0], entries), 0) << table;
    ASSERT_FALSE(entries.empty()) << table;
    std::vector<std::string> keys;
    for (const TrailField& f : entries.back().after) keys.push_back(f.column);
    EXPECT_EQ(keys, columns) << table;
  }

  PatientRecord p = test::MakePatient(test::AllBytes().substr(0, 255));
  ASSERT_EQ(InsertPatient(p), 0);
  SampleRecord s = test::MakeSample(p.ID, 1);
  ASSERT_EQ(InsertSample(s, admin(), 1), 0);
  // IDs start again from 1 in every test: the newest change is this one.
  std::vector<HistoryEntry> entries;
  ASSERT_EQ(SelectHistory(admin(), "patients", std::to_string(p.ID), entries), 0);
  ASSERT_FALSE(entries.empty());
  ASSERT_EQ(entries[0].action, TrailAction::Insert);
  std::map<std::string, std::string> after;
  for (const TrailField& f : entries[0].after) after[f.column] = f.value;
  EXPECT_EQ(after["LNAME"], p.LNAME);
  EXPECT_EQ(after["DIAG_DESCR"], p.DIAG_DESCR);  // every byte 0x01 … 0xFF
  EXPECT_EQ(after["COMMENT"], p.COMMENT);
  EXPECT_EQ(after["BDATE"], "1960-02-29");

  const AnalysisRecord& a = s.analyses[0];
  ASSERT_EQ(SelectHistory(admin(), "analysis", std::to_string(a.ID), entries), 0);
  ASSERT_FALSE(entries.empty());
  ASSERT_EQ(entries[0].action, TrailAction::Insert);
  after.clear();
  for (const TrailField& f : entries[0].after) after[f.column] = f.value;
  EXPECT_EQ(after["EXTRADESCR"], a.EXTRADESCR);
  for (int i = 0; i < kResultCount; ++i)
    EXPECT_EQ(ParseDouble(after["RES" + std::to_string(i)]), a.RES[static_cast<size_t>(i)]) << "RES" << i;
}

// A replace reads as one change of the fields that changed, by whichever
// client in one transaction; the same statements in two transactions read
// as a deletion and an insertion.
TEST_F(AuditTrail, AReplaceInOneTransactionReadsAsOneChange) {
  AnalysisRecord a = SamplesOf(test::kSeedSample).at(0).analyses.at(0);
  const std::string id = std::to_string(a.ID);
  a.RES[7] = 7.125;
  a.DESCR = "corrected";
  ASSERT_EQ(ReplaceAnalysisOn(admin(), a), 0);

  // Earlier tests' rows of the same ID (IDs start again in every test) lie
  // below the seed's insertion.
  std::vector<HistoryEntry> entries;
  ASSERT_EQ(SelectHistory(admin(), "analysis", id, entries), 0);
  ASSERT_GE(entries.size(), 2u);
  const size_t earlier = entries.size() - 2;
  EXPECT_EQ(entries[1].action, TrailAction::Insert);
  const HistoryEntry& change = entries[0];
  EXPECT_EQ(change.action, TrailAction::Update);
  EXPECT_EQ(change.claimedUser, "");  // the user's own account claims nobody
  EXPECT_EQ(change.serverUser.substr(0, change.serverUser.find('@')), "Administrator");
  std::vector<std::string> changed;
  for (size_t i = 0; i < change.after.size(); ++i)
    if (change.before.at(i) != change.after[i]) changed.push_back(change.after[i].column);
  EXPECT_EQ(changed, (std::vector<std::string>{"DESCR", "RES7"}));

  // By hand, as root: one transaction, then two.
  DbConnection root = test::RootConnection();
  auto run = [&](const std::string& sql) { ASSERT_EQ(mysql_query(root.get(), sql.c_str()), 0) << mysql_error(root.get()); };
  const std::string copy = "CREATE TEMPORARY TABLE IF NOT EXISTS keep AS SELECT * FROM analysis WHERE ID = " + id;
  run(copy);
  run("START TRANSACTION");
  run("DELETE FROM analysis WHERE ID = " + id);
  run("INSERT INTO analysis SELECT * FROM keep");
  run("COMMIT");
  ASSERT_EQ(SelectHistory(admin(), "analysis", id, entries), 0);
  ASSERT_EQ(entries.size(), earlier + 3);
  EXPECT_EQ(entries[0].action, TrailAction::Update);
  run("DELETE FROM analysis WHERE ID = " + id);
  run("INSERT INTO analysis SELECT * FROM keep");
  ASSERT_EQ(SelectHistory(admin(), "analysis", id, entries), 0);
  ASSERT_EQ(entries.size(), earlier + 5);
  EXPECT_EQ(entries[0].action, TrailAction::Insert);
  EXPECT_EQ(entries[1].action, TrailAction::Delete);
  EXPECT_EQ(entries[0].serverUser, "root@localhost");
  // Two transactions one after the other on the same connection are two changes.
  for (const std::string& sql : std::vector<std::string>{"START TRANSACTION", "DELETE FROM analysis WHERE ID = " + id,
                                                         "COMMIT", "START TRANSACTION",
                                                         "INSERT INTO analysis SELECT * FROM keep", "COMMIT"})
    run(sql);
  ASSERT_EQ(SelectHistory(admin(), "analysis", id, entries), 0);
  ASSERT_EQ(entries.size(), earlier + 7);
  EXPECT_EQ(entries[0].action, TrailAction::Insert);
  EXPECT_EQ(entries[1].action, TrailAction::Delete);
}

// Rows of one transaction share its name and no other transaction's, on
// one connection or two side by side, whatever the session sets, and a
// connection killed in the middle of its transaction leaves nothing
// behind it.
TEST_F(AuditTrail, EachTransactionHasANameOfItsOwn) {
  const std::string one = "UPDATE patients SET COMMENT = CONCAT(COMMENT, 'x') WHERE ID = 1";
  const std::string two = "UPDATE patients SET COMMENT = CONCAT(COMMENT, 'y') WHERE ID = 2";
  const std::string p1 = "patients 1 UPDATE Administrator - ", p2 = "patients 2 UPDATE Administrator - ";
  struct Step {
    int connection;  // 0 or 1; -1 kills connection 1
    std::string sql;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> rows;
  } cases[] = {
      {"one after the other", {{0, "BEGIN"}, {0, one}, {0, one}, {0, "COMMIT"}, {0, "BEGIN"}, {0, one}, {0, "COMMIT"}},
       {p1 + "T1", p1 + "T1", p1 + "T2"}},
      {"rolled back, then committed",
       {{0, "BEGIN"}, {0, one}, {0, "ROLLBACK"}, {0, "START TRANSACTION"}, {0, one}, {0, two}, {0, "COMMIT"}},
       {p1 + "T1", p2 + "T1"}},
      {"outside a transaction", {{0, one}, {0, one}}, {p1 + "T1", p1 + "T2"}},
      {"autocommit off",
       {{0, "SET autocommit = 0"}, {0, one}, {0, two}, {0, "COMMIT"}, {0, one}, {0, "COMMIT"}, {0, "SET autocommit = 1"}},
       {p1 + "T1", p2 + "T1", p1 + "T2"}},
      {"session settings and user variables",
       {{0, "SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"},
        {0, "SET @audit_trail_transaction = 'x', @kovra_trx = 'x', @trx = 'x'"},
        {0, "BEGIN"}, {0, one}, {0, "COMMIT"}, {0, "BEGIN"}, {0, one}, {0, "COMMIT"},
        {0, "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"}},
       {p1 + "T1", p1 + "T2"}},
      {"two connections side by side",
       {{0, "BEGIN"}, {1, "BEGIN"}, {0, one}, {1, two}, {0, one}, {1, "COMMIT"}, {0, "COMMIT"}},
       {p1 + "T1", p2 + "T2", p1 + "T1"}},
      {"a connection killed in its transaction",
       {{1, "BEGIN"}, {1, two}, {0, "BEGIN"}, {0, one}, {-1, ""}, {0, one}, {0, "COMMIT"}, {0, "BEGIN"}, {0, one},
        {0, "COMMIT"}},
       {p1 + "T1", p1 + "T1", p1 + "T2"}},
  };
  for (const auto& c : cases) {
    DbConnection connections[2];
    for (auto& connection : connections) ASSERT_EQ(Connect(connection, test::AdminParams()), 0) << c.name;
    const uint64_t mark = TrailMark();
    for (const Step& step : c.steps) {
      if (step.connection < 0) {
        RootExec("KILL " + std::to_string(mysql_thread_id(connections[1].get())));
        continue;
      }
      MYSQL* m = connections[step.connection].get();
      EXPECT_EQ(mysql_query(m, step.sql.c_str()), 0) << c.name << ": " << step.sql << ": " << mysql_error(m);
    }
    EXPECT_EQ(TrailSince(mark), c.rows) << c.name << Lines(TrailSince(mark));
  }
}

// Archiving old rows keeps history whole: an archive account may only have
// the owner's procedure delete what is older than a year, and the trail
// says that it did; it can neither change nor delete a row itself.
TEST_F(AuditTrail, TheArchiveProcedureTakesOnlyOldRowsAndSaysSo) {
  const std::string archive = test::UniqueName("archive");
  RootExec("CREATE USER '" + archive + "'@'%' IDENTIFIED BY 'pw'");
  RootExec("GRANT SELECT ON Kovra.audit_trail TO '" + archive + "'@'%'");
  RootExec("GRANT EXECUTE ON PROCEDURE Kovra.archive_audit_trail TO '" + archive + "'@'%'");
  const std::string total = "SELECT COUNT(*) FROM Kovra.audit_trail WHERE TABLE_NAME <> 'audit_trail'";
  const std::string recent = RootQuery(total).at(0);
  RootExec("INSERT INTO Kovra.audit_trail (CHANGED_AT, SERVER_USER, TABLE_NAME, ROW_ID, ACTION) VALUES "
           "(UTC_TIMESTAMP(6) - INTERVAL 3 YEAR, 'old@host', 'patients', '999999', 'INSERT')");
  const std::string old = "SELECT COUNT(*) FROM Kovra.audit_trail WHERE ROW_ID = '999999'";
  ASSERT_EQ(RootQuery(old).at(0), "1");

  DbConnection c;
  ASSERT_EQ(Connect(c, test::ParamsFor(archive, "pw")), 0);
  for (const char* refused : {"DELETE FROM audit_trail WHERE ROW_ID = '999999'",
                              "UPDATE audit_trail SET ROW_ID = '1' WHERE ROW_ID = '999999'",
                              "CALL archive_audit_trail(UTC_TIMESTAMP(6))",
                              "CALL archive_audit_trail(UTC_TIMESTAMP(6) - INTERVAL 300 DAY)",
                              "CALL archive_audit_trail(NULL)"})
    EXPECT_NE(mysql_query(c.get(), refused), 0) << refused;
  ASSERT_EQ(RootQuery(old).at(0), "1");
  ASSERT_EQ(mysql_query(c.get(), "CALL archive_audit_trail(UTC_TIMESTAMP(6) - INTERVAL 2 YEAR)"), 0)
      << mysql_error(c.get());
  EXPECT_EQ(RootQuery(old).at(0), "0");
  EXPECT_EQ(RootQuery(total).at(0), recent);
  const auto said = RootQuery("SELECT SUBSTRING_INDEX(SERVER_USER, '@', 1), ACTION, JSON_VALUE(OLD_ROW, '$.archived_rows') "
                              "FROM Kovra.audit_trail WHERE TABLE_NAME = 'audit_trail' ORDER BY ID DESC LIMIT 1");
  EXPECT_EQ(said, std::vector<std::string>{archive + "\tDELETE\t1"});
  RootExec("DROP USER '" + archive + "'@'%'");
}

// The claim travels on the connection it was given to, escaped, and only
// there.
TEST_F(AuditTrail, TheClaimIsSentOnlyWhereItIsSet) {
  auto claim = [](const ConnectionParams& params) {
    DbConnection c;
    EXPECT_EQ(Connect(c, params), 0);
    EXPECT_EQ(mysql_query(c.get(), "SELECT IFNULL(@kovra_user, '(none)')"), 0);
    std::string value;
    if (MYSQL_RES* r = mysql_store_result(c.get())) {
      if (MYSQL_ROW row = mysql_fetch_row(r)) value = row[0];
      mysql_free_result(r);
    }
    return value;
  };
  ConnectionParams p = test::ReadEverythingParams();
  EXPECT_EQ(claim(p), "(none)");
  p.applicationUser = "o'neil\\\"" + Cp("Иванова");
  EXPECT_EQ(claim(p), p.applicationUser);
  EXPECT_EQ(claim(test::AdminParams()), "(none)");
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// History shows a patient's names and birth date only to roles that may see
// them, whoever reads; and a session's own clock dates no trail row.
TEST_F(AuditTrail, HistoryHidesPersonalFieldsAndKeepsTheServersTime) {
  PatientRecord p = test::MakePatient(Cp("Секретова"));
  ASSERT_EQ(InsertPatient(p), 0);
  struct Case { const char* who; RoleFlags role; bool personal; } cases[] = {
      {"superuser", PRIV_SUPERUSER, true},
      {"patients' editor who views users", PRIV_EDIT_PATIENT_ANY | PRIV_VIEW_USERS, true},
      {"auditor", PRIV_VIEW_USERS, false},
      {"observer", PRIV_VIEW_USERS | PRIV_VIEW_ALL_NONPERSONAL, false},
      {"user editor", PRIV_EDIT_USERS, false},
  };
  for (const Case& c : cases) {
    const std::string id = test::UniqueName("reader");
    ASSERT_EQ(InsertUser(UserRecord{id, "", "", "", "", c.role}, "pw", 1), 0) << c.who;
    DbConnection reader;
    ASSERT_EQ(Connect(reader, test::ParamsFor(id, "pw")), 0) << c.who;
    std::vector<HistoryEntry> entries;
    ASSERT_EQ(SelectHistory(reader.get(), "patients", std::to_string(p.ID), entries), 0) << c.who;
    ASSERT_FALSE(entries.empty()) << c.who;
    std::map<std::string, std::string> after;
    for (const TrailField& f : entries[0].after) after[f.column] = f.value;
    for (const char* personal : {"LNAME", "FNAME", "MNAME", "BDATE"})
      EXPECT_EQ(after.count(personal) == 1, c.personal) << c.who << " " << personal;
    EXPECT_EQ(after.count("DIAG_DESCR"), 1u) << c.who;
    if (c.personal) {
      EXPECT_EQ(after["LNAME"], p.LNAME) << c.who;
    }
  }

  const uint64_t before = TrailMark();
  ASSERT_EQ(Execute(admin(), "SET TIMESTAMP = UNIX_TIMESTAMP('2001-02-03 04:05:06')", "x"), 0);
  ASSERT_EQ(Execute(admin(), "UPDATE patients SET COMMENT = 'dated' WHERE ID = " + std::to_string(p.ID), "x"), 0);
  ASSERT_EQ(Execute(admin(), "SET TIMESTAMP = DEFAULT", "x"), 0);
  EXPECT_EQ(RootQuery("SELECT COUNT(*) FROM Kovra.audit_trail WHERE ID > " + std::to_string(before) +
                      " AND CHANGED_AT > UTC_TIMESTAMP(6) - INTERVAL 1 HOUR")
                .at(0),
            "1");
}

}  // namespace
}  // namespace kovra
