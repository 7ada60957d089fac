#include "db/users.h"


#include "config/message_sink.h"
#include "config/numbers.h"
#include "db/dblog.h"
#include "db/login_context.h"
#include "db/password_hash.h"

namespace kovra {
namespace {

// The letters of the bits, bit 0 first (their server rights are granted by
// the account procedures, sql/accounts.sql).
constexpr char kBitLetters[kRoleBits + 1] = "pslredocuvAR";

std::string Host(bool local) { return local ? "localhost" : "%"; }

std::string DeleteRowSql(std::string_view escapedId) {
  return SqlFormat("DELETE FROM users WHERE ID=\"%s\";", {escapedId});
}

// The row whose ID equals id byte for byte: 1 found, 0 none, -1 failure.
int ReadExactRow(MYSQL* c, std::string_view id, UserRecord& r) {
  Result res;
  std::string sql = SqlFormat("SELECT * FROM users WHERE BINARY ID = '%s';", {EscapeOn(c)(id)});
  if (Select(c, sql, "Failed to select users", 6, res) != 0) return -1;
  MYSQL_ROW row = res.Fetch();
  if (!row) return 0;
  return DecodeUserRow(row, r) == 0 ? 1 : -1;
}

// Replaces the row of deleteId by row with ROLE as stored (with or without a
// mark), in one transaction; no row when row is null. Only the INSERT and
// DELETE on users that every user change needs anyway.
int RewriteRow(MYSQL* c, std::string_view deleteId, const UserRecord* row, uint32_t storedRole,
               std::string_view failMessage) {
  Escape esc = EscapeOn(c);
  return InTransaction(c, [&] {
    int rc = Execute(c, SqlFormat("DELETE FROM users WHERE ID=\"%s\";", {esc(deleteId)}), failMessage);
    if (rc != 0 || !row) return rc;
    UserRecord written = *row;
    written.ROLE = storedRole;
    return Execute(c, InsertUserRowSql(written, esc), failMessage);
  });
}

// Whether the program's account exists: 1 yes, 0 no, -1 the server did not
// say.
int AccountPresent(MYSQL* c, std::string_view escapedId, bool local) {
  Result res;
  if (Select(c, SqlFormat("SELECT kovra_account_present('%s', '%s');", {escapedId, Host(local)}),
             "Failed to select users", 1, res) != 0)
    return -1;
  MYSQL_ROW row = res.Fetch();
  return row && row[0] ? (row[0][0] == '1' ? 1 : 0) : -1;
}

// Taking up an interrupted change: a step the last attempt made already
// counts as done.
bool AlreadyGone(MYSQL* c) {
  unsigned err = mysql_errno(c);
  return err == 1396 || err == 1269;  // no such account; nothing to revoke from it
}

// Runs a statement whose failure the server may call "already done" when an
// interrupted change is taken up again.
int ExecuteStep(MYSQL* c, const std::string& sql, std::string_view failMessage, bool resuming) {
  if (Send(c, sql) == 0) return 0;
  if (resuming && AlreadyGone(c)) return 0;
  int rc = static_cast<int>(mysql_errno(c));
  LogLine(failMessage);
  LogLine(mysql_error(c));
  return rc ? rc : -1;
}

int SyncRights(MYSQL* c, std::string_view escapedId) {
  return Execute(c, SyncRightsSql(escapedId), "Error in granting privileges");
}

}  // namespace

uint32_t MarkedRole(RoleFlags role, UnfinishedChange change) {
  switch (change) {
    case UnfinishedChange::None: return role;
    case UnfinishedChange::Add: return (role & 0xFFF) | 0x90000000u;
    case UnfinishedChange::Change: return (role & 0xFFF) | 0xA0000000u;
    case UnfinishedChange::Delete: return (role & 0xFFF) | 0xC0000000u;
  }
  return role;
}

// Bits 12-27 clear and exactly one of 28-30: a ROLE of all ones (a
// superuser's bits written back whole) is no mark.
UnfinishedChange MarkOfStoredRole(uint32_t stored) {
  switch (stored & 0xFFFFF000u) {
    case 0x90000000u: return UnfinishedChange::Add;
    case 0xA0000000u: return UnfinishedChange::Change;
    case 0xC0000000u: return UnfinishedChange::Delete;
    default: return UnfinishedChange::None;
  }
}

void ClearUserRecord(UserRecord& r) { r = UserRecord{}; }

void CopyUserRecord(UserRecord& dst, const UserRecord& src) {
  if (&dst != &src) dst = src;
}

RoleFlags NormaliseRoleFlags(RoleFlags f) {
  if (f & PRIV_SUPERUSER) f = 0xFFFFFFFFu;
  if (f & PRIV_EDIT_USERS) f |= PRIV_VIEW_USERS;
  return f;
}

std::string RoleFlagsToText(RoleFlags f) {
  std::string s(kRoleBits, '-');
  for (int i = 0; i < kRoleBits; ++i)
    if (f & (1u << i)) s[static_cast<size_t>(i)] = kBitLetters[i];
  return s;
}

RoleFlags RoleFlagsFromText(std::string_view text) {
  RoleFlags f = 0;
  for (size_t i = 0; i < text.size() && i < kRoleBits; ++i)
    if (text[i] != '-' && text[i] != '\0') f |= 1u << i;
  return f;
}

void InitUserFilter(UserFilter& f) { f = UserFilter{}; }

std::string SelectUsersSql(const UserFilter& f, const Escape& esc) {
  auto re = [&](const std::string& mask) { return esc(MaskToRegexp(mask)); };
  std::string sql = "SELECT * FROM users";
  bool first = true;
  auto lead = [&] {
    const char* l = first ? " WHERE" : " AND";
    first = false;
    return l;
  };
  if (f.useID) SqlAppend(sql, " WHERE ID REGEXP '%s'", {re(f.IDMask)}), first = false;
  if (f.useNames)
    SqlAppend(sql, "%s LNAME REGEXP '%s' AND FNAME REGEXP '%s' AND MNAME REGEXP '%s'",
              {lead(), re(f.LNAMEMask), re(f.FNAMEMask), re(f.MNAMEMask)});
  if (f.usePOSITION) SqlAppend(sql, "%s POSITION REGEXP '%s'", {lead(), re(f.POSITIONMask)});
  if (f.useROLE) SqlAppend(sql, "%s ROLE & %u = %u", {lead(), f.ROLEMask, f.ROLEMask});
  sql += ";";
  return sql;
}

std::string InsertUserRowSql(const UserRecord& r, const Escape& esc) {
  return SqlFormat("INSERT INTO users values (\"%s\", \"%s\", \"%s\", \"%s\", \"%s\", %u);",
                   {esc(r.ID), esc(r.LNAME), esc(r.FNAME), esc(r.MNAME), esc(r.POSITION), r.ROLE});
}

std::string CreateAccountSql(std::string_view escapedId, bool local, std::string_view hash, bool takeOver) {
  return SqlFormat("CALL kovra_create_account('%s', '%s', '%s', %s);",
                   {escapedId, Host(local), hash, takeOver ? "1" : "0"});
}

std::string SetPasswordSql(std::string_view escapedId, bool local, std::string_view hash) {
  return SqlFormat("CALL kovra_set_password('%s', '%s', '%s');", {escapedId, Host(local), hash});
}

std::string DropAccountSql(std::string_view escapedId, bool local) {
  return SqlFormat("CALL kovra_drop_account('%s', '%s');", {escapedId, Host(local)});
}

std::string RenameAccountsSql(std::string_view escapedOld, std::string_view escapedNew) {
  return SqlFormat("CALL kovra_rename_account('%s', '%s');", {escapedOld, escapedNew});
}

std::string SyncRightsSql(std::string_view escapedId) {
  return SqlFormat("CALL kovra_sync_rights('%s');", {escapedId});
}

int DecodeUserRow(MYSQL_ROW row, UserRecord& r) {
  auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
  const auto stored = static_cast<uint32_t>(U64OrZero(row[5]));
  r.unfinished = MarkOfStoredRole(stored);
  r.ROLE = r.unfinished == UnfinishedChange::None ? stored : stored & 0xFFF;
  r.ID = text(row[0]);
  r.LNAME = text(row[1]);
  r.FNAME = text(row[2]);
  r.MNAME = text(row[3]);
  r.POSITION = text(row[4]);
  return 0;
}

int SelectUsers(MYSQL* c, const UserFilter& f, std::vector<UserRecord>& list) {
  list.clear();
  Result res;
  int rc = Select(c, SelectUsersSql(f, EscapeOn(c)), "Failed to select users", 6, res);
  if (rc != 0) return rc;
  uint64_t n = res.Rows();
  list.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    MYSQL_ROW row = res.Fetch();
    if (!row) {
      LogLine("Results are too short");
      list.clear();
      return -1;
    }
    UserRecord r;
    DecodeUserRow(row, r);
    list.push_back(std::move(r));
  }
  return 0;
}

