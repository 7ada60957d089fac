/*
 * Checks the sheets of an import against the code lists, the stored rows and the user's role, and
 * yields either the records to write or the problems found. CheckImport takes one Checker through
 * three passes, patients, samples and analyses, because each kind looks up the IDs an earlier pass
 * registered. Records gather in plan_, where a new sample finds its new patient by index. A single
 * problem empties the records, so a plan is either complete or not written at all.
 */
#include "pages/import/import_check.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "db/connection.h"
#include "frame/line_ends.h"
#include "pages/import/import_cells.h"
#include "pages/import/import_heads.h"
#include "pages/results/table_export.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {

enum class SheetKind { kPatients, kSamples, kAnalyses };


// `at` holds just the columns whose values are read; a head that is accepted but not read is left
// out. Result columns are kept apart because their heads come from the configuration, not from
// Col.
struct SheetColumns {
  std::map<Col, int> at;
  std::vector<std::pair<int, int>> results;  // column → result index
};

// One instance serves all sheets of a file, since duplicates and references are looked up across
// sheets. It keeps references to the configuration and the known rows, which must outlive it.
class Checker {
 public:
  Checker(bool lf, const Configuration& cfg, const KnownRows& known, RoleFlags role)
      : lf_(lf), cfg_(cfg), known_(known), role_(role) {}

  // A bad cell is flagged and the row still goes into the plan, so one run reports the problems of
  // every row. The ID in the file only links rows to each other: it is not copied into the record,
  // and a blank one is accepted.
  void Patients(const Sheet& sheet) {
    SheetColumns cols;
    Heads(sheet, cols, SheetKind::kPatients, -1);
    if (!cols.at.count(Col::kLName)) Problem(sheet, 1, -1, "", "Нет столбца «Фамилия».");
    EachRow(sheet, May(role_, Right::AddPatient), "пациентов", [&] {
      PatientRecord p;
      if (const SheetCell* c = Cell(cols, Col::kPatientId); c && !Trimmed(c->text).empty())
        if (const auto id = Id(cols, Col::kPatientId)) {
          if (const auto seen = patientRows_.find(*id); seen != patientRows_.end())
            Flag(cols, Col::kPatientId, "Пациент с этим ID уже есть в файле, строка " + std::to_string(seen->second) + ".");
          else {
            patientRows_[*id] = row_->number;
            // The current size is the index this patient gets when it is pushed at the end of the
            // row; nothing may be added to plan_.patients before that.
            filePatient_[*id] = static_cast<int>(plan_.patients.size());
          }
        }
      p.LNAME = Text(cols, Col::kLName, kNameColumnMax);
      // A missing column was already reported once for the sheet, so it is not repeated for each
      // row.
      if (p.LNAME.empty() && cols.at.count(Col::kLName)) Flag(cols, Col::kLName, "Не указана фамилия.");
      p.FNAME = Text(cols, Col::kFName, kNameColumnMax);
      p.MNAME = Text(cols, Col::kMName, kNameColumnMax);
      p.BDATE = Date(cols, Col::kBDate);
      p.DIAG_DESCR = Text(cols, Col::kDiagDescr, kTextColumnMax);
      p.DIAG_DATE = Date(cols, Col::kDiagDate);
      // The comment and the card number share the column, 0x01 between.
      const std::string card = Text(cols, Col::kCard, kNameColumnMax);
      // The 0x01 is written even when the comment or the card number is empty.
      p.COMMENT = Text(cols, Col::kComment, kTextColumnMax) + '\x01' + card;
      if (!card.empty()) fileCards_.emplace(card, static_cast<int>(plan_.patients.size()));
      plan_.patients.push_back(std::move(p));
    });
  }

