/*
 * Turns field texts, role flags and patient records into plain results: a filter, cell texts,
 * lists of control IDs, edit rules and messages about what cannot be stored. The functions keep no
 * state beyond constant tables built on first use, so they can be called in whatever order suits
 * the caller. Every question about a role goes through May, and the lists of shown controls are
 * unions of what each right adds. Typed dates run from DateFieldValue through ReadStorableDate to
 * the parser and then IsStorableDate. COMMENT holds two values, which SplitComment and JoinComment
 * take apart and put together.
 */
#include "pages/patients/patients_logic.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "config/cp1251.h"
#include "pages/shared/rights.h"
#include "controls/date_text.h"

namespace kovra {
namespace {

// Cutting the tail first leaves `first` pointing at the same character. A text of blanks alone
// becomes empty, which the callers then treat as not typed.
void Trim(std::string& s) {
  const char* blanks = " \t\r\n\v\f";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return s.clear();
  s.erase(s.find_last_not_of(blanks) + 1);
  s.erase(0, first);
}

// An empty text becomes "*", which any name matches, so one typed name can filter alone. "Ab"
// becomes "Ab*", while "Ab*" stays as it is.
std::string PrefixMask(const std::string& s) {
  if (s.empty()) return "*";
  return s.back() == '*' ? s : s + "*";
}

// Needs a text that is not empty, since front() and back() are undefined on an empty string;
// BuildPatientFilter tests that before each call. "12" becomes "*12*", and a lone "*" stays "*".
std::string AnywhereMask(const std::string& s) {
  std::string m = s.front() == '*' ? s : "*" + s;
  return m.back() == '*' ? m : m + "*";
}


void Append(std::vector<int>& out, std::initializer_list<int> ids) { out.insert(out.end(), ids); }

// Sorting comes first because std::unique drops only neighbouring duplicates. The result is
// therefore in ascending ID order, not in the order of the tables.
std::vector<int> Unique(std::vector<int> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}


}  // namespace

// ---- Filter ----

bool ReadDayCount(std::string_view text, uint32_t& days) {
  // Works on a copy, so the caller's text keeps its blanks. `days` is written only on success,
  // which lets BuildPatientFilter pass in a field that already holds its default.
  std::string t(text);
  Trim(t);
  // Checking for digits alone refuses "-1", "+5" and "1.5" before conversion. A number too large,
  // such as 4294967296, passes here and fails in from_chars below.
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return false;
  days = value;
  return true;
}

PatientFilter BuildPatientFilter(PatientFilterTexts& t, const PatientFieldsShown& shown) {
  // Trimming comes before the tests for emptiness, so a field holding only blanks does not filter.
  for (std::string* s : {&t.lname, &t.fname, &t.mname, &t.diagDescr, &t.comment}) Trim(*s);
  PatientFilter f;
  InitPatientFilter(f);
  // One typed name switches on all three masks; the names left empty get "*".
  if (shown.names && (!t.lname.empty() || !t.fname.empty() || !t.mname.empty())) {
    f.useNames = 1;
    f.LNAMEMask = PrefixMask(t.lname);
    f.FNAMEMask = PrefixMask(t.fname);
    f.MNAMEMask = PrefixMask(t.mname);
  }
  // Entry 0 of each choice means no filter, so the stored code is the index less one: index 1 asks
  // for code 0.
  if (shown.diag && t.diagIndex > 0) f.useDIAG = 1, f.DIAG = static_cast<uint32_t>(t.diagIndex - 1);
  if (shown.sex && t.sexIndex > 0) f.useSEX = 1, f.SEX = static_cast<uint32_t>(t.sexIndex - 1);
  // These defaults make one typed bound enough: a minimum of 30 with no maximum gives 30 to
  // 365000. A text that cannot be read leaves its default and does not switch the filter on.
  f.StatusDaysMin = 0;
  f.StatusDaysMax = 365000;
  if (shown.days && !t.daysMin.empty() && ReadDayCount(t.daysMin, f.StatusDaysMin)) f.useStatusDays = 1;
  if (shown.days && !t.daysMax.empty() && ReadDayCount(t.daysMax, f.StatusDaysMax)) f.useStatusDays = 1;
  // A field that is hidden, empty or unreadable gives 0 and zeroes both dates, whatever the parser
  // may have left in them.
  auto interval = [](bool shown, const std::string& text, DbDate& from, DbDate& to) {
    if (shown && !text.empty() && ParseIntervalFieldText(text, from, to)) return 1;
    from = to = {};
    return 0;
  };
  f.useBDATE = interval(shown.birth, t.birthInterval, f.BDATEFrom, f.BDATETo);
  f.useDIAG_DATE = interval(shown.diagDate, t.diagInterval, f.DIAG_DATEFrom, f.DIAG_DATETo);
  if (shown.diagDescr && !t.diagDescr.empty()) f.useDIAG_DESCR = 1, f.DIAG_DESCRMask = AnywhereMask(t.diagDescr);
  if (shown.comment && !t.comment.empty()) f.useCOMMENT = 1, f.COMMENTMask = AnywhereMask(t.comment);
  return f;
}

// ---- Rows ----

const std::vector<ListColumn>& PatientListColumns() {
  // The order must match the case numbers in PatientCellText, and the count must match
  // kPatientColumnCount. The shares are relative weights that add up to 209, not percentages.
  static const std::vector<ListColumn> columns = {
      {"ФИО", 50},         {"#Карты", 30}, {"ДР", 20},         {"Пол", 9}, {"Тип", 20},
      {"Дата диагн.", 20}, {"Статус", 20}, {"Дата стат.", 20}, {"ID", 20},
  };
  return columns;
}

bool HasFullPatientView(RoleFlags role) { return May(role, Right::SeePersonalData); }

// The widest view is tested first, so a role with several rights gets the most it may see.
PatientRowView RowViewFor(RoleFlags role) {
  if (HasFullPatientView(role)) return PatientRowView::Full;
  if (May(role, Right::SeePatientDetails)) return PatientRowView::NonPersonal;
  return PatientRowView::Restricted;
}

std::string PatientCellText(const PatientRecord& p, PatientRowView view, int column) {
  static const std::string hidden = "---";
  // True here means that the name and birth date are hidden, not that they may be seen. Card
  // number, status, status date and ID do not depend on the view.
  const bool personal = view != PatientRowView::Full;
  const bool restricted = view == PatientRowView::Restricted;
  switch (column) {
    case 0: return personal ? hidden : p.LNAME + " " + p.FNAME + " " + p.MNAME;
    case 1: return SplitComment(p.COMMENT).card;
    case 2: return personal ? hidden : FormatListDate(p.BDATE);
    case 3: return restricted ? hidden : PatientSexLetter(p.SEX);
    case 4: return restricted ? hidden : PatientDiagText(p);
    case 5: return restricted ? hidden : FormatListDate(p.DIAG_DATE);
    case 6: return PatientStatusText(p);
    case 7: return FormatListDate(p.ST_DATE);
    case 8: return std::to_string(p.ID);
    default: return {};
  }
}

// ---- Comment and card ----

CommentParts SplitComment(std::string_view COMMENT) {
  // Only the first 0x01 divides; later ones stay in the card number. A text without one is all
  // comment.
  const size_t mark = COMMENT.find('\x01');
  if (mark == std::string_view::npos) return {std::string(COMMENT), {}};
  return {std::string(COMMENT.substr(0, mark)), std::string(COMMENT.substr(mark + 1))};
}

// SplitComment gives back the same two parts only if `comment` holds no 0x01 itself, which is what
// CommentProblem tests.
std::string JoinComment(std::string_view comment, std::string_view card) {
  std::string joined(comment);
  joined += '\x01';
  joined += card;
  return joined;
}

// ---- Visibility ----

const std::vector<int>& PatientsPageControls() {
  using namespace patients_ids;
  static const std::vector<int> all = {
      kList, kAdd, kDelete, kEdit, kFilterGroup, kLNameLabel, kLName, kFNameLabel, kFName, kMNameLabel, kMName,
      kBirthLabel, kBirth, kDiagDateLabel, kDiagDate, kDescrLabel, kDescr, kCommentLabel, kComment, kDiagGroup,
      kDiagNone, kDiag0, kDiag1, kSexGroup, kSexNone, kMale, kFemale, kDaysLabel, kDaysMin, kDaysToLabel,
      kDaysMax, kMark1, kMark2, kMark3, kMark4, kMark5};
  return all;
}

std::vector<int> PatientsPageShown(RoleFlags role) {
  using namespace patients_ids;
  // The rights add to each other and may name the same control twice, as with kList, so the list
  // goes through Unique at the end.
  std::vector<int> shown;
  if (May(role, Right::AddPatient)) Append(shown, {kAdd});
  if (May(role, Right::EditPatientStatus)) Append(shown, {kEdit, kList});
  if (HasFullPatientView(role)) shown.insert(shown.end(), PatientsPageControls().begin(), PatientsPageControls().end());
  if (May(role, Right::SeePatientDetails))
    Append(shown, {kList, kFilterGroup, kDiagDateLabel, kDiagDate, kDaysLabel, kDaysMin, kDaysToLabel, kDaysMax,
                   kDescrLabel, kDescr, kCommentLabel, kComment, kDiagGroup, kDiagNone, kDiag0, kDiag1, kSexGroup,
                   kSexNone, kMale, kFemale, kMark4, kMark5});
  return Unique(std::move(shown));
}

bool EditsOnDoubleClick(RoleFlags role) { return May(role, Right::OpenPatient); }

PatientEditPath EditPathFor(RoleFlags role) {
  // The broader right is tested first: a role that has both rewrites the whole patient.
  if (May(role, Right::RewritePatient)) return PatientEditPath::FullRewrite;
  if (May(role, Right::EditPatientStatus)) return PatientEditPath::StatusOnly;
  return PatientEditPath::None;
}

const std::vector<int>& PatientEditControls() {
  using namespace patient_edit_ids;
  static const std::vector<int> all = {
      kCardLabel, kCard, kLNameLabel, kLName, kFNameLabel, kFName, kMNameLabel, kMName, kSexGroup, kMale,
      kFemale, kBirthLabel, kBirth, kDiagDateLabel, kDiagDate, kDiagGroup, kDiag0, kDiag1, kDiag2, kDiag3,
      kDescrLabel, kDescr, kStatusGroup, kStatus0, kStatus1, kStatus2, kStatus3, kStatus4, kStatus5, kStatus6,
      kStatusDateLabel, kStatusDate, kCommentLabel, kComment, kDocumentsGroup, kDocuments, kAddDoc, kDeleteDoc,
      kExtractDoc, kOk, kCancel};
  return all;
}

std::vector<int> PatientEditShown(RoleFlags role, bool newMode) {
  using namespace patient_edit_ids;
  // A new patient shows every control whatever the role, since all of it has yet to be entered.
  if (newMode || HasFullPatientView(role)) return Unique(PatientEditControls());
  std::vector<int> shown = {kCardLabel, kCard};  // the card number always
  const bool nonPersonal = May(role, Right::SeePatientDetails);
  if (May(role, Right::EditPatientStatus) || nonPersonal)
    Append(shown, {kOk, kCancel, kStatusGroup, kStatus0, kStatus1, kStatus2, kStatus3, kStatus4, kStatus5, kStatus6,
                   kStatusDateLabel, kStatusDate});
  if (nonPersonal)
    // Documents carry personal data: never for this view.
    Append(shown, {kSexGroup, kMale, kFemale, kDiagGroup, kDiag0, kDiag1, kDiag2, kDiag3, kDiagDateLabel, kDiagDate,
                   kDescrLabel, kDescr, kCommentLabel, kComment});
  return Unique(std::move(shown));
}

bool PatientDocumentsShown(RoleFlags role) { return May(role, Right::SeePersonalData); }

int DiagnosisButtonsShown(int count) { return std::clamp(count, 2, 4); }
int StatusButtonsShown(int count) { return std::clamp(count, 2, 7); }

// Works as a pair with CodeOfRadio: code 3 with two buttons shown gives -1, and CodeOfRadio(-1, 3)
// gives 3 back, so a code without a button survives OK.
int RadioIndexOfCode(int32_t code, int buttonsShown) { return code >= 0 && code < buttonsShown ? code : -1; }

int32_t CodeOfRadio(int radioIndex, int32_t storedCode) { return radioIndex >= 0 ? radioIndex : storedCode; }

// Copying and storing are decided by different rights, so one can be true without the other. A new
// patient takes the full path without asking EditPathFor; the status-only path stores the status
// but neither the personal data nor the comment.
PatientEditRules EditRulesFor(RoleFlags role, bool newMode) {
  PatientEditRules r;
  r.copiesPersonal = May(role, Right::EnterPatientData);
  r.copiesStatus = May(role, Right::EnterPatientStatus);
  const PatientEditPath path = newMode ? PatientEditPath::FullRewrite : EditPathFor(role);
  r.storesPersonal = r.storesComment = path == PatientEditPath::FullRewrite;
  r.storesStatus = path != PatientEditPath::None;
  return r;
}

std::string PatientEditTitle(const PatientRecord& p, RoleFlags role) {
  const std::string id = "[ID=" + std::to_string(p.ID) + "]";
  if (May(role, Right::SeePersonalData))
    return Cp("Пациент ") + p.LNAME + " " + p.FNAME + " " + p.MNAME + " " + id;
  return Cp("Пациент ") + id;
}

bool IsStorableDate(const DbDate& d) {
  if (d.year == 0 && d.month == 0 && d.day == 0) return true;
  // The month must be checked before it indexes kDays below.
  if (d.year < 1000 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Centuries are leap years only when divisible by 400: 29.2.2000 is accepted and 29.2.1900
  // refused.
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  const int days = d.month == 2 && leap ? 29 : kDays[d.month - 1];
  return d.day <= days;
}

std::optional<DbDate> DateFieldValue(std::string_view text, std::string_view written, const DbDate& stored) {
  // This test must come before parsing: the written text may stand for a stored date that it does
  // not spell out, and parsing would replace that date.
  if (text == written) return stored;
  if (text.find_first_not_of(" \t") == std::string_view::npos) return DbDate{};
  DbDate d;
  if (!ReadStorableDate(text, d)) return std::nullopt;
  return d;
}

// `date` changes only on success, so a refused text leaves the caller's value alone.
bool ReadStorableDate(std::string_view text, DbDate& date) {
  DbDate read;
  if (!ParseDateFieldText(text, read) || !IsStorableDate(read)) return false;
  date = read;
  return true;
}

// Sizes are in bytes, which equal characters in cp1251. COMMENT is measured already joined, and
// its 0x01 takes one byte, hence 65534 in the message against 65535 for the description. Only the
// first problem found is reported.
std::string PatientTextsProblem(const PatientRecord& p) {
  if (p.LNAME.size() > kNameColumnMax || p.FNAME.size() > kNameColumnMax || p.MNAME.size() > kNameColumnMax)
    return "Фамилия, имя и отчество не могут быть длиннее 255 символов.";
  if (p.DIAG_DESCR.size() > kTextColumnMax) return "Описание диагноза не может быть длиннее 65535 символов.";
  if (p.COMMENT.size() > kTextColumnMax)
    return "Комментарий вместе с номером карты не может быть длиннее 65534 символов.";
  return {};
}

// Takes the comment alone, before JoinComment: the joined text always holds a 0x01 and would
// always be refused.
std::string CommentProblem(std::string_view comment) {
  if (comment.find('\x01') == std::string_view::npos) return {};
  return "Комментарий содержит символ с кодом 1, который отделяет номер карты. Уберите его из комментария.";
}

}  // namespace kovra
