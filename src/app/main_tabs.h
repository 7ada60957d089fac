#pragma once
// Which tabs the main window offers for a privilege set, in their order.
#include <vector>

#include "db/users.h"
#include "pages/shared/rights.h"

namespace kovra {

enum class PageId {
  Parameters, Users, Patients, SamplesEdit, AnalysisEdit,
  SamplesSearch, AnalysisSearch, SamplesSearch2, AnalysisSearch2,
};

struct TabSpec {
  const char* text;  // UTF-8
  PageId page;
  Right right;       // the tab exists for roles with this right
};

const std::vector<TabSpec>& TabTable();

// The pages that get a tab, in tab order (tab index = position).
std::vector<PageId> TabsFor(RoleFlags role);

}  // namespace kovra
