#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/users.h"

namespace kovra {
namespace {

TEST(MaskToRegexp, TurnsWildcardsIntoAnchoredPatterns) {
  struct Case { const char* mask; const char* re; } cases[] = {
      {"AB*", "^AB.*\\z"}, {"A?C", "^A.C\\z"}, {"*", "^.*\\z"}, {"", "^\\z"},
      {"a+", "^a..*\\z"},  // one or more, as MaskMatch reads it
      {"a*b?*c", "^a(?>.*?b.).*c\\z"},  // a middle piece at its first place, never tried again
      {"a.b[c]", "^a\\.b\\[c\\]\\z"},  // every other REGEXP character is literal
      {"\\A(x|y){2}^$\\", "^\\\\A\\(x\\|y\\)\\{2\\}\\^\\$\\\\\\z"},
      {"**?", "^.*.\\z"},
      {"\x98", "^\\\x98\\z"},  // unassigned in cp1251: the server reads it as "?"
  };
  for (auto& c : cases) EXPECT_EQ(MaskToRegexp(c.mask), c.re) << c.mask;
}

// The mark of a user change in progress: bit 31 and exactly one of bits
// 28-30 over ROLE's own bits; nothing else is read as a mark.
TEST(RoleFlags, MarkOfAnUnfinishedChange) {
  EXPECT_EQ(MarkedRole(0x805, UnfinishedChange::Add), 0x90000805u);
  EXPECT_EQ(MarkedRole(0x805, UnfinishedChange::Change), 0xA0000805u);
  EXPECT_EQ(MarkedRole(0x805, UnfinishedChange::Delete), 0xC0000805u);
  EXPECT_EQ(MarkedRole(0x805, UnfinishedChange::None), 0x805u);
  struct Case { uint32_t stored; UnfinishedChange mark; } cases[] = {
      {0x90000805, UnfinishedChange::Add}, {0xA0000000, UnfinishedChange::Change},
      {0xC0000FFF, UnfinishedChange::Delete}, {0x805, UnfinishedChange::None},
      {0xFFFFFFFF, UnfinishedChange::None},  // a superuser's bits written back whole
      {0xB0000000, UnfinishedChange::None}, {0x80000000, UnfinishedChange::None},
      {0x90001000, UnfinishedChange::None}, {0x10000000, UnfinishedChange::None},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkOfStoredRole(c.stored), c.mark) << std::hex << c.stored;
}

TEST(IsNoValue, MarksMissingValues) {
  for (double x : {-172459.0, 2e30, -2e30, 1e30, -1e30, std::numeric_limits<double>::infinity()})
    EXPECT_TRUE(IsNoValue(x)) << x;
  for (double x : {0.0, -172459.5, 9.9e29, std::nan("")}) EXPECT_FALSE(IsNoValue(x)) << x;
}

TEST(RoleFlags, TextFormBothWays) {
  EXPECT_EQ(RoleFlagsToText(0), "------------");
  EXPECT_EQ(RoleFlagsToText(0xFFF), "pslredocuvAR");
  EXPECT_EQ(RoleFlagsToText(NormaliseRoleFlags(PRIV_SUPERUSER)), "pslredocuvAR");
  EXPECT_EQ(RoleFlagsToText(PRIV_ADD_PATIENTS | PRIV_ADD_ANALYSES), "p----------R");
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
  f.ROLEMask = 0x300;
  EXPECT_EQ(SelectUsersSql(f, EscapePlain), "SELECT * FROM users WHERE ROLE & 768 = 768;");
  f.useID = 1;
  f.IDMask = "a'b*";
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

TEST(UserStatements, InsertRowAndGrantOrder) {
  UserRecord r{"o\"k", "L", "F", "M\\", "P", 0x804};
  EXPECT_EQ(InsertUserRowSql(r, EscapePlain),
            "INSERT INTO users values (\"o\\\"k\", \"L\", \"F\", \"M\\\\\", \"P\", 2052);");
  // Bit 11 is granted before bit 2; each statement for '%s' then '%s'@localhost.
  auto g = GrantSql(0x804, "bob");
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[0].sql, "GRANT INSERT ON analysis to 'bob';");
  EXPECT_EQ(g[1].sql, "GRANT INSERT ON analysis to 'bob'@localhost;");
  EXPECT_EQ(g[2].bit, 2);
  EXPECT_EQ(g[3].sql,
            "GRANT SELECT (ID, LOCATION, LOCDESCR, SFORM, LOCTYPE, STORDATE), UPDATE (LOCATION, "
            "LOCDESCR, SFORM, LOCTYPE, STORDATE) ON samples to 'bob'@localhost;");
  auto g3 = GrantSql(0x003, "x");
  std::vector<std::string> texts;
  for (auto& s : g3) texts.push_back(s.sql);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "GRANT INSERT ON patients to 'x';", "GRANT INSERT ON patients to 'x'@localhost;",
                       "GRANT INSERT ON samples to 'x';", "GRANT INSERT ON samples to 'x'@localhost;",
                       "GRANT INSERT ON analysis to 'x';", "GRANT INSERT ON analysis to 'x'@localhost;"}));
  EXPECT_TRUE(GrantSql(0, "x").empty());
}

