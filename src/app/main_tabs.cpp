#include "app/main_tabs.h"

namespace kovra {

const std::vector<TabSpec>& TabTable() {
  static const std::vector<TabSpec> table = {
      {"Параметры", PageId::Parameters, 0x400},
      {"Пользователи", PageId::Users, 0x700},
      {"Пациенты", PageId::Patients, 0x0B1 | 0x400},
      {"Редактир.образцов", PageId::SamplesEdit, 0x04E | 0x400},
      {"Редактир.анализов", PageId::AnalysisEdit, 0x048 | 0xC00},
      {"Поиск образцов", PageId::SamplesSearch, 0x0C8 | 0x400},
      {"Поиск анализов", PageId::AnalysisSearch, 0x0C8 | 0x400},
      {"Поиск2 образцов", PageId::SamplesSearch2, 0x0C8 | 0x400},
      {"Поиск2 анализов", PageId::AnalysisSearch2, 0x0C8 | 0x400},
  };
  return table;
}

std::vector<PageId> TabsFor(RoleFlags role) {
  std::vector<PageId> out;
  for (const TabSpec& t : TabTable())
    if (role & t.anyOf) out.push_back(t.page);
  return out;
}

}  // namespace kovra
