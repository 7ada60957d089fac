// What the editors store is a function of the loaded record and each
// field's final text, whatever keys led there: the date, number and name
// fields of the samples, analyses and patient editors, driven key by key
// through one table of edit sequences, each ending in a save and checked on
// the server's row.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <charconv>
#include <map>
#include <functional>
#include <random>
#include <string>

#include "config/configuration.h"
#include "config/cp1251.h"
#include "controls/CWListCtrl.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "pages/patients/WCDMain_Patients.h"
#include "pages/patients/WCD_PatientEdit.h"
#include "pages/patients/patients_logic.h"
#include "pages/samples/WCDMain2_AnalysisEdit.h"
#include "pages/samples/WCDMain2_SamplesEdit.h"
#include "pages/samples/analysis_edit_logic.h"
#include "pages/samples/samples_edit_logic.h"
#include "support/Hands.h"
#include "support/UiTestEnv.h"

namespace kovra {
namespace {

constexpr double kSeventeen = 1.3463968515384828;  // six digits show it as 1.3464

std::string DateText(const DbDate& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}
std::string NumberText(double v) {
  if (IsNoValue(v)) return "none";
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// A field, what the page shows in it for the seeded row, and the column's
// stored value (as text) for each outcome.
struct Field {
  const char* name;
  int id;
  const char* shown;
  std::string loaded;     // the seeded value
  std::string cleared;    // after the field is emptied
  const char* newText;    // a value typed over it
  std::string newValue;
  std::string shownRead;  // the shown text read whole (typed back after a save)
};

// The editor under test, seen through what the sequences need: a page, or
// a dialog opened anew for each phase.
struct Editor {
  // Runs keys on the editor's fields, then saves ("Сохранить", or OK).
  std::function<void(const std::function<void(const std::function<QLineEdit*(int)>&)>& keys)> typeAndSave;
  std::function<std::string(int id)> stored;  // the column of the field, as the server holds it
};

using Field_ = std::function<QLineEdit*(int)>;
using Phase = std::function<void(const Field_&, const Field&)>;

// An edit sequence on one field, in phases with a save after each, and
// which of the field's outcomes it must store.
struct Sequence {
  const char* name;
  std::vector<Phase> phases;
  std::string Field::*expected;
};

const Sequence kSequences[] = {
    {"the shown value typed again", {[](const Field_& e, const Field& f) { test::Type(e(f.id), QString::fromUtf8(f.shown)); }},
     &Field::loaded},
    {"a typo fixed with BackSpace",
     {[](const Field_& e, const Field& f) {
       test::Type(e(f.id), QString::fromUtf8(f.shown) + "9");
       test::BackSpace(e(f.id));
     }},
     &Field::loaded},
    {"a character added and taken back",
     {[](const Field_& e, const Field& f) {
       test::TypeAtEnd(e(f.id), "1");
       test::BackSpace(e(f.id));
     }},
     &Field::loaded},
    {"the last character taken and typed again",
     {[](const Field_& e, const Field& f) {
       const QString shown = QString::fromUtf8(f.shown);
       test::BackSpace(e(f.id));
       test::TypeAtEnd(e(f.id), shown.right(1));
     }},
     &Field::loaded},
    {"the field cleared", {[](const Field_& e, const Field& f) { test::Type(e(f.id), ""); }}, &Field::cleared},
    {"a new value", {[](const Field_& e, const Field& f) { test::Type(e(f.id), QString::fromUtf8(f.newText)); }},
     &Field::newValue},
    {"the value from before a save typed back",
     {[](const Field_& e, const Field& f) { test::Type(e(f.id), QString::fromUtf8(f.newText)); },
      [](const Field_& e, const Field& f) { test::Type(e(f.id), QString::fromUtf8(f.shown)); }},
     &Field::shownRead},
};

// A page: its fields typed, then its "Сохранить".
template <class P>
void SaveOnPage(Editor& e, std::unique_ptr<P>& page, int save) {
  e.typeAndSave = [&page, save](const auto& keys) {
    keys([&page](int id) { return page->ui.template Get<QLineEdit>(id); });
    test::Press(page->ui, save);
  };
}

class EditSequences : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    saved = AppConfig();
    Configuration cfg;
    cfg.dataFolder = data.path();
    SetAppConfig(cfg);
    test::LogInAsAdministrator();
  }
  void TearDown() override {
    SetAppConfig(saved);
    UiTest::TearDown();
  }

