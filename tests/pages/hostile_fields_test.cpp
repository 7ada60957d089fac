#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <functional>
#include <map>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "frame/MultiLineEdit.h"
#include "frame/UiText.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/samples/samples_edit_logic.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"
#include "support/hostile_texts.h"

// Every hostile text a user can type goes, as key presses, into every editor
// field that stores typed text, is saved with the editor's own button, and
// is read back from the server by root byte for byte. A text one byte longer
// than its column is refused with a message naming the limit, the field
// keeps it whole and nothing of it is stored.
namespace kovra {
namespace {

constexpr size_t kName = 255, kText = 65535;

enum class Lines { kOne, kMany };

// Why a field cannot be given the text by keys; nullptr when it can.
const char* Untypable(const std::string& text, Lines lines) {
  for (unsigned char b : text) {
    if (b == '\r' || b == '\n') {
      if (lines == Lines::kOne) return "line end: Enter ends a single-line field (in a dialog it presses OK)";
    } else if (b < 0x20 || b == 0x7F || b == 0x98) {  // 0x98 is the control character U+0098 here
      return "control character: no key types it (Tab moves to the next field)";
    }
  }
  return nullptr;
}

// Longer texts are pasted: tens of thousands of key presses, each one
// re-reading the whole field, would take minutes.
constexpr size_t kLongestTyped = 1000;

// Clicks into the field, empties it (Ctrl+A, Delete) and enters the text as
// a user does: key by key, each line end (CR LF, CR or LF) one Enter.
// Returns what the field must store: the text with CR LF line ends.
std::string Enter(QWidget* field, const std::string& text) {
  auto* area = qobject_cast<QAbstractScrollArea*>(field);
  QTest::mouseClick(area ? area->viewport() : field, Qt::LeftButton);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Delete);
  const bool paste = text.size() > kLongestTyped;
  const QString chars = FromCp(text);  // one character per byte
  std::string stored;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      stored += "\r\n";
      if (!paste) QTest::keyClick(field, Qt::Key_Return);
      continue;
    }
    stored += text[i];
    if (!paste) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(chars[static_cast<int>(i)]),
                                    Qt::NoModifier);
  }
  if (paste) {
    QGuiApplication::clipboard()->setText(chars);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  }
  return stored;
}

// A text of n stored bytes that a field takes: the corpus's long text
// without 0x01, and without line ends for a single-line field.
std::string TypableOfLength(size_t n, Lines lines) {
  std::string s;
  for (char c : test::HostileTextOfLength(2 * n + 2))
    if (c != '\x01' && (lines == Lines::kMany || (c != '\r' && c != '\n'))) s += c;
  s.resize(n);
  if (s.back() == '\r') s.back() = '.';  // a CR LF is never split
  return s;
}

// A column of a row as the server holds it, read by root.
std::string Stored(const std::string& table, const std::string& column, uint64_t id) {
  const auto rows =
      test::RootQuery("SELECT HEX(" + column + ") FROM Kovra." + table + " WHERE ID = " + std::to_string(id));
  if (rows.size() != 1) return "(no row)";
  std::string bytes;
  for (size_t i = 0; i + 1 < rows[0].size(); i += 2)
    bytes += static_cast<char>(std::stoi(rows[0].substr(i, 2), nullptr, 16));
  return bytes;
}

std::string Rows(const std::string& table) { return test::RootQuery("SELECT COUNT(*) FROM Kovra." + table).at(0); }

// Equal bytes, or where they part (long texts printed whole help nobody).
::testing::AssertionResult Same(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure() << "stored " << got.size() << " bytes, typed " << want.size()
                                       << ", first difference at byte " << i << ": stored "
                                       << ::testing::PrintToString(got.substr(i, 16)) << ", typed "
                                       << ::testing::PrintToString(want.substr(i, 16));
}

struct Tally {
  int typed = 0;
  std::map<std::string, int> skipped;  // by reason
};

void Report(const std::string& field, const Tally& t) {
  std::string skipped;
  for (const auto& [why, n] : t.skipped) skipped += "; " + std::to_string(n) + " skipped, " + why;
  std::printf("%s: %d texts typed and read back, its limit kept, one byte more refused%s\n", field.c_str(), t.typed,
              skipped.c_str());
}

