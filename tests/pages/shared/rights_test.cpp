/*
 * Checks which actions the role bits allow, by calling the rights functions directly and comparing
 * the answers with tables written out here. The first test walks RightsTable, finds the expected
 * row by the rule's name and asks May once per role. The second covers the checks that take a
 * second argument, where the same bits can get two answers. The tests share no state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "db/users.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {

// Every rule for the demo roles, as one table: a row per rule, a column per
// role, x where the rule holds.
TEST(Rights, EveryRuleForEveryDemoRole) {
  // Used only to name the role in a failure message. The order must match bits below and the
  // columns of the expected table.
  const char* roles[] = {"ivanova", "smirnova", "petrov", "sokolova", "volkov", "kuznetsov", "orlov"};
  const RoleFlags bits[] = {
      NormaliseRoleFlags(PRIV_SUPERUSER),                                                             // head of the lab
      NormaliseRoleFlags(PRIV_ADD_PATIENTS | PRIV_EDIT_PATIENT_STATUS | PRIV_EDIT_PATIENT_ANY | PRIV_VIEW_USERS),  // clinician
      PRIV_ADD_SAMPLES | PRIV_EDIT_SAMPLE_LOCATION | PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL,  // assistant
      PRIV_EDIT_ANALYSIS_RESULTS | PRIV_VIEW_ALL_NONPERSONAL,                                         // results only
      PRIV_VIEW_ALL_NONPERSONAL | PRIV_VIEW_USERS,                                                    // observer
      PRIV_ADD_ANALYSES,                                                                              // analyst
      PRIV_VIEW_USERS,                                                                                // secretary
  };
  //                                          iv sm pe so vo ku or
  const std::map<std::string, std::string> expected = {
      {"SeePersonalData",                   "x  x  .  .  .  .  ."},
      {"SeePatientDetails",                 "x  x  x  x  x  .  ."},
      {"SeeSampleDetails",                  "x  .  x  x  x  .  ."},
      {"ReadSamples",                       "x  .  x  x  x  .  ."},
      {"SeeResults",                        "x  .  x  x  x  .  ."},
      {"ReadHistory",                       "x  x  .  .  x  .  x"},
      {"AddPatient",                        "x  x  .  .  .  .  ."},
      {"EnterPatientData",                  "x  x  .  .  .  .  ."},
      {"EnterPatientStatus",                "x  x  .  .  .  .  ."},
      {"EditPatientStatus",                 "x  x  .  .  .  .  ."},
      {"RewritePatient",                    "x  x  .  .  .  .  ."},
      {"OpenPatient",                       "x  x  x  x  x  .  ."},
      {"AddSample",                         "x  .  x  .  .  .  ."},
      {"SaveNewSample",                     "x  .  x  .  .  .  ."},
      {"MoveSample",                        "x  .  x  .  .  .  ."},
      {"EditSample",                        "x  .  .  .  .  .  ."},
      {"ChooseLocation",                    "x  .  x  x  x  .  ."},
      {"AddAnalysis",                       "x  .  .  .  .  x  ."},
      {"SaveNewAnalysis",                   "x  .  x  x  .  x  ."},
      {"EditResults",                       "x  .  x  x  .  .  ."},
      {"EditAnalysis",                      "x  .  .  .  .  .  ."},
      {"OpenPatientsPage",                  "x  x  x  x  x  .  ."},
      {"OpenSamplesEditor",                 "x  .  x  x  .  .  ."},
      {"OpenAnalysisEditor",                "x  .  x  x  .  x  ."},
      {"Search",                            "x  .  x  x  x  .  ."},
      {"ViewUsers",                         "x  x  .  .  x  .  x"},
      {"EditUsers",                         "x  .  .  .  .  .  ."},
      {"ChangeParameters",                  "x  .  .  .  .  .  ."},
  };
  // Together with the lookup by name below, this makes a rule added without a row, or a row left
  // behind by a removed rule, fail the test.
  ASSERT_EQ(expected.size(), RightsTable().size()) << "every rule has its row here";
  for (const RightRule& rule : RightsTable()) {
    SCOPED_TRACE(rule.name);
    // Fatal on purpose: at() on the next line throws for a name that is not in the map.
    ASSERT_EQ(expected.count(rule.name), 1u);
    const std::string& row = expected.at(rule.name);
    // Marks stand three characters apart, so role r is read at r * 3. For AddSample and petrov, r
    // is 2 and row[6] is 'x', so May must return true; for smirnova row[3] is '.', so it must
    // return false.
    for (size_t r = 0; r < std::size(bits); ++r)
      EXPECT_EQ(May(bits[r], rule.right), row[r * 3] == 'x') << roles[r];
  }
}

// The rules that also weigh the record just added.
TEST(Rights, TheRecordJustAddedIsTheUsersOwn) {
  // Each pair holds the answer for false and then for true as the second argument.
  // PRIV_ADD_ANALYSES alone gives no say over results already stored, yet does over those of the
  // record just added.
  struct Case {
    RoleFlags role;
    bool results, resultsJustAdded, fields, fieldsJustAdded;
  } cases[] = {
      {PRIV_ADD_ANALYSES, false, true, false, true},
      {PRIV_EDIT_ANALYSIS_RESULTS, true, true, false, true},
      {PRIV_EDIT_SAMPLE_ANALYSIS_ANY, true, true, true, true},
      {PRIV_VIEW_ALL_NONPERSONAL, false, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayChangeResults(c.role, false), c.results) << c.role;
    EXPECT_EQ(MayChangeResults(c.role, true), c.resultsJustAdded) << c.role;
    EXPECT_EQ(MayChangeAnalysisFields(c.role, false), c.fields) << c.role;
    EXPECT_EQ(MayChangeAnalysisFields(c.role, true), c.fieldsJustAdded) << c.role;
    // Sample fields share the expected value of the analysis fields, and are asked only for a
    // record that was not just added.
    EXPECT_EQ(MayChangeSampleFields(c.role, false), c.fields) << c.role;
  }
}

}  // namespace
}  // namespace kovra
