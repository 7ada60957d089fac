// Row decoding, record copies and the date and code texts of records.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "db/records.h"

namespace kovra {
namespace {

// A fetched row as the client library hands it out: texts or NULLs.
class FakeRow {
 public:
  void Add(std::optional<std::string> text) { texts_.push_back(std::move(text)); }
  // Adds the 14 columns of a sample. The two empty texts are places for the IDs: counted from the
  // end, 14 back is the first column and 3 back is the twelfth, the patient. Counting from the end
  // keeps this right when other columns were added before, as in the test that starts decoding at
  // column 1.
  void AddSample(uint64_t id, uint64_t patient) {
    for (auto* t : {"", "1", "2", "2012-03-05", "2012-03-06", "1.5", "7.25", "3", "\\Все\\A\\", "descr", "4",
                    "", "5", "2013-01-02"})
      Add(t);
    texts_[texts_.size() - 14] = std::to_string(id);
    texts_[texts_.size() - 3] = std::to_string(patient);
  }
  // Adds the 207 columns of an analysis, 7 of its own and 200 results. Without an ID all of them
  // are NULL, as an outer join returns them for a sample that has no analysis.
  void AddAnalysis(std::optional<uint64_t> id, uint64_t sid) {
    if (!id) {
      for (int i = 0; i < 207; ++i) Add(std::nullopt);
      return;
    }
    for (auto t : {std::to_string(*id), std::to_string(sid), std::string("6"), std::string("2014-02-03"),
                   std::string("d"), std::string("e"), std::string("1")})
      Add(t);
    // Result i reads i.25, so each value tells which column it came from.
    for (int i = 0; i < 200; ++i) Add(std::to_string(i) + ".25");
  }
  // Builds the pointer array anew, since an Add may have moved the texts. The pointers lead into
  // this object: it must outlive the decoding, and no Add may come between get() and the use of
  // the row.
  Row get() {
    ptrs_.clear();
    for (auto& t : texts_) ptrs_.push_back(t ? t->data() : nullptr);
    return Row(ptrs_.data());
  }