TEST(SqlFormat, TemplatesAndNumbers) {
  EXPECT_EQ(SqlFormat("%u-%u-%u %04u %llu %d %% %s",
                      {2012, 3, 5, 7, uint64_t(18446744073709551615ull), -5, "t"}),
            "2012-3-5 0007 18446744073709551615 -5 % t");
  EXPECT_EQ(SqlFormat("%u", {-1}), "4294967295");
  EXPECT_EQ(SqlFormat("%lf", {-172459.0}), "-172459.000000");
  EXPECT_THROW(SqlFormat("%lf", {std::nan("")}), NonFiniteValue);
  EXPECT_THROW(SqlFormat("%u %u", {1}), std::logic_error);
}

TEST(Numbers, DoublesKeepEveryDigitWhateverTheLocale) {
  std::setlocale(LC_ALL, "ru_RU.UTF-8");  // a comma locale where installed; harmless otherwise
  struct Case { double v; const char* text; } cases[] = {
      {-172459.0, "-172459.000000"}, {1.5, "1.500000"}, {0.0, "0.000000"},
      {3e-7, "3e-07"}, {0.12345678, "0.12345678"},
      {0.1, "0.100000"},
  };
  for (auto& c : cases) {
    auto t = FormatDouble(c.v);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, c.text);
    EXPECT_EQ(ParseDouble(*t), c.v);
  }
  // Huge magnitudes are exact in fixed notation: long, but nothing is lost.
  auto huge = FormatDouble(-1.7e308);
  ASSERT_TRUE(huge);
  EXPECT_GT(huge->size(), 300u);
  EXPECT_EQ(ParseDouble(*huge), -1.7e308);
  EXPECT_FALSE(FormatDouble(std::numeric_limits<double>::infinity()));
  std::setlocale(LC_ALL, "C");
}

TEST(Numbers, ReadingAcceptsOrdinaryDecimalsOnly) {
  struct Case { const char* text; std::optional<double> v; size_t used; } cases[] = {
      {"  1.5abc", 1.5, 5}, {"-2e3", -2000.0, 4}, {"+.5", 0.5, 3}, {"7.", 7.0, 2},
      {"1e-400", 0.0, 6}, {"nan", std::nullopt, 0}, {"inf", std::nullopt, 0},
      {"-infinity", std::nullopt, 0}, {"1e999", std::nullopt, 0}, {"0x10", 0.0, 1},
      {"", std::nullopt, 0}, {".", std::nullopt, 0}, {"1,5", 1.0, 1},
      // Huge for all its negative exponent, and tiny for all its digits.
      {"1e400e", std::nullopt, 0}, {"0.000000001e-320", 0.0, 16},
      // Exponents at and past the 64-bit limit, written with leading zeros.
      {"3e0009223372036854775807", std::nullopt, 0},
      {"3e-0009223372036854775808", 0.0, 25},
      {"3e99999999999999999999999", std::nullopt, 0},
      {"3e-99999999999999999999999", 0.0, 26},
  };
  const std::string hugeDigits = "18" + std::string(340, '3') + "e-4";
  EXPECT_EQ(ParseDouble(hugeDigits), std::nullopt);
  for (auto& c : cases) {
    size_t used = 99;
    EXPECT_EQ(ParseDouble(c.text, &used), c.v) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
  EXPECT_EQ(ParseInt(" -12x"), -12);
  EXPECT_EQ(ParseInt("99999999999999999999"), std::nullopt);
  EXPECT_EQ(IntOrZero("abc"), 0);
  EXPECT_EQ(IntOrZero("4294967295"), -1);
  EXPECT_EQ(U64OrZero("18446744073709551615"), 18446744073709551615ull);
}

TEST(Cp1251, RoundTripsEveryByteAndRefusesTheRest) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  auto back = Utf8ToCp1251(Cp1251ToUtf8(all));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, all);
  EXPECT_EQ(Cp1251ToUtf8(Cp("Ёжик №5 «ёлка» €")), "Ёжик №5 «ёлка» €");
  EXPECT_FALSE(Utf8ToCp1251("日本"));
  EXPECT_FALSE(Utf8ToCp1251("\xC3"));  // cut UTF-8
  // Malformed forms of characters cp1251 holds: overlong ("/", "Q", NUL), a
  // surrogate, beyond U+10FFFF. A file name so written keeps its bytes.
  for (const char* bad : {"\xC0\xAF", "\xC1\x91", "\xC0\x80", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(Utf8ToCp1251(bad)) << bad;
    EXPECT_EQ(FileNameToCp1251(bad), std::string(bad));
  }
  EXPECT_EQ(FirstNonCp1251("abcЖ日d"), "日");
  EXPECT_EQ(FirstNonCp1251("Жук"), "");
}

// Values shown in fields, cards and reports read as "%lg" does in the C
// locale, whatever the user's locale.
TEST(Numbers, ShortFormAsPrintfHasIt) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{7.5, "7.5"},          {0.123456789, "0.123457"}, {100000, "100000"},  {1000000, "1e+06"},
               {1234567, "1.23457e+06"}, {0.0001, "0.0001"},     {0.00001, "1e-05"},  {-172459, "-172459"},
               {-2e30, "-2e+30"},      {0, "0"},                  {-0.0, "-0"},        {1e300, "1e+300"},
               {2.5e-310, "2.5e-310"}, {3, "3"}};
  for (const Case& c : cases) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lg", c.v);
    EXPECT_EQ(FormatG(c.v), c.text);
    if (std::string(buf).find(',') == std::string::npos) EXPECT_EQ(FormatG(c.v), buf);  // C-like locale only
  }
}

}  // namespace
}  // namespace kovra