int ListUsers(MYSQL* c, const UserFilter& f, std::vector<UserRecord>& list) {
  SelectUsers(c, f, list);
  for (auto& r : list) r.ROLE = NormaliseRoleFlags(r.ROLE);
  return static_cast<int>(list.size());
}

UserLookup LookUpUser(const ConnectionParams* params, std::string_view loginName, UserRecord& record, Quiet quiet) {
  DbConnection service;
  MYSQL* c = nullptr;
  if (params) {
    if (Connect(service, *params) != 0) {
      if (quiet == Quiet::No) ShowMessage("Не удается получить данные по пользователю");
      return UserLookup::NoConnection;
    }
    c = service.get();
  } else {
    c = UserConnection();
  }
  if (!c) return UserLookup::NoConnection;
  UserRecord found;
  if (ReadExactRow(c, loginName, found) != 1) return UserLookup::NotFound;
  found.ROLE = NormaliseRoleFlags(found.ROLE);
  CopyUserRecord(record, found);
  return UserLookup::Found;
}

int LoadUserRecord(const ConnectionParams* params, std::string_view loginName, UserRecord& record) {
  return LookUpUser(params, loginName, record) == UserLookup::Found ? 0 : -1;
}

// The row comes first, marked as an unfinished addition, and loses its mark
// last. A marked row of the same ID is an addition cut short: its accounts,
// if any, are this user's, so they are taken over and given the password.
// The rights follow the row: the account procedures grant its bits.
int InsertUserOn(MYSQL* c, const UserRecord& r, std::string_view password, int createAccounts) {
  Escape esc = EscapeOn(c);
  std::string id = esc(r.ID);
  UserRecord stored;
  const int had = ReadExactRow(c, r.ID, stored);
  if (had < 0) return -1;
  const bool resuming = had == 1 && stored.unfinished == UnfinishedChange::Add;
  UserRecord marked = r;
  marked.ROLE = MarkedRole(r.ROLE, UnfinishedChange::Add);
  int rc = resuming ? RewriteRow(c, r.ID, &r, marked.ROLE, "Error in user insertion")
                    : Execute(c, InsertUserRowSql(marked, esc), "Error in user insertion");
  if (rc != 0) return rc;

  bool created[2] = {false, false};
  // Back to no user at all; the row goes last, and stays (marked) when an
  // account cannot be dropped. Accounts that were there before lose the
  // rights with the row.
  auto undo = [&] {
    bool dropped = true;
    for (bool local : {false, true})
      if (created[local])
        dropped = Execute(c, DropAccountSql(id, local), "Error in user deletion") == 0 && dropped;
    if (dropped && Execute(c, DeleteRowSql(id), "Error in user deletion") == 0 && createAccounts != 1)
      SyncRights(c, id);
  };
  if (createAccounts == 1) {
    std::string hash = NativePasswordHash(password);
    for (bool local : {false, true}) {
      rc = Execute(c, CreateAccountSql(id, local, hash, resuming), "Error in user creation");
      if (rc != 0) return WipeSecret(hash), undo(), rc;
      created[local] = true;
    }
    WipeSecret(hash);
  }
  // A row alone without bits has no rights to give (its ID may be no
  // account name at all).
  if (createAccounts == 1 || r.ROLE != 0 || resuming) rc = SyncRights(c, id);
  if (rc != 0) return undo(), rc;
  return RewriteRow(c, r.ID, &r, r.ROLE, "Error in user insertion");
}