 private:
  std::vector<std::optional<std::string>> texts_;
  std::vector<char*> ptrs_;
};

FakeRow SampleRow(uint64_t sample, std::optional<uint64_t> analysis) {
  FakeRow r;
  r.AddSample(sample, 1);
  r.AddAnalysis(analysis, sample);
  return r;
}

// DecodeSampleRow compares a row with the last record of the list and looks no further back. Rows
// 7/1, 7/2, 7/3 give one record with three analyses; 7/1, 9/2, 7/3 give three records with one
// each, so 7 stands there twice.
TEST(Decoding, OnlyNeighbouringRowsOfOneSampleMerge) {
  struct Case {
    std::vector<std::pair<uint64_t, std::optional<uint64_t>>> rows;
    std::vector<std::pair<uint64_t, size_t>> samples;  // ID and analysis count
  } cases[] = {
      {{{7, 1}, {7, 2}, {7, 3}, {9, std::nullopt}}, {{7, 3}, {9, 0}}},
      {{{7, 1}, {9, 2}, {7, 3}}, {{7, 1}, {9, 1}, {7, 1}}},
      {{{5, std::nullopt}, {6, std::nullopt}, {8, 4}}, {{5, 0}, {6, 0}, {8, 1}}},
  };
  for (const auto& c : cases) {
    std::vector<SampleRecord> samples;
    for (auto [sample, analysis] : c.rows) {
      FakeRow row = SampleRow(sample, analysis);
      ASSERT_EQ(DecodeSampleRow(samples, row.get(), 0), 0);
    }
    std::vector<std::pair<uint64_t, size_t>> got;
    for (auto& s : samples) got.emplace_back(s.ID, s.analyses.size());
    EXPECT_EQ(got, c.samples);
  }
}

// A read's rows may come in any order: each sample is one record, its
// analyses gathered wherever its rows come, then ordered by ID as the
// samples are.
TEST(Decoding, RowsOfOneSampleGatherWhereverTheyCome) {
  using Rows = std::vector<std::pair<uint64_t, std::optional<uint64_t>>>;
  // In "falling IDs" sample 9 comes first with analysis 6 and last with analysis 3, with 8 and 7
  // between. It must end as one record, placed last, holding 3 before 6.
  struct Case {
    const char* name;
    Rows rows;
    std::vector<std::pair<uint64_t, std::vector<uint64_t>>> samples;  // ID and its analyses' IDs
  } cases[] = {
      {"grouped", {{7, 1}, {7, 2}, {9, std::nullopt}}, {{7, {1, 2}}, {9, {}}}},
      {"interleaved", {{7, 1}, {9, 2}, {7, 3}, {9, 4}, {7, 5}}, {{7, {1, 3, 5}}, {9, {2, 4}}}},
      {"falling IDs", {{9, 6}, {8, 5}, {7, 4}, {9, 3}}, {{7, {4}}, {8, {5}}, {9, {3, 6}}}},
      {"a sample without analyses seen twice", {{5, std::nullopt}, {6, 1}, {5, std::nullopt}}, {{5, {}}, {6, {1}}}},
      {"analyses in falling order", {{3, 30}, {3, 20}, {3, 10}}, {{3, {10, 20, 30}}}},
  };
  for (const auto& c : cases) {
    std::vector<SampleRecord> samples;
    // Calls go in this order: Add for each row, Finish once after the last, then OrderSamples. The
    // list is compared only after all three.
    SampleRowDecoder decoder(samples);
    for (auto [sample, analysis] : c.rows) {
      FakeRow row = SampleRow(sample, analysis);
      ASSERT_EQ(decoder.Add(row.get(), 0), 0) << c.name;
    }
    ASSERT_EQ(decoder.Finish(), 0) << c.name;
    OrderSamples(samples);
    std::vector<std::pair<uint64_t, std::vector<uint64_t>>> got;
    for (auto& s : samples) {
      got.emplace_back(s.ID, std::vector<uint64_t>{});
      for (auto& a : s.analyses) got.back().second.push_back(a.ID);
    }
    EXPECT_EQ(got, c.samples) << c.name;
  }
}

TEST(Ordering, SamplesByPatientThenIdAndPatientsById) {
  auto sample = [](uint64_t id, uint64_t patient) {
    SampleRecord s;
    s.ID = id, s.PATID = patient;
    return s;
  };
  // The patient decides first and the sample ID only within a patient: 5 and 1 of patient 2 come
  // after 7 and 9 of patient 1, though 1 is the lowest ID.
  std::vector<SampleRecord> samples = {sample(5, 2), sample(9, 1), sample(1, 2), sample(7, 1)};
  OrderSamplesByPatient(samples);
  std::vector<std::pair<uint64_t, uint64_t>> got;
  for (auto& s : samples) got.emplace_back(s.PATID, s.ID);
  EXPECT_EQ(got, (std::vector<std::pair<uint64_t, uint64_t>>{{1, 7}, {1, 9}, {2, 1}, {2, 5}}));
  std::vector<PatientRecord> patients(3);
  // The largest 64-bit ID. Compared as a signed number it would be -1 and come first instead of
  // last.
  patients[0].ID = 18446744073709551615ull, patients[1].ID = 2, patients[2].ID = 1;
  OrderPatients(patients);
  EXPECT_EQ(patients[0].ID, 1u);
  EXPECT_EQ(patients[2].ID, 18446744073709551615ull);
}

// Neighbouring columns hold different values, so an index that is off by one shows up in some
// field.
TEST(Decoding, EveryColumnOfASampleAndItsAnalysis) {
  FakeRow row;
  row.Add("unused");  // decoding starts at a given column
  row.AddSample(12, 34);
  row.AddAnalysis(56, 12);
  std::vector<SampleRecord> samples;
  // With start column 1 the sample takes columns 1 to 14 and its analysis 15 to 221.
  ASSERT_EQ(DecodeSampleRow(samples, row.get(), 1), 0);
  ASSERT_EQ(samples.size(), 1u);
  const SampleRecord& s = samples[0];
  EXPECT_EQ(s.ID, 12u);
  EXPECT_EQ(s.TYPE, 1);
  EXPECT_EQ(s.SOURCETYPE, 2);
  EXPECT_EQ(s.SDATE, (DbDate{2012, 3, 5}));
  EXPECT_EQ(s.RDATE, (DbDate{2012, 3, 6}));
  EXPECT_EQ(s.RNAQ, 1.5);
  EXPECT_EQ(s.RIN, 7.25);
  EXPECT_EQ(s.LOCATION, 3);
  EXPECT_EQ(s.LOCDESCR, "\\Все\\A\\");
  EXPECT_EQ(s.DESCR, "descr");
  EXPECT_EQ(s.SFORM, 4);
  EXPECT_EQ(s.PATID, 34u);
  EXPECT_EQ(s.LOCTYPE, 5);
  EXPECT_EQ(s.STORDATE, (DbDate{2013, 1, 2}));
  ASSERT_EQ(s.analysisCount(), 1);
  const AnalysisRecord& a = s.analyses[0];
  EXPECT_EQ(a.ID, 56u);
  EXPECT_EQ(a.SID, 12u);
  EXPECT_EQ(a.TYPE, 6);
  EXPECT_EQ(a.ADATE, (DbDate{2014, 2, 3}));
  EXPECT_EQ(a.DESCR, "d");
  EXPECT_EQ(a.EXTRADESCR, "e");
  EXPECT_EQ(a.RESPRES, 1);
  // Quarters are exact in a double, so plain equality holds.
  for (int i = 0; i < kResultCount; ++i) EXPECT_EQ(a.RES[static_cast<size_t>(i)], i + 0.25) << i;
}

TEST(Decoding, PatientRowAndNullColumns) {
  FakeRow row;
  for (auto* t : {"18446744073709551615", "Иванов", "O'Neil", "\\", "1960-02-03", "1", "4", "diag",
                  "2010-11-12", "comment", "2011-01-01", "4294967295"})
    row.Add(t);
  PatientRecord p;
  ASSERT_EQ(DecodePatientRow(row.get(), p), 0);
  // The ID is the largest unsigned 64-bit number and must come through whole. The last column,
  // 4294967295, comes out as -1: the same 32 bits read as signed.
  PatientRecord expected{18446744073709551615ull, "Иванов", "O'Neil", "\\", {1960, 2, 3}, 1, 4,
                         "diag", {2010, 11, 12}, "comment", {2011, 1, 1}, -1};
  EXPECT_EQ(p, expected);

  // A NULL where a value is expected decodes as empty text, 0 or 0-0-0.
  FakeRow nulls;
  for (int i = 0; i < 12; ++i) nulls.Add(std::nullopt);
  PatientRecord n;
  ASSERT_EQ(DecodePatientRow(nulls.get(), n), 0);
  EXPECT_EQ(n, PatientRecord{});
  FakeRow sampleNulls;
  // A row of NULLs still makes a record, with ID 0, but no analysis: a NULL analysis ID means
  // there is none. The comparison with an empty record checks both.
  for (int i = 0; i < 14 + 207; ++i) sampleNulls.Add(std::nullopt);
  std::vector<SampleRecord> samples;
  ASSERT_EQ(DecodeSampleRow(samples, sampleNulls.get(), 0), 0);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0], SampleRecord{});
}

