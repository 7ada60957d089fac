#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace kovra {
namespace {

namespace fs = std::filesystem;

// SQL lives only in the database layer: a page or a page's plain decisions
// that write a statement, or read the client library's answers themselves,
// fail here with the file and the line.
TEST(Layers, NoSqlUnderPages) {
  const fs::path pages = fs::path(KOVRA_TESTS_DIR) / ".." / "src" / "pages";
  ASSERT_TRUE(fs::is_directory(pages)) << pages;
  const std::regex statement(
      R"re("[^"]*\b(SELECT|INSERT\s+INTO|UPDATE\s+\w+\s+SET|DELETE\s+FROM|REPLACE\s+INTO|CREATE|DROP|ALTER|GRANT|REVOKE|START\s+TRANSACTION|COMMIT|ROLLBACK)\b)re");
  const std::regex library(R"(\bmysql_(?!thread_id)\w+\s*\()");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(pages)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      EXPECT_FALSE(std::regex_search(line, statement)) << entry.path().string() << ":" << n << ": " << line;
      EXPECT_FALSE(std::regex_search(line, library)) << entry.path().string() << ":" << n << ": " << line;
    }
  }
  EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace kovra
