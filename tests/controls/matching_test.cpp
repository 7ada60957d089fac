/*
 * Checks the rules by which samples and analyses are picked: letter folding, masks with wildcards,
 * date ranges, and the filters built on them. A filter looks at a criterion when its use flag is
 * set; DeriveAnalysisFlags works out such flags from the values, so it has to run before a match
 * that relies on them. The mask match is tested by listed cases, by long inputs where trying every
 * split would take far too long, and against a plain recursive definition on random input.
 */
#include "controls/matching.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "config/cp1251.h"

namespace kovra {
namespace {

TEST(LowerCaseTable, FoldsOnlyLatinAndCyrillicCapitals) {
  const auto& t = LowerCaseTable();
  for (int i = 0; i < 256; ++i) {
    int expected = i;
    // In cp1251 the capitals А to Я lie at 0xC0 to 0xDF with the small letters 32 higher, the same
    // distance as in Latin. Ё and ё lie outside that block, at 0xA8 and 0xB8, and are left as they
    // are.
    if ((i >= 'A' && i <= 'Z') || (i >= 0xC0 && i <= 0xDF)) expected = i + 32;
    EXPECT_EQ(t[i], expected) << i;
  }
  std::string text = Cp("ПРИВЕТ, World! Ёж ё 123");
  ToLowerCp1251(text);
  EXPECT_EQ(text, Cp("привет, world! Ёж ё 123"));
}

TEST(MaskMatch, Cases) {
  // A star stands for a run of any length including none, a plus for at least one character, a
  // question mark for exactly one. No character of the text is used twice: "ab*ba" needs four, so
  // "aba" fails. In "m*iss*?ppi" over mississippi the first star takes nothing, the second star
  // takes the second "iss", and the question mark takes the "i" before "ppi".
  struct Case { const char* text; const char* mask; bool match; } cases[] = {
      {"", "", true}, {"a", "", false},
      {"", "*", true}, {"anything at all", "*", true},
      {"", "+", false}, {"x", "+", true}, {"xyz", "+", true},
      {"", "?", false}, {"x", "?", true}, {"xy", "?", false},
      {"абв", "АБВ", true}, {"ABC", "abc", true}, {"АбВгД", "аБв*", true},
      {"ё", "Ё", false}, {"Ёлка", "ёлка", false}, {"Ёлка", "Ё*", true},
      {"ab", "ab?", false}, {"abc", "ab?", true},
      {"abc", "a*b*c", true}, {"aXbYc", "a*b*c", true}, {"aXbY", "a*b*c", false},
      {"ac", "a+c", false}, {"abc", "a+c", true}, {"abbbc", "a+c", true},
      // Nothing escapes a wildcard; REGEXP characters are literal.
      {"a.b", "a.b", true}, {"axb", "a.b", false}, {"[x]\\", "[?]\\", true},
      {"a*b", "a*b", true}, {"a+b", "a+b", true},
      // Pieces of the last wildcard must not overlap.
      {"aba", "ab*ba", false}, {"abba", "ab*ba", true}, {"abxba", "ab+ba", true},
      {"abba", "ab+ba", false}, {"abxba", "ab?ba", true},
      {"mississippi", "m*iss*ppi", true}, {"mississippi", "m*iss*?ppi", true},
      {"mississippi", "m??*ss*?i", true}, {"mississippi", "*sipi*", false}, {"mississippi", "*sip*", true},
      {"abc", "**", true}, {"abc", "?+", true}, {"a", "?+", false}, {"ab", "??*", true},
      {"xyz", "*?*?*?*", true}, {"xy", "*?*?*?*", false},
      {"prefix", "pre", false}, {"pre", "prefix", false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(MaskMatch(Cp(c.text), Cp(c.mask)), c.match) << c.text << " ~ " << c.mask;
  }
}

TEST(MaskMatch, ManyRunsOverALongTextAnswerAtOnce) {
  // The text holds no b, so the first mask fails only after every placing of its pieces is ruled
  // out. With eight stars over 10000 characters, a match that went back over each earlier wildcard
  // would not finish in useful time.
  const std::string as(10000, 'a');
  EXPECT_FALSE(MaskMatch(as, "*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(MaskMatch(as + "b", "*a*a*a*a*a*a*a*b"));
  EXPECT_FALSE(MaskMatch(as, "+a+a+a+a+a+a+a?b"));
  EXPECT_TRUE(MaskMatch(as, "a*a?a*a+a*a*a*a"));
  // Three hundred stars in a row mean the same as one. The 300 letters after them fit at nearly
  // every position and then fail at the b, which costs a plain search about 20000 times 300, or 6
  // million, comparisons.
  EXPECT_FALSE(MaskMatch(std::string(20000, 'a'), std::string(300, '*') + std::string(300, 'a') + "b"));
}

// The definition itself: try every split, shortest first.
bool Reference(std::string_view t, std::string_view m) {
  // Folding is written out again instead of using LowerCaseTable, so that an error in the table
  // shows up as a disagreement.
  auto low = [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDF)) u += 32;
    return static_cast<char>(u);
  };
  if (m.empty()) return t.empty();
  switch (m[0]) {
    case '*':
      // k is the length of the run. It goes up to t.size() itself, so the star may take the whole
      // rest; substr at that position is still valid and gives an empty text.
      for (size_t k = 0; k <= t.size(); ++k)
        if (Reference(t.substr(k), m.substr(1))) return true;
      return false;
    case '+':
      // Starting at 1 is the whole difference from the star; on an empty text the loop does not
      // run and the answer is no.
      for (size_t k = 1; k <= t.size(); ++k)
        if (Reference(t.substr(k), m.substr(1))) return true;
      return false;
    case '?':
      return !t.empty() && Reference(t.substr(1), m.substr(1));
    default:
      return !t.empty() && low(t[0]) == low(m[0]) && Reference(t.substr(1), m.substr(1));
  }
}

TEST(MaskMatch, AgreesWithTheDefinitionOnRandomMasks) {
  // Few letters make matches likely. Both cases of Ж are included because they fold, and both of Ё
  // because they do not.
  const std::string textAlphabet = Cp("aAbЖжЁё");
  const std::string maskAlphabet = Cp("aAbЖжЁё*?+");
  std::mt19937 rng(20120305);
  auto pick = [&](const std::string& alphabet, int maxLen) {
    std::string s(std::uniform_int_distribution<int>(0, maxLen)(rng), ' ');
    for (char& c : s) c = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
    return s;
  };
  int matches = 0;
  for (int i = 0; i < 20000; ++i) {
    // The lengths stay small because the time the reference takes grows steeply with the number of
    // wildcards.
    std::string text = pick(textAlphabet, 8), mask = pick(maskAlphabet, 7);
    bool expected = Reference(text, mask);
    matches += expected;
    ASSERT_EQ(MaskMatch(text, mask), expected)
        << "text " << Cp1251ToUtf8(text) << " mask " << Cp1251ToUtf8(mask);
  }
  EXPECT_GT(matches, 500);  // the draw exercises both answers
}

TEST(DateInRange, BothEndsIncluded) {
  struct Case { DbDate from, to, date; bool in; } cases[] = {
      {{2012, 3, 5}, {2012, 3, 5}, {2012, 3, 5}, true},
      {{2012, 3, 1}, {2012, 3, 5}, {2012, 3, 6}, false},
      {{2012, 1, 1}, {2012, 12, 31}, {2011, 12, 31}, false},
      {{2011, 12, 31}, {2012, 1, 1}, {2012, 1, 1}, true},
      {{2000, 6, 15}, {2000, 7, 1}, {2000, 6, 30}, true},
      {{2000, 6, 15}, {2000, 7, 1}, {2000, 6, 14}, false},
      {{2012, 1, 1}, {2000, 1, 1}, {2005, 1, 1}, false},  // reversed range holds nothing
  };
  // Year, month and day are compared in that order and not each for itself: 30.6.2000 lies within
  // 15.6.2000 to 1.7.2000 although day 30 is greater than day 1.
  for (auto& c : cases)
    EXPECT_EQ(DateInRange(c.from, c.to, c.date), c.in)
        << c.date.year << "-" << c.date.month << "-" << c.date.day;
}

TEST(DeriveAnalysisFlags, FromTheValues) {
  AnalysisCriteria c;
  // A type with all bits set counts as no type chosen, so useATYPE stays 0 below.
  c.ATYPE = 0xFFFFFFFFu;
  // Set beforehand to show that these three flags are worked out anew and can go back to 0.
  c.useRES = c.useADESCR = c.useEXTRADESCR = 1;
  DeriveAnalysisFlags(c);
  EXPECT_EQ(c.useRES, 0);
  EXPECT_EQ(c.useADESCR, 0);
  EXPECT_EQ(c.useEXTRADESCR, 0);
  EXPECT_EQ(c.useATYPE, 0);
  EXPECT_EQ(c.useADATE, 0);

  // A single upper bound, far into the array and without a lower one, is enough to switch the
  // result test on.
  c.RESMax[117] = 5;
  c.EXTRADESCRMask = "x*";
  c.ATYPE = 3;
  c.ADATETo.year = 2012;
  DeriveAnalysisFlags(c);
  EXPECT_EQ(c.useRES, 1);
  EXPECT_EQ(c.useADESCR, 0);
  EXPECT_EQ(c.useEXTRADESCR, 1);
  EXPECT_EQ(c.useATYPE, 1);
  EXPECT_EQ(c.useADATE, 1);

  // The type and date flags are only ever set here.
  c.ATYPE = 1000000;
  // useADATE stays 1 although the year that caused it is gone. To drop the type or date criterion
  // the caller has to clear the flag itself or start from new criteria.
  c.ADATETo.year = 0;
  DeriveAnalysisFlags(c);
  EXPECT_EQ(c.useATYPE, 1);
  EXPECT_EQ(c.useADATE, 1);
}

TEST(AnalysisMatchesStrict, EachCriterion) {
  AnalysisRecord a;
  a.TYPE = 2;
  a.ADATE = {2012, 3, 5};
  a.DESCR = Cp("Печень");
  a.EXTRADESCR = "x";
  a.RES[0] = 1.5;
  // RESPRES is 0 while RES[0] holds a number, and the case "within bounds" still matches, so
  // presence is judged by the value itself.
  a.RESPRES = 0;

  AnalysisCriteria none;
  EXPECT_TRUE(AnalysisMatchesStrict(none, a));

  // Each case changes new criteria through a lambda without captures, which converts to the plain
  // function pointer. A bound on a missing result rejects the record, while missing results
  // without a bound do no harm.
  struct Case { const char* what; void (*set)(AnalysisCriteria&); bool match; } cases[] = {
      {"type", [](AnalysisCriteria& c) { c.useATYPE = 1, c.ATYPE = 2; }, true},
      {"other type", [](AnalysisCriteria& c) { c.useATYPE = 1, c.ATYPE = 3; }, false},
      {"date", [](AnalysisCriteria& c) { c.useADATE = 1, c.ADATEFrom = {2012, 3, 5}, c.ADATETo = {2012, 3, 5}; }, true},
      {"late date", [](AnalysisCriteria& c) { c.useADATE = 1, c.ADATEFrom = {2012, 3, 6}, c.ADATETo = {2013, 1, 1}; }, false},
      {"descr", [](AnalysisCriteria& c) { c.useADESCR = 1, c.ADESCRMask = Cp("ПЕЧ*"); }, true},
      {"other descr", [](AnalysisCriteria& c) { c.useADESCR = 1, c.ADESCRMask = Cp("поч*"); }, false},
      {"extra", [](AnalysisCriteria& c) { c.useEXTRADESCR = 1, c.EXTRADESCRMask = "?"; }, true},
      {"other extra", [](AnalysisCriteria& c) { c.useEXTRADESCR = 1, c.EXTRADESCRMask = "??"; }, false},
      {"flag off ignores values", [](AnalysisCriteria& c) { c.ATYPE = 9, c.ADESCRMask = "zzz"; }, true},
      {"within bounds", [](AnalysisCriteria& c) { c.useRES = 1, c.RESMin[0] = 1.5, c.RESMax[0] = 1.5; }, true},
      {"below lower", [](AnalysisCriteria& c) { c.useRES = 1, c.RESMin[0] = 2; }, false},
      {"above upper", [](AnalysisCriteria& c) { c.useRES = 1, c.RESMax[0] = 1; }, false},
      {"missing result, no bound", [](AnalysisCriteria& c) { c.useRES = 1, c.RESMin[0] = 0; }, true},
      {"missing result, lower bound", [](AnalysisCriteria& c) { c.useRES = 1, c.RESMin[1] = -1e9; }, false},
      {"missing result, upper bound", [](AnalysisCriteria& c) { c.useRES = 1, c.RESMax[2] = 10; }, false},
      {"bounds ignored without useRES", [](AnalysisCriteria& c) { c.RESMin[0] = 99; }, true},
  };
  for (auto& c : cases) {
    AnalysisCriteria crit;
    c.set(crit);
    EXPECT_EQ(AnalysisMatchesStrict(crit, a), c.match) << c.what;
  }
}

TEST(AnalysisMatchesStrict, EmptiedResultNeverPassesABound) {
  AnalysisRecord a;
  AnalysisCriteria c;
  c.useRES = 1;
  c.RESMax[4] = 100;  // -2e30 would pass this as a number
  // Each of these counts as no result, not just NO_VALUE itself, so that test has to come before
  // the comparison with the bound.
  for (double emptied : {NO_VALUE, -2e30, 2e30, -1e30}) {
    a.RES[4] = emptied;
    EXPECT_FALSE(AnalysisMatchesStrict(c, a)) << emptied;
  }
  // NO_VALUE as a bound means no bound, so the emptied result passes though useRES is still 1.
  c.RESMax[4] = NO_VALUE;
  a.RES[4] = -2e30;
  EXPECT_TRUE(AnalysisMatchesStrict(c, a));
}

TEST(SampleMatches, EachCriterionInTurn) {
  SampleRecord s;
  s.ID = 77;
  s.TYPE = 1;
  s.SOURCETYPE = 2;
  s.SDATE = {2010, 1, 2};
  s.RDATE = {2010, 2, 3};
  s.RNAQ = 12.5;
  s.RIN = 7;
  s.LOCATION = 4;
  s.LOCDESCR = Cp("\\Все\\Морозильник\\");
  s.LOCTYPE = 5;
  s.SFORM = 6;
  s.DESCR = "abc";
  s.STORDATE = {2011, 1, 1};

  // LOCDESCRMask is read in two ways. As a mask it ignores letter case and may hold wildcards;
  // with exactLOCDESCR it has to equal the whole place, so neither another letter case nor the
  // folder above fits. The analysis criteria are not applied to the sample: ATYPE 99 with its
  // flags set changes nothing.
  struct Case { const char* what; void (*set)(SampleFilter&); bool match; } cases[] = {
      {"nothing used", [](SampleFilter&) {}, true},
      // The storage date narrows too.
      {"storage date out", [](SampleFilter& f) { f.useSTORDATE = 1, f.STORDATEFrom = {2020, 1, 1}, f.STORDATETo = {2020, 1, 2}; }, false},
      {"storage date", [](SampleFilter& f) { f.useSTORDATE = 1, f.STORDATEFrom = {2011, 1, 1}, f.STORDATETo = {2011, 1, 1}; }, true},
      {"analysis group is not tested", [](SampleFilter& f) { f.useAnalysis = 1, f.useATYPE = 1, f.ATYPE = 99; }, true},
      {"id", [](SampleFilter& f) { f.useID = 1, f.ID = 77; }, true},
      {"other id", [](SampleFilter& f) { f.useID = 1, f.ID = 78; }, false},
      {"type", [](SampleFilter& f) { f.useTYPE = 1, f.TYPE = 2; }, false},
      {"sampling date", [](SampleFilter& f) { f.useSDATE = 1, f.SDATEFrom = {2010, 1, 2}, f.SDATETo = {2010, 1, 2}; }, true},
      {"sampling date out", [](SampleFilter& f) { f.useSDATE = 1, f.SDATEFrom = {2010, 1, 3}, f.SDATETo = {2011, 1, 1}; }, false},
      {"location", [](SampleFilter& f) { f.useLOCATION = 1, f.LOCATION = 3; }, false},
      {"place mask", [](SampleFilter& f) { f.useLOCDESCR = 1, f.LOCDESCRMask = Cp("\\ВСЕ\\*"); }, true},
      {"place mask fails", [](SampleFilter& f) { f.useLOCDESCR = 1, f.LOCDESCRMask = Cp("\\Все\\"); }, false},
      // A place from the tree is the place itself, byte for byte.
      {"tree place", [](SampleFilter& f) { f.useLOCDESCR = f.exactLOCDESCR = 1, f.LOCDESCRMask = Cp("\\Все\\Морозильник\\"); }, true},
      {"tree place, other case", [](SampleFilter& f) { f.useLOCDESCR = f.exactLOCDESCR = 1, f.LOCDESCRMask = Cp("\\Все\\морозильник\\"); }, false},
      {"tree place above", [](SampleFilter& f) { f.useLOCDESCR = f.exactLOCDESCR = 1, f.LOCDESCRMask = Cp("\\Все\\"); }, false},
      {"descr mask", [](SampleFilter& f) { f.useDESCR = 1, f.DESCRMask = "a+"; }, true},
      {"descr mask fails", [](SampleFilter& f) { f.useDESCR = 1, f.DESCRMask = "b*"; }, false},
      {"source", [](SampleFilter& f) { f.useSOURCETYPE = 1, f.SOURCETYPE = 1; }, false},
      {"extraction date", [](SampleFilter& f) { f.useRDATE = 1, f.RDATEFrom = {2010, 2, 4}, f.RDATETo = {2010, 3, 1}; }, false},
      {"quantity", [](SampleFilter& f) { f.useRNAQ = 1, f.RNAQMin = 12.5, f.RNAQMax = 12.5; }, true},
      {"quantity out", [](SampleFilter& f) { f.useRNAQ = 1, f.RNAQMin = 0, f.RNAQMax = 12.4; }, false},
      {"rin", [](SampleFilter& f) { f.useRIN = 1, f.RINMin = 7.1, f.RINMax = 10; }, false},
      {"conditions", [](SampleFilter& f) { f.useLOCTYPE = 1, f.LOCTYPE = 5; }, true},
      {"form", [](SampleFilter& f) { f.useSFORM = 1, f.SFORM = 0; }, false},
      {"all of them", [](SampleFilter& f) {
         // All set criteria must hold together, so one wrong value among these six would reject
         // the sample.
         f.useID = f.useTYPE = f.useLOCATION = f.useSOURCETYPE = f.useLOCTYPE = f.useSFORM = 1;
         f.ID = 77, f.TYPE = 1, f.LOCATION = 4, f.SOURCETYPE = 2, f.LOCTYPE = 5, f.SFORM = 6;
       }, true},
  };
  for (auto& c : cases) {
    SampleFilter f;
    c.set(f);
    EXPECT_EQ(SampleMatches(f, s), c.match) << c.what;
  }
}

}  // namespace
}  // namespace kovra
