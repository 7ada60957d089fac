#include "db/users.h"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

#include "config/message_sink.h"
#include "config/numbers.h"
#include "db/dblog.h"
#include "db/login_context.h"

namespace kovra {
namespace {

struct BitInfo {
  char letter;
  std::vector<const char*> grants;  // the statement up to "to "
};

const std::array<BitInfo, kRoleBits>& Bits() {
  static const std::array<BitInfo, kRoleBits> bits = {{
      {'p', {"GRANT INSERT ON patients to "}},
      {'s', {"GRANT INSERT ON samples to ", "GRANT INSERT ON analysis to "}},
      {'l',
       {"GRANT SELECT (ID, LOCATION, LOCDESCR, SFORM, LOCTYPE, STORDATE), UPDATE (LOCATION, "
        "LOCDESCR, SFORM, LOCTYPE, STORDATE) ON samples to "}},
      {'r', {"GRANT SELECT, UPDATE, INSERT, DELETE ON analysis to "}},
      {'e',
       {"GRANT SELECT (ID, ST_DATE, CUR_STATUS), UPDATE (ST_DATE, CUR_STATUS) ON patients to "}},
      {'d', {"GRANT SELECT, UPDATE, DELETE, INSERT ON patients to "}},
      {'o',
       {"GRANT SELECT, UPDATE, DELETE, INSERT ON samples to ",
        "GRANT SELECT, UPDATE, DELETE, INSERT ON analysis to "}},
      {'c',
       {"GRANT SELECT (ID, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS) ON "
        "patients to ",
        "GRANT SELECT ON samples to ", "GRANT SELECT ON analysis to "}},
      // Reading the audit trail goes with reading the users (an auditor's
      // right) and with the superuser's; nobody of the program may change it,
      // so no bit grants more than the four tables' rows.
      {'u', {"GRANT SELECT ON users to ", "GRANT SELECT ON audit_trail to "}},
      {'v', {"GRANT SELECT, INSERT, UPDATE, DELETE ON users to ", "GRANT SELECT ON audit_trail to "}},
      {'A',
       {"GRANT SELECT, INSERT, UPDATE, DELETE ON patients to ", "GRANT SELECT, INSERT, UPDATE, DELETE ON samples to ",
        "GRANT SELECT, INSERT, UPDATE, DELETE ON analysis to ", "GRANT SELECT, INSERT, UPDATE, DELETE ON users to ",
        "GRANT SELECT ON audit_trail to "}},
      {'R', {"GRANT INSERT ON analysis to "}},
  }};
  return bits;
}

constexpr std::array<int, kRoleBits> kGrantOrder = {0, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// One server privilege a bit grants: object, privilege, column ("" for the
// whole table). Revoking works on these so that a privilege another
// remaining bit also grants is kept.
using Atom = std::tuple<std::string, std::string, std::string>;

std::set<Atom> Atoms(RoleFlags role) {
  static const char* kTable[] = {"SELECT", "INSERT", "UPDATE", "DELETE"};
  std::set<Atom> a;
  auto table = [&](const char* obj, std::initializer_list<const char*> privs) {
    for (auto* p : privs) a.emplace(obj, p, "");
  };
  auto columns = [&](const char* obj, const char* priv, std::initializer_list<const char*> cols) {
    for (auto* c : cols) a.emplace(obj, priv, c);
  };
  if (role & PRIV_ADD_PATIENTS) table("patients", {"INSERT"});
  if (role & PRIV_ADD_SAMPLES) table("samples", {"INSERT"}), table("analysis", {"INSERT"});
  if (role & PRIV_EDIT_SAMPLE_LOCATION) {
    columns("samples", "SELECT", {"ID", "LOCATION", "LOCDESCR", "SFORM", "LOCTYPE", "STORDATE"});
    columns("samples", "UPDATE", {"LOCATION", "LOCDESCR", "SFORM", "LOCTYPE", "STORDATE"});
  }
  if (role & PRIV_EDIT_ANALYSIS_RESULTS)
    for (auto* p : kTable) a.emplace("analysis", p, "");
  if (role & PRIV_EDIT_PATIENT_STATUS) {
    columns("patients", "SELECT", {"ID", "ST_DATE", "CUR_STATUS"});
    columns("patients", "UPDATE", {"ST_DATE", "CUR_STATUS"});
  }
  if (role & PRIV_EDIT_PATIENT_ANY)
    for (auto* p : kTable) a.emplace("patients", p, "");
  if (role & PRIV_EDIT_SAMPLE_ANALYSIS_ANY)
    for (auto* p : kTable) a.emplace("samples", p, ""), a.emplace("analysis", p, "");
  if (role & PRIV_VIEW_ALL_NONPERSONAL) {
    columns("patients", "SELECT",
            {"ID", "SEX", "DIAG", "DIAG_DESCR", "DIAG_DATE", "COMMENT", "ST_DATE", "CUR_STATUS"});
    table("samples", {"SELECT"});
    table("analysis", {"SELECT"});
  }
  if (role & PRIV_VIEW_USERS) table("users", {"SELECT"}), table("audit_trail", {"SELECT"});
  if (role & PRIV_EDIT_USERS) {
    for (auto* p : kTable) a.emplace("users", p, "");
    table("audit_trail", {"SELECT"});
  }
  if (role & PRIV_SUPERUSER) {
    for (const char* t : {"patients", "samples", "analysis", "users"})
      for (auto* p : kTable) a.emplace(t, p, "");
    table("audit_trail", {"SELECT"});
  }
  if (role & PRIV_ADD_ANALYSES) table("analysis", {"INSERT"});
  return a;
}

// REVOKE statements for the atoms: table privileges of one object together,
// each column privilege alone (a column revoke fails whole when one of its
// columns was not granted).
std::vector<std::string> RevokeStatements(const std::set<Atom>& atoms, std::string_view account) {
  std::vector<std::string> out;
  std::string lastObj, privs;
  auto flush = [&] {
    if (!privs.empty()) out.push_back("REVOKE " + privs + " ON " + lastObj + " FROM " + std::string(account) + ";");
    privs.clear();
  };
  for (const auto& [obj, priv, col] : atoms) {
    if (!col.empty()) continue;
    if (obj != lastObj) flush(), lastObj = obj;
    privs += (privs.empty() ? "" : ", ") + priv;
  }
  flush();
  for (const auto& [obj, priv, col] : atoms)
    if (!col.empty())
      out.push_back("REVOKE " + priv + " (" + col + ") ON " + obj + " FROM " + std::string(account) + ";");
  return out;
}

std::string Accounts(std::string_view escapedId, bool local) {
  return "'" + std::string(escapedId) + (local ? "'@localhost" : "'");
}

// A revoke of a privilege that is not there is no failure here.
int ExecuteRevoke(MYSQL* c, const std::string& sql) {
  if (Send(c, sql) == 0) return 0;
  unsigned err = mysql_errno(c);
  if (err == 1141 || err == 1147) return 0;  // no such grant
  LogLine("Error in granting privileges");
  LogLine(mysql_error(c));
  return -1;
}

int RevokeAtoms(MYSQL* c, const std::set<Atom>& atoms, std::string_view escapedId) {
  int result = 0;
  for (bool local : {false, true})
    for (const auto& sql : RevokeStatements(atoms, Accounts(escapedId, local)))
      if (int rc = ExecuteRevoke(c, sql); rc != 0 && result == 0) result = rc;
  return result;
}

std::set<Atom> Minus(const std::set<Atom>& a, const std::set<Atom>& b) {
  std::set<Atom> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

// Grants of the set bits; bit 2's failures are logged and passed over.
int GrantBits(MYSQL* c, RoleFlags role, std::string_view escapedId) {
  for (const auto& g : GrantSql(role, escapedId)) {
    int rc = Execute(c, g.sql, "Error in granting privileges");
    if (rc != 0 && g.bit != 2) return rc;
  }
  return 0;
}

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

// Whether the account exists, asked with an ALTER USER that changes
// nothing (CREATE USER suffices for it): 1 yes, 0 no, -1 the server did not
// say.
int AccountPresent(MYSQL* c, std::string_view escapedId, bool local) {
  if (Send(c, "ALTER USER " + Accounts(escapedId, local) + ";") == 0) return 1;
  return mysql_errno(c) == 1396 ? 0 : -1;  // no such account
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

// A table-wide REVOKE of a privilege takes that privilege from every column
// of the table too: kept column rights must then be granted again.
bool SweepsColumns(const std::set<Atom>& revoked, const std::set<Atom>& kept) {
  for (const auto& [obj, priv, col] : revoked)
    if (col.empty())
      for (const auto& [kobj, kpriv, kcol] : kept)
        if (!kcol.empty() && kobj == obj && kpriv == priv) return true;
  return false;
}

// Revokes atoms, then grants the bits of role again when a table-wide revoke
// took column rights that role keeps.
int RevokeKeeping(MYSQL* c, const std::set<Atom>& revoked, RoleFlags role, std::string_view escapedId) {
  int rc = RevokeAtoms(c, revoked, escapedId);
  if (rc == 0 && SweepsColumns(revoked, Atoms(role))) rc = GrantBits(c, role, escapedId);
  return rc;
}

// Every atom that no bit of role grants.
std::set<Atom> AtomsOutside(RoleFlags role) { return Minus(Atoms(0xFFF), Atoms(role)); }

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
    if (f & (1u << i)) s[static_cast<size_t>(i)] = Bits()[static_cast<size_t>(i)].letter;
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

std::vector<GrantStatement> GrantSql(RoleFlags role, std::string_view escapedId) {
  std::vector<GrantStatement> out;
  for (int bit : kGrantOrder) {
    if (!(role & (1u << bit))) continue;
    for (const char* g : Bits()[static_cast<size_t>(bit)].grants) {
      out.push_back({bit, std::string(g) + Accounts(escapedId, false) + ";"});
      out.push_back({bit, std::string(g) + Accounts(escapedId, true) + ";"});
    }
  }
  return out;
}

std::vector<std::string> RevokeSql(RoleFlags role, std::string_view account) {
  return RevokeStatements(Atoms(role), account);
}

// ALTER USER needs only CREATE USER, on MariaDB and MySQL alike; SET
// PASSWORD for another account needs UPDATE on the mysql database, with
// which an account can give itself any right.
std::string AlterPasswordSql(std::string_view account, std::string_view escapedPassword) {
  return SqlFormat("ALTER USER %s IDENTIFIED BY '%s';", {account, escapedPassword});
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

UserLookup LookUpUser(const ConnectionParams* params, std::string_view loginName, UserRecord& record) {
  DbConnection service;
  MYSQL* c = UserConnection();
  if (params) {
    if (Connect(service, *params) != 0) {
      ShowMessage("Не удается получить данные по пользователю");
      return UserLookup::NoConnection;
    }
    c = service.get();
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
  // account cannot be dropped.
  auto undo = [&] {
    bool dropped = true;
    for (bool local : {false, true})
      if (created[local])
        dropped = Execute(c, "DROP USER " + Accounts(id, local) + ";", "Error in user deletion") == 0 && dropped;
    if (createAccounts != 1) RevokeAtoms(c, Atoms(r.ROLE), id);
    if (dropped) Execute(c, DeleteRowSql(id), "Error in user deletion");
  };
  if (createAccounts == 1) {
    std::string pw = esc(password);
    for (bool local : {false, true}) {
      std::string account = Accounts(id, local);
      if (resuming) {
        rc = Execute(c, SqlFormat("CREATE USER IF NOT EXISTS %s IDENTIFIED BY '%s';", {account, pw}),
                     "Error in user creation");
        if (rc == 0) rc = Execute(c, AlterPasswordSql(account, pw), "Error in user creation");
      } else {
        rc = Execute(c, SqlFormat("CREATE USER %s IDENTIFIED BY '%s';", {account, pw}), "Error in user creation");
      }
      if (rc != 0) return undo(), rc;
      created[local] = true;
    }
  }
  rc = GrantBits(c, r.ROLE, id);
  // Rights an earlier attempt with other bits may have granted.
  if (rc == 0 && resuming) rc = RevokeKeeping(c, AtomsOutside(r.ROLE), r.ROLE, id);
  if (rc != 0) return undo(), rc;
  return RewriteRow(c, r.ID, &r, r.ROLE, "Error in user insertion");
}

// The row is marked first and goes last, after both accounts: a deletion cut
// short leaves a row that says so, never a user that looks whole. Taking it
// up again, an account already dropped counts as dropped.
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
  const char* accountsFmt[2] = {"REVOKE ALL PRIVILEGES, GRANT OPTION FROM '%s';",
                                "REVOKE ALL PRIVILEGES, GRANT OPTION FROM '%s'@localhost;"};
  if (dropAccounts == 1) accountsFmt[0] = "DROP USER '%s';", accountsFmt[1] = "DROP USER '%s'@localhost;";
  int result = 0;
  for (const char* fmt : accountsFmt)
    if (int rc = ExecuteStep(c, SqlFormat(fmt, {id}), "Error in user deletion", resuming); rc != 0 && result == 0)
      result = rc;
  if (result != 0 && had == 1) return result;  // the marked row shows what is left
  if (int rc = Execute(c, DeleteRowSql(id), "Error in user deletion"); rc != 0 && result == 0) result = rc;
  return result;
}

int RenameUserOn(MYSQL* c, std::string_view oldId, std::string_view newId) {
  Escape esc = EscapeOn(c);
  std::string o = esc(oldId), n = esc(newId);
  return Execute(c, SqlFormat("RENAME USER '%s' TO '%s', '%s'@localhost TO '%s'@localhost;", {o, n, o, n}),
                 "Failed to modify the username");
}

// Steps in an order that never lowers the operator's own rights midway
// (grant the new bits before revoking the old ones), each undone when a
// later one fails. Rights that no bit grants are left alone. The row is
// marked as changing first and loses its mark last; undoing, it is restored
// last, so a failure while undoing leaves it marked. A row marked already is
// a change cut short: a rename found done is taken as done, and every right
// outside the new bits goes (what the cut-short attempt left is unknown).
int ReplaceUserOn(MYSQL* c, std::string_view oldId, const UserRecord& r) {
  Escape esc = EscapeOn(c);
  UserRecord old;
  int had = ReadExactRow(c, oldId, old);
  if (had < 0) return -1;
  const bool resuming = had == 1 && old.unfinished != UnfinishedChange::None;
  const uint32_t oldStored = MarkedRole(old.ROLE, old.unfinished);
  RoleFlags oldRole = had ? old.ROLE : 0;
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

  std::set<Atom> oldAtoms = Atoms(oldRole), newAtoms = Atoms(r.ROLE);
  rc = GrantBits(c, r.ROLE, id);
  if (rc == 0) {
    rc = RevokeKeeping(c, resuming ? AtomsOutside(r.ROLE) : Minus(oldAtoms, newAtoms), r.ROLE, id);
    if (rc != 0) GrantBits(c, oldRole, id);
  }
  if (rc == 0) return writeRow(r.ID, &r, r.ROLE);
  // Undo: rights (a revoke the operator may not make is only logged), name,
  // then the row as it was, its mark included; a name that cannot go back
  // leaves the row marked.
  RevokeKeeping(c, Minus(newAtoms, oldAtoms), oldRole, id);
  if (renameBack() == 0) writeRow(r.ID, had ? &old : nullptr, oldStored);
  return rc;
}

int SetUserPasswordOn(MYSQL* c, std::string_view idText, std::string_view password) {
  Escape esc = EscapeOn(c);
  std::string id = esc(idText), pw = esc(password);
  for (bool local : {false, true})
    if (int rc = Execute(c, AlterPasswordSql(Accounts(id, local), pw), "Error in password modification"); rc != 0)
      return rc;
  return 0;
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
