/*
 * Builds the cp1251 report text block by block and lays out the folder tree with document copies
 * beside it. WriteSampleReport appends a sample's lines to the output string, then hands its
 * folder to WriteAnalysisReport once per analysis; that call appends the analysis lines and
 * results and copies the documents, counting them in the tally. Blocks are collected with plain
 * "\n" and pass through AppendCrLf once, so text that bypasses it must carry its own CR LF.
 * Folders, document lists and copies go through ctx.files, which lets a caller produce the text
 * without touching the disk.
 */
#include "pages/results/report.h"
#include "pages/shared/rights.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "pages/shared/document_store.h"
#include "pages/shared/plural_text.h"

namespace kovra {
namespace fs = std::filesystem;
namespace {

// Every line end of a stored text becomes CR LF; the lines the report adds
// are written with "\n" and converted at the end of each block, straight
// into the report.
void AppendCrLf(std::string& out, std::string_view s) {
  // memchr, not a test of every byte: stored texts seldom hold a line end.
  auto find = [&](char c, size_t from) {
    // With from at the end of s the length is zero, nothing is found and s.size() comes back,
    // which the loop reads as "no further line end".
    const void* at = std::memchr(s.data() + from, c, s.size() - from);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - s.data()) : s.size();
  };
  // cr and lf hold the next CR and LF at or after run, or s.size() when there is none, so the
  // smaller one is the next line end.
  size_t run = 0, cr = find('\r', 0), lf = find('\n', 0);
  while (run < s.size()) {
    const size_t end = std::min(cr, lf);
    out.append(s.data() + run, end - run);
    if (end == s.size()) return;
    out.append("\r\n", 2);
    // CR directly followed by LF is one line end and skips two bytes, a lone CR or LF skips one.
    // In "a\r\nb\rc" the first end is 1 and run becomes 3, the second end is 4 and run becomes 5,
    // giving "a\r\nb\r\nc".
    run = end + (end == cr && lf == end + 1 ? 2 : 1);
    // Only a position that run has passed is searched again. A result of s.size() is never below
    // run, so a text without any CR is scanned for it just once.
    if (cr < run) cr = find('\r', run);
    if (lf < run) lf = find('\n', run);
  }
}

std::string CrLf(std::string_view s) {
  std::string out;
  AppendCrLf(out, s);
  return out;
}

// The comment as a reader wants it: the card number after a blank instead
// of the separator byte.
void AddCommentText(std::string& text, std::string_view comment) {
  // Only the first separator is replaced; a comment without one is appended unchanged.
  const size_t sep = comment.find('\x01');
  if (sep == std::string_view::npos) return (void)text.append(comment);
  text.append(comment.substr(0, sep)).append(" ").append(comment.substr(sep + 1));
}

bool ShowsNames(RoleFlags role) { return May(role, Right::SeePersonalData); }

// Parentheses matter: braces would pick the character-list constructor and give a string of two
// characters.
const std::string kDashes(67, '-');

// The report's fixed words in cp1251, converted once: a report of thousands
// of samples names each of them for every sample and analysis.
struct Words {
  const std::string reportOf = Cp("Отчет по выборке за ");
  // Russian counts take three forms (1 образец, 2 образца, 5 образцов); PluralText is given them
  // in this order.
  const std::string sample1 = Cp("образец");
  const std::string sample2 = Cp("образца");
  const std::string sample5 = Cp("образцов");
  const std::string sampleId = Cp("Образец ID=");
  const std::string patientId = Cp("   Пациент ID=");
  const std::string analysis1 = Cp("анализ");
  const std::string analysis2 = Cp("анализа");
  const std::string analysis5 = Cp("анализов");
  const std::string birth = Cp("   Д.Р.: ");
  const std::string sex = Cp("; Пол: ");
  const std::string female = Cp("Ж");
  const std::string male = Cp("М");
  const std::string diagnosis = Cp("   Диагноз: ");
  const std::string diagnosisText = Cp("   Описание диагноза:");
  const std::string diagnosisDate = Cp("   Дата диагноза: ");
  const std::string comments = Cp("   Комментарии: ");
  const std::string status = Cp("   Cтатус: ");
  const std::string since = Cp(" от ");
  const std::string analysisId = Cp("Анализ ID=");
  const std::string analysisType = Cp("Тип анализа: ");
  const std::string analysisDate = Cp("; дата=");
  const std::string files1 = Cp("ассоциированный файл");
  const std::string files2 = Cp("ассоциированных файла");
  const std::string files5 = Cp("ассоциированных файлов");
  const std::string description = Cp("Описание: ");
};
const Words& W() {
  // Built on the first call, not at program start, and kept until the program ends, so the
  // references handed out stay valid.
  static const Words words;
  return words;
}

// Room for a block's own lines but its longest stored texts.
constexpr size_t kBlockRoom = 1024;

// Appends every part: a report is thousands of lines, built without
// temporaries.
template <typename... Parts>
void Add(std::string& text, const Parts&... parts) {
  (text.append(std::string_view(parts)), ...);
}

// Writes lines with bare "\n" and copies stored texts as they are; the caller converts the line
// ends of the whole block at once.
void AddPatientLines(const ReportContext& ctx, const PatientRecord& p, std::string& text) {
  const Configuration& cfg = *ctx.config;
  // The right covers names, birth date and sex. Diagnosis, comments and status below are written
  // for every role.
  if (ShowsNames(ctx.role)) {
    Add(text, "   ", p.LNAME, " ", p.FNAME, " ", p.MNAME, "\n");
    Add(text, W().birth);
    AppendListDate(text, p.BDATE);
    Add(text, W().sex, p.SEX ? W().female : W().male, "\n");
  }
  Add(text, W().diagnosis, cfg.ShortName(DiagnosisShort, Diagnosis, p.DIAG), "\n");
  Add(text, W().diagnosisText, p.DIAG_DESCR, "\n");
  Add(text, W().diagnosisDate);
  AppendListDate(text, p.DIAG_DATE);
  text += '\n';
  Add(text, W().comments);
  AddCommentText(text, p.COMMENT);
  text += '\n';
  Add(text, W().status, cfg.ShortName(PatientStatusShort, PatientStatusShort, p.CUR_STATUS), W().since);
  AppendListDate(text, p.ST_DATE);
  text += '\n';
}

}  // namespace

