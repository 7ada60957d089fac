/*
 * Turns the texts typed into a user filter into masks and flags, and user records into row texts,
 * button states and lists of taken logins, without touching widgets or the database.
 * BuildUserFilter runs its input through Trim first, so a field of blanks counts as not filled in,
 * and then widens logins, names and positions through Prefix.
 */
#include "pages/users/users_logic.h"
#include "pages/shared/rights.h"

#include "config/cp1251.h"

namespace kovra {
namespace {

void Trim(std::string& s) {
  const char* blanks = " \t\r\n\v\f";
  // For a text of blanks alone find_last_not_of returns npos, and npos + 1 wraps to 0, so
  // everything is erased. The next line then meets an empty string and removes nothing.
  s.erase(s.find_last_not_of(blanks) + 1);
  s.erase(0, s.find_first_not_of(blanks) == std::string::npos ? s.size() : s.find_first_not_of(blanks));
}

// The text as a prefix mask: "*" appended unless it ends in one already.
std::string Prefix(const std::string& s) {
  if (s.empty()) return "*";
  return s.back() == '*' ? s : s + "*";
}

}  // namespace

UserFilter BuildUserFilter(UserFilterTexts& t) {
  for (std::string* s : {&t.login, &t.lname, &t.fname, &t.mname, &t.position, &t.privileges}) Trim(*s);
  UserFilter f;
  InitUserFilter(f);
  if (!t.login.empty()) f.useID = 1, f.IDMask = Prefix(t.login);
  // One filled name switches on all three masks, the empty ones becoming "*". A last name "Iv"
  // alone gives "Iv*", "*", "*".
  if (!t.lname.empty() || !t.fname.empty() || !t.mname.empty()) {
    f.useNames = 1;
    f.LNAMEMask = Prefix(t.lname);
    f.FNAMEMask = Prefix(t.fname);
    f.MNAMEMask = Prefix(t.mname);
  }
  if (!t.position.empty()) f.usePOSITION = 1, f.POSITIONMask = Prefix(t.position);
  if (!t.privileges.empty()) f.useROLE = 1, f.ROLEMask = RoleFlagsFromText(t.privileges);
  return f;
}

std::string UnfinishedChangeText(UnfinishedChange change) {
  switch (change) {
    case UnfinishedChange::None: return {};
    case UnfinishedChange::Add: return Cp("добавление не завершено");
    case UnfinishedChange::Change: return Cp("изменение не завершено");
    case UnfinishedChange::Delete: return Cp("удаление не завершено");
  }
  return {};
}

std::array<std::string, 4> UserRowTexts(const UserRecord& r) {
  std::string rights = RoleFlagsToText(r.ROLE);
  if (r.unfinished != UnfinishedChange::None) rights += " (" + UnfinishedChangeText(r.unfinished) + ")";
  return {r.ID, r.LNAME + " " + r.FNAME + " " + r.MNAME, r.POSITION, rights};
}

std::vector<std::string> NamesTakenForAdding(const std::vector<std::string>& loginNames,
                                             const std::vector<UserRecord>& unfinished) {
  std::vector<std::string> taken;
  for (const std::string& name : loginNames) {
    bool resumable = false;
    // IDs must match exactly, letter case included, unlike in SameLoginIgnoringCase.
    for (const UserRecord& u : unfinished)
      resumable = resumable || (u.unfinished == UnfinishedChange::Add && u.ID == name);
    if (!resumable) taken.push_back(name);
  }
  return taken;
}

UserButtons UserButtonsFor(RoleFlags role) {
  UserButtons b;
  b.add = b.remove = May(role, Right::EditUsers);
  b.edit = May(role, Right::ViewUsers);
  b.viewOnly = b.edit && !b.add;
  return b;
}

bool SameLoginIgnoringCase(const std::string& a, const std::string& b) {
  return CompareIgnoringCase(a, b) == 0;
}

bool IsAdministratorId(const std::string& id) { return SameLoginIgnoringCase(id, "Administrator"); }

}  // namespace kovra