// @limit and @beyond: the limits are tried with texts that each field takes.
bool IsLimit(const test::HostileText& h) { return h.label.starts_with("@"); }

class HostileFields : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    savedConfig = AppConfig();
    SetAppConfig(ReadConfiguration(data.path()));
    test::LogInAsAdministrator();
  }
  void TearDown() override {
    SetAppConfig(savedConfig);
    UiTest::TearDown();
  }

  // A page's multi-line description, saved with the page's button after
  // every text and read back by stored().
  void SaveEveryText(const std::string& name, MultiLineEdit* field, QAbstractButton* save,
                     const std::function<std::string()>& stored) {
    Tally tally;
    for (const test::HostileText& h : test::HostileTexts(kText)) {
      if (IsLimit(h)) continue;
      if (const char* why = Untypable(h.text, Lines::kMany)) {
        ++tally.skipped[why];
        continue;
      }
      const std::string typed = Enter(field, h.text);
      test::Click(save);
      ASSERT_TRUE(MessageTexts().empty()) << name << " with " << h.label << ": " << MessageTexts()[0].toStdString();
      EXPECT_TRUE(Same(stored(), typed)) << name << " with " << h.label;
      ++tally.typed;
    }
    const std::string atLimit = Enter(field, TypableOfLength(kText, Lines::kMany));
    test::Click(save);
    EXPECT_TRUE(MessageTexts().empty()) << name;
    EXPECT_TRUE(Same(stored(), atLimit)) << name << " at its limit";
    Enter(field, TypableOfLength(kText + 1, Lines::kMany));
    test::Click(save);
    ASSERT_EQ(MessageTexts().size(), 1u) << name << " one byte beyond its limit";
    EXPECT_TRUE(MessageTexts()[0].contains("65535")) << MessageTexts()[0].toStdString();
    EXPECT_EQ(field->StoredText().size(), kText + 1) << name << ": the field cut the text";
    EXPECT_TRUE(Same(stored(), atLimit)) << name << ": the refused text reached the server";
    seams::Reset();
    Report(name, tally);
  }

  Configuration savedConfig;
};

