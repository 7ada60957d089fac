/*
 * Matches the first row of an imported sheet against one table of export heads and decides from it
 * which kind of rows the sheet holds. The kind tests have a fixed precedence, analyses before
 * samples before patients, so a sheet is of one kind at most. ReferencedIds builds on them to
 * collect the IDs and card numbers that must be looked up in the database, leaving out those the
 * file itself supplies. The kind tests read the first row without checking that there is one, so a
 * sheet with no rows has to be skipped before they are called.
 */
#include "pages/import/import_heads.h"

#include <algorithm>
#include <set>

#include "config/cp1251.h"
#include "pages/import/import_cells.h"
#include "pages/results/table_export.h"
#include "pages/shared/rights.h"

namespace kovra {
namespace {

// One head text and the column it stands for. Two entries may share a column, as the storage date
// does: RoleOfHead then accepts either text, while HeadOf returns the entry listed first, so the
// current head must stay above the older one.
struct HeadRole {
  const char* head;
  Col col;
};

// The export's heads (table_export.cpp), each with what it means here.
constexpr HeadRole kHeads[] = {
    {"ID образца", Col::kSampleId},        {"ID пациента", Col::kPatientId},
    {"Фамилия", Col::kLName},              {"Имя", Col::kFName},
    {"Отчество", Col::kMName},             {"Дата рождения", Col::kBDate},
    {"Номер карты", Col::kCard},           {"Комментарий", Col::kComment},
    {"Описание диагноза", Col::kDiagDescr}, {"Дата диагноза", Col::kDiagDate},
    {"Тип образца", Col::kSampleType},     {"Источник", Col::kSource},
    {"Дата забора", Col::kSDate},          {"Дата выделения РНК", Col::kRDate},
    {"Количество РНК", Col::kRnaq},        {"RIN", Col::kRin},
    {"Условия хранения", Col::kConditions}, {"Форма хранения", Col::kForm},
    {"Дата постановки на хранение", Col::kStorDate}, {"Место хранения", Col::kPlace},
    {"Описание образца", Col::kSampleDescr}, {"ID анализа", Col::kAnalysisId},
    {"Тип анализа", Col::kAnalysisType},   {"Дата анализа", Col::kADate},
    {"Описание анализа", Col::kADescr},
    // The storage date's head in tables exported before it took the page's label.
    {"Дата хранения", Col::kStorDate},
};

}  // namespace

// The match is exact, with no trimming or case folding, so the caller passes text it has already
// trimmed.
std::optional<Col> RoleOfHead(std::string_view head) {
  for (const HeadRole& h : kHeads)
    if (head == h.head) return h.col;
  return std::nullopt;
}

const char* HeadOf(Col col) {
  for (const HeadRole& h : kHeads)
    if (h.col == col) return h.head;
  // Reached for a column with no entry in the table, such as kResult, whose heads are result names
  // from the configuration.
  return "";
}

// Compares only with the head HeadOf gives, so a storage date under its older head is known to
// RoleOfHead but not found here.
bool HasHead(const Sheet& sheet, Col col) {
  for (const SheetCell& c : sheet.rows.front().cells)
    if (Trimmed(c.text) == HeadOf(col)) return true;
  return false;
}

// Any one of the three heads is enough. An analysis sheet also carries a sample ID column, which
// is why this test comes before the sample one.
bool IsAnalysisSheet(const Sheet& sheet) {
  return HasHead(sheet, Col::kAnalysisId) || HasHead(sheet, Col::kAnalysisType) || HasHead(sheet, Col::kADate);
}
bool IsSampleSheet(const Sheet& sheet) {
  return !IsAnalysisSheet(sheet) && (HasHead(sheet, Col::kSampleId) || HasHead(sheet, Col::kSampleType));
}
// Sample sheets may carry the last name too, so the name counts only after both other kinds are
// ruled out.
bool IsPatientSheet(const Sheet& sheet) {
  return !IsAnalysisSheet(sheet) && !IsSampleSheet(sheet) && HasHead(sheet, Col::kLName);
}

bool MayImportSamples(RoleFlags role) { return May(role, Right::SaveNewSample); }
bool MayImportAnalyses(RoleFlags role) { return May(role, Right::SaveNewAnalysis); }

// Goes through each sheet column by column, sorting values into those the file refers to and those
// it defines itself. The defined ones are subtracted only after the last sheet, so the order of
// the sheets does not matter.
ImportReferences ReferencedIds(const std::vector<Sheet>& sheets, RoleFlags role) {
  ImportReferences out;
  std::set<uint64_t> inFile, filePatients;  // the file's own samples and patients
  std::vector<std::string> fileCards;
  for (const Sheet& sheet : sheets) {
    if (sheet.rows.empty()) continue;
    const bool analyses = IsAnalysisSheet(sheet);
    const auto& heads = sheet.rows.front().cells;
    for (size_t c = 0; c < heads.size(); ++c) {
      const std::string head = Trimmed(heads[c].text);
      // A patient ID is a reference only on a sample sheet, and a sample ID only on an analysis
      // sheet. On other sheets the same heads are handled by the blocks below or ignored.
      std::vector<uint64_t>* into = head == HeadOf(Col::kPatientId) && IsSampleSheet(sheet) ? &out.patients
                                    : head == HeadOf(Col::kSampleId) && analyses ? &out.samples
                                                                                 : nullptr;
      // Cards on a patient sheet belong to patients the file brings; on any other sheet they refer
      // to someone. Blank cards and those that cp1251 cannot hold are passed over. Row 0 is the
      // heads, so reading starts at 1, and a row may have fewer cells than there are heads.
      if (head == HeadOf(Col::kCard))
        for (size_t r = 1; r < sheet.rows.size(); ++r)
          if (c < sheet.rows[r].cells.size())
            if (const auto card = Utf8ToCp1251(Trimmed(sheet.rows[r].cells[c].text)); card && !card->empty())
              (IsPatientSheet(sheet) ? fileCards : out.cards).push_back(*card);
      if (head == HeadOf(Col::kPatientId) && IsPatientSheet(sheet))
        for (size_t r = 1; r < sheet.rows.size(); ++r)
          if (c < sheet.rows[r].cells.size())
            if (const auto id = IdOf(sheet.rows[r].cells[c])) filePatients.insert(*id);
      // IDs on a sheet that is not of analyses are the file's own samples, which its analysis
      // sheets may name before they are stored.
      if (head == HeadOf(Col::kSampleId) && !analyses)
        for (size_t r = 1; r < sheet.rows.size(); ++r)
          if (c < sheet.rows[r].cells.size())
            if (const auto id = IdOf(sheet.rows[r].cells[c])) inFile.insert(*id);
      if (!into) continue;
      for (size_t r = 1; r < sheet.rows.size(); ++r)
        if (c < sheet.rows[r].cells.size())
          if (const auto id = IdOf(sheet.rows[r].cells[c])) into->push_back(*id);
    }
  }
  // With samples 5 and 6 in the file and analyses naming 5 and 9, only 9 is left to look up.
  std::erase_if(out.samples, [&](uint64_t id) { return inFile.count(id) > 0; });
  std::erase_if(out.patients, [&](uint64_t id) { return filePatients.count(id) > 0; });
  std::erase_if(out.cards, [&](const std::string& card) {
    return std::find(fileCards.begin(), fileCards.end(), card) != fileCards.end();
  });
  std::sort(out.cards.begin(), out.cards.end());
  out.cards.erase(std::unique(out.cards.begin(), out.cards.end()), out.cards.end());
  // Sample rows are what name patients and cards, and analysis rows are what name stored samples,
  // so each right governs its own lists.
  if (!MayImportSamples(role)) out.patients.clear(), out.cards.clear();
  if (!MayImportAnalyses(role)) out.samples.clear();
  for (auto* v : {&out.patients, &out.samples}) {
    // std::unique drops only neighbouring duplicates, hence the sort first.
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  return out;
}

std::vector<std::string> SampleTemplateHeads() {
  std::vector<std::string> out;
  // Taken from the export's own column list, so the template's heads follow any change made there.
  for (const TableColumn& c : SampleColumns({false, true})) out.push_back(c.head);
  return out;
}

std::vector<std::string> PatientTemplateHeads() {
  std::vector<std::string> out;
  for (Col c : {Col::kPatientId, Col::kLName, Col::kFName, Col::kMName, Col::kBDate, Col::kCard, Col::kComment,
                Col::kDiagDescr, Col::kDiagDate})
    out.push_back(HeadOf(c));
  return out;
}

std::string PatientsTableName() { return "Пациенты"; }

std::vector<std::string> AnalysisTemplateHeads(const Configuration& cfg, int32_t type) {
  std::vector<std::string> out = {HeadOf(Col::kSampleId), HeadOf(Col::kAnalysisType), HeadOf(Col::kADate),
                                  HeadOf(Col::kADescr)};
  // Stops at the configured count or at kResultCount, whichever is smaller. A result without a
  // name gets its position counted from one, so index 2 becomes "P3"; names are stored in cp1251
  // and the heads are UTF-8.
  for (int i = 0; i < cfg.ResultCount(type) && i < kResultCount; ++i) {
    const std::string& name = cfg.ResultName(type, i);
    out.push_back(name.empty() ? "P" + std::to_string(i + 1) : Cp1251ToUtf8(name));
  }
  return out;
}

}  // namespace kovra
