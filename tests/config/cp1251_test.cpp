#include <gtest/gtest.h>

#include "config/cp1251.h"

namespace kovra {
namespace {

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

}  // namespace
}  // namespace kovra
