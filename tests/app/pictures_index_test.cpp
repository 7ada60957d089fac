/*
 * Checks the page that PicturesIndexHtml makes from a list of file, window and role, and the file
 * names made by FileNamePart. The page is tested as plain text by line starts and fragments, so
 * the tests rely on the table head and each row standing on a line of their own.
 */
#include <gtest/gtest.h>

#include "app/pictures_index.h"

namespace kovra {
namespace {

// The lines of the page that start with `start`.
std::vector<std::string> Lines(const std::string& html, const std::string& start) {
  std::vector<std::string> out;
  size_t at = 0;
  // A line counts only when a newline ends it: in "a\nb" the search from b finds none and the loop
  // stops.
  for (size_t end; (end = html.find('\n', at)) != std::string::npos; at = end + 1)
    if (html.compare(at, start.size(), start) == 0) out.push_back(html.substr(at, end - at));
  return out;
}

TEST(PicturesIndex, ARowPerWindowAColumnPerRoleInTheOrderTheyCame) {
  // The second "Пациенты" picture comes after "Пользователи" but joins the first row. The last two
  // share window and role, so they share a cell, and the empty role puts the first picture outside
  // the table.
  const std::string html = PicturesIndexHtml({
      {"CKovraDlg.png", "Вход (CKovraDlg)", ""},
      {"WCDMain_Patients-ivanova.png", "Пациенты", "ivanova — Заведующая"},
      {"WCDMain_Users-orlov.png", "Пользователи", "orlov — Секретарь"},
      {"WCDMain_Patients-orlov.png", "Пациенты", "orlov — Секретарь"},
      {"WCDSamplesShow-ivanova.png", "Результаты", "ivanova — Заведующая"},
      {"WCDSamplesShow-5-ivanova.png", "Результаты", "ivanova — Заведующая"},
  });
  EXPECT_EQ(Lines(html, "<thead>"),
            std::vector<std::string>{
                "<thead><tr><th>Окно</th><th>ivanova — Заведующая</th><th>orlov — Секретарь</th></tr></thead>"});
  const std::vector<std::string> rows = Lines(html, "<tr><th>");
  ASSERT_EQ(rows.size(), 3u);
  // class="none" stands for a cell whose role has no picture of that window.
  const std::pair<const char*, std::vector<const char*>> expected[] = {
      {"Пациенты", {"WCDMain_Patients-ivanova.png", "WCDMain_Patients-orlov.png"}},
      {"Пользователи", {"class=\"none\"", "WCDMain_Users-orlov.png"}},
      {"Результаты", {"WCDSamplesShow-ivanova.png", "WCDSamplesShow-5-ivanova.png", "class=\"none\""}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].find(std::string("<tr><th>") + expected[i].first + "</th>"), 0u) << rows[i];
    size_t at = 0;
    for (const char* cell : expected[i].second) {
      // Searches on from the last match, so the fragments must follow the order of the columns.
      at = rows[i].find(cell, at);
      EXPECT_NE(at, std::string::npos) << cell << " in order in " << rows[i];
    }
  }
  // A picture the same for every role stands above the table, titled by its window alone.
  EXPECT_LT(html.find("CKovraDlg.png"), html.find("<table>"));
  EXPECT_NE(html.find("<figcaption>Вход (CKovraDlg)</figcaption>"), std::string::npos);
  EXPECT_NE(html.find("<figcaption>Пользователи — orlov — Секретарь</figcaption>"), std::string::npos);
}

TEST(PicturesIndex, TextsAreEscaped) {
  const std::string html = PicturesIndexHtml({{"a.png", "Окно <b>&\"", "ro<le>"}});
  EXPECT_NE(html.find("<th>Окно &lt;b&gt;&amp;&quot;</th>"), std::string::npos);
  EXPECT_NE(html.find("<th>ro&lt;le&gt;</th>"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST(PicturesIndex, FileNamePartKeepsAFileInItsFolderAndTextsApart) {
  // In these cases letters, digits and '-' stay, and other bytes become '_' and two hex digits:
  // '.' is 2e and '/' is 2f, so "../x" gives "_2e_2e_2fx", with no separator left.
  const std::pair<std::string, std::string> cases[] = {
      {"petrov", "petrov"},
      {"Smirnova-2", "Smirnova-2"},
      {"../x", "_2e_2e_2fx"},
      {"a_b", "a_5fb"},        // '_' is encoded too: "a_5fb" stays apart from "a_b"
      {"a\\b c", "a_5cb_20c"},
      {"\xc8\xe2", "_c8_e2"},  // cp1251 letters
      {"", ""},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(FileNamePart(text), name) << text;
}

}  // namespace
}  // namespace kovra
