/*
 * Turns the texts and list positions of the search pages into PatientFilter, SampleFilter and
 * AnalysisCriteria, and strips a search's result down to the analyses that meet the criteria. A
 * reader starts from a cleared or initialised filter and raises a use flag only for a field that
 * yields a usable value. A finished pick travels from PatientPick through PickedFrom into
 * ReadPatientCriteria, where it outranks typed text while the fields are unchanged. The note
 * functions run the same parsers as the readers, so a warning beside a field and the criterion
 * drawn from it agree; a parser has to be changed on both sides at once.
 */
#include "pages/search/search_logic.h"
#include "pages/shared/rights.h"

#include <algorithm>

#include "config/numbers.h"
#include "controls/date_text.h"
#include "controls/location_paths.h"
#include "controls/matching.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/shared/value_import.h"

namespace kovra {
namespace {

// Blanks inside the text stay. Once a first non-blank is found a last one must exist too, so the
// second search needs no check of its own.
std::string Trimmed(std::string_view s) {
  const char* blanks = " \t\r\n\v\f";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(blanks);
  return std::string(s.substr(first, last - first + 1));
}

// A typed mask matched as a prefix: "*" appended unless it ends in one.
std::string PrefixMask(const std::string& text) {
  // An empty part becomes "*" and so restricts nothing, which lets one typed name stand beside two
  // blank ones.
  if (text.empty()) return "*";
  return text.back() == '*' ? text : text + "*";
}

// A typed mask matched anywhere.
std::string AnywhereMask(const std::string& text) {
  // The text must not be empty, since front() and back() are read at once; callers test that
  // first. "ab" becomes "*ab*", "ab*" becomes "*ab*", and a lone "*" stays as it is.
  return (text.front() == '*' ? "" : "*") + text + (text.back() == '*' ? "" : "*");
}

bool ReadInterval(const std::string& text, DbDate& from, DbDate& to) {
  return !Trimmed(text).empty() && ParseIntervalFieldText(text, from, to);
}

// The sign is added after padding, so 7 gives "07" and -5 gives "-05".
std::string Pad2(int v) {
  std::string s = std::to_string(v < 0 ? -v : v);
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return v < 0 ? "-" + s : s;
}

bool Blank(std::string_view text) { return Trimmed(text).empty(); }

// Strictly earlier: equal dates give false, so an interval of a single day is not reported as
// reversed.
bool Before(const DbDate& a, const DbDate& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

// Each bound alone: a text that is no number is not used; two numbers the
// wrong way round find nothing.
template <class Read>
BoundNotes SingleNotes(std::string_view lo, std::string_view hi, Read read) {
  // A blank bound gets no note, as leaving it out is a normal choice. The reversed note goes to
  // both sides, and equal bounds pass.
  BoundNotes n;
  const auto a = read(lo), b = read(hi);
  if (!Blank(lo) && !a) n.lo = kNoteNotANumber;
  if (!Blank(hi) && !b) n.hi = kNoteNotANumber;
  if (a && b && *a > *b) n.lo = n.hi = kNoteReversedBounds;
  return n;
}

}  // namespace

std::string IntervalNote(std::string_view text) {
  if (Blank(text)) return {};
  DbDate from, to;
  if (!ParseIntervalFieldText(text, from, to)) return kNoteBadInterval;
  return Before(to, from) ? kNoteReversedInterval : std::string();
}

BoundNotes PairedBoundNotes(std::string_view lo, std::string_view hi) {
  BoundNotes n = SingleNotes(lo, hi, ReadTypedNumber);
  const bool a = ReadTypedNumber(lo).has_value(), b = ReadTypedNumber(hi).has_value();
  // With "5" and a blank, both sides get the half-bound note. With "5" and "x", the second keeps
  // its not-a-number note and the first gets the half-bound one. Two unreadable texts do not enter
  // here and keep the notes they have.
  if (a != b) {  // one number alone: the pair is dropped
    if (n.lo.empty()) n.lo = kNoteHalfBound;
    if (n.hi.empty()) n.hi = kNoteHalfBound;
  }
  return n;
}

BoundNotes DaysBoundNotes(std::string_view lo, std::string_view hi) {
  return SingleNotes(lo, hi, [](std::string_view t) { return ParseInt(t); });
}

BoundNotes ResultBoundNotes(std::string_view lo, std::string_view hi) { return SingleNotes(lo, hi, ReadTypedNumber); }

bool ShowsPersonalFields(RoleFlags role) { return May(role, Right::SeePersonalData); }

bool SeesPatientNames(RoleFlags role) { return May(role, Right::SeePersonalData); }

std::optional<double> ReadTypedNumber(std::string_view text) { return ReadValueText(text); }

PatientFilter ReadPatientCriteria(const PatientCriteriaTexts& t, const PatientFieldsShown& shown,
                                  const PickedPatient& picked) {
  PatientFilter f;
  InitPatientFilter(f);
  const std::string lname = Trimmed(t.lname), fname = Trimmed(t.fname), mname = Trimmed(t.mname);
  const std::string descr = Trimmed(t.diagDescr), comment = Trimmed(t.comment);

  // Copied texts match themselves; typed ones are prefix masks.
  const bool copiedDescr = picked.active && !picked.diagDescr.empty() && t.diagDescr == picked.diagDescr;
  // The raw field is compared, not the trimmed text, because the pick was remembered exactly as
  // the field held it. An empty picked text is excluded, or an empty field would turn into a
  // literal criterion for an empty comment.
  const bool copiedComment = picked.active && !picked.comment.empty() && t.comment == picked.comment;
  if (shown.diagDescr && copiedDescr) {
    f.useDIAG_DESCR = f.literalDIAG_DESCR = 1, f.DIAG_DESCRMask = picked.diagDescr;
  } else if (shown.diagDescr && !descr.empty()) {
    f.useDIAG_DESCR = 1, f.DIAG_DESCRMask = PrefixMask(descr);
  }
  if (shown.comment && copiedComment) {
    f.useCOMMENT = f.literalCOMMENT = 1, f.COMMENTMask = picked.comment;
  } else if (shown.comment && !comment.empty()) {
    f.useCOMMENT = 1, f.COMMENTMask = PrefixMask(comment);
  }

  // A picked patient is that patient, by its ID, as long as the fields
  // still hold what the pick wrote there (for a user who sees no names, the
  // ID itself); typed texts are read by the usual rules.
  const bool pickedFields = picked.active && t.lname == picked.lname && t.fname == picked.fname && t.mname == picked.mname;
  // All three name fields must be untouched. Editing one of them drops the ID, and the branches
  // below read the fields as typed text.
  if (pickedFields) {
    f.useID = 1, f.ID = picked.id;
  } else if (shown.id) {
    // The last-name field holds an ID here: "17" gives 17, while "abc" and "-5" both give 0. The
    // criterion stays on in those cases, so an unreadable ID does not widen the search to
    // everybody.
    if (!lname.empty()) f.useID = 1, f.ID = static_cast<uint64_t>(std::max<int64_t>(0, ParseInt(lname).value_or(0)));
  } else if (shown.names && (!lname.empty() || !fname.empty() || !mname.empty())) {
    // The three masks share one flag, so all of them have to be filled once any name is typed.
    f.useNames = 1;
    f.LNAMEMask = PrefixMask(lname);
    f.FNAMEMask = PrefixMask(fname);
    f.MNAMEMask = PrefixMask(mname);
  }

  const std::optional<int64_t> lo = ParseInt(t.daysMin), hi = ParseInt(t.daysMax);
  // Either bound alone switches the criterion on; the other one keeps what InitPatientFilter put
  // there.
  if (shown.days && lo) f.useStatusDays = 1, f.StatusDaysMin = static_cast<uint32_t>(*lo);
  if (shown.days && hi) f.useStatusDays = 1, f.StatusDaysMax = static_cast<uint32_t>(*hi);
  // Position 0 means no choice, so position 3 stands for code 2. Testing for more than 0 also
  // keeps the radio group's -1 from being cast to a huge unsigned code.
  if (shown.diag && t.diag > 0) f.useDIAG = 1, f.DIAG = static_cast<uint32_t>(t.diag - 1);
  if (shown.sex && t.sex > 0) f.useSEX = 1, f.SEX = static_cast<uint32_t>(t.sex - 1);
  if (shown.status && t.status > 0) f.useCUR_STATUS = 1, f.CUR_STATUS = static_cast<uint32_t>(t.status - 1);
  if (shown.birth && ReadInterval(t.birth, f.BDATEFrom, f.BDATETo)) f.useBDATE = 1;
  if (shown.diagDate && ReadInterval(t.diagDate, f.DIAG_DATEFrom, f.DIAG_DATETo)) f.useDIAG_DATE = 1;
  return f;
}

SampleFilter ReadSampleCriteria(const SampleCriteriaTexts& t) {
  SampleFilter f;
  ClearSampleFilter(f);
  if (t.type > 0) f.useTYPE = 1, f.TYPE = static_cast<uint32_t>(t.type - 1);
  if (t.source > 0) f.useSOURCETYPE = 1, f.SOURCETYPE = static_cast<uint32_t>(t.source - 1);
  if (t.conditions > 0) f.useLOCTYPE = 1, f.LOCTYPE = static_cast<uint32_t>(t.conditions - 1);
  if (t.form > 0) f.useSFORM = 1, f.SFORM = static_cast<uint32_t>(t.form - 1);
  if (ReadInterval(t.sampling, f.SDATEFrom, f.SDATETo)) f.useSDATE = 1;
  if (ReadInterval(t.extraction, f.RDATEFrom, f.RDATETo)) f.useRDATE = 1;
  if (ReadInterval(t.storage, f.STORDATEFrom, f.STORDATETo)) f.useSTORDATE = 1;
  // An empty path, a bare backslash and the path of the tree's root set no location criterion, as
  // they name no particular place. Any other path is passed on untrimmed and marked exact.
  if (!t.location.empty() && t.location != "\\" && t.location != LocationPathOf({kLocationRootText}))
    f.useLOCDESCR = f.exactLOCDESCR = 1, f.LOCDESCRMask = t.location;
  if (const std::string d = Trimmed(t.descr); !d.empty()) f.useDESCR = 1, f.DESCRMask = AnywhereMask(d);
  const auto qMin = ReadTypedNumber(t.rnaqMin), qMax = ReadTypedNumber(t.rnaqMax);
  // Both bounds are needed here, unlike the days in ReadPatientCriteria; PairedBoundNotes tells
  // the user when one is missing.
  if (qMin && qMax) f.useRNAQ = 1, f.RNAQMin = *qMin, f.RNAQMax = *qMax;
  const auto rMin = ReadTypedNumber(t.rinMin), rMax = ReadTypedNumber(t.rinMax);
  if (rMin && rMax) f.useRIN = 1, f.RINMin = *rMin, f.RINMax = *rMax;
  return f;
}

// The ID tells namesakes apart. The year keeps its last two digits: a birth date of 7 March 1957
// is shown as [07.03.57], and 2005 as 05.
std::string PatientListEntry(const PatientRecord& p, bool withNames) {
  if (!withNames) return std::to_string(p.ID);
  return p.LNAME + " " + p.FNAME + " " + p.MNAME + " (" + std::to_string(p.ID) + ") [" + Pad2(p.BDATE.day) + "." +
         Pad2(p.BDATE.month) + "." + Pad2(p.BDATE.year % 100) + "]";
}

PickedPatient PickedFrom(const PatientPick& pick) {
  namespace ids = patient_fields;
  // The default value has active false, which turns off every picked-patient branch of
  // ReadPatientCriteria.
  if (!pick.id) return {};
  // Filled by position: the five texts have the same type, so a change of order in PickedPatient
  // would still compile and silently swap them.
  return {true,
          *pick.id,
          pick.Written(ids::kLName),
          pick.Written(ids::kFName),
          pick.Written(ids::kMName),
          pick.Written(ids::kDiagDescr),
          pick.Written(ids::kComment)};
}

// The criteria object outlives the call, so type, date and description are each written in both
// cases; otherwise a value from the previous search would survive an emptied field.
void ReadAnalysisFields(const AnalysisCriteriaTexts& t, AnalysisCriteria& c) {
  const std::string d = Trimmed(t.descr);
  c.ADESCRMask = d.empty() ? std::string() : AnywhereMask(d);
  c.useADESCR = d.empty() ? 0 : 1;
  c.useADATE = ReadInterval(t.date, c.ADATEFrom, c.ADATETo) ? 1 : 0;
  if (!c.useADATE) c.ADATEFrom = c.ADATETo = DbDate{};  // nothing left for the flags derived later
  if (t.type > 0) {
    c.useATYPE = 1, c.ATYPE = static_cast<uint32_t>(t.type - 1);
  } else {
    c.useATYPE = 0, c.ATYPE = 0xFFFFFFFFu;  // no type, and none for the flags derived later
  }
}

// Blank and unreadable texts both end as NO_VALUE; ResultBoundNotes is what tells the two apart
// for the user.
double ReadBound(std::string_view text) { return ReadTypedNumber(text).value_or(NO_VALUE); }

std::string BoundText(double bound) { return ResultValueText(bound); }

// Carries the same "no type" marker that ReadAnalysisFields writes when the list stands at none,
// so a fresh page and an emptied one agree.
AnalysisCriteria InitialAnalysisCriteria() {
  AnalysisCriteria c;
  c.ATYPE = 0xFFFFFFFFu;
  return c;
}

// Looks at the flags alone, so a bound or mask stored without its flag does not count; derive the
// flags first.
bool HasAnalysisCriterion(const AnalysisCriteria& c) {
  return c.useATYPE || c.useADATE || c.useADESCR || c.useEXTRADESCR || c.useRES;
}

// Analyses are removed first and emptied samples second, so the order matters. A sample with three
// analyses of which one matches stays with that one. The vector is taken by value: a caller has to
// move it in to avoid the copy.
std::vector<SampleRecord> KeepMatchingAnalyses(std::vector<SampleRecord> found, const AnalysisCriteria& c) {
  for (SampleRecord& s : found)
    std::erase_if(s.analyses, [&](const AnalysisRecord& a) { return !AnalysisMatchesStrict(c, a); });
  std::erase_if(found, [](const SampleRecord& s) { return s.analyses.empty(); });
  return found;
}

}  // namespace kovra
