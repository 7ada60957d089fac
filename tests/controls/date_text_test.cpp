// The texts of the date and date-interval entry fields.
#include <gtest/gtest.h>

#include <string>

#include "controls/date_text.h"

namespace kovra {
namespace {

TEST(DateFieldText, Written) {
  // The all-zero date is written as 1.1.1900. That default is no repair of single parts: with a
  // year present, as in {2012, 0, 0}, a zero day and month are written as they stand.
  EXPECT_EQ(SetDateFieldText({0, 0, 0}), "1.1.1900");
  EXPECT_EQ(SetDateFieldText({2012, 3, 5}), "5.3.2012");
  EXPECT_EQ(SetDateFieldText({2012, 0, 0}), "0.0.2012");
  // The default applies to the start alone; an all-zero end is written as 0.0.0.
  EXPECT_EQ(SetIntervalFieldText({0, 0, 0}, {0, 0, 0}), "1.1.1900-0.0.0");
  EXPECT_EQ(SetIntervalFieldText({2000, 1, 1}, {2001, 12, 31}), "1.1.2000-31.12.2001");
}

TEST(DateFieldText, ReadInEveryForm) {
  const std::string longDigits(600, '9');
  struct Case {
    std::string text;
    bool ok;
    DbDate date;  // what the parts hold afterwards, starting from 7-7-7
  } cases[] = {
      {"5.3.2012", true, {2012, 3, 5}},
      {"5 3 2012", true, {2012, 3, 5}},
      {"5-3-2012", true, {2012, 3, 5}},
      {"  5.3.2012 and more", true, {2012, 3, 5}},
      {"5. 3. 2012", true, {2012, 3, 5}},
      {"5\t3  2012", true, {2012, 3, 5}},
      {"-5.+3.2012", true, {2012, 3, -5}},
      {"5/3/2012", false, {7, 7, 5}},
      {"5.3", false, {7, 3, 5}},
      {"", false, {7, 7, 7}},
      {"abc", false, {7, 7, 7}},
      {"1.1." + longDigits, true, {-1, 1, 1}},  // 10^600 - 1: low 32 bits kept
      {longDigits, false, {7, 7, -1}},
      {std::string(600, '.'), false, {7, 7, 7}},
  };
  for (const auto& c : cases) {
    // A failed reading is not rolled back. The parts are filled in the order day, month, year, and
    // those not reached keep their 7: "5.3" fails for want of a year, yet leaves day 5 and month 3
    // behind.
    DbDate d{7, 7, 7};
    EXPECT_EQ(ParseDateFieldText(c.text, d), c.ok) << c.text.substr(0, 20);
    EXPECT_EQ(d, c.date) << c.text.substr(0, 20);
    // The unsigned reading takes the same texts and the same bits.
    UnsignedDate u{7, 7, 7};
    EXPECT_EQ(ParseDateFieldText(c.text, u), c.ok);
    EXPECT_EQ(u, (UnsignedDate{static_cast<uint32_t>(c.date.year), static_cast<uint32_t>(c.date.month),
                               static_cast<uint32_t>(c.date.day)}));
  }
  UnsignedDate u;
  // The bits of -1 read as unsigned are 2^32 - 1, so a leading minus turns into a very large day
  // instead of failing.
  ASSERT_TRUE(ParseDateFieldText("-1.1.2000", u));
  EXPECT_EQ(u.day, 4294967295u);
}

TEST(DateFieldText, IntervalsInFieldAndPickerForm) {
  struct Case {
    std::string text;
    bool ok;
    DbDate from, to;
  } cases[] = {
      {"1.1.2000-31.12.2001", true, {2000, 1, 1}, {2001, 12, 31}},
      {"[1.1.2000 - 31.12.2001]", true, {2000, 1, 1}, {2001, 12, 31}},
      {"1 1 2000 31 12 2001 tail", true, {2000, 1, 1}, {2001, 12, 31}},
      {"1.1.2000", false, {2000, 1, 1}, {0, 0, 0}},
      {"[]", false, {0, 0, 0}, {0, 0, 0}},
      {std::string(600, '['), false, {0, 0, 0}, {0, 0, 0}},
      {"x1.1.2000-1.1.2001", false, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    DbDate from, to;
    // Both ends start from the default date, so whatever the text did not supply stays 0-0-0:
    // "1.1.2000" fails but has already filled the start. Leading brackets are skipped, while a
    // leading letter stops the reading before the first part.
    EXPECT_EQ(ParseIntervalFieldText(c.text, from, to), c.ok) << c.text.substr(0, 30);
    EXPECT_EQ(from, c.from) << c.text.substr(0, 30);
    EXPECT_EQ(to, c.to) << c.text.substr(0, 30);
    UnsignedDate uf, ut;
    EXPECT_EQ(ParseIntervalFieldText(c.text, uf, ut), c.ok);
  }
  // What the field writes reads back.
  DbDate from, to;
  ASSERT_TRUE(ParseIntervalFieldText(SetIntervalFieldText({1999, 2, 28}, {2024, 12, 1}), from, to));
  EXPECT_EQ(from, (DbDate{1999, 2, 28}));
  EXPECT_EQ(to, (DbDate{2024, 12, 1}));
}

}  // namespace
}  // namespace kovra