// The row is marked first and goes last, after both accounts: a deletion cut
// short leaves a row that says so, never a user that looks whole. Taking it
// up again, an account already dropped counts as dropped. Keeping the
// accounts, they lose every right (the marked row grants none).
int DeleteUserOn(MYSQL* c, std::string_view idText, int dropAccounts) {
  std::string id = EscapeOn(c)(idText);
  UserRecord stored;
  const int had = ReadExactRow(c, idText, stored);
  const bool resuming = had == 1 && stored.unfinished == UnfinishedChange::Delete;
  if (had == 1) {
    if (int rc = RewriteRow(c, idText, &stored, MarkedRole(stored.ROLE, UnfinishedChange::Delete),
                            "Error in user deletion"))
      return rc;
  }
  std::vector<std::string> steps;
  if (dropAccounts == 1)
    steps = {DropAccountSql(id, false), DropAccountSql(id, true)};
  else
    steps = {SyncRightsSql(id)};
  int result = 0;
  for (const std::string& sql : steps)
    if (int rc = ExecuteStep(c, sql, "Error in user deletion", resuming); rc != 0 && result == 0) result = rc;
  if (result != 0 && had == 1) return result;  // the marked row shows what is left
  if (int rc = Execute(c, DeleteRowSql(id), "Error in user deletion"); rc != 0 && result == 0) result = rc;
  return result;
}

