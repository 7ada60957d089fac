// The generated collection the measurements run on.
#include "bench.h"

namespace kovra::bench {

// Takes thousandths: 7919 gives "7.919" and 5 gives "0.005". to_chars ignores the locale and
// writes no terminator, so the length comes from r.ptr.
std::string Fixed3(long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v) / 1000.0, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

// Multi-row INSERTs of `total` rows, `batch` rows per statement.
void InsertRows(MYSQL* c, const char* table, long total, long batch, const std::function<std::string(long)>& row) {
  // IDs start at 1 and the last statement may be shorter: 2,500 rows in batches of 1,000 end with
  // 2001 to 2500.
  for (long first = 1; first <= total; first += batch) {
    std::string sql = std::string("INSERT INTO ") + table + " VALUES ";
    for (long id = first; id < first + batch && id <= total; ++id) sql += (id == first ? "" : ",") + row(id);
    Run(c, sql);
  }
}

// The values go in without a column list, so they must follow the table's column order. They
// depend on the ID alone: patient 29 is born on 1960-1-2.
std::string PatientRow(long id) {
  return "(" + std::to_string(id) + ",'Patient " + std::to_string(id) + "','First','Middle','1960-1-" +
         std::to_string(id % 28 + 1) + "'," + std::to_string(id % 2) + "," + std::to_string(id % 10) +
         ",'diagnosis text','2010-1-1','comment\x01" + std::to_string(id) + "','2011-1-1'," +
         std::to_string(id % 5) + ")";
}

void Generate(MYSQL* c) {
  for (const char* t : {"patients", "samples", "analysis"}) Run(c, std::string("DELETE FROM ") + t);
  const long samples = long(Patients()) * kSamplesPerPatient, analyses = samples * kAnalysesPerSample;
  InsertRows(c, "patients", Patients(), 1000, PatientRow);
  // Samples 1 to 4 belong to patient 1, sample 5 to patient 2.
  InsertRows(c, "samples", samples, 1000, [](long id) {
    return "(" + std::to_string(id) + ",1,2,'2012-3-5','2012-3-6',1.5,7.25,3,'\\\\All\\\\A\\\\','sample " +
           std::to_string(id) + "',4," + std::to_string((id - 1) / kSamplesPerPatient + 1) + ",5,'2013-1-2')";
  });
  // Smaller batches, as each row carries kResultCount results. Analyses 1 to 3 belong to sample 1,
  // analysis 4 to sample 2.
  InsertRows(c, "analysis", analyses, 250, [](long id) {
    std::string r = "(" + std::to_string(id) + "," + std::to_string((id - 1) / kAnalysesPerSample + 1) +
                    ",1,'2014-2-3','analysis','extra',1";
    // Repeatable values from 0.000 to 999.999: analysis 1 starts with 7.919, then 112.648.
    for (long i = 0; i < kResultCount; ++i) r += "," + Fixed3((id * 7919 + i * 104729) % 1000000);
    return r + ")";
  });
}
// A database of `patients` generated patients beside Kovra, made as root,
// readable by Administrator.
void GeneratePatientsDatabase(int patients) {
  // The size must differ from Patients(): for that one the name is Kovra itself, which the next
  // statements would drop.
  const std::string db = PatientsDatabase(patients);
  MYSQL* root = RootForBench();
  Run(root, "DROP DATABASE IF EXISTS " + db);
  Run(root, "CREATE DATABASE " + db + " CHARACTER SET cp1251");
  Run(root, "CREATE TABLE " + db + ".patients LIKE Kovra.patients");
  InsertRows(root, (db + ".patients").c_str(), patients, 1000, PatientRow);
  for (const char* host : {"%", "localhost"})
    mysql_query(root, ("GRANT SELECT ON " + db + ".* TO 'Administrator'@'" + host + "'").c_str());
}

std::string PatientsDatabase(int patients) { return patients == Patients() ? "Kovra" : "Kovra" + std::to_string(patients); }

}  // namespace kovra::bench
