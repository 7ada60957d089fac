#pragma once
// "Шаблон…": empty files headed as the import reads them, so that a lab can
// prepare its sheets: a samples table, a patients table and one table per
// analysis type of Config.txt (its result names as heads).
#include <string>
#include <vector>

#include "config/configuration.h"

namespace kovra {

// By the chosen name's extension: ".csv" writes the samples file under that
// name and each type's file beside it ("stem_<table>.csv", as the table
// export names them); anything else one XLSX workbook (".xlsx" added when
// missing). The files written, the first the one chosen; empty when one
// could not be written (`failed` names it).
std::vector<std::string> WriteImportTemplate(const std::string& chosen, const Configuration& cfg, std::string& failed);

}  // namespace kovra