  void Samples(const Sheet& sheet) {
    SheetColumns cols;
    Heads(sheet, cols, SheetKind::kSamples, -1);
    if (!cols.at.count(Col::kPatientId) && !cols.at.count(Col::kCard))
      Problem(sheet, 1, -1, "", "Нет столбца «ID пациента» (или «Номер карты»).");
    if (!cols.at.count(Col::kSampleType)) Problem(sheet, 1, -1, "", "Нет столбца «Тип образца».");
    EachRow(sheet, MayImportSamples(role_), "образцы", [&] {
      SampleRecord s;
      s.RNAQ = s.RIN = NO_VALUE;
      int newPatient = -1;
      if (const SheetCell* c = Cell(cols, Col::kSampleId); c && !Trimmed(c->text).empty()) {
        if (const auto id = Id(cols, Col::kSampleId)) {
          if (const auto seen = sampleRows_.find(*id); seen != sampleRows_.end())
            Flag(cols, Col::kSampleId, "Образец с этим ID уже есть в файле, строка " + std::to_string(seen->second) + ".");
          else {
            sampleRows_[*id] = row_->number;
            fileSample_[*id] = plan_.samples.size();
          }
        }
      }
      // A patient of the file wins over a stored one with the same ID. newPatient then holds its
      // index in plan_.patients, while a stored patient goes into PATID and newPatient stays -1.
      if (const SheetCell* c = Cell(cols, Col::kPatientId); c && !Trimmed(c->text).empty())
        if (const auto id = Id(cols, Col::kPatientId)) {
          // Without the right the rows are refused anyway: the server was
          // not asked about their patients.
          if (const auto f = filePatient_.find(*id); f != filePatient_.end()) newPatient = f->second;
          else if (known_.patients.count(*id) || !MayImportSamples(role_)) s.PATID = *id;
          else Flag(cols, Col::kPatientId, "Пациента с таким ID нет ни в файле, ни в базе.");
        }
      // The card number counts only when the patient ID column is missing or its cell blank; a
      // filled ID decides alone, even if it turns out wrong.
      if (const SheetCell* c = Cell(cols, Col::kCard);
          c && !Trimmed(c->text).empty() && (!Cell(cols, Col::kPatientId) || Trimmed(Cell(cols, Col::kPatientId)->text).empty()))
        PatientByCard(cols, s, newPatient);
      s.TYPE = Code(cols, Col::kSampleType, SampleType);
      s.SOURCETYPE = Code(cols, Col::kSource, SampleSourceType);
      s.LOCTYPE = Code(cols, Col::kConditions, SampleLocationType);
      s.SFORM = Code(cols, Col::kForm, SampleStorageFormType);
      s.SDATE = Date(cols, Col::kSDate);
      s.RDATE = Date(cols, Col::kRDate);
      s.STORDATE = Date(cols, Col::kStorDate);
      // The count comes first because operator[] would add the missing column to the map. With -1
      // Number finds no cell and returns NO_VALUE.
      s.RNAQ = Number(cols, cols.at.count(Col::kRnaq) ? cols.at[Col::kRnaq] : -1);
      s.RIN = Number(cols, cols.at.count(Col::kRin) ? cols.at[Col::kRin] : -1);
      s.LOCDESCR = Text(cols, Col::kPlace, kTextColumnMax);
      // The whole path must match, blanks included, as Text does not trim.
      if (!s.LOCDESCR.empty() && !known_.places.count(s.LOCDESCR))
        Flag(cols, Col::kPlace, "Такого места хранения нет в дереве мест (папка Locations).");
      s.DESCR = Text(cols, Col::kSampleDescr, kTextColumnMax);
      // Both lists grow together, so samplePatients[i] belongs to samples[i].
      plan_.samples.push_back(std::move(s));
      plan_.samplePatients.push_back(newPatient);
    });
  }

