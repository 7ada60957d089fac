// Reading the audit trail back: its JSON objects and the rows of one
// transaction taken together.
#include <gtest/gtest.h>

#include "db/history.h"

namespace kovra {
namespace {

TEST(TrailValues, ParsesTheObjectsTheTriggersWrite) {
  struct Case {
    std::string json;
    bool ok;
    // Empty in every refused case, so a failed parse must not leave the pairs it had read before
    // the error.
    TrailValues values;
  } cases[] = {
      {R"({"ID": 7, "LNAME": "Ivanov", "RES0": -172459, "RES1": 1.7976931348623157e308, "BDATE": "1960-02-29"})",
       true,
       {{"ID", "7"}, {"LNAME", "Ivanov"}, {"RES0", "-172459"}, {"RES1", "1.7976931348623157e308"},
        {"BDATE", "1960-02-29"}}},
      {"{}", true, {}},
      {" { \"A\" :\"\" , \"B\":null } ", true, {{"A", ""}, {"B", ""}}},
      // Escapes back to bytes; bytes the server leaves as they are (cp1251,
      // 0x98 among them) stay.
      {"{\"T\": \"q\\\"b\\\\s\\/\\n\\r\\t\\b\\f\\u0001\\u001F\\u00e9\xC8\x98\"}", true,
       {{"T", std::string("q\"b\\s/\n\r\t\b\f\x01\x1F?\xC8\x98")}}},
      {"", false, {}},
      {"{", false, {}},
      {R"({"A": 1,})", false, {}},
      {R"({"A" 1})", false, {}},
      {R"({"A": "unterminated})", false, {}},
      {R"({"A": "\u12"})", false, {}},
      {R"({"A": "\x"})", false, {}},
      {R"({"A": 1} trailing)", false, {}},
      {R"([1, 2])", false, {}},
      {R"({"A": })", false, {}},
  };
  for (const Case& c : cases) {
    // The leftover entry shows that the parser replaces the map instead of adding to it, on
    // failure as well as on success.
    TrailValues out = {{"stale", "x"}};
    EXPECT_EQ(ParseTrailValues(c.json, out), c.ok) << c.json;
    EXPECT_EQ(out, c.values) << c.json;
  }
}

// Passing {} for before or after gives an empty optional, the side an insert or a delete doesn't
// have. The claimed user stays unset here; a test that needs it sets it on the result.
TrailRecord Row(uint64_t trx, TrailAction action, std::optional<TrailValues> before, std::optional<TrailValues> after,
                const std::string& user = "bob@localhost", const std::string& at = "2024-01-01 00:00:00.000001") {
  TrailRecord r;
  r.changedAt = at;
  r.serverUser = user;
  r.action = action;
  r.transaction = trx ? std::to_string(trx) : "";  // 0: outside a transaction
  r.before = std::move(before);
  r.after = std::move(after);
  return r;
}

// Rows of one transaction by one account are one change: the values before
// the first and after the last. Newest first.
TEST(TrailMerge, OneTransactionIsOneChange) {
  const TrailValues v1 = {{"ID", "1"}, {"A", "x"}}, v2 = {{"ID", "1"}, {"A", "y"}}, v3 = {{"ID", "1"}, {"A", "z"}};
  using A = TrailAction;
  // Rows go in oldest first and changes come out newest first. In "replaced in one transaction",
  // the delete of v1 and the insert of v2 share transaction 2 and become one update from v1 to v2,
  // listed ahead of transaction 1's insert. Rows without a transaction number are never joined,
  // nor are rows of different accounts. A row made and deleted in one transaction still counts as
  // a delete and shows v1, although the first row had no values before it.
  struct Case {
    const char* name;
    std::vector<TrailRecord> rows;
    // The action, then the values before and after it; a side that doesn't exist is expected as an
    // empty map.
    std::vector<std::pair<A, std::pair<TrailValues, TrailValues>>> changes;  // newest first
  } cases[] = {
      {"nothing", {}, {}},
      {"made", {Row(1, A::Insert, {}, v1)}, {{A::Insert, {{}, v1}}}},
      {"replaced in one transaction",
       {Row(1, A::Insert, {}, v1), Row(2, A::Delete, v1, {}), Row(2, A::Insert, {}, v2)},
       {{A::Update, {v1, v2}}, {A::Insert, {{}, v1}}}},
      {"deleted and made again in two",
       {Row(2, A::Delete, v1, {}), Row(3, A::Insert, {}, v2)},
       {{A::Insert, {{}, v2}}, {A::Delete, {v1, {}}}}},
      {"updated twice in one", {Row(4, A::Update, v1, v2), Row(4, A::Update, v2, v3)}, {{A::Update, {v1, v3}}}},
      {"updated then deleted in one", {Row(4, A::Update, v1, v2), Row(4, A::Delete, v2, {})}, {{A::Delete, {v1, {}}}}},
      {"made and deleted in one", {Row(5, A::Insert, {}, v1), Row(5, A::Delete, v1, {})}, {{A::Delete, {v1, {}}}}},
      {"two statements outside a transaction",
       {Row(0, A::Delete, v1, {}), Row(0, A::Insert, {}, v2)},
       {{A::Insert, {{}, v2}}, {A::Delete, {v1, {}}}}},
      {"the same transaction number from two accounts",
       {Row(6, A::Delete, v1, {}, "a@x"), Row(6, A::Insert, {}, v2, "b@y")},
       {{A::Insert, {{}, v2}}, {A::Delete, {v1, {}}}}},
  };
  for (const Case& c : cases) {
    const auto entries = MergeTrail(c.rows);
    // Fatal, because the loop below indexes the expected changes by the number of entries
    // returned.
    ASSERT_EQ(entries.size(), c.changes.size()) << c.name;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].action, c.changes[i].first) << c.name << " " << i;
      EXPECT_EQ(entries[i].before, c.changes[i].second.first) << c.name << " " << i;
      EXPECT_EQ(entries[i].after, c.changes[i].second.second) << c.name << " " << i;
    }
  }
}

