/*
 * Keeps one fixed table of tab texts, pages and required rights, and filters it by role. TabsFor
 * walks the table from top to bottom, so moving a row moves its tab, and a page the role lacks
 * shifts the later ones down.
 */
#include "app/main_tabs.h"

namespace kovra {

const std::vector<TabSpec>& TabTable() {
  // The four search pages share one right, so they appear or vanish together.
  static const std::vector<TabSpec> table = {
      {"Параметры", PageId::Parameters, Right::ChangeParameters},
      {"Пользователи", PageId::Users, Right::ViewUsers},
      {"Пациенты", PageId::Patients, Right::OpenPatientsPage},
      {"Редактир.образцов", PageId::SamplesEdit, Right::OpenSamplesEditor},
      {"Редактир.анализов", PageId::AnalysisEdit, Right::OpenAnalysisEditor},
      {"Поиск образцов", PageId::SamplesSearch, Right::Search},
      {"Поиск анализов", PageId::AnalysisSearch, Right::Search},
      {"Поиск2 образцов", PageId::SamplesSearch2, Right::Search},
      {"Поиск2 анализов", PageId::AnalysisSearch2, Right::Search},
  };
  return table;
}

std::vector<PageId> TabsFor(RoleFlags role) {
  std::vector<PageId> out;
  for (const TabSpec& t : TabTable())
    if (May(role, t.right)) out.push_back(t.page);
  return out;
}

}  // namespace kovra
