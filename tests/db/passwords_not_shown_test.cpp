/*
 * Runs logins and user changes that are made to fail, all with one secret password, then searches
 * the captured log and messages for it. For each case the captures are emptied, the call runs, the
 * log must have gained a line, and ExpectNowhere does the search. The case that kills the admin()
 * session comes last, so those before it run on a live one.
 */
#include <gtest/gtest.h>

#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/statement.h"
#include "db/users.h"
#include "support/test_env.h"

namespace kovra {
namespace {

// A password reaches the server only inside its own statement: whatever
// fails, neither the database log nor a message shows it, as typed or as
// escaped for the statement.
class PasswordsNotShown : public test::DbTest {
 protected:
  void ExpectNowhere(const std::string& password, const std::string& what) {
    std::string log;
    for (const std::string& l : capture->LogLines()) log += l + "\n";
    for (const std::string& form : {password, EscapePlain(password)}) {
      EXPECT_EQ(log.find(form), std::string::npos) << what << ": in the log:\n" << log;
      for (const std::string& m : capture->messages)
        EXPECT_EQ(m.find(form), std::string::npos) << what << ": in a message: " << m;
    }
  }
};

TEST_F(PasswordsNotShown, FailedLoginsAndUserChanges) {
  const std::string secret = "Secret'pw\\" + test::UniqueName("x");
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"login refused", [&] {
         DbConnection c;
         EXPECT_NE(Connect(c, test::ParamsFor("Administrator", secret)), 0);
       }},
      {"service connection refused", [&] {
         ConnectionParams p = test::ReadEverythingParams();
         p.password = secret;
         UserRecord r;
         EXPECT_EQ(LookUpUser(&p, "Administrator", r), UserLookup::NoConnection);
       }},
      {"account exists", [&] {
         std::string id = test::UniqueName("pwx");
         test::RootExec("CREATE USER '" + id + "'");
         UserRecord r;
         r.ID = id;
         EXPECT_NE(InsertUser(r, secret, 1), 0);
       }},
      {"no such account", [&] { EXPECT_NE(SetUserPassword(test::UniqueName("ghost"), secret), 0); }},
      {"connection lost", [&] {
         // Killed from outside by its thread ID: the client's handle still looks open until
         // InsertUser uses it.
         test::RootExec("KILL CONNECTION " + std::to_string(mysql_thread_id(admin())));
         UserRecord r;
         r.ID = test::UniqueName("pwy");
         EXPECT_NE(InsertUser(r, secret, 1), 0);
         EXPECT_NE(SetUserPassword("Administrator", secret), 0);
       }},
  };
  for (const Case& c : cases) {
    capture->ClearLog();
    capture->messages.clear();
    c.run();
    // An empty log would pass the search below with nothing checked.
    EXPECT_FALSE(capture->LogLines().empty()) << c.what << ": nothing logged";
    ExpectNowhere(secret, c.what);
  }
}

}  // namespace
}  // namespace kovra
