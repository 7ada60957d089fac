/*
 * Checks how TabsFor turns role flags into the tabs of the main window, without a window or a
 * server. Comparing whole vectors fixes the order too.
 */
#include <gtest/gtest.h>

#include "app/main_tabs.h"
#include "db/users.h"

namespace kovra {
namespace {

TEST(MainTabs, TabsFollowThePrivileges) {
  using P = PageId;
  EXPECT_EQ(TabsFor(NormaliseRoleFlags(PRIV_SUPERUSER)),
            (std::vector<P>{P::Parameters, P::Users, P::Patients, P::SamplesEdit, P::AnalysisEdit,
                            P::SamplesSearch, P::AnalysisSearch, P::SamplesSearch2, P::AnalysisSearch2}));
  EXPECT_EQ(TabsFor(PRIV_VIEW_USERS), std::vector<P>{P::Users});
  EXPECT_EQ(TabsFor(PRIV_ADD_ANALYSES), std::vector<P>{P::AnalysisEdit});
  EXPECT_TRUE(TabsFor(0).empty());
  EXPECT_EQ(TabsFor(PRIV_ADD_SAMPLES), std::vector<P>{P::SamplesEdit});
  // This right opens the patients and all four searches, but neither the editors nor the users.
  EXPECT_EQ(TabsFor(PRIV_VIEW_ALL_NONPERSONAL),
            (std::vector<P>{P::Patients, P::SamplesSearch, P::AnalysisSearch, P::SamplesSearch2, P::AnalysisSearch2}));
}

}  // namespace
}  // namespace kovra
