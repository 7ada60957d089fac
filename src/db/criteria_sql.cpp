/*
 * Turns the set criteria of patient and sample filters into SQL conditions appended to a statement
 * the caller has begun. Masks pass through MaskToRegexp, literal texts through LikePrefix and
 * doubles through SqlDouble, and what goes between quotes is escaped last. SqlDouble throws on a
 * non-finite bound when part of the text may already be appended, so callers build the statement
 * inside Guarded, which turns the throw into -1.
 */
#include "db/criteria_sql.h"

#include <algorithm>
#include <charconv>
#include <new>

#include "config/numbers.h"

#include "db/dblog.h"

namespace kovra {
namespace {

// Hands out " WHERE" for the first fragment when asked to, " AND" after.
class Leads {
 public:
  explicit Leads(bool whereFirst) : where_(whereFirst) {}
  // Each call uses up the lead, so call it once per fragment and only when that fragment is really
  // appended; otherwise the WHERE is lost.
  const char* operator()() {
    const char* lead = where_ ? " WHERE" : " AND";
    where_ = false;
    return lead;
  }

 private:
  bool where_;
};

void AppendDateRange(std::string& sql, const char* lead, const std::string& column,
                     const DbDate& from, const DbDate& to) {
  // Both ends are inclusive. One lead covers the pair of comparisons, and the doubled percent
  // signs leave single ones for STR_TO_DATE.
  SqlAppend(sql,
            "%s %s >= STR_TO_DATE('%04u-%u-%u', '%%Y-%%m-%%d') AND %s <= STR_TO_DATE('%04u-%u-%u', "
            "'%%Y-%%m-%%d')",
            {lead, column, from.year, from.month, from.day, column, to.year, to.month, to.day});
}

// The pattern is built first and escaped second, because the quoted literal consumes one level of
// backslashes: mask "a.b" becomes ^a\.b\z, sent as ^a\\.b\\z.
std::string Regexp(const Escape& esc, const std::string& mask) { return esc(MaskToRegexp(mask)); }

// A literal text as a LIKE prefix: its own % _ and \ escaped, then the
// whole escaped for the quoted literal.
std::string LikePrefix(const Escape& esc, std::string_view text) {
  std::string like;
  like.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') like += '\\';
    like += c;
  }
  // Added after the loop so that it stays a wildcard: "50%" becomes 50\%% before the final
  // escaping. An empty text gives a bare %, which accepts any non-NULL value.
  like += '%';
  return esc(like);
}

}  // namespace

std::string SqlDouble(double v) {
  std::optional<std::string> text = FormatDouble(v);
  if (!text) throw NonFiniteValue();
  constexpr long kDecimalDigits = 65;
  // Only digits count, not sign or point. 1e70 written out in full has 71 digits, so it goes out
  // as 1e+70 instead.
  if (std::count_if(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }) <= kDecimalDigits)
    return *text;
  // The shortest scientific form of a double takes at most 24 characters, so to_chars cannot run
  // out of room.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return std::string(buf, r.ptr);
}

void AppendPatientCriteria(std::string& sql, const PatientFilter& f, const Escape& esc,
                           std::string_view prefix, bool whereFirst) {
  Leads lead(whereFirst);
  std::string p(prefix);
  if (f.useID) SqlAppend(sql, "%s %sID=%llu", {lead(), p, f.ID});
  // The three names share one flag, so a name that should not restrict needs the mask "*" (^.*\z);
  // an empty mask gives ^\z and matches only an empty name.
  if (f.useNames)
    SqlAppend(sql, "%s %sLNAME REGEXP '%s' AND %sFNAME REGEXP '%s' AND %sMNAME REGEXP '%s'",
              {lead(), p, Regexp(esc, f.LNAMEMask), p, Regexp(esc, f.FNAMEMask), p,
               Regexp(esc, f.MNAMEMask)});
  if (f.useBDATE) AppendDateRange(sql, lead(), p + "BDATE", f.BDATEFrom, f.BDATETo);
  if (f.useSEX) SqlAppend(sql, "%s %sSEX = %u", {lead(), p, f.SEX});
  if (f.useDIAG) SqlAppend(sql, "%s %sDIAG = %u", {lead(), p, f.DIAG});
  if (f.useDIAG_DESCR && f.literalDIAG_DESCR)
    SqlAppend(sql, "%s %sDIAG_DESCR LIKE '%s'", {lead(), p, LikePrefix(esc, f.DIAG_DESCRMask)});
  else if (f.useDIAG_DESCR)
    SqlAppend(sql, "%s %sDIAG_DESCR REGEXP '%s'", {lead(), p, Regexp(esc, f.DIAG_DESCRMask)});
  if (f.useDIAG_DATE) AppendDateRange(sql, lead(), p + "DIAG_DATE", f.DIAG_DATEFrom, f.DIAG_DATETo);
  if (f.useCOMMENT && f.literalCOMMENT)
    SqlAppend(sql, "%s %sCOMMENT LIKE '%s'", {lead(), p, LikePrefix(esc, f.COMMENTMask)});
  else if (f.useCOMMENT)
    SqlAppend(sql, "%s %sCOMMENT REGEXP '%s'", {lead(), p, Regexp(esc, f.COMMENTMask)});
  if (f.useCUR_STATUS) SqlAppend(sql, "%s %sCUR_STATUS = %u", {lead(), p, f.CUR_STATUS});
  // The window is relative to each row's own DIAG_DATE: 30 and 60 keep status dates from 30 to 60
  // days after it, both included.
  if (f.useStatusDays)
    SqlAppend(sql,
              "%s %sST_DATE >= %sDIAG_DATE + INTERVAL %u DAY AND %sST_DATE <= %sDIAG_DATE + "
              "INTERVAL %u DAY",
              {lead(), p, p, f.StatusDaysMin, p, p, f.StatusDaysMax});
}

