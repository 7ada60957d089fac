/*
 * Builds the text report for a selection of samples and copies the documents of their analyses
 * into a folder tree named after the report. WriteSampleReport appends one sample's block to the
 * caller's text, with PatientLines supplying the patient part and WriteAnalysisReport adding each
 * analysis and copying its files. Copy results accumulate in the caller's tally, and
 * WriteReportFile stores the finished text.
 */
#include "pages/search/report.h"
#include "pages/shared/rights.h"

#include <filesystem>
#include <fstream>

#include "config/cp1251.h"
#include "config/numbers.h"
#include "pages/shared/document_store.h"
#include "pages/shared/plural_text.h"

namespace kovra {
namespace fs = std::filesystem;
namespace {

// "%2.2d" and "%4.4d": at least that many digits, zero-padded.
// dd.mm.yyyy, as the lists write dates.
std::string Date(const DbDate& d) { return FormatListDate(d); }

// Every line end of a stored text becomes CR LF; the lines the report adds
// are written with "\n" and converted at the end of each block.
std::string CrLf(const std::string& s) {
  // A CR LF pair counts as one line end, while a lone CR or LF also becomes a full pair. Text
  // already converted therefore passes through unchanged.
  std::string out;
  out.reserve(s.size() + s.size() / 16);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += "\r\n";
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      out += "\r\n";
    } else {
      out += s[i];
    }
  }
  return out;
}

// The comment as a reader wants it: the card number after a blank instead
// of the separator byte.
std::string CommentText(const std::string& comment) {
  // Only the first separator is replaced; a comment without one is returned as it is.
  const size_t sep = comment.find('\x01');
  if (sep == std::string::npos) return comment;
  return comment.substr(0, sep) + " " + comment.substr(sep + 1);
}

bool ShowsNames(RoleFlags role) { return May(role, Right::SeePersonalData); }

const std::string kDashes(67, '-');

}  // namespace

// The date parts go into DbDate as year, month, day, the reverse of the parameter order.
std::string ReportHeader(int day, int month, int year, int sampleCount) {
  return CrLf(Cp("Отчет по выборке за ") + Date(DbDate{year, month, day}) + "\n" +
              PluralText(sampleCount, Cp("образец"), Cp("образца"), Cp("образцов")) + "\n" + kDashes + "\n");
}

// Already carries its final line end, so it can be appended without CrLf.
std::string ReportSeparator() { return kDashes + "\r\n"; }

// Removes the extension of the last path component only: "/a/rep.txt" gives "/a/rep" and
// "/a/b.c.txt" gives "/a/b.c". A dot in a folder name, as in "/a.b/rep", or one that starts the
// file name leaves the path whole.
std::string ReportExportBase(const std::string& reportPath) {
  const size_t slash = reportPath.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = reportPath.find_last_of('.');
  if (dot == std::string::npos || dot <= nameStart) return reportPath;
  return reportPath.substr(0, dot);
}

void WriteSampleReport(const ReportContext& ctx, const std::string& reportPath, const SampleRecord& s,
                       uint64_t patientId, const PatientRecord* p, std::string& out, CopyTally& tally) {
  std::string text = Cp("Образец ID=") + std::to_string(s.ID) + "\n";
  const std::string sampleFolder =
      ReportExportBase(reportPath) + "/" + std::to_string(patientId) + "/" + std::to_string(s.ID);
  std::error_code ec;
  fs::create_directories(sampleFolder, ec);
  // Without a patient the block ends after the sample's ID line, and its analyses are not
  // reported.
  if (patientId == 0) {
    out += CrLf(text);
    return;
  }
  text += Cp("   Пациент ID=") + std::to_string(patientId) + "\n";
  // A patient whose record could not be read still has its sample's
  // analyses reported; only its own lines are missing.
  if (p) text += PatientLines(ctx, *p);
  text += PluralText(s.analysisCount(), Cp("анализ"), Cp("анализа"), Cp("анализов")) + "\n";
  // Must come before the loop, because WriteAnalysisReport appends straight to out and the
  // sample's lines have to stand above its analyses.
  out += CrLf(text);
  for (const AnalysisRecord& a : s.analyses) {
    out += "----------\r\n";
    WriteAnalysisReport(ctx, a, sampleFolder, patientId, s.ID, out, tally);
  }
}

