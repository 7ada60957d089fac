/*
 * Turns what the samples editor's fields hold into filters, texts and verdicts, and keeps no state
 * between calls. Showing and reading a sample form a pair: the texts SampleFieldsOf makes must be
 * kept and handed back as `shown`, because an untouched field is recognised by its text being
 * equal to that one. SampleFieldsProblem belongs before ReadSampleFieldTexts, which reports no
 * unreadable text to an unrestricted user: a bad date becomes 0-0-0 and a bad number is passed
 * over. The mask helpers feed only the patient filter, where a picked text is taken literally and
 * a typed one may carry wildcards.
 */
#include "pages/samples/samples_edit_logic.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <set>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "controls/date_text.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace ids = samples_ids;

bool SeesPersonalData(RoleFlags role) { return May(role, Right::SeePersonalData); }

bool RestrictedSampleUser(RoleFlags role, bool justAdded) { return !MayChangeSampleFields(role, justAdded); }

namespace {

// A text of blanks alone has no first character to keep and must leave early, since substr would
// throw on npos. Inner blanks stay: " a b " gives "a b".
std::string Trimmed(std::string_view s) {
  const char* blanks = " \t\r\n\v\f";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(blanks) - first + 1));
}

// A typed name matches as a prefix.
std::string PrefixMask(const PatientField& f) {
  // Only a picked text has its wildcards neutralised. "A*B" gives "A?B*" when picked and "A*B*"
  // when typed.
  if (f.picked) return LiteralMask(Trimmed(*f.picked)) + "*";
  const std::string t = Trimmed(f.text);
  if (t.empty()) return "*";
  // A star the user already typed at the end is not doubled.
  return t.back() == '*' ? t : t + "*";
}

// A typed description or comment matches anywhere in the stored text.
std::string ContainsMask(const PatientField& f) {
  std::string t = f.picked ? LiteralMask(Trimmed(*f.picked)) : Trimmed(f.text);
  // The front star goes in first, so the next test sees the finished front. "abc" and "*abc" both
  // become "*abc*".
  if (t.empty() || t.front() != '*') t.insert(t.begin(), '*');
  // A lone "*" is at once first and last character; the size test makes it "**", so the mask has a
  // star at each end.
  if (t.size() < 2 || t.back() != '*') t.push_back('*');
  return t;
}

// The bounds are written straight into the caller's dates, so a caller sets the matching use flag
// only when this returns true.
bool Interval(const std::string& text, DbDate& from, DbDate& to) {
  return ParseIntervalFieldText(Trimmed(text), from, to);
}

}  // namespace

// Replaces one character by one, so the mask keeps the length of the text: "A*B+" becomes "A?B?".
// Callers must add their own "*" after this call, or it would be turned into "?" as well.
std::string LiteralMask(std::string_view text) {
  // Every other character is taken as it is, on the server too; a mask has
  // no escape for its wildcards, so they become any one character.
  std::string out(text);
  for (char& c : out)
    if (c == '*' || c == '?' || c == '+') c = '?';
  return out;
}

// A field that is hidden, blank or holds no readable interval leaves its use flag as
// InitPatientFilter set it. The lname field serves as ID or as name, depending on `shown`.
PatientFilter BuildSamplesPatientFilter(const PatientSelection& s, const PatientFieldsShown& shown) {
  PatientFilter f;
  InitPatientFilter(f);
  if (const std::string id = Trimmed(s.lname.text); shown.id && !id.empty()) {
    f.useID = 1;
    const std::optional<int64_t> n = ParseInt(id);
    // useID stays set for a bad ID, so "-5" or "abc" finds nobody; dropping the condition instead
    // would list every patient.
    f.ID = n && *n > 0 ? static_cast<uint64_t>(*n) : 0;
  }
  // One filled name turns on all three masks, and the blank ones match anything: with only fname
  // "Ан" the masks are "*", "Ан*" and "*".
  if (shown.names &&
      (!Trimmed(s.lname.text).empty() || !Trimmed(s.fname.text).empty() || !Trimmed(s.mname.text).empty())) {
    f.useNames = 1;
    f.LNAMEMask = PrefixMask(s.lname);
    f.FNAMEMask = PrefixMask(s.fname);
    f.MNAMEMask = PrefixMask(s.mname);
  }
  if (shown.birth && Interval(s.birth, f.BDATEFrom, f.BDATETo)) f.useBDATE = 1;
  if (shown.diagDate && Interval(s.diagDate, f.DIAG_DATEFrom, f.DIAG_DATETo)) f.useDIAG_DATE = 1;
  // The comma keeps both assignments under the if. Split into two statements without braces, the
  // mask would be set unconditionally.
  if (shown.diagDescr && !Trimmed(s.diagDescr.text).empty())
    f.useDIAG_DESCR = 1, f.DIAG_DESCRMask = ContainsMask(s.diagDescr);
  if (shown.comment && !Trimmed(s.comment.text).empty()) f.useCOMMENT = 1, f.COMMENTMask = ContainsMask(s.comment);
  return f;
}