std::string ReportHeader(int day, int month, int year, int sampleCount) {
  // The date is built year first, although the parameters come day first.
  return CrLf(W().reportOf + FormatListDate(DbDate{year, month, day}) + "\n" +
              PluralText(sampleCount, W().sample1, W().sample2, W().sample5) + "\n" + kDashes + "\n");
}

std::string ReportSeparator() { return kDashes + "\r\n"; }

std::string ReportExportBase(const std::string& reportPath) {
  const size_t slash = reportPath.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = reportPath.find_last_of('.');
  // A dot counts only inside the file name and after its first character. For "/a.b/report" the
  // name starts at 5 and the dot is at 2, so the whole path is returned; "/a/r.1.txt" gives
  // "/a/r.1".
  if (dot == std::string::npos || dot <= nameStart) return reportPath;
  return reportPath.substr(0, dot);
}

void WriteSampleReport(const ReportContext& ctx, const std::string& reportPath, const SampleRecord& s,
                       uint64_t patientId, const PatientRecord* p, std::string& out, CopyTally& tally) {
  std::string text;
  text.reserve(kBlockRoom);
  Add(text, W().sampleId, std::to_string(s.ID), "\n");
  // For report "/d/r.txt", patient 7 and sample 12 the folder is "/d/r/7/12". It is made before
  // the check for patient 0, so such a sample gets "/d/r/0/12".
  std::string sampleFolder = ReportExportBase(reportPath);
  Add(sampleFolder, "/", std::to_string(patientId), "/", std::to_string(s.ID));
  ctx.files->MakeFolder(sampleFolder);
  if (patientId == 0) {
    AppendCrLf(out, text);
    return;
  }
  Add(text, W().patientId, std::to_string(patientId), "\n");
  // A patient whose record could not be read still has its sample's
  // analyses reported; only its own lines are missing.
  if (p) AddPatientLines(ctx, *p, text);
  Add(text, PluralText(s.analysisCount(), W().analysis1, W().analysis2, W().analysis5), "\n");
  // The sample's own lines must be in out before the loop, because WriteAnalysisReport appends
  // there directly.
  AppendCrLf(out, text);
  for (const AnalysisRecord& a : s.analyses) {
    out += "----------\r\n";
    WriteAnalysisReport(ctx, a, sampleFolder, patientId, s.ID, out, tally);
  }
}