std::string PatientLines(const ReportContext& ctx, const PatientRecord& patient) {
  const Configuration& cfg = *ctx.config;
  const PatientRecord* p = &patient;
  std::string text;
  // The role decides over name, birth date and sex together; the diagnosis, comment and status
  // lines below are written for every role.
  if (ShowsNames(ctx.role)) {
    text += "   " + p->LNAME + " " + p->FNAME + " " + p->MNAME + "\n";
    text += Cp("   Д.Р.: ") + Date(p->BDATE) + Cp("; Пол: ") + (p->SEX ? Cp("Ж") : Cp("М")) + "\n";
  }
  text += Cp("   Диагноз: ") + cfg.ShortName(DiagnosisShort, Diagnosis, p->DIAG) + "\n";
  text += Cp("   Описание диагноза:") + p->DIAG_DESCR + "\n";
  text += Cp("   Дата диагноза: ") + Date(p->DIAG_DATE) + "\n";
  text += Cp("   Комментарии: ") + CommentText(p->COMMENT) + "\n";
  text += Cp("   Cтатус: ") + cfg.ShortName(PatientStatusShort, PatientStatusShort, p->CUR_STATUS) + Cp(" от ") +
          Date(p->ST_DATE) + "\n";
  return text;
}

void WriteAnalysisReport(const ReportContext& ctx, const AnalysisRecord& a, const std::string& sampleFolder,
                         uint64_t patientId, uint64_t sampleId, std::string& out, CopyTally& tally) {
  const Configuration& cfg = *ctx.config;
  const std::string folder = sampleFolder + "/" + std::to_string(a.ID);
  std::error_code ec;
  // An error here does not stop the report: if the folder is missing, the copies into it fail and
  // are counted in the tally.
  fs::create_directories(folder, ec);
  DocumentStore docs;
  ListDocuments(docs, AnalysisDocumentsFolder(ctx.dataFolder, a.ID));

  std::string text = Cp("Анализ ID=") + std::to_string(a.ID) + "\n";
  text += Cp("Тип анализа: ") + cfg.ShortName(AnalysisTypeShort, AnalysisTypeShort, a.TYPE) + Cp("; дата=") +
          Date(a.ADATE) + "\n";
  text += PluralText(docs.count(), Cp("ассоциированный файл"), Cp("ассоциированных файла"),
                     Cp("ассоциированных файлов")) +
          (docs.count() >= 1 ? ":" : " ") + "\n";
  // Mirrors the export folders below the report's base: patient 7, sample 12 and analysis 30 give
  // ".\7\12\30\".
  const std::string relative =
      ".\\" + std::to_string(patientId) + "\\" + std::to_string(sampleId) + "\\" + std::to_string(a.ID) + "\\";
  for (const StoredDocument& d : docs.documents) text += "  " + relative + d.name + "\n";
  text += Cp("Описание: ") + a.DESCR + "\n";
  const int count = cfg.ResultCount(a.TYPE);
  // Bounded by the configured count and by kResultCount, whichever is smaller. A result without a
  // value keeps its line, with nothing after the equals sign.
  for (int i = 0; i < count && i < kResultCount; ++i) {
    const double v = a.RES[static_cast<size_t>(i)];
    text += cfg.ResultName(a.TYPE, i) + "=" + (IsNoValue(v) ? std::string() : FormatG(v)) + "\n";
  }
  out += CrLf(text);

  for (int i = 0; i < docs.count(); ++i) {
    std::error_code cec;
    const fs::path target = fs::path(folder) / docs.documents[static_cast<size_t>(i)].file;
    // Files from an earlier export are overwritten, and one failed copy does not keep the
    // remaining documents from being tried.
    if (fs::copy_file(docs.PathOf(i), target, fs::copy_options::overwrite_existing, cec) && !cec)
      ++tally.copied;
    else
      ++tally.failed;
  }
}

bool WriteReportFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the CR LF pairs as built; text mode on Windows would add a second CR to
  // each.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closed before the state is tested, so a failure while flushing the last buffered data is also
  // returned as false.
  f.close();
  return static_cast<bool>(f);
}

}  // namespace kovra