// The two rows differ in time by one microsecond, and only the later one has a claimed user, so
// taking either value from the first row would fail here.
TEST(TrailMerge, AChangeIsTheLastRowsTimeAndAuthor) {
  TrailRecord del = Row(9, TrailAction::Delete, TrailValues{{"A", "1"}}, {}, "svc@h", "2024-01-01 10:00:00.000001");
  TrailRecord ins = Row(9, TrailAction::Insert, {}, TrailValues{{"A", "2"}}, "svc@h", "2024-01-01 10:00:00.000002");
  ins.claimedUser = "ivanova";
  const auto entries = MergeTrail({del, ins});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].changedAt, "2024-01-01 10:00:00.000002");
  EXPECT_EQ(entries[0].serverUser, "svc@h");
  EXPECT_EQ(entries[0].claimedUser, "ivanova");
}

// The quote in the row ID has to arrive escaped, as o\'neil, or it would end the SQL string early.
// Ordering by ID after the time settles rows with equal timestamps, and oldest first is the order
// MergeTrail is given its rows in.
TEST(TrailStatements, OneRowOfOneTableOldestFirst) {
  EXPECT_EQ(SelectTrailSql("users", "o'neil", EscapePlain),
            "SELECT ID, CHANGED_AT, SERVER_USER, IFNULL(CLAIMED_USER, ''), ACTION, TRX_ID, OLD_ROW, NEW_ROW "
            "FROM audit_history WHERE TABLE_NAME = 'users' AND ROW_ID = 'o\\'neil' ORDER BY CHANGED_AT, ID;");
  for (const char* table : {"patients", "samples", "analysis", "users"}) EXPECT_TRUE(IsTrailTable(table));
  // The match is exact: a capital letter, an empty name or a trailing semicolon is enough to be
  // refused.
  for (const char* table : {"audit_trail", "Patients", "", "users;"}) EXPECT_FALSE(IsTrailTable(table));
}

}  // namespace
}  // namespace kovra
