#pragma once
// Records with every field set, accounts with chosen grants and scratch
// databases for the tests of the patient, sample and combined statements.
#include <ostream>
#include <string>
#include <vector>

#include "db/login_context.h"
#include "db/records.h"
#include "support/test_env.h"

namespace kovra {
// Readable failures: every field of a record.
void PrintTo(const PatientRecord& r, std::ostream* os);
void PrintTo(const AnalysisRecord& r, std::ostream* os);
void PrintTo(const SampleRecord& r, std::ostream* os);
}  // namespace kovra

namespace kovra::test {

// Every cp1251 byte except NUL, with quotes and backslashes among them.
std::string AllBytes();

PatientRecord MakePatient(const std::string& lname);
AnalysisRecord MakeAnalysis(int seed);
SampleRecord MakeSample(uint64_t patient, int analyses);

// A new account (unique name) with the given grants, connected.
DbConnection ConnectWithGrants(const std::vector<std::string>& grants);

// A database of its own whose tables are copies of Kovra's, changed by
// the given statements (run in it as root); dropped at the end.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(const std::vector<std::string>& statements);
  ~ScratchDatabase();
  const std::string& name() const { return name_; }
  DbConnection Connection() const;

 private:
  std::string name_;
};

class DataTest : public DbTest {
 protected:
  // Statements of the user connection then run as this account.
  void UseConnection(DbConnection c) { Login().connection = std::move(c); }
  std::vector<SampleRecord> SamplesOf(uint64_t sampleId);
  std::string Count(const std::string& table) { return RootQuery("SELECT COUNT(*) FROM Kovra." + table).at(0); }
};

}  // namespace kovra::test
