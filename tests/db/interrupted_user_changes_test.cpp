#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/users.h"
#include "support/statement_steps.h"
#include "support/test_env.h"

namespace kovra {
namespace {

// Adding, changing, renaming and deleting a user are server account
// statements that commit one by one. The connection is killed between each
// pair of steps; what is left is read back, the users' list must never show
// it as a complete user unless it is exactly the user before or after the
// change, and making the same change again, as the users page would, must
// finish it.

// What the server holds of one login.
struct Facts {
  bool row = false;
  UnfinishedChange mark = UnfinishedChange::None;
  RoleFlags role = 0;
  std::string lname;
  bool account = false, localAccount = false;
  std::set<std::string> grants;  // both accounts, the login's name cut out
  bool operator==(const Facts&) const = default;

  bool ShownComplete() const { return row && mark == UnfinishedChange::None; }
  std::string Text() const {
    static const char* marks[] = {"", " (add unfinished)", " (change unfinished)", " (delete unfinished)"};
    std::string t = row ? "row " + RoleFlagsToText(role) + marks[static_cast<int>(mark)] : "no row";
    t += account ? (localAccount ? ", both accounts" : ", account '%' only")
                 : (localAccount ? ", account @localhost only" : ", no account");
    return t + ", " + std::to_string(grants.size()) + " grants";
  }
};

void PrintTo(const Facts& f, std::ostream* os) { *os << f.Text(); }

Facts Read(const std::string& id) {
  Facts f;
  auto rows = test::RootQuery("SELECT ROLE, LNAME FROM Kovra.users WHERE BINARY ID='" + id + "'");
  if (!rows.empty()) {
    f.row = true;
    auto tab = rows[0].find('\t');
    auto stored = static_cast<uint32_t>(std::stoul(rows[0].substr(0, tab)));
    f.mark = MarkOfStoredRole(stored);
    f.role = f.mark == UnfinishedChange::None ? stored : stored & 0xFFF;
    f.lname = rows[0].substr(tab + 1);
  }
  f.account = test::AccountExists(id, "%");
  f.localAccount = test::AccountExists(id, "localhost");
  for (const char* host : {"%", "localhost"}) {
    if (!test::AccountExists(id, host)) continue;
    for (std::string g : test::GrantsOf("'" + id + "'@'" + host + "'")) {
      g = g.substr(0, g.find(" TO "));
      f.grants.insert(std::string(host) + ": " + test::SortedColumns(g));
    }
  }
  return f;
}

bool CanConnect(const std::string& id, const std::string& pw) {
  DbConnection c;
  return Connect(c, test::ParamsFor(id, pw)) == 0;
}

UserRecord Make(const std::string& id, RoleFlags role, const char* lname) {
  UserRecord r;
  r.ID = id;
  r.LNAME = Cp(lname);
  r.FNAME = Cp("Анна");
  r.POSITION = Cp("лаборант");
  r.ROLE = role;
  return r;
}

// One kind of change: the logins it touches, how its user starts, the change
// itself, and the change made again from what the users' list then shows.
struct Change {
  const char* name;
  std::function<void(const std::string& a, const std::string& b)> start;
  std::function<int(const std::string& a, const std::string& b)> run;
  std::function<int(const std::string& a, const std::string& b)> again;
  const char* password;  // that the user logs in with afterwards; null: no user afterwards
};

std::vector<Change> Changes() {
  const RoleFlags before = PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_STATUS | PRIV_VIEW_USERS;
  const RoleFlags after = PRIV_ADD_SAMPLES | PRIV_VIEW_ALL_NONPERSONAL | PRIV_EDIT_SAMPLE_LOCATION;
  auto create = [=](const std::string& a, const std::string&) {
    ASSERT_EQ(InsertUser(Make(a, before, "Прежняя"), "pw0", 1), 0);
  };
  // The page edits the row it shows: the old login's while it is there.
  auto editShown = [=](const std::string& a, const std::string& b) {
    UserRecord shown;
    std::string id = LoadUserRecord(nullptr, a, shown) == 0 ? a : b;
    return ReplaceUser(id, Make(b, after, "Новая"));
  };
  return {
      {"add", [](const std::string&, const std::string&) {},
       [=](const std::string& a, const std::string&) { return InsertUser(Make(a, after, "Новая"), "pw1", 1); },
       [=](const std::string& a, const std::string&) { return InsertUser(Make(a, after, "Новая"), "pw1", 1); }, "pw1"},
      {"change", create, [=](const std::string& a, const std::string&) { return ReplaceUser(a, Make(a, after, "Новая")); },
       [=](const std::string& a, const std::string&) { return ReplaceUser(a, Make(a, after, "Новая")); }, "pw0"},
      {"rename", create, [=](const std::string& a, const std::string& b) { return ReplaceUser(a, Make(b, after, "Новая")); },
       editShown, "pw0"},
      {"delete", create, [](const std::string& a, const std::string&) { return DeleteUser(a, 1); },
       [](const std::string& a, const std::string&) { return DeleteUser(a, 1); }, nullptr},
  };
}

class InterruptedUserChanges : public test::DbTest {
 protected:
  void Reconnect() {
    Login().connection.Close();
    ASSERT_EQ(Connect(Login().connection, test::AdminParams()), 0);
  }
};

TEST_F(InterruptedUserChanges, ConnectionKilledBetweenStepsShowsWhatIsLeftAndTheSameChangeFinishes) {
  std::map<std::string, std::map<std::string, int>> seen;  // change -> state left -> times
  for (const Change& change : Changes()) {
    // The change once without a cut: its steps and the user it makes.
    std::string a = test::UniqueName("ua"), b = test::UniqueName("ub");
    change.start(a, b);
    int steps;
    {
      test::StatementSteps count;
      ASSERT_EQ(change.run(a, b), 0) << change.name;
      steps = count.count();
    }
    const Facts afterA = Read(a), afterB = Read(b);

    for (int cut = 0; cut < steps; ++cut) {
      std::string x = test::UniqueName("ua"), y = test::UniqueName("ub");
      change.start(x, y);
      const Facts beforeX = Read(x), beforeY = Read(y);
      std::string step;
      {
        test::StatementSteps steps([&](int s, MYSQL* c, std::string_view sql) {
          if (s == cut) {
            step = test::StepName(sql);
            test::RootExec("KILL CONNECTION " + std::to_string(mysql_thread_id(c)));
          }
        });
        EXPECT_NE(change.run(x, y), 0) << change.name << " cut before step " << cut;
      }
      const std::string where = std::string(change.name) + " cut before step " + std::to_string(cut) + " (" + step + ")";
      // What the users' list shows of each login: marked, or exactly as before or after.
      const Facts leftX = Read(x), leftY = Read(y);
      for (auto [left, before, after] : {std::tuple{&leftX, &beforeX, &afterA}, std::tuple{&leftY, &beforeY, &afterB}}) {
        if (left->ShownComplete()) {
          EXPECT_TRUE(*left == *before || *left == *after)
              << where << ": shown complete but is " << left->Text();
        }
        UserRecord shown;
        const std::string& id = left == &leftX ? x : y;
        if (left->row) {
          ASSERT_EQ(LookUpUser(&Login().serviceParams, id, shown), UserLookup::Found) << where;
          EXPECT_EQ(shown.unfinished, left->mark) << where;
        }
      }
      ++seen[change.name][leftX.Text() + " | " + leftY.Text()];

      // The same change again, on a new connection: finished.
      Reconnect();
      ASSERT_EQ(change.again(x, y), 0) << where << ": made again";
      const Facts doneX = Read(x), doneY = Read(y);
      EXPECT_EQ(doneX, afterA) << where << ": " << doneX.Text() << " instead of " << afterA.Text();
      EXPECT_EQ(doneY, afterB) << where << ": " << doneY.Text() << " instead of " << afterB.Text();
      if (change.password) {
        const std::string& login = afterB.row ? y : x;
        EXPECT_TRUE(CanConnect(login, change.password)) << where;
      }
      if (HasFailure()) return;
    }
  }
  // What a cut leaves, for docs/reliability.md.
  for (const auto& [change, states] : seen)
    for (const auto& [state, times] : states) std::printf("%-7s %3dx  %s\n", change.c_str(), times, state.c_str());
}

}  // namespace
}  // namespace kovra
