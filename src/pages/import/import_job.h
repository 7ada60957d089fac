#pragma once
// A bulk import from the file to the server: read the file, ask the server
// which of the rows it names exist, check every row (import_check.h), and
// write a plan without problems in one transaction (db/bulk_import.h).
#include <set>
#include <string>

#include "config/configuration.h"
#include "db/bulk_import.h"
#include "pages/import/import_check.h"

namespace kovra {

struct CheckedFile {
  ImportPlan plan;          // the problems, or the records to write
  std::string readFailure;  // the server could not be asked (UTF-8); no plan then
};

// A file that cannot be read at all is one problem of the file as a whole.
CheckedFile CheckImportFile(MYSQL* connection, const std::string& path, const Configuration& cfg,
                            const std::set<std::string>& places, RoleFlags role);

struct ImportOutcome {
  enum Status { kWritten, kCancelled, kFailed } status = kFailed;
  std::string text;  // what the user is told (UTF-8)
};

// Writes a plan that has no problems. A connection lost on the way is asked
// again (`reopen`: the session's connection, opened anew) whether the
// commit was done before the user is told.
ImportOutcome WriteImport(MYSQL* connection, ImportPlan& plan, const ImportProgress& progress,
                          const std::function<MYSQL*()>& reopen = nullptr);

// The IDs of the samples a written plan added, and of the stored samples
// it added analyses to: the samples a results window shows afterwards.
std::vector<uint64_t> ImportedSampleIds(const ImportPlan& plan);

}  // namespace kovra
