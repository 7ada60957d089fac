#pragma once
// What the users page decides without widgets.
#include <array>
#include <string>

#include "db/users.h"

namespace kovra {

// The filter group's texts (cp1251): login, last, first, middle name, job
// title, privileges (the 12-letter form).
struct UserFilterTexts {
  std::string login, lname, fname, mname, position, privileges;
};

// Trims the texts (in place) and builds the filter: prefix masks, names as a
// group, privileges as "has at least these bits".
UserFilter BuildUserFilter(UserFilterTexts& texts);

// Columns "Login", "ФИО", "Должность", "Права" of one row (cp1251).
std::array<std::string, 4> UserRowTexts(const UserRecord& r);

struct UserButtons {
  bool add = false;
  bool remove = false;
  bool edit = false;
  bool viewOnly = false;  // the edit button reads "Просмотр"
};
UserButtons UserButtonsFor(RoleFlags role);

// Login names compared with letter case ignored (cp1251 texts: Latin and
// Cyrillic letters, Ё and ё excepted).
bool SameLoginIgnoringCase(const std::string& a, const std::string& b);

// Administrator cannot be deleted: its ID in any letter case.
bool IsAdministratorId(const std::string& id);

}  // namespace kovra