std::string PatientEntryText(const PatientRecord& p, bool personal, bool fullList) {
  // Users without the right get the ID and nothing else, so this test has to come before any name
  // or date is put into the text.
  if (!personal) return std::to_string(p.ID);
  char date[64];
  // The precision pads with zeros and the year keeps its last two digits: 5.3.2012 gives
  // [05.03.12].
  std::snprintf(date, sizeof date, "[%2.2d.%2.2d.%2.2d]", p.BDATE.day, p.BDATE.month, p.BDATE.year % 100);
  return p.LNAME + " " + p.FNAME + " " + p.MNAME + (fullList ? "  (" : " (") + std::to_string(p.ID) + ") " + date;
}

// The index counts from 0: index 0 of 3 with ID 17 gives "1/3: 17". An ID of 0 marks the new
// record.
std::string NavigatorText(int index, int count, uint64_t sampleId) {
  // A new record has no ID until its first save.
  return std::to_string(index + 1) + "/" + std::to_string(count) + ": " +
         (sampleId ? std::to_string(sampleId) : Cp("новый"));
}

std::string NumberText(double v) {
  char buf[64];
  // Six digits first, as they hide rounding noise where nothing is lost: 7.5 gives "7.5".
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  double back = 0;
  std::from_chars(buf, r.ptr, back);
  // 1234567 comes out as 1.23457e+06 and reads back as 1234570, so it is written again in the
  // shortest exact form, "1234567".
  if (back != v) r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero; r.ptr is the only mark of where the text ends.
  return std::string(buf, r.ptr);
}

std::optional<double> NumberFromText(std::string_view text) {
  std::string t = Trimmed(text);
  // Emptying a number field therefore stores 0, not "unknown".
  if (t.empty()) return 0.0;
  // A comma counts as the decimal sign only where there is no point, and only the first is
  // replaced: "7,5" becomes "7.5", while "1,2,3" becomes "1.2,3" and is refused below.
  if (t.find('.') == std::string::npos) {
    const size_t comma = t.find(',');
    if (comma != std::string::npos) t[comma] = '.';
  }
  size_t used = 0;
  const std::optional<double> v = ParseDouble(t, &used);
  // The whole text must be used up, otherwise "7.5abc" would pass as 7.5.
  if (!v || used != t.size()) return std::nullopt;
  return v;
}

