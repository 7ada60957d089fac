#pragma once
// Application users: a row of `users` and two server accounts of the same
// name ('name' and 'name'@localhost) with grants by privilege bit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/statement.h"

namespace kovra {

using RoleFlags = uint32_t;

constexpr RoleFlags PRIV_ADD_PATIENTS = 0x001;
constexpr RoleFlags PRIV_ADD_SAMPLES = 0x002;
constexpr RoleFlags PRIV_EDIT_SAMPLE_LOCATION = 0x004;
constexpr RoleFlags PRIV_EDIT_ANALYSIS_RESULTS = 0x008;
constexpr RoleFlags PRIV_EDIT_PATIENT_STATUS = 0x010;
constexpr RoleFlags PRIV_EDIT_PATIENT_ANY = 0x020;
constexpr RoleFlags PRIV_EDIT_SAMPLE_ANALYSIS_ANY = 0x040;
constexpr RoleFlags PRIV_VIEW_ALL_NONPERSONAL = 0x080;
constexpr RoleFlags PRIV_VIEW_USERS = 0x100;
constexpr RoleFlags PRIV_EDIT_USERS = 0x200;
constexpr RoleFlags PRIV_SUPERUSER = 0x400;
constexpr RoleFlags PRIV_ADD_ANALYSES = 0x800;

constexpr int kRoleBits = 12;

// Longest account name the server takes.
constexpr size_t kMaxAccountName = 128;

// A change of a user that did not finish. Account statements commit one by
// one, so while a user is added, changed or deleted its row carries a mark
// in ROLE's top bits (bit 31 and one of bits 28-30; ROLE's own bits stay):
// a change that a lost connection or server cut short shows as such, and the
// same change made again finishes it.
enum class UnfinishedChange { None, Add, Change, Delete };

struct UserRecord {
  std::string ID;
  std::string LNAME;
  std::string FNAME;
  std::string MNAME;
  std::string POSITION;
  RoleFlags ROLE = 0;                                    // without the mark
  UnfinishedChange unfinished = UnfinishedChange::None;  // from the stored mark
};

// ROLE as stored while the change runs, and the other way round.
uint32_t MarkedRole(RoleFlags role, UnfinishedChange change);
UnfinishedChange MarkOfStoredRole(uint32_t stored);

void ClearUserRecord(UserRecord& r);
void CopyUserRecord(UserRecord& dst, const UserRecord& src);

// A superuser gets all 32 bits; PRIV_EDIT_USERS adds PRIV_VIEW_USERS.
RoleFlags NormaliseRoleFlags(RoleFlags f);

// 12 characters, bit 0 first: the bit's letter (p s l r e d o c u v A R) or '-'.
std::string RoleFlagsToText(RoleFlags f);
RoleFlags RoleFlagsFromText(std::string_view text);

struct UserFilter {
  int32_t useID = 0;
  std::string IDMask = "*";
  int32_t useNames = 0;
  std::string LNAMEMask = "*", FNAMEMask = "*", MNAMEMask = "*";
  int32_t usePOSITION = 0;
  std::string POSITIONMask = "*";
  int32_t useROLE = 0;
  RoleFlags ROLEMask = 0;
};

void InitUserFilter(UserFilter& f);

// Statement texts.
std::string SelectUsersSql(const UserFilter& f, const Escape& esc);
std::string InsertUserRowSql(const UserRecord& r, const Escape& esc);
// The account procedures' calls (sql/accounts.sql), with the password's
// hash (NativePasswordHash) and 'id' escaped. An account is 'id' or, local,
// 'id'@localhost; takeOver gives the password to the program's account that
// is there already.
std::string CreateAccountSql(std::string_view escapedId, bool local, std::string_view hash, bool takeOver);
std::string SetPasswordSql(std::string_view escapedId, bool local, std::string_view hash);
std::string DropAccountSql(std::string_view escapedId, bool local);
std::string RenameAccountsSql(std::string_view escapedOld, std::string_view escapedNew);
// Gives both accounts exactly the rights of the row's bits.
std::string SyncRightsSql(std::string_view escapedId);

// 0 on success; `list` receives the matching rows (empty on failure).
int SelectUsers(MYSQL* connection, const UserFilter& f, std::vector<UserRecord>& list);
// SelectUsers and NormaliseRoleFlags; returns the number of records.
int ListUsers(MYSQL* connection, const UserFilter& f, std::vector<UserRecord>& list);
int DecodeUserRow(MYSQL_ROW row, UserRecord& r);

// Reads the user whose ID equals loginName exactly (letter case included;
// masks characters are plain characters here) through a service connection
// opened with params, or through the logged-in connection when params is
// null. 0 for one row, -1 otherwise; record untouched unless 0.
int LoadUserRecord(const ConnectionParams* params, std::string_view loginName, UserRecord& record);
// The same, telling a missing row from a connection that failed (whose
// message has been shown, unless quiet: the look-up after a failure that
// has been told already says nothing more).
enum class UserLookup { Found, NotFound, NoConnection };
enum class Quiet { No, Yes };
UserLookup LookUpUser(const ConnectionParams* params, std::string_view loginName, UserRecord& record,
                      Quiet quiet = Quiet::No);

// One unit each: on failure what was there before is restored. When the
// connection is lost midway the row keeps its mark (see UnfinishedChange);
// InsertUser of the same ID, ReplaceUser of the same row and DeleteUser then
// take up the change again and finish it.
int InsertUser(const UserRecord& r, std::string_view password, int createAccounts);
int DeleteUser(std::string_view id, int dropAccounts);
int RenameUser(std::string_view oldId, std::string_view newId);
int ReplaceUser(std::string_view oldId, const UserRecord& r);
int SetUserPassword(std::string_view id, std::string_view password);

// The same on a given connection (the pages use the logged-in one).
int InsertUserOn(MYSQL* c, const UserRecord& r, std::string_view password, int createAccounts);
int DeleteUserOn(MYSQL* c, std::string_view id, int dropAccounts);
int RenameUserOn(MYSQL* c, std::string_view oldId, std::string_view newId);
int ReplaceUserOn(MYSQL* c, std::string_view oldId, const UserRecord& r);
int SetUserPasswordOn(MYSQL* c, std::string_view id, std::string_view password);

}  // namespace kovra