void AppendSampleCriteria(std::string& sql, const SampleFilter& f, const Escape& esc,
                          std::string_view prefix) {
  std::string p(prefix);
  if (f.useID) SqlAppend(sql, " AND %sID=%llu", {p, f.ID});
  if (f.useTYPE) SqlAppend(sql, " AND %sTYPE=%u", {p, f.TYPE});
  if (f.useSDATE) AppendDateRange(sql, " AND", p + "SDATE", f.SDATEFrom, f.SDATETo);
  if (f.useLOCATION) SqlAppend(sql, " AND %sLOCATION=%u", {p, f.LOCATION});
  // BINARY compares bytes, so the column's collation cannot equate texts differing in case;
  // SampleMatches does the same in memory.
  if (f.useLOCDESCR && f.exactLOCDESCR)
    SqlAppend(sql, " AND BINARY %sLOCDESCR = '%s'", {p, esc(f.LOCDESCRMask)});
  else if (f.useLOCDESCR)
    SqlAppend(sql, " AND %sLOCDESCR REGEXP '%s'", {p, Regexp(esc, f.LOCDESCRMask)});
  if (f.useDESCR) SqlAppend(sql, " AND %sDESCR REGEXP '%s'", {p, Regexp(esc, f.DESCRMask)});
  if (f.useSOURCETYPE) SqlAppend(sql, " AND %sSOURCETYPE=%u", {p, f.SOURCETYPE});
  if (f.useRDATE) AppendDateRange(sql, " AND", p + "RDATE", f.RDATEFrom, f.RDATETo);
  if (f.useSTORDATE) AppendDateRange(sql, " AND", p + "STORDATE", f.STORDATEFrom, f.STORDATETo);
  if (f.useRNAQ) SqlAppend(sql, " AND %sRNAQ <= %s AND %sRNAQ >= %s", {p, SqlDouble(f.RNAQMax), p, SqlDouble(f.RNAQMin)});
  if (f.useRIN) SqlAppend(sql, " AND %sRIN <= %s AND %sRIN >= %s", {p, SqlDouble(f.RINMax), p, SqlDouble(f.RINMin)});
  if (f.useLOCTYPE) SqlAppend(sql, " AND %sLOCTYPE=%u", {p, f.LOCTYPE});
  if (f.useSFORM) SqlAppend(sql, " AND %sSFORM=%u", {p, f.SFORM});
}

// Here t2 must be the analysis table. In the combined statement t2 is samples and t3 analysis, so
// this fragment does not fit there.
void AppendAnalysisCriteria(std::string& sql, const SampleFilter& f, const Escape& esc) {
  if (!f.useAnalysis) return;
  if (f.useATYPE) SqlAppend(sql, " AND t2.TYPE=%u", {f.ATYPE});
  if (f.useADATE) AppendDateRange(sql, " AND", "t2.ADATE", f.ADATEFrom, f.ADATETo);
  if (f.useADESCR) SqlAppend(sql, " AND t2.DESCR REGEXP '%s'", {Regexp(esc, f.ADESCRMask)});
  if (f.useEXTRADESCR)
    SqlAppend(sql, " AND t2.EXTRADESCR REGEXP '%s'", {Regexp(esc, f.EXTRADESCRMask)});
  if (!f.useRES) return;
  for (int i = 0; i < kResultCount; ++i) {
    double lo = f.RESMin[static_cast<size_t>(i)], hi = f.RESMax[static_cast<size_t>(i)];
    // 0.0 and the missing-value marks mean "no lower bound".
    if (lo != 0.0 && !IsNoValue(lo)) SqlAppend(sql, " AND t2.RES%u >= %s", {i, SqlDouble(lo)});
    // Zero is a real upper bound, unlike the lower one: lo 0 and hi 5 for i = 3 add just " AND
    // t2.RES3 <= 5". AnalysisMatchesStrict does apply a lower bound of 0.
    if (!IsNoValue(hi)) SqlAppend(sql, " AND t2.RES%u <= %s", {i, SqlDouble(hi)});
  }
}

// Otherwise fn's own result is passed on unchanged and not logged here. Exceptions of other types
// go through to the caller.
int Guarded(std::string_view failMessage, const std::function<int()>& fn) {
  try {
    return fn();
  } catch (const NonFiniteValue& e) {
    LogLine(failMessage);
    LogLine(e.what());
  } catch (const std::bad_alloc&) {
    LogLine("Failed to allocate memory");
  }
  return -1;
}

}  // namespace kovra