  void Analyses(const Sheet& sheet) {
    // The type must be known before the heads are read, because the names of the result columns
    // depend on it. Without a type the heads are still checked, but the rows are not.
    const int32_t type = SheetType(sheet);
    SheetColumns cols;
    Heads(sheet, cols, SheetKind::kAnalyses, type);
    if (!cols.at.count(Col::kSampleId)) Problem(sheet, 1, -1, "", "Нет столбца «ID образца».");
    if (type < 0) {
      Problem(sheet, 1, -1, "",
              "Тип анализа не определён: назовите лист как тип анализа или заполните столбец «Тип анализа».");
      return;
    }
    EachRow(sheet, MayImportAnalyses(role_), "анализы", [&] {
      AnalysisRecord a;
      a.TYPE = type;
      a.ADATE = DbDate{};
      if (const SheetCell* c = Cell(cols, Col::kAnalysisType); c && !Trimmed(c->text).empty() &&
                                                               Code(cols, Col::kAnalysisType, AnalysisType) != type)
        Flag(cols, Col::kAnalysisType, "Тип анализа не совпадает с типом листа.");
      // The analysis ID serves only to find duplicates within the file; the record does not get
      // it.
      if (const SheetCell* c = Cell(cols, Col::kAnalysisId); c && !Trimmed(c->text).empty())
        if (const auto id = Id(cols, Col::kAnalysisId)) {
          if (const auto seen = analysisRows_.find(*id); seen != analysisRows_.end())
            Flag(cols, Col::kAnalysisId, "Анализ с этим ID уже есть в файле: " + seen->second + ".");
          else analysisRows_[*id] = "лист «" + sheet.name + "», строка " + std::to_string(row_->number);
        }
      a.ADATE = Date(cols, Col::kADate);
      a.DESCR = Text(cols, Col::kADescr, kTextColumnMax);
      for (const auto& [col, i] : cols.results) a.RES[static_cast<size_t>(i)] = Number(cols, col);
      // Three ways out: a sample of the file takes the analysis into its own list, a stored
      // sample's ID goes into SID, and with neither the row was flagged or has no sample column,
      // so the record is dropped. 0 can mean "none" for `stored` because Id refuses it.
      std::optional<size_t> inFile;
      uint64_t stored = 0;
      if (const SheetCell* c = Cell(cols, Col::kSampleId); !c || Trimmed(c->text).empty()) {
        if (cols.at.count(Col::kSampleId)) Flag(cols, Col::kSampleId, "Не указан образец.");
      } else if (const auto id = Id(cols, Col::kSampleId)) {
        if (const auto f = fileSample_.find(*id); f != fileSample_.end()) inFile = f->second;
        else if (known_.samples.count(*id) || !MayImportAnalyses(role_)) stored = *id;
        else Flag(cols, Col::kSampleId, "Образца с таким ID нет ни в файле, ни в базе.");
      }
      if (inFile) {
        plan_.samples[*inFile].analyses.push_back(std::move(a));
      } else if (stored) {
        a.SID = stored;
        plan_.analyses.push_back(std::move(a));
      }
    });
  }

  // A sample's patient named by the card number alone: a patient of the
  // file, else the one stored patient with that number.
  void PatientByCard(const SheetColumns& cols, SampleRecord& s, int& newPatient) {
    // Card numbers are compared in cp1251, the encoding the records are built in.
    const auto card = Utf8ToCp1251(Trimmed(Cell(cols, Col::kCard)->text));
    if (!card) return Flag(cols, Col::kCard, "Номер карты не помещается в кодировку базы (Windows-1251).");
    if (const auto f = fileCards_.find(*card); f != fileCards_.end()) {
      newPatient = f->second;
      return;
    }
    const auto k = known_.cards.find(*card);
    const size_t found = k == known_.cards.end() ? 0 : k->second.size();
    // Without the right to add samples, a number that is unknown or shared is passed over: EachRow
    // has already refused the sheet, and a second message would mislead.
    if (found == 1 || !MayImportSamples(role_)) {
      if (found == 1) s.PATID = k->second.front();
      return;
    }
    if (found == 0) return Flag(cols, Col::kCard, "Пациента с таким номером карты нет ни в файле, ни в базе.");
    std::string ids;
    for (uint64_t id : k->second) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    Flag(cols, Col::kCard, "Этот номер карты у нескольких пациентов (ID " + ids + "): укажите ID пациента.");
  }

  void Problem(const Sheet& sheet, int row, int col, std::string cell, std::string what) {
    // A negative col means that the problem concerns the row or sheet as a whole, and the column
    // text stays empty. Otherwise it is the column's letters, followed by its head if it has one.
    // Reading the head needs a first row, which CheckImport ensures by skipping empty sheets.
    std::string column;
    if (col >= 0) {
      column = ColumnLetters(col);
      const auto& heads = sheet.rows.front().cells;
      if (static_cast<size_t>(col) < heads.size() && !heads[static_cast<size_t>(col)].text.empty())
        column += ": " + heads[static_cast<size_t>(col)].text;
    }
    plan_.problems.push_back({sheet.name, row, std::move(column), std::move(cell), std::move(what)});
  }

  ImportPlan plan_;

