// Numbers read and written the same whatever the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <optional>

#include "config/numbers.h"

namespace kovra {
namespace {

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
    if (std::string(buf).find(',') == std::string::npos) {  // C-like locale only
      EXPECT_EQ(FormatG(c.v), buf);
    }
  }
}

}  // namespace
}  // namespace kovra