// Parts are read one by one. A missing, unreadable or overflowing part becomes 0 and does not stop
// the ones after it: "2012-xx-5" keeps year 2012 and day 5, and the year of 23 nines gives 0 while
// month 1 and day 2 stay.
TEST(Dates, SqlDateTexts) {
  struct Case {
    const char* text;
    DbDate date;
  } cases[] = {
      {"2012-03-05", {2012, 3, 5}}, {"0000-00-00", {0, 0, 0}}, {"2012", {2012, 0, 0}},
      {"2012-7", {2012, 7, 0}},     {nullptr, {0, 0, 0}},      {"abc", {0, 0, 0}},
      {"2012-xx-5", {2012, 0, 5}},  {"99999999999999999999999-1-2", {0, 1, 2}},
  };
  for (const auto& c : cases) {
    // Starts from 9-9-9, so a part that the parser leaves untouched is noticed.
    DbDate d{9, 9, 9};
    ParseSqlDate(c.text, d);
    EXPECT_EQ(d, c.date) << (c.text ? c.text : "NULL");
  }
}

// Day and month are padded to two digits and the year to four; longer numbers are written whole,
// not cut. The minus sign does not count towards the width: year -5 gives -0005.
TEST(Dates, ListTexts) {
  struct Case {
    DbDate date;
    const char* text;
  } cases[] = {
      {{2012, 3, 5}, "05.03.2012"}, {{0, 0, 0}, "00.00.0000"}, {{1900, 1, 1}, "01.01.1900"},
      {{12345, 31, 123}, "123.31.12345"}, {{-5, 1, 1}, "01.01.-0005"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatListDate(c.date), c.text);
}

TEST(Records, NewResetAndCopied) {
  AnalysisRecord a;
  // Filled first, to show that a used record is cleared too and not just a new one.
  a.DESCR = "x", a.RES[3] = 1;
  InitAnalysisRecord(a);
  for (double r : a.RES) EXPECT_EQ(r, -172459.0);
  EXPECT_EQ(a.ADATE, (DbDate{1900, 1, 1}));
  EXPECT_TRUE(a.DESCR.empty());

  SampleRecord s;
  s.ID = 3, s.DESCR = "d", s.STORDATE = {2000, 1, 1};
  s.analyses.resize(2);
  s.analyses[1].EXTRADESCR = "e";
  SampleRecord copy;
  CopySampleRecord(copy, s);
  EXPECT_EQ(copy, s);
  s.analyses[1].EXTRADESCR = "changed";  // the copy owns its own analyses
  EXPECT_EQ(copy.analyses[1].EXTRADESCR, "e");
  // Copying a record onto itself must not empty the list of analyses before reading it.
  CopySampleRecord(copy, copy);
  EXPECT_EQ(copy.analysisCount(), 2);

  ResetSampleRecord(copy);
  SampleRecord reset;
  // Only these two dates go to 1900-1-1; STORDATE returns to its default and the analyses are
  // gone.
  reset.SDATE = reset.RDATE = {1900, 1, 1};
  EXPECT_EQ(copy, reset);
}

TEST(Records, DiagnosisAndStatusTextsFromTheCodeLists) {
  // The configuration is shared by the whole process, so it is put back at the end. The checks
  // between are EXPECTs: a failing ASSERT would leave the test before that.
  Configuration saved = AppConfig();
  Configuration cfg;
  auto fill = [&](CodeListId id, std::initializer_list<const char*> names) {
    CodeList& l = cfg.lists[static_cast<size_t>(id)];
    for (const char* n : names) l.names[static_cast<size_t>(l.count++)] = n;
  };
  fill(Diagnosis, {"long0", "long1"});
  fill(DiagnosisShort, {"s0", "s1", "s2"});
  fill(PatientStatusShort, {"st0"});
  SetAppConfig(cfg);
  // Code 2 has no diagnosis text although DiagnosisShort holds s2: the text comes from the short
  // list, but the range from Diagnosis, which has two entries. Code 1 is past the single status.
  // Negative and huge codes give empty text, not a read outside the list.
  struct Case {
    int32_t code;
    const char* diag;
    const char* status;
  } cases[] = {{0, "s0", "st0"}, {1, "s1", ""}, {2, "", ""}, {-1, "", ""}, {100000, "", ""}};
  for (const auto& c : cases) {
    PatientRecord p;
    p.DIAG = p.CUR_STATUS = c.code;
    EXPECT_EQ(PatientDiagText(p), c.diag) << c.code;
    EXPECT_EQ(PatientStatusText(p), c.status) << c.code;
  }
  SetAppConfig(saved);
}

}  // namespace
}  // namespace kovra