 private:
  // The sheet's heads: every one known, none twice. A samples sheet of the
  // export repeats its patient's names, an analysis sheet its sample's
  // columns: they only say which patient or sample it is.
  void Heads(const Sheet& sheet, SheetColumns& cols, SheetKind kind, int32_t type) {
    // Result heads by name: a result without a configured name is known by its position, so index
    // 0 is "P1". If two results share a name, emplace keeps the lower index.
    std::map<std::string, int> results;
    if (type >= 0)
      for (int i = 0; i < kResultCount; ++i) {
        const std::string& name = cfg_.ResultName(type, i);
        results.emplace(name.empty() ? "P" + std::to_string(i + 1) : Cp1251ToUtf8(name), i);
      }
    std::set<std::string> seen;
    const auto& heads = sheet.rows.front().cells;
    for (size_t c = 0; c < heads.size(); ++c) {
      const std::string head = Trimmed(heads[c].text);
      const int col = static_cast<int>(c);
      if (head.empty()) continue;
      // The first column with a head keeps its meaning; a repeated one is reported and not read.
      if (!seen.insert(head).second) {
        Problem(sheet, 1, col, head, "Столбец повторяется.");
        continue;
      }
      const auto role = RoleOfHead(head);
      // These ranges rely on the order of the values in Col: a value inserted between their ends
      // is accepted on the matching sheets without a change here.
      const bool patientField = role && *role >= Col::kLName && *role <= Col::kDiagDate;
      const bool sampleField = role && (*role == Col::kSampleId || (*role >= Col::kSampleType && *role < Col::kAnalysisId));
      bool known = false, used = false;
      // `known` means that the head is allowed on this kind of sheet, `used` that its values are
      // read. The family name on a samples sheet is known but not used: it raises no problem and
      // has no effect on the record.
      switch (kind) {
        case SheetKind::kPatients: known = used = role && (*role == Col::kPatientId || patientField); break;
        case SheetKind::kSamples:
          known = role && (*role == Col::kPatientId || *role == Col::kCard || sampleField ||
                           (patientField && *role <= Col::kBDate));
          used = known && (!patientField || *role == Col::kCard);
          break;
        case SheetKind::kAnalyses:
          known = role && (*role == Col::kPatientId || sampleField || *role >= Col::kAnalysisId ||
                           (patientField && *role <= Col::kBDate));
          used = known && (*role == Col::kSampleId || *role >= Col::kAnalysisId);
          break;
      }
      if (known) {
        // A head known for this kind of sheet takes precedence over a result of the same name.
        if (used) cols.at[*role] = col;
      } else if (const auto r = results.find(head); kind == SheetKind::kAnalyses && r != results.end()) {
        cols.results.emplace_back(col, r->second);
      } else {
        Problem(sheet, 1, col, head, "Неизвестный столбец: такого заголовка нет в шаблоне.");
      }
    }
  }

  // The sheet's analysis type: its name as the export names the type's
  // sheet or as Config.txt lists it, else the first row's "Тип анализа".
  int32_t SheetType(const Sheet& sheet) const {
    // The sheet's name is tried first and the first matching type wins. The second bound keeps the
    // index inside the list even if its count is larger.
    const CodeList& list = cfg_.list(AnalysisType);
    for (int t = 0; t < list.count && t < kCodeListSize; ++t)
      if (sheet.name == TableName(cfg_, t, {SamplesTableName()}) || sheet.name == Cp1251ToUtf8(list[t])) return t;
    const auto& heads = sheet.rows.front().cells;
    for (size_t c = 0; c < heads.size(); ++c)
      if (Trimmed(heads[c].text) == HeadOf(Col::kAnalysisType) && sheet.rows.size() > 1 &&
          c < sheet.rows[1].cells.size()) {
        // Only the first row under the heads is asked. Analyses then flags later rows that name a
        // different type, so one sheet cannot mix types.
        const auto cp = Utf8ToCp1251(Trimmed(sheet.rows[1].cells[c].text));
        for (int t = 0; cp && t < list.count && t < kCodeListSize; ++t)
          if (*cp == list[t]) return t;
      }
    return -1;
  }

  // Each row under the heads, the role's right to add its kind said once.
  void EachRow(const Sheet& sheet, bool may, const char* kind, const std::function<void()>& check) {
    // Placed at the first data row, and only if there is one: a sheet of heads alone needs no
    // right. The rows are still checked afterwards, so their other problems show up in the same
    // run.
    if (sheet.rows.size() > 1 && !may)
      Problem(sheet, sheet.rows[1].number, -1, "", std::string("У пользователя нет права добавлять ") + kind + ".");
    sheet_ = &sheet;
    for (size_t r = 1; r < sheet.rows.size(); ++r) {
      row_ = &sheet.rows[r];
      Headless();
      check();
    }
  }

  // A value under no head would be dropped without a word.
  void Headless() {
    const auto& heads = sheet_->rows.front().cells;
    for (size_t c = 0; c < row_->cells.size(); ++c)
      if ((c >= heads.size() || Trimmed(heads[c].text).empty()) && !Trimmed(row_->cells[c].text).empty())
        FlagAt(static_cast<int>(c), "Значение в столбце без заголовка.");
  }

