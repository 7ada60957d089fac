#include "db/records.h"

#include <cstring>
#include <new>

#include "config/configuration.h"
#include "config/numbers.h"
#include "db/dblog.h"

namespace kovra {
namespace {

// Column texts as the decoders read them: NULL reads as empty, 0 or 0-0-0.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

DbDate Date(const char* s) {
  DbDate d;
  ParseSqlDate(s, d);
  return d;
}

int OutOfMemory() {
  LogLine("Failed to allocate memory");
  return -1;
}

void DecodeAnalysis(AnalysisRecord& a, MYSQL_ROW row, int first) {
  a.DESCR = Text(row[first + 4]);
  a.EXTRADESCR = Text(row[first + 5]);
  a.ID = U64OrZero(row[first]);
  a.SID = U64OrZero(row[first + 1]);
  a.TYPE = IntOrZero(row[first + 2]);
  a.ADATE = Date(row[first + 3]);
  a.RESPRES = IntOrZero(row[first + 6]);
  for (int i = 0; i < kResultCount; ++i) a.RES[static_cast<size_t>(i)] = DoubleOrZero(row[first + 7 + i]);
}

void DecodeSample(SampleRecord& s, MYSQL_ROW row, int first) {
  s.LOCDESCR = Text(row[first + 8]);
  s.DESCR = Text(row[first + 9]);
  s.ID = U64OrZero(row[first]);
  s.TYPE = IntOrZero(row[first + 1]);
  s.SOURCETYPE = IntOrZero(row[first + 2]);
  s.SDATE = Date(row[first + 3]);
  s.RDATE = Date(row[first + 4]);
  s.RNAQ = DoubleOrZero(row[first + 5]);
  s.RIN = DoubleOrZero(row[first + 6]);
  s.LOCATION = IntOrZero(row[first + 7]);
  s.SFORM = IntOrZero(row[first + 10]);
  s.PATID = U64OrZero(row[first + 11]);
  s.LOCTYPE = IntOrZero(row[first + 12]);
  s.STORDATE = Date(row[first + 13]);
}

// Zero-padded to at least `digits` digits, a minus sign in front.
std::string Padded(int32_t v, size_t digits) {
  uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  std::string s = std::to_string(mag);
  if (s.size() < digits) s.insert(0, digits - s.size(), '0');
  return v < 0 ? "-" + s : s;
}

const std::string& CodeText(CodeListId shortList, CodeListId countList, int32_t code) {
  static const std::string empty;
  const Configuration& cfg = AppConfig();
  if (code < 0 || code >= cfg.list(countList).count || code >= kCodeListSize) return empty;
  return cfg.list(shortList)[code];
}

}  // namespace

void ParseSqlDate(const char* text, DbDate& date) {
  date = DbDate{};
  if (!text) return;
  date.year = IntOrZero(text);
  const char* dash = std::strchr(text, '-');
  if (!dash) return;
  date.month = IntOrZero(dash + 1);
  dash = std::strchr(dash + 1, '-');
  if (dash) date.day = IntOrZero(dash + 1);
}

int DecodePatientRow(MYSQL_ROW row, PatientRecord& r) {
  try {
    r.ID = U64OrZero(row[0]);
    r.SEX = IntOrZero(row[5]);
    r.DIAG = IntOrZero(row[6]);
    r.CUR_STATUS = IntOrZero(row[11]);
    r.BDATE = Date(row[4]);
    r.DIAG_DATE = Date(row[8]);
    r.ST_DATE = Date(row[10]);
    r.LNAME = Text(row[1]);
    r.FNAME = Text(row[2]);
    r.MNAME = Text(row[3]);
    r.DIAG_DESCR = Text(row[7]);
    r.COMMENT = Text(row[9]);
  } catch (const std::bad_alloc&) {
    r.LNAME.clear(), r.FNAME.clear(), r.MNAME.clear(), r.DIAG_DESCR.clear(), r.COMMENT.clear();
    return OutOfMemory();
  }
  return 0;
}

int DecodeSampleRow(std::vector<SampleRecord>& samples, MYSQL_ROW row, int first) {
  if (!samples.empty() && U64OrZero(row[first]) == samples.back().ID)
    return AppendAnalysisRow(samples.back(), row, first + 14);
  try {
    // The previous sample is complete: keep only the room its analyses use.
    if (!samples.empty()) samples.back().analyses.shrink_to_fit();
    samples.emplace_back();
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  try {
    DecodeSample(samples.back(), row, first);
  } catch (const std::bad_alloc&) {
    // The record stays counted with empty texts; the caller's release covers it.
    samples.back().LOCDESCR.clear(), samples.back().DESCR.clear();
    return OutOfMemory();
  }
  return AppendAnalysisRow(samples.back(), row, first + 14);
}

int AppendAnalysisRow(SampleRecord& sample, MYSQL_ROW row, int first) {
  if (!row[first]) return 0;
  try {
    sample.analyses.emplace_back();
    DecodeAnalysis(sample.analyses.back(), row, first);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  return 0;
}

void CopyPatientRecord(PatientRecord& target, const PatientRecord& source) {
  if (&target != &source) target = source;
}

void CopySampleRecord(SampleRecord& target, const SampleRecord& source) {
  if (&target != &source) target = source;
}

void ResetSampleRecord(SampleRecord& record) {
  record = SampleRecord{};
  record.SDATE = record.RDATE = DbDate{1900, 1, 1};
}

void InitAnalysisRecord(AnalysisRecord& record) { record = AnalysisRecord{}; }

void ResetAnalysisRecord(AnalysisRecord& record) { record = AnalysisRecord{}; }

std::string FormatListDate(const DbDate& d) {
  return Padded(d.day, 2) + "." + Padded(d.month, 2) + "." + Padded(d.year, 4);
}

std::string PatientDiagText(const PatientRecord& p) {
  return CodeText(DiagnosisShort, Diagnosis, p.DIAG);
}

std::string PatientStatusText(const PatientRecord& p) {
  return CodeText(PatientStatusShort, PatientStatusShort, p.CUR_STATUS);
}

}  // namespace kovra