TEST_F(HostileFields, PatientEditorStoresEveryTypedText) {
  using patients_ids::kAdd;
  using patient_edit_ids::kOk;
  struct Field {
    const char* name;
    int id;
    Lines lines;
    size_t limit;
    const char* refusal;  // in the message one byte beyond
  } const fields[] = {
      {"LNAME", patient_edit_ids::kLName, Lines::kOne, kName, "255"},
      {"FNAME", patient_edit_ids::kFName, Lines::kOne, kName, "255"},
      {"MNAME", patient_edit_ids::kMName, Lines::kOne, kName, "255"},
      {"DIAG_DESCR", patient_edit_ids::kDescr, Lines::kMany, kText, "65535"},
      // COMMENT holds the comment, 0x01 and the card number.
      {"comment", patient_edit_ids::kComment, Lines::kMany, kText - 1, "65534"},
      {"card number", patient_edit_ids::kCard, Lines::kOne, kText - 1, "65534"},
  };
  constexpr size_t kFields = std::size(fields);
  WCDMain_Patients page(nullptr);
  page.show();
  QPushButton* add = page.ui.Get<QPushButton>(kAdd);
  const char* const columns[] = {"LNAME", "FNAME", "MNAME", "DIAG_DESCR", "COMMENT"};
  // What each column must hold after OK, from what each field must store.
  auto expectStored = [&](const std::vector<std::string>& typed, const std::string& what) {
    ASSERT_TRUE(MessageTexts().empty()) << what << ": " << MessageTexts()[0].toStdString();
    const uint64_t id = static_cast<uint64_t>(page.list()->key(0));  // the new row on top
    const std::string want[] = {typed[0], typed[1], typed[2], typed[3], typed[4] + '\x01' + typed[5]};
    for (size_t c = 0; c < std::size(columns); ++c)
      EXPECT_TRUE(Same(Stored("patients", columns[c], id), want[c])) << columns[c] << " with " << what;
  };

  Tally tally[kFields];
  for (const test::HostileText& h : test::HostileTexts(kName)) {
    if (IsLimit(h)) continue;
    std::vector<std::string> typed(kFields);
    test::Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
      for (size_t f = 0; f < kFields; ++f) {
        if (const char* why = Untypable(h.text, fields[f].lines)) {
          ++tally[f].skipped[why];
          continue;
        }
        typed[f] = Enter(d.ui.Control(fields[f].id), h.text);
        ++tally[f].typed;
      }
      test::Click(d.ui.Get<QPushButton>(kOk));
    });
    test::Click(add);
    expectStored(typed, h.label);
  }

  for (size_t f = 0; f < kFields; ++f) {
    for (size_t n : {fields[f].limit, fields[f].limit + 1}) {
      const std::string what = std::string(fields[f].name) + " of " + std::to_string(n) + " bytes";
      const std::string rows = Rows("patients");
      std::vector<std::string> typed(kFields);
      bool keptOpen = false;
      size_t kept = 0;
      test::Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
        typed[f] = Enter(d.ui.Control(fields[f].id), TypableOfLength(n, fields[f].lines));
        test::Click(d.ui.Get<QPushButton>(kOk));
        keptOpen = d.isVisible();
        kept = d.ui.Text(fields[f].id).size();
      });
      test::Click(add);
      if (n == fields[f].limit) {
        expectStored(typed, what);
        continue;
      }
      EXPECT_TRUE(keptOpen) << what;
      EXPECT_EQ(kept, n) << what << ": the field cut the text";
      ASSERT_EQ(MessageTexts().size(), 1u) << what;
      EXPECT_TRUE(MessageTexts()[0].contains(fields[f].refusal)) << what << ": " << MessageTexts()[0].toStdString();
      EXPECT_EQ(Rows("patients"), rows) << what << ": something was stored";
      seams::Reset();
    }
  }
  for (size_t f = 0; f < kFields; ++f) Report(std::string("patient editor, ") + fields[f].name, tally[f]);
}

TEST_F(HostileFields, SampleDescriptionStoresEveryTypedText) {
  using namespace samples_ids;
  PatientRecord p;
  p.LNAME = Cp("Образцов");
  ASSERT_EQ(InsertPatient(p), 0);
  WCDMain2_SamplesEdit page(nullptr);
  page.show();
  ASSERT_EQ(page.ui.Count(kPatients), 1);
  test::Choose(page, kPatients, 0);
  test::Press(page, kAdd);
  ASSERT_EQ(page.ui.Caption(kSampleGroup), "Образцы [новая запись]");
  test::Press(page, kSave);  // the first save inserts the new sample
  const uint64_t id = std::stoull(test::RootQuery("SELECT MAX(ID) FROM Kovra.samples").at(0));
  SaveEveryText("sample editor, DESCR", page.ui.Get<MultiLineEdit>(kDescr), page.ui.Get<QPushButton>(kSave),
                [&] { return Stored("samples", "DESCR", id); });
}

// The extra description has no field in the editor: only the statements write it.
TEST_F(HostileFields, AnalysisDescriptionStoresEveryTypedText) {
  using namespace analysis_edit;
  SampleRecord s;
  ASSERT_EQ(InsertSample(s, Login().connection.get(), 0), 0);
  WCDMain2_AnalysisEdit page(nullptr);
  page.show();
  test::Type(page, kSampleId, QString::number(s.ID));
  test::Press(page, kLoad);
  test::Press(page, kAdd);
  ASSERT_EQ(page.ui.Caption(kGroup), "Анализы [новая запись]");
  test::Press(page, kSave);  // the first save inserts the new analysis
  const uint64_t id = std::stoull(test::RootQuery("SELECT MAX(ID) FROM Kovra.analysis").at(0));
  SaveEveryText("analysis editor, DESCR", page.ui.Get<MultiLineEdit>(kDescr), page.ui.Get<QPushButton>(kSave),
                [&] { return Stored("analysis", "DESCR", id); });
}

}  // namespace
}  // namespace kovra
