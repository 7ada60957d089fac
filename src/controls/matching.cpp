#include "controls/matching.h"

#include <vector>

namespace kovra {

namespace {

bool IsWildcard(char c) { return c == '*' || c == '?' || c == '+'; }

// One step of a mask: a literal byte (already lower-cased), exactly one
// character, or any run. "+" is stored as "?" followed by "*".
struct Token {
  enum Kind : unsigned char { kLiteral, kOne, kRun } kind;
  char c;
};

}  // namespace

bool MaskMatch(std::string_view text, std::string_view mask) {
  bool wild = false;
  for (char c : mask) wild = wild || IsWildcard(c);
  if (!wild) {
    if (text.size() != mask.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
      if (LowerCp1251(text[i]) != LowerCp1251(mask[i])) return false;
    return true;
  }

  std::vector<Token> tokens;
  tokens.reserve(mask.size() * 2);
  for (char c : mask) {
    if (c == '*') {
      tokens.push_back({Token::kRun, 0});
    } else if (c == '?') {
      tokens.push_back({Token::kOne, 0});
    } else if (c == '+') {
      tokens.push_back({Token::kOne, 0});
      tokens.push_back({Token::kRun, 0});
    } else {
      tokens.push_back({Token::kLiteral, LowerCp1251(c)});
    }
  }

  // Everything after the last run has a fixed length, so it must match the
  // end of the text exactly; with one wildcard that leaves one prefix and
  // one suffix comparison.
  auto same = [&](const Token& tok, char c) {
    return tok.kind == Token::kOne || (tok.kind == Token::kLiteral && tok.c == LowerCp1251(c));
  };
  size_t m = tokens.size();
  size_t lastRun = m;
  for (size_t i = m; i-- > 0;) {
    if (tokens[i].kind == Token::kRun) {
      lastRun = i;
      break;
    }
  }
  size_t n = text.size();
  const size_t tail = lastRun == m ? m : m - lastRun - 1;
  if (n < tail || (lastRun == m && n != tail)) return false;
  for (size_t i = 0; i < tail; ++i)
    if (!same(tokens[m - tail + i], text[n - tail + i])) return false;
  if (lastRun == m) return true;
  n -= tail;
  m = lastRun + 1;

  // Greedy matching that only ever returns to the most recent run: whatever
  // an earlier run would have to take, the later one can take as well, so
  // the search stays within text length × mask length steps.
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t t = 0, p = 0, runP = kNone, runT = 0;
  while (t < n) {
    if (p == m) return true;  // the last run takes the rest
    if (same(tokens[p], text[t])) {
      ++t;
      ++p;
    } else if (tokens[p].kind == Token::kRun) {
      runP = ++p;
      runT = t;
    } else if (runP != kNone) {
      p = runP;
      t = ++runT;
    } else {
      return false;
    }
  }
  while (p < m && tokens[p].kind == Token::kRun) ++p;
  return p == m;
}

bool DateInRange(const DbDate& from, const DbDate& to, const DbDate& date) {
  return !(date < from) && !(to < date);
}

void DeriveAnalysisFlags(AnalysisCriteria& criteria) {
  criteria.useRES = 0;
  for (int i = 0; i < kResultCount; ++i)
    if (criteria.RESMin[i] != NO_VALUE || criteria.RESMax[i] != NO_VALUE) criteria.useRES = 1;
  criteria.useADESCR = criteria.ADESCRMask.empty() ? 0 : 1;
  criteria.useEXTRADESCR = criteria.EXTRADESCRMask.empty() ? 0 : 1;
  if (criteria.ATYPE < 1000000u) criteria.useATYPE = 1;
  if (criteria.ADATEFrom.year > 0 || criteria.ADATETo.year > 0) criteria.useADATE = 1;
}

bool AnalysisMatchesStrict(const AnalysisCriteria& criteria, const AnalysisRecord& analysis) {
  if (criteria.useATYPE && static_cast<uint32_t>(analysis.TYPE) != criteria.ATYPE) return false;
  if (criteria.useADATE && !DateInRange(criteria.ADATEFrom, criteria.ADATETo, analysis.ADATE))
    return false;
  if (criteria.useADESCR && !MaskMatch(analysis.DESCR, criteria.ADESCRMask)) return false;
  if (criteria.useEXTRADESCR && !MaskMatch(analysis.EXTRADESCR, criteria.EXTRADESCRMask))
    return false;
  if (!criteria.useRES) return true;
  for (int i = 0; i < kResultCount; ++i) {
    const double res = analysis.RES[i], lo = criteria.RESMin[i], hi = criteria.RESMax[i];
    const bool hasLo = lo != NO_VALUE, hasHi = hi != NO_VALUE;
    // An emptied result (-2e30) is as missing as NO_VALUE: it must not pass
    // a bound as a very small number.
    if (IsNoValue(res)) {
      if (hasLo || hasHi) return false;
      continue;
    }
    // Written so that a NaN fails every bound.
    if (hasLo && !(res >= lo)) return false;
    if (hasHi && !(res <= hi)) return false;
  }
  return true;
}

bool SampleMatches(const SampleFilter& f, const SampleRecord& s) {
  if (f.useID && f.ID != s.ID) return false;
  if (f.useTYPE && f.TYPE != static_cast<uint32_t>(s.TYPE)) return false;
  if (f.useSDATE && !DateInRange(f.SDATEFrom, f.SDATETo, s.SDATE)) return false;
  if (f.useLOCATION && f.LOCATION != static_cast<uint32_t>(s.LOCATION)) return false;
  if (f.useLOCDESCR && (f.exactLOCDESCR ? s.LOCDESCR != f.LOCDESCRMask : !MaskMatch(s.LOCDESCR, f.LOCDESCRMask)))
    return false;
  if (f.useDESCR && !MaskMatch(s.DESCR, f.DESCRMask)) return false;
  if (f.useSOURCETYPE && f.SOURCETYPE != static_cast<uint32_t>(s.SOURCETYPE)) return false;
  if (f.useRDATE && !DateInRange(f.RDATEFrom, f.RDATETo, s.RDATE)) return false;
  if (f.useSTORDATE && !DateInRange(f.STORDATEFrom, f.STORDATETo, s.STORDATE)) return false;
  if (f.useRNAQ && !(f.RNAQMin <= s.RNAQ && s.RNAQ <= f.RNAQMax)) return false;
  if (f.useRIN && !(f.RINMin <= s.RIN && s.RIN <= f.RINMax)) return false;
  if (f.useLOCTYPE && f.LOCTYPE != static_cast<uint32_t>(s.LOCTYPE)) return false;
  if (f.useSFORM && f.SFORM != static_cast<uint32_t>(s.SFORM)) return false;
  return true;
}

}  // namespace kovra
