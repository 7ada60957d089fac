/*
 * Turns audit-trail entries into rows of cp1251 text for a list. HistoryLines gives each entry a
 * heading row, then compares the values before and after and passes each field worth showing
 * through FieldName and FieldValueText. Small lookups keyed by table and column name choose the
 * caption, the code list and the date treatment; a table or column they do not know keeps its raw
 * name and text. Cyrillic literals are UTF-8 here, so they must pass through Cp before they are
 * joined to stored values.
 */
#include "pages/shared/history_text.h"

#include <ctime>
#include <map>
#include <optional>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "db/connection.h"
#include "db/records.h"
#include "db/users.h"

namespace kovra {
namespace {

// Captions of the columns as the pages label their fields (UTF-8 here,
// cp1251 when shown); the result columns are named by the configuration.
const std::map<std::string_view, const char*>& Captions(std::string_view table) {
  // The keys are views of string literals, which live as long as the program, so the map can hold
  // them without copies.
  static const std::map<std::string_view, const char*> patients = {
      {"ID", "Номер"},           {"LNAME", "Фамилия"},       {"FNAME", "Имя"},
      {"MNAME", "Отчество"},     {"BDATE", "Дата рождения"}, {"SEX", "Пол"},
      {"DIAG", "Диагноз"},       {"DIAG_DESCR", "Описание диагноза"},
      {"DIAG_DATE", "Дата диагноза"}, {"COMMENT", "Комментарий"},
      {"ST_DATE", "Дата статуса"}, {"CUR_STATUS", "Статус"},
  };
  static const std::map<std::string_view, const char*> samples = {
      {"ID", "Номер"},
      {"TYPE", "Тип образца"},
      {"SOURCETYPE", "Источник"},
      {"SDATE", "Дата забора"},
      {"RDATE", "Дата выделения РНК"},
      {"RNAQ", "Количество РНК"},
      {"RIN", "RIN"},
      {"LOCATION", "Код места хранения"},
      {"LOCDESCR", "Место хранения"},
      {"DESCR", "Описание"},
      {"SFORM", "Форма хранения"},
      {"PATID", "Пациент"},
      {"LOCTYPE", "Условия хранения"},
      {"STORDATE", "Дата постановки на хранение"},
  };
  static const std::map<std::string_view, const char*> analysis = {
      {"ID", "Номер"},        {"SID", "Образец"},
      {"TYPE", "Тип анализа"}, {"ADATE", "Дата анализа"},
      {"DESCR", "Описание"},  {"EXTRADESCR", "Дополнительное описание"},
      {"RESPRES", "Признак результатов"},
  };
  static const std::map<std::string_view, const char*> users = {
      {"ID", "Login"},         {"LNAME", "Фамилия"},      {"FNAME", "Имя"},
      {"MNAME", "Отчество"},   {"POSITION", "Должность"}, {"ROLE", "Права"},
  };
  // Gives an unknown table something to return by reference; FieldName then finds no caption and
  // shows the column's own name.
  static const std::map<std::string_view, const char*> none;
  if (table == "patients") return patients;
  if (table == "samples") return samples;
  if (table == "analysis") return analysis;
  if (table == "users") return users;
  return none;
}

// i for a result column RESi, -1 for any other.
int ResultIndex(std::string_view column) {
  // RESPRES passes this test as well; the number check below turns it away, so it gets its caption
  // and is not taken for a result.
  if (!column.starts_with("RES") || column.size() < 4) return -1;
  size_t used = 0;
  const auto i = ParseInt(column.substr(3), &used);
  // The whole tail must be digits: RES12A leaves its last character unread and gives -1. Signs and
  // a leading space are refused by hand, since a number parser may accept them, and refusing the
  // minus also keeps the index from being negative.
  if (!i || used != column.size() - 3 || column[3] == '-' || column[3] == '+' || column[3] == ' ') return -1;
  return *i < kResultCount ? static_cast<int>(*i) : -1;
}

bool IsDateColumn(std::string_view table, std::string_view column) {
  // A date column absent from this table is shown as the stored text, so a new one has to be added
  // here too.
  static const std::map<std::string_view, std::vector<std::string_view>> dates = {
      {"patients", {"BDATE", "DIAG_DATE", "ST_DATE"}},
      {"samples", {"SDATE", "RDATE", "STORDATE"}},
      {"analysis", {"ADATE"}},
  };
  auto it = dates.find(table);
  if (it == dates.end()) return false;
  for (std::string_view d : it->second)
    if (d == column) return true;
  return false;
}

// The code list that names a column's codes, if any.
std::optional<CodeListId> CodesOf(std::string_view table, std::string_view column) {
  // LOCATION has no list here and is shown as the bare stored code.
  static const std::map<std::pair<std::string_view, std::string_view>, CodeListId> lists = {
      {{"patients", "DIAG"}, Diagnosis},         {{"patients", "CUR_STATUS"}, PatientStatus},
      {{"samples", "TYPE"}, SampleType},         {{"samples", "SOURCETYPE"}, SampleSourceType},
      {{"samples", "SFORM"}, SampleStorageFormType}, {{"samples", "LOCTYPE"}, SampleLocationType},
      {{"analysis", "TYPE"}, AnalysisType},
  };
  auto it = lists.find({table, column});
  if (it == lists.end()) return std::nullopt;
  return it->second;
}

// The pointer refers into values and lasts only as long as they do. Null means the column is
// absent on that side, which is not the same as present and empty.
const std::string* ValueOf(const TrailValues& values, std::string_view column) {
  for (const TrailField& f : values)
    if (f.column == column) return &f.value;
  return nullptr;
}

// The analysis type whose result names the change is shown with: the one
// after the change, else the one before.
int TypeOfAnalysis(const HistoryEntry& e) {
  // When TYPE itself changes from 2 to 5, the results on both sides are named as those of type 5.
  // Samples have a TYPE too, but FieldName uses the number for analyses alone.
  for (const TrailValues* values : {&e.after, &e.before})
    if (const std::string* t = ValueOf(*values, "TYPE")) return IntOrZero(t->c_str());
  return 0;
}

// Whether a value of an inserted or deleted row is worth a line: empty texts
// and missing results say nothing.
bool HoldsSomething(std::string_view table, const TrailField& f) {
  // The ID is left out because the window's title already carries it. A stored "0" does count as
  // something and gets its line.
  if (f.column == "ID" || f.value.empty()) return false;
  if (table == "analysis" && ResultIndex(f.column) >= 0) {
    const auto v = ParseDouble(f.value);
    return v && !IsNoValue(*v);
  }
  return true;
}

std::string WhatHappened(TrailAction action) {
  switch (action) {
    case TrailAction::Insert: return Cp("запись создана");
    case TrailAction::Delete: return Cp("запись удалена");
    case TrailAction::Update: break;
  }
  return Cp("запись изменена");
}

std::string_view Noun(std::string_view table) {
  if (table == "patients") return "пациент";
  if (table == "samples") return "образец";
  if (table == "analysis") return "анализ";
  if (table == "users") return "пользователь";
  return "запись";
}

}  // namespace

std::string LocalTimeText(std::string_view utc) {
  std::tm t{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // sscanf needs a terminating zero, which a string_view does not promise.
  const std::string text(utc);
  // All six numbers are required, so a bare date yields three and comes back unchanged. Fractions
  // of a second after the sixth are ignored.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6)
    return text;
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
  // timegm reads the fields as UTC, where mktime would take them for local time and the shift to
  // the user's zone would be lost.
  const std::time_t when = timegm(&t);
  std::tm local{};
  // -1 is also the real value of 1969-12-31 23:59:59, so that one second is shown unconverted.
  if (when == static_cast<std::time_t>(-1) || !localtime_r(&when, &local)) return text;
  char out[32];
  std::snprintf(out, sizeof out, "%02d.%02d.%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return out;
}

std::string AuthorText(const HistoryEntry& e) {
  if (e.claimedUser.empty()) return e.serverUser;
  std::string claim;
  for (unsigned char ch : e.claimedUser) {
    // Checked before a byte is added: a claim of exactly 32 bytes is shown whole, one of 33 shows
    // 32 and the dots.
    if (claim.size() == kClaimShown) {
      claim += "...";
      break;
    }
    // ch is unsigned so that cp1251 letters, which lie above 0x7F, do not turn negative and fall
    // under the 0x20 test as '?'.
    claim += ch < 0x20 || ch == 0x7F ? '?' : static_cast<char>(ch);
  }
  return e.serverUser + Cp(" (со слов программы: ") + claim + ")";
}

std::string FieldName(std::string_view table, std::string_view column, int analysisType, const Configuration& cfg) {
  if (table == "analysis") {
    // A result the configuration has no name for keeps its column name, such as RES7.
    if (const int i = ResultIndex(column); i >= 0) {
      const std::string name = cfg.ResultName(analysisType, i);
      return name.empty() ? std::string(column) : name;
    }
  }
  const auto& captions = Captions(table);
  auto it = captions.find(column);
  return it == captions.end() ? std::string(column) : Cp(it->second);
}

std::string FieldValueText(std::string_view table, std::string_view column, std::string_view value,
                           const Configuration& cfg) {
  if (const auto codes = CodesOf(table, column)) {
    const auto code = ParseInt(value);
    const CodeList& list = cfg.list(*codes);
    // The range is tested before the list is indexed. The code stays in front of its name, and a
    // code without a name is shown alone.
    if (code && *code >= 0 && *code < list.count && !list[static_cast<int>(*code)].empty())
      return std::string(value) + " (" + list[static_cast<int>(*code)] + ")";
    return std::string(value);
  }
  if (table == "patients" && column == "SEX") {
    const auto sex = ParseU64(value);
    // The limit comes before the narrowing: 4294967297 would otherwise become 1 and be shown as
    // some other value's letter.
    return sex && *sex <= 0xFFFFFFFFu ? PatientSexLetter(static_cast<uint32_t>(*sex)) : std::string(value);
  }
  if (IsDateColumn(table, column)) {
    DbDate d;
    ParseSqlDate(std::string(value).c_str(), d);
    return FormatListDate(d);
  }
  if (table == "analysis" && ResultIndex(column) >= 0) {
    const auto v = ParseDouble(value);
    // Only a missing result is replaced; any other keeps its stored digits, with no rounding.
    if (v && IsNoValue(*v)) return Cp("—");
    return std::string(value);
  }
  if (table == "users" && column == "ROLE") {
    const auto stored = ParseU64(value);
    if (!stored) return std::string(value);
    const auto role = static_cast<uint32_t>(*stored);
    std::string text = RoleFlagsToText(role);
    // The stored role also tells of a user change that did not finish, which is added after the
    // letters.
    switch (MarkOfStoredRole(role)) {
      case UnfinishedChange::Add: text += Cp(" (добавление не завершено)"); break;
      case UnfinishedChange::Change: text += Cp(" (изменение не завершено)"); break;
      case UnfinishedChange::Delete: text += Cp(" (удаление не завершено)"); break;
      case UnfinishedChange::None: break;
    }
    return text;
  }
  // One line in a list: line ends as a pilcrow.
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\r' || value[i] == '\n') {
      // A CR LF pair counts as one line end, so it gives one pilcrow, while two LFs give two.
      if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      out += Cp(" ¶ ");
    } else {
      out += value[i];
    }
  }
  return out;
}

std::vector<HistoryLine> HistoryLines(const std::vector<HistoryEntry>& entries, std::string_view table,
                                      const Configuration& cfg,
                                      const std::function<std::string(std::string_view)>& timeText) {
  std::vector<HistoryLine> lines;
  for (const HistoryEntry& e : entries) {
    lines.push_back({timeText(e.changedAt), AuthorText(e), WhatHappened(e.action), "", ""});
    const int type = TypeOfAnalysis(e);
    // A null side means the row had no such value, and its cell stays empty.
    auto line = [&](const std::string& column, const std::string* before, const std::string* after) {
      lines.push_back({"", "", FieldName(table, column, type, cfg),
                       before ? FieldValueText(table, column, *before, cfg) : std::string(),
                       after ? FieldValueText(table, column, *after, cfg) : std::string()});
    };
    // Taken after the heading row is added, so an unchanged size later means the update produced
    // no field line.
    const size_t first = lines.size();
    switch (e.action) {
      case TrailAction::Insert:
        for (const TrailField& f : e.after)
          if (HoldsSomething(table, f)) line(f.column, nullptr, &f.value);
        break;
      case TrailAction::Delete:
        for (const TrailField& f : e.before)
          if (HoldsSomething(table, f)) line(f.column, &f.value, nullptr);
        break;
      case TrailAction::Update:
        // In the order of the row after; a column only one side has shows too.
        for (const TrailField& f : e.after) {
          // Stored texts are compared, not shown ones, so 1.0 against 1.00 counts as a change.
          const std::string* was = ValueOf(e.before, f.column);
          if (!was || *was != f.value) line(f.column, was, &f.value);
        }
        for (const TrailField& f : e.before)
          if (!ValueOf(e.after, f.column)) line(f.column, &f.value, nullptr);
        if (lines.size() == first) lines.push_back({"", "", Cp("(поля не изменились)"), "", ""});
        break;
    }
  }
  return lines;
}

std::string HistoryTitle(std::string_view table, std::string_view rowId) {
  return Cp("История изменений: ") + Cp(Noun(table)) + " " + std::string(rowId);
}

}  // namespace kovra