  // The row every case starts from: known dates, one unknown, a 17-digit
  // amount, an analysis with a value six digits cannot show.
  void SeedRows() {
    test::RootExec("DELETE FROM Kovra.analysis");
    test::RootExec("DELETE FROM Kovra.samples");
    test::RootExec("DELETE FROM Kovra.patients");
    PatientRecord p;
    p.ID = 1;
    p.LNAME = Cp("Иванов"), p.FNAME = Cp("Сергей");
    p.BDATE = {1958, 4, 12}, p.DIAG_DATE = {}, p.ST_DATE = {2012, 9, 1};
    ASSERT_EQ(InsertPatient(p), 0);
    SampleRecord s;
    ResetSampleRecord(s);
    s.ID = 10, s.PATID = 1, s.SDATE = {2011, 3, 14}, s.RDATE = {}, s.STORDATE = {2011, 3, 16};
    s.RNAQ = kSeventeen, s.RIN = 6.7;
    s.analyses.resize(1);
    s.analyses[0].ID = 100;
    s.analyses[0].ADATE = {2012, 3, 5};
    s.analyses[0].RES[0] = 1234.5678;
    s.analyses[0].RES[1] = kSeventeen;
    ASSERT_EQ(InsertSample(s, Login().connection.get(), 1), 0);
  }

  SampleRecord StoredSample() {
    SampleFilter f;
    f.useID = 1, f.ID = 10;
    std::vector<SampleRecord> found;
    int count = 0;
    EXPECT_EQ(SelectSamples(f, Login().connection.get(), found, count), 0);
    return found.empty() ? SampleRecord{} : found[0];
  }

  void RunTable(const std::vector<Field>& fields, const std::function<Editor()>& open) {
    for (const Field& f : fields)
      for (const Sequence& q : kSequences) {
        SCOPED_TRACE(std::string(f.name) + ": " + q.name);
        SeedRows();
        Editor e = open();
        bool first = true;
        for (const Phase& phase : q.phases) {
          e.typeAndSave([&](const Field_& field) {
            if (first) EXPECT_EQ(field(f.id)->text(), QString::fromUtf8(f.shown));
            first = false;
            phase(field, f);
          });
        }
        EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
        EXPECT_EQ(e.stored(f.id), f.*q.expected);
        seams::Reset();
      }
  }

