#pragma once
// "Из таблицы…" of the samples and analyses editors: a file of samples and
// analyses (XLSX or CSV, headed as the table export heads them) checked
// against the server, its problems listed cell by cell and saveable as CSV,
// and a file without problems added as one transaction after the user
// confirmed the summary. "Шаблон…" writes empty files to fill in.
#include <cstdint>
#include <vector>

#include "db/users.h"
#include "frame/Windows.h"
#include "pages/import/import_job.h"

namespace kovra {

class CWListCtrl;

class WCD_Import : public Dialog {
  Q_OBJECT
 public:
  enum : int {
    kClose = 2, kFile = 1001, kChoose = 1002, kTemplate = 1003, kList = 1004, kSummary = 1005,
    kSaveProblems = 1006, kImport = 1007,
  };
  // The editors' button that opens the dialog, beside their own buttons.
  static constexpr int kOpenButton = 1201;
  static constexpr const char* kOpenCaption = "Из таблицы…";

  WCD_Import(QWidget* parent, RoleFlags role);

  const CheckedFile& checked() const { return checked_; }
  CWListCtrl* list() const;

  void OnChoose();
  void OnTemplate();
  void OnSaveProblems();
  void OnImport();
  // Checks the file as "Файл…" does once it is chosen.
  void CheckFile(const std::string& path);

 private:
  void ShowPlan();
  RoleFlags role_;
  CheckedFile checked_;
  std::vector<std::vector<std::string>> rows_;  // the problems' texts, cp1251
};

// Whether the role sees "Из таблицы…" at all.
bool MayImportFromTable(RoleFlags role);

// The one call of the editors' button: the dialog, and the IDs of the
// samples it added and added analyses to (empty when nothing was added).
std::vector<uint64_t> ImportFromTable(QWidget* parent);

// A results window on the samples an import added (read as the searches
// read), owned by `owner`.
struct ResultsLinks;
void ShowImportedSamples(QWidget* owner, const ResultsLinks& links, const std::vector<uint64_t>& sampleIds);

}  // namespace kovra