// Unlike the blocks appended to a report, this text is not converted: its own lines end in a bare
// "\n".
std::string PatientLines(const ReportContext& ctx, const PatientRecord& patient) {
  std::string text;
  AddPatientLines(ctx, patient, text);
  return text;
}

void WriteAnalysisReport(const ReportContext& ctx, const AnalysisRecord& a, const std::string& sampleFolder,
                         uint64_t patientId, uint64_t sampleId, std::string& out, CopyTally& tally) {
  const Configuration& cfg = *ctx.config;
  std::string folder = sampleFolder;
  Add(folder, "/", std::to_string(a.ID));
  // MakeFolder reports nothing back. If the folder could not be made, it shows as failed copies in
  // the tally.
  ctx.files->MakeFolder(folder);
  DocumentStore docs;
  // Listed before any text is written, since the block states the number of documents and their
  // names.
  ctx.files->ListAnalysisDocuments(ctx.dataFolder, a.ID, docs);

  std::string text;
  text.reserve(kBlockRoom);
  Add(text, W().analysisId, std::to_string(a.ID), "\n");
  Add(text, W().analysisType, cfg.ShortName(AnalysisTypeShort, AnalysisTypeShort, a.TYPE), W().analysisDate);
  AppendListDate(text, a.ADATE);
  text += '\n';
  Add(text, PluralText(docs.count(), W().files1, W().files2, W().files5), docs.count() >= 1 ? ":" : " ", "\n");
  if (!docs.documents.empty()) {
    // Paths in the text are relative to the export base and use backslashes: patient 7, sample 12,
    // analysis 30 give ".\7\12\30\" before the name.
    std::string relative = ".\\";
    Add(relative, std::to_string(patientId), "\\", std::to_string(sampleId), "\\", std::to_string(a.ID), "\\");
    for (const StoredDocument& d : docs.documents) Add(text, "  ", relative, d.name, "\n");
  }
  Add(text, W().description, a.DESCR, "\n");
  AppendCrLf(out, text);
  // Up to 200 lines per analysis, written straight into the report: a
  // number has no line end.
  const int count = cfg.ResultCount(a.TYPE);
  // Bounded twice: by the configured number of results for the type and by the size of the RES
  // array.
  for (int i = 0; i < count && i < kResultCount; ++i) {
    AppendCrLf(out, cfg.ResultName(a.TYPE, i));
    // Room for '=', a number of up to kGChars characters, CR and LF.
    char line[kGChars + 3];
    char* end = line;
    *end++ = '=';
    const double v = a.RES[static_cast<size_t>(i)];
    // A missing value still gets its line, with nothing after the '='.
    if (!IsNoValue(v)) end = PutG(end, v);
    *end++ = '\r', *end++ = '\n';
    out.append(line, end);
  }

  // A failed copy is counted and the loop goes on, so one unreadable document does not keep back
  // the others.
  for (int i = 0; i < docs.count(); ++i) {
    const fs::path target = fs::path(folder) / docs.documents[static_cast<size_t>(i)].file;
    if (ctx.files->Copy(docs.PathOf(i), target.string()))
      ++tally.copied;
    else
      ++tally.failed;
  }
}

ReportFiles& DiskReportFiles() {
  struct Disk final : ReportFiles {
    void MakeFolder(const std::string& path) override {
      std::error_code ec;
      // The error_code form does not throw, and ec is dropped: a folder that exists already is no
      // error, and a real failure surfaces when copying.
      fs::create_directories(path, ec);
    }
    void ListAnalysisDocuments(const std::string& dataFolder, uint64_t analysisId, DocumentStore& docs) override {
      ListDocuments(docs, AnalysisDocumentsFolder(dataFolder, analysisId));
    }
    bool Copy(const std::string& from, const std::string& to) override {
      std::error_code ec;
      return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
    }
  };
  // One object without state for the whole program, so the pointer that ReportContext takes by
  // default stays valid.
  static Disk disk;
  return disk;
}

bool WriteReportFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closed before the result is read: buffered text may reach the disk only now, and a failure
  // then sets the stream's error state.
  f.close();
  return static_cast<bool>(f);
}

}  // namespace kovra