// Starts with the `hidden` controls off, then lets each right the role has switch its own controls
// on. All blocks apply the same sample rule, so a later right cannot hide what an earlier one
// showed, and their order does not matter.
std::map<int, bool> SampleControlsShown(RoleFlags role, bool hasSample, bool newRecordMode) {
  // These stay hidden until the page holds a sample, whichever right asks for them.
  static const std::set<int> sampleFields = {
      ids::kType, ids::kSource, ids::kRDateLabel, ids::kRDate, ids::kRnaqLabel, ids::kRnaq, ids::kRinLabel,
      ids::kRin, ids::kStorDateLabel, ids::kStorDate, ids::kLocType, ids::kForm, ids::kAnalyses,
      ids::kTypeLabel, ids::kSourceLabel, ids::kSDateLabel, ids::kSDate, ids::kLocTypeLabel, ids::kFormLabel};
  // Serves twice: as the controls that start hidden, and as the ones new-record mode opens.
  static const std::vector<int> hidden = {
      ids::kTypeLabel, ids::kSourceLabel, ids::kSDateLabel, ids::kRDateLabel, ids::kRnaqLabel, ids::kRinLabel,
      ids::kStorDateLabel, ids::kLocTypeLabel, ids::kFormLabel, ids::kPatients, ids::kType, ids::kSource,
      ids::kLocType, ids::kForm, ids::kSDate, ids::kRDate, ids::kRnaq, ids::kRin, ids::kStorDate,
      ids::kTreeLabel, ids::kTree, ids::kDescrLabel, ids::kDescr, ids::kAdd, ids::kSave};
  // None of these is in `hidden`, so without the right they stay out of the map; kLName and its
  // label still enter it through EditSample.
  static const std::vector<int> personalFields = {
      ids::kBirthLabel, ids::kBirth, ids::kLNameLabel, ids::kLName, ids::kFNameLabel, ids::kFName,
      ids::kMNameLabel, ids::kMName, ids::kDiagDescrLabel, ids::kDiagDescr, ids::kDiagDateLabel,
      ids::kDiagDate, ids::kCommentLabel, ids::kComment};
  std::map<int, bool> shown;
  for (int id : hidden) shown[id] = false;
  auto show = [&](std::initializer_list<int> list, bool sampleRule = true) {
    for (int id : list) shown[id] = !sampleRule || !sampleFields.count(id) || hasSample;
  };
  // A second helper is needed because a vector or a set does not convert to the initializer_list
  // that `show` takes.
  auto showAll = [&](const auto& list) {
    for (int id : list) shown[id] = !sampleFields.count(id) || hasSample;
  };
  // The names, dates, descriptions and comment of the selection group, with
  // the patients combo, go with personal data.
  if (May(role, Right::SeePersonalData)) {
    show({ids::kPatients, ids::kLoad, ids::kMark1, ids::kMark2, ids::kMark3, ids::kMark4, ids::kMark5});
    showAll(personalFields);
  }
  if (May(role, Right::AddSample)) {
    // In new-record mode the sample fields among these still wait for hasSample.
    if (newRecordMode) showAll(hidden);
    else show({ids::kAdd, ids::kPatients}, false);
  }
  if (May(role, Right::MoveSample))
    show({ids::kPrevious, ids::kNavigator, ids::kNext, ids::kTreeLabel, ids::kTree, ids::kSave, ids::kLoad});
  if (May(role, Right::OpenAnalysisEditor))
    show({ids::kPrevious, ids::kNavigator, ids::kNext, ids::kAnalyses, ids::kLoad});
  if (May(role, Right::EditSample)) {
    show({ids::kLNameLabel, ids::kLName, ids::kSampleGroup, ids::kSDateLabel, ids::kSDate, ids::kDescrLabel,
          ids::kDescr, ids::kTree, ids::kTreeLabel, ids::kPatients, ids::kClearPatient, ids::kNext, ids::kDelete,
          ids::kAdd, ids::kSave, ids::kPatientGroup, ids::kLoad, ids::kPrevious, ids::kMark1, ids::kNavigator});
    showAll(sampleFields);
  }
  return shown;
}

SampleFieldTexts SampleFieldsOf(const SampleRecord& s, const SampleComboCounts& counts) {
  // A code is the index of its entry: with 4 entries, 3 stays 3, while 4 and -1 give -1.
  // ReadSampleFieldTexts then keeps the stored code for -1, so a code the combo cannot show
  // survives a save.
  auto entry = [](int32_t code, int count) { return code >= 0 && code < count ? code : -1; };
  SampleFieldTexts t;
  t.TYPE = entry(s.TYPE, counts.TYPE);
  t.SOURCETYPE = entry(s.SOURCETYPE, counts.SOURCETYPE);
  t.LOCTYPE = entry(s.LOCTYPE, counts.LOCTYPE);
  t.SFORM = entry(s.SFORM, counts.SFORM);
  t.SDATE = SetDateFieldText(s.SDATE);
  t.RDATE = SetDateFieldText(s.RDATE);
  t.STORDATE = SetDateFieldText(s.STORDATE);
  t.RNAQ = NumberText(s.RNAQ);
  t.RIN = NumberText(s.RIN);
  return t;
}

