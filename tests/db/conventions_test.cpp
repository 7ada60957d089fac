// What every statement shares: masks as patterns, the missing-value mark,
// statement templates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db/connection.h"
#include "db/statement.h"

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

TEST(IsNoValue, MarksMissingValues) {
  for (double x : {-172459.0, 2e30, -2e30, 1e30, -1e30, std::numeric_limits<double>::infinity()})
    EXPECT_TRUE(IsNoValue(x)) << x;
  for (double x : {0.0, -172459.5, 9.9e29, std::nan("")}) EXPECT_FALSE(IsNoValue(x)) << x;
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

}  // namespace
}  // namespace kovra