  // Null means that the sheet has no such column; a row that ends before the column gives an empty
  // cell instead. Callers need the difference to tell a missing column from a blank value.
  const SheetCell* Cell(const SheetColumns& cols, Col col) const {
    const auto at = cols.at.find(col);
    return at == cols.at.end() ? nullptr : CellAt(at->second);
  }
  const SheetCell* CellAt(int col) const {
    // Shared by all short rows, so that the returned pointer stays valid after the call.
    static const SheetCell empty;
    if (col < 0) return nullptr;
    return static_cast<size_t>(col) < row_->cells.size() ? &row_->cells[static_cast<size_t>(col)] : &empty;
  }
  // The column must be on the sheet: at() throws std::out_of_range otherwise. Callers therefore
  // test the column or its cell first.
  void Flag(const SheetColumns& cols, Col col, std::string what) { FlagAt(cols.at.at(col), std::move(what)); }
  void FlagAt(int col, std::string what) { Problem(*sheet_, row_->number, col, CellAt(col)->text, std::move(what)); }

  std::optional<uint64_t> Id(const SheetColumns& cols, Col col) {
    // The cell is dereferenced unchecked, so call this only after Cell returned one for the
    // column.
    const auto id = IdOf(*Cell(cols, col));
    if (!id) Flag(cols, col, "Не ID: ожидается целое число больше нуля.");
    return id;
  }
  // The code is the position of the text in its list, compared exactly in cp1251. A missing column
  // and a blank cell give 0 without a problem; an unknown text gives 0 too, but is flagged, which
  // keeps the plan from being written.
  int32_t Code(const SheetColumns& cols, Col col, CodeListId id) {
    const SheetCell* c = Cell(cols, col);
    const std::string t = c ? Trimmed(c->text) : std::string();
    if (t.empty()) return 0;
    const auto cp = Utf8ToCp1251(t);
    const CodeList& list = cfg_.list(id);
    for (int i = 0; cp && i < list.count && i < kCodeListSize; ++i)
      if (list[i] == *cp) return i;
    Flag(cols, col, std::string("Нет такого значения в списке «") + HeadOf(col) + "» (Config.txt).");
    return 0;
  }
  DbDate Date(const SheetColumns& cols, Col col) {
    const SheetCell* c = Cell(cols, col);
    std::string t = c ? Trimmed(c->text) : std::string();
    if (t.empty()) return DbDate{};
    // A workbook's date cell of type "d" holds an ISO time of that day.
    if (t.size() > 10 && t[10] == 'T' && t.find_first_not_of("0:.", 11) == std::string::npos) t.resize(10);
    std::optional<DbDate> d;
    // The kind of cell decides the reading: 45000 in a number cell is 2023-03-15, while the same
    // digits as text are refused. An ISO time was cut above only if it is midnight, so
    // "2024-05-01T00:00:00" passes and "2024-05-01T08:30:00" is flagged. `c` is not null here, as
    // a missing cell has returned already.
    if (c->number) {
      if (const auto v = ParseDouble(t)) d = DateOfSerial(*v);
    } else {
      d = DateOfText(t);
    }
    if (d) return *d;
    Flag(cols, col, "Не дата: ожидается ДД.ММ.ГГГГ или ГГГГ-ММ-ДД.");
    return DbDate{};
  }
  double Number(const SheetColumns&, int col) {
    const SheetCell* c = CellAt(col);
    std::string t = c ? Trimmed(c->text) : std::string();
    if (t.empty()) return NO_VALUE;
    // A decimal comma is accepted when there is no point: "1,5" is read as 1.5, and "1,234" as
    // 1.234, not as a thousand. Only the first comma is replaced.
    if (const size_t comma = t.find(','); comma != std::string::npos && t.find('.') == std::string::npos)
      t[comma] = '.';
    size_t used = 0;
    const auto v = ParseDouble(t, &used);
    // A number that equals the mark for "no value" is refused, since it would afterwards read as
    // an empty cell.
    if (v && used == t.size() && !IsNoValue(*v)) return *v;
    FlagAt(col, v && used == t.size() ? "Число вне допустимых значений." : "Не число.");
    return NO_VALUE;
  }
  std::string Text(const SheetColumns& cols, Col col, size_t max) {
    const SheetCell* c = Cell(cols, col);
    if (!c || c->text.empty()) return {};
    // Line ends are converted before the length is measured, so each line break counts as two
    // characters against max. The length is that of the cp1251 text, one byte per character, not
    // of the UTF-8 in the cell.
    const auto cp = Utf8ToCp1251(lf_ ? WidgetToStoredLines(c->text) : c->text);
    if (!cp) {
      Flag(cols, col, "Символ «" + FirstNonCp1251(c->text) + "» не помещается в кодировку базы (Windows-1251).");
      return {};
    }
    if (cp->size() > max) Flag(cols, col, "Текст длиннее " + std::to_string(max) + " символов.");
    return *cp;
  }

