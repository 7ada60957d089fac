// What the history window shows of a row's changes, and who may open it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "config/cp1251.h"
#include "pages/shared/rights.h"
#include "pages/shared/history_text.h"

namespace kovra {
namespace {

// Column RESn of an analysis takes names[n] of its type. Type 0 names three results here, type 2
// one and the other types none, which lets the tests reach both named and unnamed columns.
Configuration Names() {
  Configuration cfg;
  cfg.results[0].count = 3;
  cfg.results[0].names[0] = "GAPDH";
  cfg.results[0].names[1] = "ABL1";
  cfg.results[0].names[2] = "WT1";
  cfg.results[2].count = 1;
  cfg.results[2].names[0] = "CD34";
  return cfg;
}

// Passed to HistoryLines as its last argument. It returns the text unchanged, so the expected
// lines hold the time just as Entry sets it and do not depend on the machine's time zone.
std::string Same(std::string_view t) { return std::string(t); }

// Time and account are fixed, so the cases differ only in action, values and claim. An insert has
// no values before and a delete none after; an empty claim means that the program named nobody.
HistoryEntry Entry(TrailAction action, TrailValues before, TrailValues after, std::string claimed = "") {
  return HistoryEntry{"2024-03-05 10:11:12.000013", "kovra_service@localhost", std::move(claimed), action,
                      std::move(before), std::move(after)};
}

// The five columns are time, author, action or field name, old value and new value. The first line
// of an entry fills the first three; the field lines below it leave time and author empty.
std::vector<HistoryLine> U(std::initializer_list<std::array<const char*, 5>> lines) {
  std::vector<HistoryLine> out;
  for (const auto& l : lines) out.push_back({Cp(l[0]), Cp(l[1]), Cp(l[2]), Cp(l[3]), Cp(l[4])});
  return out;
}

TEST(HistoryLines, EachChangeWithItsTimeAuthorAndFields) {
  const Configuration cfg = Names();
  // When this row is inserted, the expected lines leave out ID, the empty EXTRADESCR, and RES1 and
  // RES3, whose numbers count as no value.
  const TrailValues analysis0 = {{"ID", "100"}, {"SID", "1"}, {"TYPE", "0"}, {"ADATE", "2012-09-03"},
                                 {"DESCR", "two\r\nlines"}, {"EXTRADESCR", ""}, {"RESPRES", "0"},
                                 {"RES0", "1"}, {"RES1", "-172459"}, {"RES2", "0.5"}, {"RES3", "-2e30"}};
  TrailValues analysis1 = analysis0;
  // The edits go by position: RES1 is element 8 and RES2 element 9, counting ID as 0. A field
  // added ahead of them in analysis0 would shift these indexes and the one for TYPE below.
  analysis1[8].value = "0.0823";     // RES1 given
  analysis1[9].value = "0.5000001";  // RES2 corrected beyond six digits
  TrailValues retyped = analysis1;
  retyped[2].value = "2";  // type 2 names one result
  struct Case {
    const char* name;
    std::string_view table;
    std::vector<HistoryEntry> entries;
    std::vector<HistoryLine> lines;
  } cases[] = {
      {"nothing", "analysis", {}, {}},
      {"an analysis made: what it holds, results by name, missing ones left out",
       "analysis",
       {Entry(TrailAction::Insert, {}, analysis0)},
       U({{"2024-03-05 10:11:12.000013", "kovra_service@localhost", "запись создана", "", ""},
          {"", "", "Образец", "", "1"},
          {"", "", "Тип анализа", "", "0"},
          {"", "", "Дата анализа", "", "03.09.2012"},
          {"", "", "Описание", "", "two ¶ lines"},
          {"", "", "Признак результатов", "", "0"},
          {"", "", "GAPDH", "", "1"},
          {"", "", "WT1", "", "0.5"}})},
      {"results corrected by the program for a user: only what changed, to the last digit",
       "analysis",
       {Entry(TrailAction::Update, analysis0, analysis1, "sokolova")},
       U({{"2024-03-05 10:11:12.000013",
           "kovra_service@localhost (со слов программы: sokolova)", "запись изменена", "",
           ""},
          {"", "", "ABL1", "—", "0.0823"},
          {"", "", "WT1", "0.5", "0.5000001"}})},
      {"a result beyond the type's names keeps its column's name",
       "analysis",
       {Entry(TrailAction::Update, analysis1, retyped)},
       U({{"2024-03-05 10:11:12.000013", "kovra_service@localhost", "запись изменена", "", ""},
          {"", "", "Тип анализа", "0", "2"}})},
      {"saved without a change",
       "analysis",
       {Entry(TrailAction::Update, analysis0, analysis0)},
       U({{"2024-03-05 10:11:12.000013", "kovra_service@localhost", "запись изменена", "", ""},
          {"", "", "(поля не изменились)", "", ""}})},
      {"a patient deleted, newest first after its making",
       "patients",
       {Entry(TrailAction::Delete, {{"ID", "5"}, {"LNAME", "A"}, {"BDATE", "0000-00-00"}}, {}),
        Entry(TrailAction::Insert, {}, {{"ID", "5"}, {"LNAME", "A"}, {"BDATE", "0000-00-00"}})},
       U({{"2024-03-05 10:11:12.000013", "kovra_service@localhost", "запись удалена", "", ""},
          {"", "", "Фамилия", "A", ""},
          {"", "", "Дата рождения", "00.00.0000", ""},
          {"2024-03-05 10:11:12.000013", "kovra_service@localhost", "запись создана", "", ""},
          {"", "", "Фамилия", "", "A"},
          {"", "", "Дата рождения", "", "00.00.0000"}})},
      {"a user's rights in letters, an unfinished change named",
       "users",
       {Entry(TrailAction::Update, {{"ID", "u"}, {"ROLE", "2684354561"}}, {{"ID", "u"}, {"ROLE", "257"}})},
       U({{"2024-03-05 10:11:12.000013", "kovra_service@localhost", "запись изменена", "", ""},
          {"", "", "Права", "p----------- (изменение не завершено)", "p-------u---"}})},
      {"a column only one side has", "samples",
       {Entry(TrailAction::Update, {{"ID", "1"}, {"OLD", "x"}}, {{"ID", "1"}, {"NEW", "y"}})},
       U({{"2024-03-05 10:11:12.000013", "kovra_service@localhost", "запись изменена", "", ""},
          {"", "", "NEW", "", "y"},
          {"", "", "OLD", "x", ""}})},
  };
  // An update lists only fields whose stored values differ, so 0.5 against 0.5000001 is a change.
  // A result without a value shows as a dash, but a column that one side lacks shows as an empty
  // cell, and columns found only in the old values come last. ROLE 257 is 256 + 1, the ninth and
  // first of the twelve letters: "p-------u---".
  for (const Case& c : cases) EXPECT_EQ(HistoryLines(c.entries, c.table, cfg, Same), c.lines) << c.name;
}

// The account comes first; a claim is cut and its control characters shown,
// so padding or line breaks cannot hide the account.
TEST(HistoryLines, TheAccountBeforeABoundedClaim) {
  // The claim is cut after 32 characters and "..." marks the cut: 200 spaces and an x leave 32
  // spaces and the dots, while a claim of exactly 32 stays whole. Line breaks, tabs and the delete
  // character each become "?".
  struct Case { std::string claimed, shown; } cases[] = {
      {"", "kovra_service@localhost"},
      {"ivanova", "kovra_service@localhost" + Cp(" (со слов программы: ") + "ivanova)"},
      {"a\nb\rc\td\x7f", "kovra_service@localhost" + Cp(" (со слов программы: ") + "a?b?c?d?)"},
      {std::string(200, ' ') + "x", "kovra_service@localhost" + Cp(" (со слов программы: ") + std::string(32, ' ') + "...)"},
      {std::string(32, 'y'), "kovra_service@localhost" + Cp(" (со слов программы: ") + std::string(32, 'y') + ")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AuthorText(Entry(TrailAction::Update, {}, {}, c.claimed)), c.shown) << c.claimed;
}

TEST(HistoryLines, FieldNames) {
  const Configuration cfg = Names();
  struct Case {
    std::string_view table, column;
    int type;
    const char* name;
  } cases[] = {
      {"analysis", "RES0", 0, "GAPDH"}, {"analysis", "RES2", 0, "WT1"},    {"analysis", "RES3", 0, "RES3"},
      {"analysis", "RES0", 2, "CD34"},  {"analysis", "RES0", 7, "RES0"},   {"analysis", "RES199", 0, "RES199"},
      {"analysis", "RES200", 0, "RES200"}, {"analysis", "RES-1", 0, "RES-1"}, {"analysis", "RESPRES", 0, "Признак результатов"},
      {"analysis", "DESCR", 0, "Описание"},
      // As the samples editor labels its fields.
      {"samples", "LOCDESCR", 0, "Место хранения"}, {"samples", "LOCATION", 0, "Код места хранения"},
      {"samples", "SDATE", 0, "Дата забора"}, {"samples", "STORDATE", 0, "Дата постановки на хранение"},
      {"patients", "RES0", 0, "RES0"},  {"users", "POSITION", 0, "Должность"}, {"other", "X", 0, "X"},
  };
  // A result column falls back to its own name when the type has no name for it: RES3 of type 0
  // lies past the three names, and type 7 has none. RESPRES begins like a result column but has
  // its own label, and result names apply to the analysis table only.
  for (const Case& c : cases) EXPECT_EQ(FieldName(c.table, c.column, c.type, cfg), Cp(c.name)) << c.column;
}

TEST(HistoryLines, Values) {
  Configuration cfg = Names();
  // names[0] stays empty, so code 0 lies within the list and yet has no name to show.
  cfg.lists[Diagnosis].count = 2;
  cfg.lists[Diagnosis].names[1] = Cp("ОЛЛ");
  // Only TYPE of the analysis table reads this list; TYPE of a sample must still show the bare
  // code.
  cfg.lists[AnalysisType].count = 1;
  cfg.lists[AnalysisType].names[0] = Cp("ПЦР");
  struct Case {
    std::string_view table, column;
    std::string value;
    const char* shown;
  } cases[] = {
      {"patients", "DIAG", "1", "1 (ОЛЛ)"},
      {"patients", "DIAG", "0", "0"},  // a code without a name
      {"patients", "DIAG", "2", "2"},  // beyond the list
      {"patients", "DIAG", "x", "x"},
      {"analysis", "TYPE", "0", "0 (ПЦР)"},
      {"samples", "TYPE", "0", "0"},
      {"patients", "SEX", "1", "Ж"},  // the letter, as the pages show it
      {"patients", "SEX", "0", "М"},
      {"patients", "SEX", "x", "x"},
      {"patients", "BDATE", "2012-03-05", "05.03.2012"},
      {"samples", "STORDATE", "0000-00-00", "00.00.0000"},
      {"analysis", "RES5", "-172459", "—"},
      {"analysis", "RES5", "2e30", "—"},
      {"analysis", "RES5", "-1.25e-7", "-1.25e-7"},
      {"analysis", "RESPRES", "-172459", "-172459"},
      {"samples", "RNAQ", "-172459", "-172459"},
      {"patients", "COMMENT", "a\r\nb\nc\rd", "a ¶ b ¶ c ¶ d"},
      {"users", "ROLE", "4294967295", "pslredocuvAR"},
      {"users", "ROLE", "3221226496", "----------A- (удаление не завершено)"},
      {"users", "ROLE", "x", "x"},
  };
  // The dash for a missing value applies to numbered result columns only: -172459 is a dash in
  // RES5 but stays a number in RESPRES and RNAQ. Values that do not parse come back unchanged, and
  // each kind of line break, "\r\n" included, becomes a single mark. In ROLE, 3221226496 is
  // 0xC0000400: bit 10 gives the eleventh letter, A, and the two top bits give the note on an
  // unfinished deletion.
  for (const Case& c : cases) EXPECT_EQ(FieldValueText(c.table, c.column, c.value, cfg), Cp(c.shown)) << c.value;
}

TEST(HistoryLines, TimesAreShownInLocalTime) {
  const char* saved = std::getenv("TZ");
  // The value is copied first because setenv may invalidate the pointer from getenv; afterwards
  // saved only tells whether TZ was set at all.
  const std::string was = saved ? saved : "";
  ::setenv("TZ", "MSK-3", 1);
  ::tzset();
  // POSIX counts offsets westwards, so "MSK-3" is three hours ahead of UTC: 22:11:12 becomes
  // 01:11:12 on the next day, and the fraction of a second is dropped. The second case crosses
  // into a new year.
  EXPECT_EQ(LocalTimeText("2024-03-05 22:11:12.000013"), "06.03.2024 01:11:12");
  EXPECT_EQ(LocalTimeText("2024-12-31 21:00:00"), "01.01.2025 00:00:00");
  // Text that is not a time is returned as it stands instead of being blanked.
  EXPECT_EQ(LocalTimeText("not a time"), "not a time");
  EXPECT_EQ(LocalTimeText(""), "");
  // An unset TZ is removed again rather than set to an empty string, which the C library treats
  // differently. The tzset call after it makes the restored zone take effect for later tests.
  if (saved) ::setenv("TZ", was.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

// The table name picks the noun, and the row's key is appended as text, so a user's login works as
// well as a number.
TEST(HistoryLines, Titles) {
  EXPECT_EQ(HistoryTitle("analysis", "100"), Cp("История изменений: анализ 100"));
  EXPECT_EQ(HistoryTitle("patients", "5"), Cp("История изменений: пациент 5"));
  EXPECT_EQ(HistoryTitle("samples", "7"), Cp("История изменений: образец 7"));
  EXPECT_EQ(HistoryTitle("users", "petrov"), Cp("История изменений: пользователь petrov"));
}

// The roles whose server accounts may read the trail.
TEST(HistoryRights, SuperusersAndThoseWhoViewUsers) {
  // Each of the three privileges is enough by itself. The 0xFFF case sets all the other low twelve
  // bits at once, which shows that no combination of them opens the history.
  struct Case {
    RoleFlags role;
    bool may;
  } cases[] = {
      {0, false},
      {PRIV_SUPERUSER, true},
      {NormaliseRoleFlags(PRIV_SUPERUSER), true},
      {PRIV_VIEW_USERS, true},
      {PRIV_EDIT_USERS, true},
      {0xFFF & ~(PRIV_SUPERUSER | PRIV_VIEW_USERS | PRIV_EDIT_USERS), false},
      {PRIV_EDIT_SAMPLE_ANALYSIS_ANY | PRIV_EDIT_PATIENT_ANY, false},
  };
  for (const Case& c : cases) EXPECT_EQ(May(c.role, Right::ReadHistory), c.may) << RoleFlagsToText(c.role);
}

}  // namespace
}  // namespace kovra