  Configuration saved;
};

TEST_F(EditSequences, SamplesEditorStoresWhatTheFieldsFinallySay) {
  using namespace samples_ids;
  const std::vector<Field> fields = {
      {"collection date", kSDate, "14.3.2011", "2011-3-14", "0-0-0", "5.3.2012", "2012-3-5", "2011-3-14"},
      {"unknown RNA date", kRDate, "1.1.1900", "0-0-0", "0-0-0", "6 3 2012", "2012-3-6", "1900-1-1"},
      {"storage date", kStorDate, "16.3.2011", "2011-3-16", "0-0-0", "7-3-2012", "2012-3-7", "2011-3-16"},
      {"17-digit amount", kRnaq, "1.3463968515384828", NumberText(kSeventeen), "0", "12,25", "12.25",
       NumberText(kSeventeen)},
      {"RIN", kRin, "6.7", "6.7", "0", "7.5", "7.5", "6.7"},
  };
  std::unique_ptr<WCDMain2_SamplesEdit> page;
  RunTable(fields, [&] {
    page = std::make_unique<WCDMain2_SamplesEdit>(nullptr);
    page->resize(1000, 600);
    page->show();
    test::ChooseKey(page->ui, kPatients, 1);
    Editor e;
    SaveOnPage(e, page, kSave);
    e.stored = [&](int id) {
      const SampleRecord s = StoredSample();
      switch (id) {
        case kSDate: return DateText(s.SDATE);
        case kRDate: return DateText(s.RDATE);
        case kStorDate: return DateText(s.STORDATE);
        case kRnaq: return NumberText(s.RNAQ);
        default: return NumberText(s.RIN);
      }
    };
    return e;
  });
}

TEST_F(EditSequences, AnalysesEditorStoresWhatTheFieldsFinallySay) {
  using namespace analysis_edit;
  const std::vector<Field> fields = {
      {"date", kDate, "5.3.2012", "2012-3-5", "0-0-0", "6.4.2013", "2013-4-6", "2012-3-5"},
      {"result shown with six digits", kFirstValue, "1234.57", "1234.5678", "none", "2,5", "2.5", "1234.57"},
      {"17-digit result", kFirstValue + 1, "1.3464", NumberText(kSeventeen), "none", "0.5", "0.5", "1.3464"},
  };
  std::unique_ptr<WCDMain2_AnalysisEdit> page;
  RunTable(fields, [&] {
    page = std::make_unique<WCDMain2_AnalysisEdit>(nullptr);
    page->resize(1000, 640);
    page->show();
    test::Type(page->ui, kSampleId, "10");
    test::Press(page->ui, kLoad);
    Editor e;
    SaveOnPage(e, page, kSave);
    e.stored = [&](int id) {
      const SampleRecord s = StoredSample();
      if (s.analyses.empty()) return std::string("no analysis");
      const AnalysisRecord& a = s.analyses[0];
      return id == kDate ? DateText(a.ADATE) : NumberText(a.RES[static_cast<size_t>(id - kFirstValue)]);
    };
    return e;
  });
}

TEST_F(EditSequences, PatientEditorStoresWhatTheFieldsFinallySay) {
  namespace pe = patient_edit_ids;
  const std::vector<Field> fields = {
      {"last name", pe::kLName, "Иванов", "Иванов", "", "Орлов", "Орлов", "Иванов"},
      {"birth date", pe::kBirth, "12.4.1958", "1958-4-12", "0-0-0", "5.3.1960", "1960-3-5", "1958-4-12"},
      {"unknown diagnosis date", pe::kDiagDate, "1.1.1900", "0-0-0", "0-0-0", "14.3.2011", "2011-3-14", "1900-1-1"},
      {"status date", pe::kStatusDate, "1.9.2012", "2012-9-1", "0-0-0", "2.10.2013", "2013-10-2", "2012-9-1"},
  };
  std::unique_ptr<WCDMain_Patients> page;
  RunTable(fields, [&] {
    page = std::make_unique<WCDMain_Patients>(nullptr);
    page->show();
    page->list()->SelectRow(0);
    Editor e;
    // Each phase in the editor opened anew, ended with OK.
    e.typeAndSave = [&](const auto& keys) {
      test::Drive<WCD_PatientEdit>([&](WCD_PatientEdit& d) {
        keys([&](int id) { return d.ui.Get<QLineEdit>(id); });
        test::Click(d.ui.Get<QPushButton>(pe::kOk));
      });
      page->ui.Get<QPushButton>(patients_ids::kEdit)->click();
    };
    e.stored = [&](int id) {
      std::map<uint64_t, PatientRecord> found;
      EXPECT_EQ(SelectPatientsByIds(Login().connection.get(), {1}, found), 0);
      const PatientRecord& p = found[1];
      switch (id) {
        case pe::kLName: return Cp1251ToUtf8(p.LNAME);
        case pe::kBirth: return DateText(p.BDATE);
        case pe::kDiagDate: return DateText(p.DIAG_DATE);
        default: return DateText(p.ST_DATE);
      }
    };
    return e;
  });
}

// Any mix of keys ends where its final text says: random typing over RIN
// and the collection date, ending on a text that is the shown one, a new
// one, or nothing.
TEST_F(EditSequences, RandomKeysEndWhereTheFinalTextSays) {
  using namespace samples_ids;
  std::mt19937 random(20270104);
  const QString keys = "0123456789.,";
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SeedRows();
    WCDMain2_SamplesEdit page(nullptr);
    page.resize(1000, 600);
    page.show();
    test::ChooseKey(page.ui, kPatients, 1);
    auto* rin = page.ui.Get<QLineEdit>(kRin);
    auto* date = page.ui.Get<QLineEdit>(kSDate);
    for (int k = 0; k < 20; ++k) {
      QLineEdit* f = random() % 2 ? rin : date;
      if (random() % 3 == 0) test::BackSpace(f, 1 + static_cast<int>(random() % 3));
      else test::TypeAtEnd(f, keys.mid(static_cast<int>(random() % keys.size()), 1));
    }
    const int ending = round % 3;
    test::Type(rin, ending == 0 ? "6.7" : ending == 1 ? "8,25" : "");
    test::Type(date, ending == 0 ? "14.3.2011" : ending == 1 ? "1.2.2020" : "");
    test::Press(page.ui, kSave);
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0].toStdString();
    const SampleRecord s = StoredSample();
    EXPECT_EQ(NumberText(s.RIN), ending == 0 ? "6.7" : ending == 1 ? "8.25" : "0");
    EXPECT_EQ(DateText(s.SDATE), ending == 0 ? "2011-3-14" : ending == 1 ? "2020-2-1" : "0-0-0");
    seams::Reset();
  }
}

}  // namespace
}  // namespace kovra
