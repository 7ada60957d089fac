/*
 * Turns an import plan and its problems into text: counts for the messages, a CSV file in UTF-8,
 * and cp1251 fields for the list on screen. ProblemsCsv and ProblemColumns give the same five
 * fields in the same order, so a change to one belongs in the other too.
 */
#include "pages/import/import_check.h"

#include <algorithm>
#include <cstdio>

#include "config/cp1251.h"
#include "pages/results/table_export.h"
#include "pages/shared/plural_text.h"

namespace kovra {

// What the import says about a file: its summary, and its problems in the
// list and in the CSV file the user saves.

std::string ImportSummary(const ImportPlan& plan) {
  return "будет добавлено: " + ImportCounts(plan);
}

// Patients are mentioned only when there are some, while samples and analyses are listed even at
// zero.
std::string ImportCounts(const ImportPlan& plan) {
  const std::string patients =
      plan.patients.empty()
          ? std::string()
          : PluralText(static_cast<int>(plan.patients.size()), "пациент", "пациента", "пациентов") + ", ";
  return patients + PluralText(static_cast<int>(plan.samples.size()), "образец", "образца", "образцов") +
         ", " + PluralText(static_cast<int>(plan.analysisCount()), "анализ", "анализа", "анализов");
}

std::string ProblemsCsv(const std::vector<ImportProblem>& problems) {
  // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of a CSV file.
  std::string out = "\xEF\xBB\xBF";
  auto line = [&](const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out += ',';
      AppendCsvField(out, fields[i]);
    }
    out += "\r\n";
  };
  line({"Лист", "Строка", "Столбец", "Текст ячейки", "Что не так"});
  // Row 0 means the problem has no row of its own, so that field is left blank rather than shown
  // as 0.
  for (const ImportProblem& p : problems)
    line({p.sheet, p.row ? std::to_string(p.row) : std::string(), p.column, p.cell, p.what});
  return out;
}

// Converts one character at a time, so that a single one outside cp1251 is shown by its code
// instead of spoiling the whole text.
std::string ShownCp1251(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length of the sequence. A stray byte counts as one character, so the
    // loop always moves on.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is shortened to the bytes that are there.
    n = std::min(n, utf8.size() - i);
    const std::string_view ch = utf8.substr(i, n);
    if (const auto cp = Utf8ToCp1251(ch)) {
      out += *cp;
    } else {
      // The mask keeps the lead byte's payload bits, and each later byte adds six. For E2 86 92
      // the code goes from 2 to 0x86 to 0x2192, shown as "<U+2192>".
      uint32_t code = n == 1 ? c : c & (0x7F >> n);
      for (size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
      char buf[16];
      std::snprintf(buf, sizeof buf, "<U+%04X>", static_cast<unsigned>(code));
      out += buf;
    }
    i += n;
  }
  return out;
}

std::vector<std::string> ProblemColumns(const ImportProblem& p) {
  return {ShownCp1251(p.sheet), p.row ? std::to_string(p.row) : std::string(), ShownCp1251(p.column),
          ShownCp1251(p.cell), ShownCp1251(p.what)};
}

}  // namespace kovra
