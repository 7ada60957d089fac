// The benchmark server's connections, root's statements, and the raw
// fetches every read is measured against.
#include "bench.h"

namespace kovra::bench {

// --scale N: N times the generated data (5,000 patients at 1).
int g_scale = 1;
int Patients() { return 5000 * g_scale; }

// A measurement whose result is not what it should be ends the run, saying where.
[[noreturn]] void CheckFailed(int line) {
  std::fprintf(stderr, "kovra_bench: the check at line %d failed\n", line);
  std::exit(3);
}

ConnectionParams g_params;
std::string g_passwordFile;

DbConnection Open() {
  DbConnection c;
  if (Connect(c, g_params) != 0) {
    std::fprintf(stderr, "cannot connect to the benchmark server\n");
    std::exit(1);
  }
  return c;
}

void Run(MYSQL* c, const std::string& sql) {
  if (mysql_real_query(c, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    std::fprintf(stderr, "generation refused: %s\n", mysql_error(c));
    std::exit(1);
  }
}
// The same statement fetched whole, every field touched, nothing decoded.
void RawFetch(MYSQL* c, const std::string& sql) {
  if (mysql_real_query(c, sql.data(), static_cast<unsigned long>(sql.size())) != 0) std::exit(2);
  MYSQL_RES* res = mysql_store_result(c);
  unsigned fields = mysql_num_fields(res);
  unsigned long sum = 0;
  while (MYSQL_ROW row = mysql_fetch_row(res))
    for (unsigned i = 0; i < fields; ++i)
      if (row[i]) sum += static_cast<unsigned char>(row[i][0]);
  benchmark::DoNotOptimize(sum);
  mysql_free_result(res);
}

// The same statement prepared without parameters, executed and streamed row
// by row into buffers typed after its columns (integers, doubles, dates; any
// other column as text, its first 256 bytes), every field touched, nothing
// decoded.
void RawBinaryFetch(MYSQL* c, const std::string& sql) {
  struct Cell {
    union {
      long long integer;
      double real;
      MYSQL_TIME date;
    } value;
    char text[256];
    unsigned long length;
    my_bool isNull, error;
  };
  MYSQL_STMT* stmt = mysql_stmt_init(c);
  if (!stmt || mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())) != 0) std::exit(2);
  MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
  unsigned fields = mysql_num_fields(meta);
  std::vector<Cell> cells(fields);
  std::vector<MYSQL_BIND> binds(fields);
  for (unsigned i = 0; i < fields; ++i) {
    const MYSQL_FIELD* f = mysql_fetch_field_direct(meta, i);
    MYSQL_BIND& b = binds[i];
    b.is_null = &cells[i].isNull, b.error = &cells[i].error, b.length = &cells[i].length;
    b.buffer = &cells[i].value;
    switch (f->type) {
      case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_INT24: case MYSQL_TYPE_LONG:
      case MYSQL_TYPE_LONGLONG:
        b.buffer_type = MYSQL_TYPE_LONGLONG, b.is_unsigned = (f->flags & UNSIGNED_FLAG) != 0;
        break;
      case MYSQL_TYPE_DOUBLE: b.buffer_type = MYSQL_TYPE_DOUBLE; break;
      case MYSQL_TYPE_DATE: b.buffer_type = MYSQL_TYPE_DATE; break;
      default: b.buffer_type = MYSQL_TYPE_STRING, b.buffer = cells[i].text, b.buffer_length = sizeof cells[i].text;
    }
  }
  mysql_free_result(meta);
  if (mysql_stmt_bind_result(stmt, binds.data()) != 0 || mysql_stmt_execute(stmt) != 0) std::exit(2);
  unsigned long sum = 0;
  for (int rc; (rc = mysql_stmt_fetch(stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED;)
    for (const Cell& cell : cells)
      if (!cell.isNull) sum += cell.length + static_cast<unsigned long>(cell.value.integer);
  benchmark::DoNotOptimize(sum);
  mysql_stmt_close(stmt);
}
// Root's connection, opened once (root.cnf lies beside the password file).
MYSQL* RootForBench() {
  static MYSQL* root = [] {
    const std::string cnf = (std::filesystem::path(g_passwordFile).parent_path() / "root.cnf").string();
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_READ_DEFAULT_FILE, cnf.c_str());
    mysql_options(m, MYSQL_READ_DEFAULT_GROUP, "client");
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "cp1251");
    if (!mysql_real_connect(m, "localhost", nullptr, nullptr, nullptr, 0, nullptr, 0)) {
      std::fprintf(stderr, "cannot connect as root through %s: %s\n", cnf.c_str(), mysql_error(m));
      std::exit(1);
    }
    return m;
  }();
  return root;
}

// Root's query of one value (empty for none or NULL).
std::string RootValue(const std::string& sql) {
  MYSQL* root = RootForBench();
  if (mysql_query(root, sql.c_str()) != 0) CheckFailed(__LINE__);
  MYSQL_RES* r = mysql_store_result(root);
  MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr;
  std::string value = row && row[0] ? row[0] : "";
  mysql_free_result(r);
  return value;
}

// The server's own clean-up of every row a write replaced or deleted:
// InnoDB purges them in the background, and on two cores that work
// otherwise lands in the timing of whatever runs next (a read a third
// slower now and then). A purge that cannot finish (a transaction still
// open somewhere) is left after a minute.
void WaitForPurge(MYSQL* root) {
  if (mysql_query(root, "SET STATEMENT max_statement_time=60 FOR SET GLOBAL innodb_max_purge_lag_wait=0") != 0)
    std::fprintf(stderr, "waiting for the purge: %s\n", mysql_error(root));
}

// What the writes added (see kNoSample), deleted as root, and the purge.
void DeleteAddedAnalyses() {
  MYSQL* root = RootForBench();
  Run(root, "DELETE FROM Kovra.analysis WHERE SID = " + std::to_string(kNoSample));
  WaitForPurge(root);
}

// The generated data written out before the first measurement: the server
// flushes it in the background otherwise, for minutes after a fresh
// generation, into the timing of the first reads. At most two minutes.
void SettleGeneratedData() {
  MYSQL* root = RootForBench();
  Run(root, "SET GLOBAL innodb_max_dirty_pages_pct_lwm=0.001, GLOBAL innodb_max_dirty_pages_pct=0");
  for (int i = 0; i < 240; ++i) {
    Result res;
    if (Select(root, "SHOW GLOBAL STATUS LIKE 'Innodb_buffer_pool_pages_dirty'", "", 2, res) != 0) break;
    MYSQL_ROW row = res.Fetch();
    if (!row || !row[1] || std::atol(row[1]) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  Run(root, "SET GLOBAL innodb_max_dirty_pages_pct=DEFAULT, GLOBAL innodb_max_dirty_pages_pct_lwm=DEFAULT");
  WaitForPurge(root);
}

// The statement with ORDER BY before its closing semicolon.
std::string ServerOrdered(std::string sql, const char* order) {
  if (sql.empty() || sql.back() != ';') CheckFailed(__LINE__);
  sql.pop_back();
  return sql + order + ";";
}

}  // namespace kovra::bench
