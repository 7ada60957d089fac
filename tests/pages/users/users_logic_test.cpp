/*
 * Tests the users page's logic without a window or a server: search texts become a filter, a user
 * record becomes row texts, role bits decide the buttons, and column texts give a sort order. Each
 * test passes plain values in and compares what comes back. Texts with Cyrillic go through Cp,
 * because these functions work on cp1251 bytes.
 */
#include <gtest/gtest.h>

#include "config/cp1251.h"
#include "controls/column_sort.h"
#include "pages/users/users_logic.h"

namespace kovra {
namespace {

// The texts are given in the order login, last, first and middle name, position, rights.
// BuildUserFilter also trims them in place, so t itself is checked after the call.
TEST(UsersFilter, TextsBecomeTrimmedPrefixMasks) {
  UserFilterTexts t{"  iv ", "", Cp("Анна"), "", "", ""};
  UserFilter f = BuildUserFilter(t);
  EXPECT_EQ(t.login, "iv");
  EXPECT_TRUE(f.useID);
  EXPECT_EQ(f.IDMask, "iv*");
  EXPECT_TRUE(f.useNames);  // one name fills the others with "*"
  EXPECT_EQ(f.LNAMEMask, "*");
  EXPECT_EQ(f.FNAMEMask, Cp("Анна*"));
  EXPECT_EQ(f.MNAMEMask, "*");
  EXPECT_FALSE(f.usePOSITION);
  EXPECT_FALSE(f.useROLE);

  // Trimming comes before the look at the last character: " lab* " becomes "lab*" and gets no
  // second star. In the rights text the position gives the bit: p at 0 is 1 and l at 2 is 4,
  // together 0x005.
  UserFilterTexts star{"ab*", "", "", "", " lab* ", "p-l---------"};
  f = BuildUserFilter(star);
  EXPECT_EQ(f.IDMask, "ab*");  // ends in '*' already
  EXPECT_FALSE(f.useNames);
  EXPECT_EQ(f.POSITIONMask, "lab*");
  EXPECT_TRUE(f.useROLE);
  EXPECT_EQ(f.ROLEMask, 0x005u);

  // A field holding only spaces or a tab counts as empty, so it must not turn into a mask that
  // switches its criterion on.
  UserFilterTexts blank{" ", "\t", "", "", "", ""};
  f = BuildUserFilter(blank);
  EXPECT_FALSE(f.useID || f.useNames || f.usePOSITION || f.useROLE);
}

TEST(UsersRows, ColumnsAndButtons) {
  // The three names are joined with single spaces even when one is empty, hence the space after "L
  // F".
  auto row = UserRowTexts(UserRecord{"ivan", "L", "F", "", "P", 0x003});
  EXPECT_EQ(row, (std::array<std::string, 4>{"ivan", "L F ", "P", "ps----------"}));
  // With only the right to view, the edit button stays available but opens the record for viewing,
  // so edit and viewOnly are both true.
  struct Case { RoleFlags role; bool add, remove, edit, viewOnly; } cases[] = {
      {NormaliseRoleFlags(PRIV_SUPERUSER), true, true, true, false},
      {NormaliseRoleFlags(PRIV_EDIT_USERS), true, true, true, false},
      {PRIV_VIEW_USERS, false, false, true, true},
      {PRIV_ADD_PATIENTS, false, false, false, false},
  };
  for (auto& c : cases) {
    auto b = UserButtonsFor(c.role);
    EXPECT_EQ(b.add, c.add) << c.role;
    EXPECT_EQ(b.remove, c.remove) << c.role;
    EXPECT_EQ(b.edit, c.edit) << c.role;
    EXPECT_EQ(b.viewOnly, c.viewOnly) << c.role;
  }
  for (const char* id : {"Administrator", "administrator", "ADMINISTRATOR", "AdMiNiStRaToR"})
    EXPECT_TRUE(IsAdministratorId(id)) << id;
  // The whole name has to match; a login that merely begins with it is an ordinary user.
  EXPECT_FALSE(IsAdministratorId("Administrator2"));
}

// A change cut short shows after the rights; adding the same login again
// is allowed only for an addition cut short.
TEST(UsersRows, UnfinishedChangesSayWhatIsLeft) {
  // The rights text has one character per bit: p is bit 0 and R, the twelfth character, is bit 11.
  struct Case {
    UnfinishedChange change;
    const char* rights;
  } cases[] = {
      {UnfinishedChange::None, "p----------R"},
      {UnfinishedChange::Add, "p----------R (добавление не завершено)"},
      {UnfinishedChange::Change, "p----------R (изменение не завершено)"},
      {UnfinishedChange::Delete, "p----------R (удаление не завершено)"},
  };
  for (const Case& c : cases) {
    UserRecord r;
    r.ID = "u";
    r.ROLE = PRIV_ADD_PATIENTS | PRIV_ADD_ANALYSES;
    r.unfinished = c.change;
    EXPECT_EQ(UserRowTexts(r)[3], Cp(c.rights));
  }
  UserRecord added, changed;
  added.ID = "new", added.unfinished = UnfinishedChange::Add;
  changed.ID = "old", changed.unfinished = UnfinishedChange::Change;
  // The name is freed by an exact match: "new" goes, while "NEW" stays taken, and "old" stays
  // because its record is an unfinished change.
  EXPECT_EQ(NamesTakenForAdding({"Administrator", "new", "old", "NEW"}, {added, changed}),
            (std::vector<std::string>{"Administrator", "old", "NEW"}));
}

TEST(ColumnSort, AscendingThenReversedBytewise) {
  using V = std::vector<int>;
  // The result lists old row indexes in their new order: {1, 0, 2} puts row 1, "a", first.
  EXPECT_EQ(ColumnSortOrder({"b", "a", "c"}), (V{1, 0, 2}));
  EXPECT_EQ(ColumnSortOrder({"a", "b", "c"}), (V{2, 1, 0}));  // already in order: reversed
  EXPECT_EQ(ColumnSortOrder({"9", "10"}), (V{1, 0}));         // text, not numbers
  EXPECT_EQ(ColumnSortOrder({"b", "a", "b", "a"}), (V{1, 3, 0, 2}));  // equal texts keep their order
  // cp1251 bytes compare unsigned: Cyrillic after Latin, Я before а.
  EXPECT_EQ(ColumnSortOrder({Cp("а"), "z", Cp("Я")}), (V{1, 2, 0}));
  EXPECT_TRUE(ColumnSortOrder({}).empty());
}

}  // namespace
}  // namespace kovra