// For a restricted user a value is stored only when it equals the one already there, so the record
// comes out with equal values whether or not a field is refused.
FieldsRead ReadSampleFieldTexts(const SampleFieldTexts& now, const SampleFieldTexts& shown, bool restricted,
                                SampleRecord& r) {
  FieldsRead out;
  // Each step gives the field's new value; a restricted user's first change stops the reading.
  auto take = [&](SampleField field, auto& stored, auto value) {
    if (out.refused != SampleField::kNone) return;
    // Values are compared, not texts: a restricted user may retype 7.5 as 7,50 without being
    // refused.
    if (restricted && !(value == stored)) {
      out.refused = field;
      return;
    }
    stored = value;
  };
  auto code = [](int selected, int32_t stored) { return selected < 0 ? stored : selected; };
  auto date = [](const std::string& text, const std::string& was, const DbDate& stored) {
    // An unknown date is shown as 1.1.1900; without this test, saving an untouched field would
    // store that day.
    if (text == was) return stored;
    DbDate d;
    if (!ParseDateFieldText(text, d)) d = DbDate{};
    return d;
  };
  take(SampleField::TYPE, r.TYPE, code(now.TYPE, r.TYPE));
  take(SampleField::SOURCETYPE, r.SOURCETYPE, code(now.SOURCETYPE, r.SOURCETYPE));
  take(SampleField::LOCTYPE, r.LOCTYPE, code(now.LOCTYPE, r.LOCTYPE));
  take(SampleField::SFORM, r.SFORM, code(now.SFORM, r.SFORM));
  take(SampleField::SDATE, r.SDATE, date(now.SDATE, shown.SDATE, r.SDATE));
  take(SampleField::RDATE, r.RDATE, date(now.RDATE, shown.RDATE, r.RDATE));
  take(SampleField::STORDATE, r.STORDATE, date(now.STORDATE, shown.STORDATE, r.STORDATE));
  // Numbers bypass `take` because an unreadable text yields no value to compare. It refuses a
  // restricted user and leaves the stored number for the others.
  auto number = [&](SampleField field, const std::string& text, const std::string& was, double& stored) {
    if (out.refused != SampleField::kNone || text == was) return;
    const std::optional<double> v = NumberFromText(text);
    if (restricted && (!v || *v != stored)) out.refused = field;
    else if (v) stored = *v;
  };
  number(SampleField::RNAQ, now.RNAQ, shown.RNAQ, r.RNAQ);
  number(SampleField::RIN, now.RIN, shown.RIN, r.RIN);
  return out;
}

namespace {

bool RealDate(const DbDate& d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes `days`.
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  // 2012 and 2000 are leap years, 1900 is not.
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return d.day <= days[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
}

}  // namespace

std::string DateFieldProblem(const char* caption, const std::string& text, const std::string& was) {
  // An untouched text passes whatever it says, so an odd stored date does not block saving the
  // other fields.
  if (text == was || Trimmed(text).empty()) return {};
  DbDate d;
  // Both tests are needed: 31.4.2012 can be read as three numbers, yet April has 30 days.
  if (ParseDateFieldText(text, d) && RealDate(d)) return {};
  return std::string("В поле «") + caption + "» не дата: «" + Cp1251ToUtf8(text) +
         "».\nВведите дату в виде день.месяц.год, например 5.3.2012, или оставьте поле пустым.";
}

std::string SampleFieldsProblem(const SampleFieldTexts& now, const SampleFieldTexts& shown) {
  // The members are references into `now` and `shown`, so the table must not outlive this call.
  struct DateField {
    const char* caption;
    const std::string& text;
    const std::string& was;
  } dates[] = {{"Дата забора", now.SDATE, shown.SDATE},
               {"Дата выделение РНК", now.RDATE, shown.RDATE},
               {"Дата постановки на хранение", now.STORDATE, shown.STORDATE}};
  for (const DateField& f : dates)
    if (std::string problem = DateFieldProblem(f.caption, f.text, f.was); !problem.empty()) return problem;
  // `max` also picks the wording of the range message below: 10 selects the RIN sentence, so
  // another field with that limit would get it too.
  struct NumberField {
    const char* caption;
    const std::string& text;
    const std::string& was;
    double max;
  } numbers[] = {{"Количество РНК", now.RNAQ, shown.RNAQ, HUGE_VAL}, {"RIN", now.RIN, shown.RIN, 10}};
  for (const NumberField& f : numbers) {
    if (f.text == f.was) continue;
    const std::optional<double> v = NumberFromText(f.text);
    if (!v)
      return std::string("В поле «") + f.caption + "» не число: «" + Cp1251ToUtf8(f.text) +
             "».\nВведите число, например 7,5 или 7.5.";
    // The limits themselves pass: RIN 0 and 10 are accepted, 10.1 and -1 are not.
    if (*v < 0 || *v > f.max)
      return std::string("В поле «") + f.caption + "» число вне допустимых пределов: «" + Cp1251ToUtf8(f.text) +
             (f.max == 10 ? "».\nRIN бывает от 0 до 10." : "».\nКоличество не бывает меньше нуля.");
  }
  return {};
}

std::string DescriptionProblem(std::string_view descr) {
  // cp1251 uses one byte per character, so size() counts characters and bytes alike. A text of
  // exactly the maximum passes.
  if (descr.size() <= kTextColumnMax) return {};
  return "Описание не может быть длиннее 65535 символов.";
}

}  // namespace kovra
