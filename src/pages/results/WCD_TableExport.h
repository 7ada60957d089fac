#pragma once
// The choices of a table export ("В таблицу…" of a results window): the
// format, what will be written, which patient columns the user gets, and
// the file, chosen when the user presses "Записать…".
#include <string>
#include <vector>

#include "db/records.h"
#include "frame/Windows.h"
#include "pages/results/table_export.h"
#include "pages/results/table_files.h"

namespace kovra {

class WCD_TableExport : public Dialog {
  Q_OBJECT
 public:
  enum : int { kWrite = 1, kCancel = 2, kXlsx = 1001, kCsv = 1002, kContents = 1003, kColumns = 1004 };

  WCD_TableExport(QWidget* parent, const std::vector<SampleRecord>& samples, const ExportFields& fields);

  TableFormat format() const;
  // The chosen file, with the format's extension (after "Записать…").
  const std::string& path() const { return path_; }

  void OnWrite();

 private:
  std::string path_;
};

}  // namespace kovra