  bool lf_;
  const Configuration& cfg_;
  const KnownRows& known_;
  RoleFlags role_;
  // Set by EachRow and null before it, so Cell, CellAt and Flag work only during its rows. Problem
  // takes its sheet as an argument and can be called outside.
  const Sheet* sheet_ = nullptr;
  const SheetRow* row_ = nullptr;
  std::map<uint64_t, int> patientRows_;  // a patient ID of the file → its row
  // A patient ID of the file → its index in plan_.patients.
  std::map<uint64_t, int> filePatient_;
  std::map<std::string, int> fileCards_;  // a new patient's card number → its index
  std::map<uint64_t, int> sampleRows_;  // a sample ID of the file → its row
  // A sample ID of the file → its index in plan_.samples; an index stays right when the vector
  // grows, a pointer would not.
  std::map<uint64_t, size_t> fileSample_;
  // Holds sheet and row as text, because analyses may be spread over several sheets and a row
  // number alone would not find the place.
  std::map<uint64_t, std::string> analysisRows_;
};


// Adds every node, not just the innermost ones, so a sample may be stored at any level. `path` is
// shared by the whole recursion, so each push needs its pop before the next sibling.
void AddPlaces(const std::vector<LocationNode>& nodes, std::vector<std::string>& path, std::set<std::string>& out) {
  for (const LocationNode& n : nodes) {
    path.push_back(n.name);
    out.insert(LocationPathOf(path));
    AddPlaces(n.children, path, out);
    path.pop_back();
  }
}

}  // namespace

int64_t ImportPlan::analysisCount() const {
  // Analyses of stored samples lie in `analyses`, those of new samples inside the samples: 2 of
  // the former and a new sample with 3 give 5.
  int64_t n = static_cast<int64_t>(analyses.size());
  for (const SampleRecord& s : samples) n += s.analysisCount();
  return n;
}

std::set<std::string> PlacePaths(const std::vector<LocationNode>& belowRoot) {
  std::set<std::string> out;
  std::vector<std::string> path{kLocationRootText};
  // The root itself counts as a place.
  out.insert(LocationPathOf(path));
  AddPlaces(belowRoot, path, out);
  return out;
}

ImportPlan CheckImport(const std::vector<Sheet>& sheets, bool lfLineEnds, const Configuration& cfg,
                       const KnownRows& known, RoleFlags role) {
  Checker check(lfLineEnds, cfg, known, role);
  bool anyRows = false;
  // Patients first, then samples: the later sheets name them.
  for (int pass = 0; pass < 3; ++pass)
    for (const Sheet& sheet : sheets) {
      if (sheet.rows.empty()) continue;  // a spreadsheet's empty extra sheets
      const bool patients = IsPatientSheet(sheet), samples = IsSampleSheet(sheet), analyses = IsAnalysisSheet(sheet);
      // Reported in the first pass alone, or the same sheet would be listed three times.
      if (pass == 0 && !patients && !analyses && !samples) {
        check.Problem(sheet, 1, -1, "",
                      "Лист не похож ни на пациентов, ни на образцы, ни на анализы: нет столбцов «Фамилия», "
                      "«ID образца» и «Дата анализа».");
        continue;
      }
      if (pass == 0 && patients) check.Patients(sheet);
      if (pass == 1 && samples) check.Samples(sheet);
      if (pass == 2 && analyses) check.Analyses(sheet);
      // A sheet with heads but no rows under them does not count.
      if (pass == 0 && sheet.rows.size() > 1 && (patients || analyses || samples)) anyRows = true;
    }
  // Said only when no other problem already explains why there is nothing to import.
  if (!anyRows && check.plan_.problems.empty())
    check.plan_.problems.push_back({"", 0, "", "", "В файле нет строк для импорта: листы пусты."});
  ImportPlan plan = std::move(check.plan_);
  // With a problem in the file the records go and just the problems stay, so no caller can write
  // part of it.
  if (!plan.problems.empty()) {
    plan.patients.clear();
    plan.samplePatients.clear();
    plan.samples.clear();
    plan.analyses.clear();
  }
  return plan;
}


}  // namespace kovra
