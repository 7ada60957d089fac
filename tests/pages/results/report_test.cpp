#include <gtest/gtest.h>

#include <filesystem>

#include "config/cp1251.h"
#include "pages/shared/document_store.h"
#include "pages/results/report.h"
#include "support/test_env.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SetCodeList(cfg, Diagnosis, {"Рак молочной железы", "Норма"});
    test::SetCodeList(cfg, DiagnosisShort, {"Рак", "Норма"});
    test::SetCodeList(cfg, PatientStatusShort, {"Жив", "Умер"});
    test::SetCodeList(cfg, AnalysisType, {"Общий анализ крови"});
    test::SetCodeList(cfg, AnalysisTypeShort, {"ОАК"});
    cfg.results[0].count = 3;
    cfg.results[0].names[0] = Cp("Гемоглобин");
    cfg.results[0].names[1] = Cp("Лейкоциты");
    cfg.results[0].names[2] = Cp("Тромбоциты");
    ctx.config = &cfg;
    ctx.dataFolder = data.path();
    ctx.role = 0xFFFFFFFFu;

    patient.ID = 7;
    patient.LNAME = Cp("Иванов"), patient.FNAME = Cp("Иван"), patient.MNAME = Cp("Иванович");
    patient.BDATE = {1960, 1, 9};
    patient.DIAG_DESCR = Cp("Рак (T2N0) \"левый\"");
    patient.DIAG_DATE = {2011, 2, 1};
    patient.COMMENT = Cp("коммент\x01" "12345");

    AnalysisRecord a1;
    a1.ID = 1001, a1.SID = 101, a1.TYPE = 0, a1.ADATE = {2012, 3, 5};
    a1.DESCR = Cp("Первая\r\nвторая");
    a1.RES[0] = 1.5, a1.RES[2] = -2e30;
    AnalysisRecord a2;
    a2.ID = 1002, a2.SID = 101, a2.TYPE = 7, a2.ADATE = {};
    a2.RES[0] = 0.123456789;
    first.ID = 101, first.PATID = 7, first.analyses = {a1, a2};
    second.ID = 102;
    EnsureAnalysisDocumentsRoot(data.path());
    fs::create_directory(AnalysisDocumentsFolder(data.path(), 1001));
    WriteFileBytes(AnalysisDocumentsFolder(data.path(), 1001) + "/" + "кровь.txt", "document 1001");
  }
  std::string Write(const std::string& path, CopyTally& tally) {
    std::string text = ReportHeader(5, 3, 2012, 2);
    WriteSampleReport(ctx, path, first, 7, &patient, text, tally);
    text += ReportSeparator();
    WriteSampleReport(ctx, path, second, 0, nullptr, text, tally);
    text += ReportSeparator();
    return text;
  }
  Configuration cfg;
  ReportContext ctx;
  ScratchDir data, out;
  PatientRecord patient;
  SampleRecord first, second;
};

// The expected file was written by hand from the report's described texts.
TEST_F(Report, MatchesTheHandWrittenReportByteForByte) {
  const std::string path = out.file("отчёт.txt");
  CopyTally tally;
  ASSERT_TRUE(WriteReportFile(path, Write(path, tally)));
  EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(KOVRA_TESTS_DIR "/data/report-expected.txt"));
  EXPECT_EQ(tally.copied, 1);
  EXPECT_EQ(tally.failed, 0);
  EXPECT_EQ(ReadFileBytes(out.file("отчёт/7/101/1001/кровь.txt")), "document 1001");
  EXPECT_TRUE(fs::is_directory(out.file("отчёт/7/101/1002")));
  EXPECT_TRUE(fs::is_directory(out.file("отчёт/0/102")));  // no patient: folder 0

  // Written again, the copies are replaced and the text starts afresh.
  WriteFileBytes(AnalysisDocumentsFolder(data.path(), 1001) + "/кровь.txt", "newer");
  tally = {};
  ASSERT_TRUE(WriteReportFile(path, Write(path, tally)));
  EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(KOVRA_TESTS_DIR "/data/report-expected.txt"));
  EXPECT_EQ(ReadFileBytes(out.file("отчёт/7/101/1001/кровь.txt")), "newer");
}

// Names and birth dates only for those who may see them on the cards.
TEST_F(Report, PersonalDataOnlyForThoseWhoMaySeeIt) {
  ctx.role = PRIV_VIEW_ALL_NONPERSONAL | PRIV_EDIT_ANALYSIS_RESULTS;
  CopyTally tally;
  const std::string text = Write(out.file("r.txt"), tally);
  EXPECT_EQ(text.find(Cp("Иванов")), std::string::npos);
  EXPECT_EQ(text.find(Cp("Д.Р.")), std::string::npos);
  EXPECT_EQ(text.find("1960"), std::string::npos);
  EXPECT_NE(text.find(Cp("   Диагноз: Рак\r\n")), std::string::npos);
  EXPECT_EQ(text.find('\x01'), std::string::npos);  // the card separator never shows
}

// A patient whose record could not be read: the sample keeps its patient's
// ID, its folder and every analysis; only the patient's own lines are out.
TEST_F(Report, APatientThatCannotBeReadLosesOnlyItsOwnLines) {
  const std::string path = out.file("r.txt");
  CopyTally tally;
  std::string text;
  WriteSampleReport(ctx, path, first, 7, nullptr, text, tally);
  EXPECT_EQ(text.substr(0, text.find(Cp("----------"))),
            Cp("Образец ID=101\r\n   Пациент ID=7\r\n2 анализа\r\n"));
  EXPECT_NE(text.find(Cp("Анализ ID=1001\r\n")), std::string::npos);
  EXPECT_NE(text.find(Cp("Анализ ID=1002\r\n")), std::string::npos);
  EXPECT_EQ(ReadFileBytes(out.file("r/7/101/1001/кровь.txt")), "document 1001");
  EXPECT_FALSE(fs::exists(out.file("r/0")));
  EXPECT_EQ(tally.copied, 1);
}

TEST_F(Report, BaseFolderComesFromTheReportsOwnName) {
  struct Case {
    const char* path;
    const char* base;
  } cases[] = {{"/tmp/r.txt", "/tmp/r"},
               {"/home/u/.local/share/report", "/home/u/.local/share/report"},  // a dot above does not cut
               {"/home/u/.local/share/report.v2.txt", "/home/u/.local/share/report.v2"},
               {"/tmp/.hidden", "/tmp/.hidden"},  // a leading dot is no extension
               {"r.txt", "r"},
               {"noext", "noext"}};
  for (const Case& c : cases) EXPECT_EQ(ReportExportBase(c.path), c.base) << c.path;
}

// Without an extension the base is the report itself, so no folder can be
// made there and every copy fails; the text is still written, and the
// failures are counted for the user.
TEST_F(Report, CopiesThatFailAreCounted) {
  const std::string path = out.file("report");
  ASSERT_TRUE(WriteReportFile(path, ""));  // the window opens the file first
  CopyTally tally;
  const std::string text = Write(path, tally);
  ASSERT_TRUE(WriteReportFile(path, text));
  EXPECT_EQ(tally.copied, 0);
  EXPECT_EQ(tally.failed, 1);
  EXPECT_FALSE(WriteReportFile(out.file("no/such/folder/r.txt"), text));
}

}  // namespace
}  // namespace kovra
