#pragma once
// What the users page decides without widgets.
#include <array>
#include <string>
#include <vector>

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

// Columns "Login", "ФИО", "Должность", "Права" of one row (cp1251); a user
// whose last change did not finish says so after its rights.
std::array<std::string, 4> UserRowTexts(const UserRecord& r);
std::string UnfinishedChangeText(UnfinishedChange change);

// The login names a new user may not take: all but those of additions cut
// short, which adding the same user again finishes.
std::vector<std::string> NamesTakenForAdding(const std::vector<std::string>& loginNames,
                                             const std::vector<UserRecord>& unfinished);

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
