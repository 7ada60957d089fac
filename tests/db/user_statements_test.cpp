// The users table: rights bits, their marks and texts, and its statements.
#include <gtest/gtest.h>

#include "config/cp1251.h"
#include "db/statement.h"
#include "db/users.h"

namespace kovra {
namespace {

// The mark of a user change in progress: bit 31 and exactly one of bits
// 28-30 over ROLE's own bits; nothing else is read as a mark.
TEST(RoleFlags, MarkOfAnUnfinishedChange) {
  // Bit 31 with bit 28 makes the leading 9 of Add, with bit 29 the A of Change and with bit 30 the
  // C of Delete; the low bits 0x805 pass through unchanged.
  EXPECT_EQ(MarkedRole(0x805, UnfinishedChange::Add), 0x90000805u);
  EXPECT_EQ(MarkedRole(0x805, UnfinishedChange::Change), 0xA0000805u);
  EXPECT_EQ(MarkedRole(0x805, UnfinishedChange::Delete), 0xC0000805u);
  EXPECT_EQ(MarkedRole(0x805, UnfinishedChange::None), 0x805u);
  // Values read as None each break a condition: 0xB0000000 has two of the three kind bits,
  // 0x80000000 has none of them, 0x10000000 lacks bit 31, and 0x90001000 has bit 12 set, above the
  // twelve rights bits.
  struct Case { uint32_t stored; UnfinishedChange mark; } cases[] = {
      {0x90000805, UnfinishedChange::Add}, {0xA0000000, UnfinishedChange::Change},
      {0xC0000FFF, UnfinishedChange::Delete}, {0x805, UnfinishedChange::None},
      {0xFFFFFFFF, UnfinishedChange::None},  // a superuser's bits written back whole
      {0xB0000000, UnfinishedChange::None}, {0x80000000, UnfinishedChange::None},
      {0x90001000, UnfinishedChange::None}, {0x10000000, UnfinishedChange::None},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkOfStoredRole(c.stored), c.mark) << std::hex << c.stored;
}

TEST(RoleFlags, TextFormBothWays) {
  // Character n of the text stands for bit n, so p is bit 0 and R is bit 11. A normalised
  // superuser has all 32 bits set, but only the lowest twelve are shown.
  EXPECT_EQ(RoleFlagsToText(0), "------------");
  EXPECT_EQ(RoleFlagsToText(0xFFF), "pslredocuvAR");
  EXPECT_EQ(RoleFlagsToText(NormaliseRoleFlags(PRIV_SUPERUSER)), "pslredocuvAR");
  EXPECT_EQ(RoleFlagsToText(PRIV_ADD_PATIENTS | PRIV_ADD_ANALYSES), "p----------R");
  // On reading, the position counts and not the letter: p-l sets bits 0 and 2, giving 5. Positions
  // missing from a short text stay clear, and those past the twelfth are ignored.
  struct Case { const char* text; RoleFlags flags; } cases[] = {
      {"p-l", 0x005}, {"", 0}, {"------------", 0}, {"xxxxxxxxxxxxxxxx", 0xFFF},
      {"-----------R", 0x800}, {"pslredocuvAR", 0xFFF},
  };
  for (auto& c : cases) EXPECT_EQ(RoleFlagsFromText(c.text), c.flags) << c.text;
}

TEST(RoleFlags, Normalisation) {
  EXPECT_EQ(NormaliseRoleFlags(PRIV_SUPERUSER), 0xFFFFFFFFu);
  EXPECT_EQ(NormaliseRoleFlags(PRIV_EDIT_USERS), PRIV_EDIT_USERS | PRIV_VIEW_USERS);
  EXPECT_EQ(NormaliseRoleFlags(PRIV_ADD_PATIENTS), PRIV_ADD_PATIENTS);
}

TEST(UserStatements, SelectTextPerCriterion) {
  UserFilter f;
  InitUserFilter(f);
  EXPECT_EQ(SelectUsersSql(f, EscapePlain), "SELECT * FROM users;");
  f.useROLE = 1;
  // 0x300 is 768, and the condition compares with the whole mask, so a user must hold both bit 8
  // and bit 9 to be selected.
  f.ROLEMask = 0x300;
  EXPECT_EQ(SelectUsersSql(f, EscapePlain), "SELECT * FROM users WHERE ROLE & 768 = 768;");
  f.useID = 1;
  f.IDMask = "a'b*";
  // One switch brings in all three name columns, and a mask left unset matches any text. In a mask
  // ? becomes . and * becomes .*, while \z ties the pattern to the end of the value; its backslash
  // is doubled for the SQL literal.
  f.useNames = 1;
  f.FNAMEMask = Cp("Ив?н*");  // cp1251, as every record text
  f.usePOSITION = 1;
  EXPECT_EQ(SelectUsersSql(f, EscapePlain),
            "SELECT * FROM users WHERE ID REGEXP '^a\\'b.*\\\\z' AND LNAME REGEXP '^.*\\\\z' AND FNAME "
            "REGEXP '" + Cp("^Ив.н.*") + "\\\\z' AND MNAME REGEXP '^.*\\\\z' AND POSITION REGEXP '^.*\\\\z' AND ROLE & 768 = "
            "768;");
  f.useID = 0;
  f.useROLE = 0;
  EXPECT_EQ(SelectUsersSql(f, EscapePlain),
            "SELECT * FROM users WHERE LNAME REGEXP '^.*\\\\z' AND FNAME REGEXP '" + Cp("^Ив.н.*") + "\\\\z' AND MNAME "
            "REGEXP '^.*\\\\z' AND POSITION REGEXP '^.*\\\\z';");
}

// The rights of the bits are the account procedures' (account_rights_test).
TEST(UserStatements, InsertRowText) {
  UserRecord r{"o\"k", "L", "F", "M\\", "P", 0x804};
  EXPECT_EQ(InsertUserRowSql(r, EscapePlain),
            "INSERT INTO users values (\"o\\\"k\", \"L\", \"F\", \"M\\\\\", \"P\", 2052);");
}

}  // namespace
}  // namespace kovra
