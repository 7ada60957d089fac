/*
 * Sends a corpus of awkward strings through the insert, update and select functions, first as
 * stored values and then as search masks. Columns() lists pairs of store and read functions, and
 * the first test runs each pair over the corpus. A pair shares its row through the fixture's
 * lastId, lastUser and sampleId, so a read makes sense only straight after its own successful
 * store. sampleId has to point at an existing sample before the analysis and location pairs run.
 * The second test stores each text as a patient's comment and searches for it with the same text
 * as the mask.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "config/cp1251.h"
#include "db/login_context.h"
#include "db/patients.h"
#include "db/samples.h"
#include "db/users.h"
#include "data_fixture.h"
#include "support/hostile_texts.h"

namespace kovra {
namespace {

// Every stored text of every table takes every hostile text through the
// program's statements and gives it back byte for byte; a text one byte
// longer than its column is refused with the server's reason naming the
// column, and nothing of it is stored (the session's strict mode: never cut).
struct Column {
  const char* table;
  const char* name;
  size_t limit;  // bytes (cp1251: one per character)
  // Stores a row whose column holds text; 0 when stored.
  std::function<int(const std::string& text)> store;
  // Reads that row's column back.
  std::function<std::string()> read;
};

// Byte limits of the column types: 65535 is the most a MySQL TEXT holds. They have to match the
// schema, since the corpus builds its too-long text from them.
constexpr size_t kVarchar = 255, kText = 65535, kUserId = 128;

class HostileTexts : public test::DataTest {
 protected:
  // Each helper takes a pointer to a member, so one pair of lambdas serves every text field of a
  // record type. The lambdas capture the pointer by value because they outlive the helper call,
  // and reach the ids through this, reading them when run and not when the list is built.
  std::vector<Column> Columns() {
    auto patient = [this](std::string PatientRecord::*field, const char* name, size_t limit) {
      return Column{"patients", name, limit,
                    [this, field](const std::string& text) {
                      // A fresh, fully set record each time, so the field under test is the only
                      // thing that can make the insert fail.
                      PatientRecord p = test::MakePatient("x");
                      p.*field = text;
                      int rc = InsertPatient(p);
                      // Copied even when the insert fails; the test doesn't read back in that
                      // case.
                      lastId = p.ID;
                      return rc;
                    },
                    [this, field] {
                      PatientRecord p;
                      EXPECT_EQ(FetchPatient(p, lastId), 0);
                      return p.*field;
                    }};
    };
    auto sample = [this](std::string SampleRecord::*field, const char* name) {
      return Column{"samples", name, kText,
                    [this, field](const std::string& text) {
                      SampleRecord s = test::MakeSample(1, 0);
                      s.*field = text;
                      int rc = InsertSample(s, admin(), 0);
                      lastId = s.ID;
                      return rc;
                    },
                    [this, field] {
                      auto found = SamplesOf(lastId);
                      // The marker makes a missing row fail the comparison with a clear text
                      // instead of indexing an empty vector.
                      return found.empty() ? std::string("(no row)") : found[0].*field;
                    }};
    };
    auto analysis = [this](std::string AnalysisRecord::*field, const char* name) {
      return Column{"analysis", name, kText,
                    [this, field](const std::string& text) {
                      AnalysisRecord a = test::MakeAnalysis(1);
                      // Hangs the analysis on the owner sample, since it is read back through that
                      // sample's analyses.
                      a.SID = sampleId;
                      a.*field = text;
                      int rc = InsertAnalysis(admin(), a);
                      lastId = a.ID;
                      return rc;
                    },
                    [this, field] {
                      // Held in a named variable because looping directly over a member of the
                      // returned temporary would leave the loop with a dangling reference.
                      const auto samples = SamplesOf(sampleId);
                      // The owner sample gathers one analysis per stored text, so the right one
                      // has to be picked by ID.
                      for (const AnalysisRecord& a : samples.at(0).analyses)
                        if (a.ID == lastId) return a.*field;
                      return std::string("(no row)");
                    }};
    };
    auto user = [this](std::string UserRecord::*field, const char* name, size_t limit) {
      return Column{"users", name, limit,
                    [this, field](const std::string& text) {
                      UserRecord r;
                      r.ID = "hostile";
                      // Comes after the default login and before lastUser is taken: when the field
                      // is ID itself, the text replaces "hostile" and lastUser follows it.
                      r.*field = text;
                      lastUser = r.ID;
                      return InsertUser(r, "", 0);
                    },
                    [this, field] {
                      UserRecord r;
                      EXPECT_EQ(LoadUserRecord(nullptr, lastUser, r), 0);
                      // Frees the login for the next text, as most user cases reuse "hostile".
                      // BINARY compares bytes, so a login differing only in case is not deleted.
                      // The record has already been loaded, so its field can still be returned.
                      test::RootExec("DELETE FROM Kovra.users WHERE BINARY ID = '" + EscapePlain(lastUser) + "'");
                      return r.*field;
                    }};
    };
    // LOCDESCR appears twice because two statements write it: the sample insert and the location
    // update, which works on the owner sample.
    return {
        patient(&PatientRecord::LNAME, "LNAME", kVarchar),
        patient(&PatientRecord::FNAME, "FNAME", kVarchar),
        patient(&PatientRecord::MNAME, "MNAME", kVarchar),
        patient(&PatientRecord::DIAG_DESCR, "DIAG_DESCR", kText),
        patient(&PatientRecord::COMMENT, "COMMENT", kText),
        sample(&SampleRecord::LOCDESCR, "LOCDESCR"),
        sample(&SampleRecord::DESCR, "DESCR"),
        {"samples", "LOCDESCR", kText,  // the storage place as the location page writes it
         [this](const std::string& text) { return UpdateSampleLocation(text, sampleId, 1, 2, 3, {2020, 1, 2}); },
         [this] { return SamplesOf(sampleId).at(0).LOCDESCR; }},
        analysis(&AnalysisRecord::DESCR, "DESCR"),
        analysis(&AnalysisRecord::EXTRADESCR, "EXTRADESCR"),
        user(&UserRecord::ID, "ID", kUserId),
        user(&UserRecord::LNAME, "LNAME", kVarchar),
        user(&UserRecord::FNAME, "FNAME", kVarchar),
        user(&UserRecord::MNAME, "MNAME", kVarchar),
        user(&UserRecord::POSITION, "POSITION", kVarchar),
    };
  }

  uint64_t lastId = 0, sampleId = 0;
  std::string lastUser;
};

TEST_F(HostileTexts, EveryStoredTextGivesEveryTextBackAndRefusesOneByteTooMany) {
  SampleRecord owner = test::MakeSample(1, 0);
  ASSERT_EQ(InsertSample(owner, admin(), 0), 0);
  // The insert has filled in the new ID; from here on the analysis and location pairs have a row
  // to work with.
  sampleId = owner.ID;
  int roundTrips = 0;
  size_t fixed = 0;
  for (const Column& c : Columns()) {
    const auto texts = test::HostileTexts(c.limit);
    // Leaves out the two length texts, so the closing message counts the corpus proper.
    fixed = texts.size() - 2;
    for (const test::HostileText& h : texts) {
      const std::string where = std::string(c.table) + "." + c.name + " with " + h.label.substr(0, 60);
      if (std::string(c.name) == "ID" && h.text.empty()) continue;  // a login is never empty
      const std::string rows = Count(c.table);
      // Empties the log so that a reason found below comes from this store and not from an earlier
      // refusal.
      capture->ClearLog();
      int rc = c.store(h.text);
      // The size check matters where the limit is small: a 200-byte text fits a 255-byte name but
      // not the 128-byte login.
      if (h.tooLong || h.text.size() > c.limit) {  // @beyond, and every byte in a login
        EXPECT_NE(rc, 0) << where;
        const auto lines = capture->LogLines();
        const std::string reason = std::string("Data too long for column '") + c.name + "'";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(reason) != std::string::npos; }))
            << where << ": " << ::testing::PrintToString(lines);
        EXPECT_EQ(Count(c.table), rows) << where << ": something was stored";
        continue;
      }
      // Fatal, because after a failed store the read would return nothing or some other row and
      // only blur the cause.
      ASSERT_EQ(rc, 0) << where << ": " << ::testing::PrintToString(capture->LogLines());
      EXPECT_EQ(c.read(), h.text) << where;
      ++roundTrips;
    }
  }
  std::printf("%zu corpus texts and the two length limits: %d round trips through 15 stored texts\n", fixed,
              roundTrips);
}

// A hostile text put into a mask still finds the row that holds it, and the
// statement never fails: every REGEXP character of it is taken literally.
TEST_F(HostileTexts, EveryTextAsAMaskFindsItsOwnRow) {
  int found = 0;
  for (const test::HostileText& h : test::HostileTexts(kVarchar)) {
    // A text beyond the column can't be stored, so there would be no row to find.
    if (h.tooLong) continue;
    PatientRecord p = test::MakePatient("x");
    p.COMMENT = h.text;
    ASSERT_EQ(InsertPatient(p), 0) << h.label;
    PatientFilter f;
    InitPatientFilter(f);
    f.useCOMMENT = 1;
    // Wildcards in the text keep their meaning but still match themselves: "a*b" as a mask accepts
    // the stored "a*b", the star standing for one character.
    f.COMMENTMask = h.text;
    std::vector<PatientRecord> rows;
    int count = 0;
    ASSERT_EQ(SelectPatients(f, admin(), rows, count), 0) << h.label;
    // Looks for this row's ID among the results instead of expecting one row, since a mask such as
    // "*" also matches the patients stored in earlier rounds.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const PatientRecord& r) { return r.ID == p.ID; }))
        << h.label;
    ++found;
  }
  std::printf("%d hostile masks found their rows\n", found);
}

}  // namespace
}  // namespace kovra