int RenameUserOn(MYSQL* c, std::string_view oldId, std::string_view newId) {
  Escape esc = EscapeOn(c);
  return Execute(c, RenameAccountsSql(esc(oldId), esc(newId)), "Failed to modify the username");
}

// The row is marked as changing first and loses its mark last; undoing, it
// is restored last, so a failure while undoing leaves it marked. A row marked
// already is a change cut short: a rename found done is taken as done. The
// rights are those of the row's bits whatever the last attempt left.
int ReplaceUserOn(MYSQL* c, std::string_view oldId, const UserRecord& r) {
  Escape esc = EscapeOn(c);
  UserRecord old;
  int had = ReadExactRow(c, oldId, old);
  if (had < 0) return -1;
  const bool resuming = had == 1 && old.unfinished != UnfinishedChange::None;
  const uint32_t oldStored = MarkedRole(old.ROLE, old.unfinished);
  bool renamed = r.ID != oldId;
  std::string oldEsc = esc(oldId), id = esc(r.ID);
  if (had) {
    if (int rc = RewriteRow(c, oldId, &old, MarkedRole(old.ROLE, UnfinishedChange::Change), "Error in user insertion"))
      return rc;
  }
  auto unmark = [&] {
    if (had) RewriteRow(c, oldId, &old, oldStored, "Error in user insertion");
  };
  if (renamed) {
    if (int rc = RenameUserOn(c, oldId, r.ID); rc != 0) {
      const bool done = resuming && AccountPresent(c, oldEsc, false) == 0 && AccountPresent(c, oldEsc, true) == 0 &&
                        AccountPresent(c, id, false) == 1 && AccountPresent(c, id, true) == 1;
      if (!done) {
        LogLine("Failed to change username");
        unmark();
        return rc;
      }
    }
  }
  auto writeRow = [&](std::string_view deleteId, const UserRecord* row, uint32_t storedRole) {
    return RewriteRow(c, deleteId, row, storedRole, "Error in user insertion");
  };
  auto renameBack = [&] { return renamed ? RenameUserOn(c, r.ID, oldId) : 0; };
  int rc = writeRow(oldId, &r, MarkedRole(r.ROLE, UnfinishedChange::Change));
  if (rc != 0) {
    if (renameBack() == 0) unmark();
    return rc;
  }
  rc = SyncRights(c, id);
  if (rc == 0) return writeRow(r.ID, &r, r.ROLE);
  // Undo: name, then the row as it was, its mark included, and its rights; a
  // name that cannot go back leaves the row marked.
  if (renameBack() == 0 && writeRow(r.ID, had ? &old : nullptr, oldStored) == 0) SyncRights(c, oldEsc);
  return rc;
}

int SetUserPasswordOn(MYSQL* c, std::string_view idText, std::string_view password) {
  std::string id = EscapeOn(c)(idText), hash = NativePasswordHash(password);
  int rc = 0;
  for (bool local : {false, true})
    if (rc = Execute(c, SetPasswordSql(id, local, hash), "Error in password modification"); rc != 0) break;
  WipeSecret(hash);
  return rc;
}

int InsertUser(const UserRecord& r, std::string_view password, int createAccounts) {
  return UserConnection() ? InsertUserOn(UserConnection(), r, password, createAccounts) : -1;
}
int DeleteUser(std::string_view id, int dropAccounts) {
  return UserConnection() ? DeleteUserOn(UserConnection(), id, dropAccounts) : -1;
}
int RenameUser(std::string_view oldId, std::string_view newId) {
  return UserConnection() ? RenameUserOn(UserConnection(), oldId, newId) : -1;
}
int ReplaceUser(std::string_view oldId, const UserRecord& r) {
  return UserConnection() ? ReplaceUserOn(UserConnection(), oldId, r) : -1;
}
int SetUserPassword(std::string_view id, std::string_view password) {
  return UserConnection() ? SetUserPasswordOn(UserConnection(), id, password) : -1;
}

}  // namespace kovra
