/*
 * Turns result rows into patient, sample and analysis records, and holds the orderings, resets and
 * texts that work on them. The decoders read columns by position from an offset, so the kind
 * arrays, the decoders and the tables' column order have to change together. For joined rows,
 * SampleRowDecoder collects the current sample's analyses in pending_, and Flush hands them over
 * when another sample's row comes or at Finish; until then the current sample lacks them. The row
 * functions log a failed allocation and return -1 instead of throwing.
 */
#include "db/records.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "config/configuration.h"
#include "config/numbers.h"
#include "db/dblog.h"

namespace kovra {
namespace {

int OutOfMemory() {
  LogLine("Failed to allocate memory");
  return -1;
}

// `first` is where the analysis begins in a joined row: after 14 sample columns DESCR is column 18
// and the results are columns 21 to 220. The texts, which may fail to allocate, are read before
// the numbers, so such a failure leaves the numbers at their defaults.
void DecodeAnalysis(AnalysisRecord& a, const Row& row, int first) {
  a.DESCR = row.Text(first + 4);
  a.EXTRADESCR = row.Text(first + 5);
  a.ID = row.Id(first);
  a.SID = row.Id(first + 1);
  a.TYPE = row.Int(first + 2);
  a.ADATE = row.Date(first + 3);
  a.RESPRES = row.Int(first + 6);
  for (int i = 0; i < kResultCount; ++i) a.RES[static_cast<size_t>(i)] = row.Double(first + 7 + i);
}

void DecodeSample(SampleRecord& s, const Row& row, int first) {
  s.LOCDESCR = row.Text(first + 8);
  s.DESCR = row.Text(first + 9);
  s.ID = row.Id(first);
  s.TYPE = row.Int(first + 1);
  s.SOURCETYPE = row.Int(first + 2);
  s.SDATE = row.Date(first + 3);
  s.RDATE = row.Date(first + 4);
  s.RNAQ = row.Double(first + 5);
  s.RIN = row.Double(first + 6);
  s.LOCATION = row.Int(first + 7);
  s.SFORM = row.Int(first + 10);
  s.PATID = row.Id(first + 11);
  s.LOCTYPE = row.Int(first + 12);
  s.STORDATE = row.Date(first + 13);
}

// The kinds of the columns the decoders above read, in table order.
constexpr ColumnKind I = ColumnKind::Integer, F = ColumnKind::Double, D = ColumnKind::Date, T = ColumnKind::Text;
// Each entry must match the accessor its decoder uses at that position: entry 4 is a date because
// DecodePatientRow reads BDATE with Date(4). In a binary read a wrong kind gives zero or an empty
// text, not an error.
constexpr std::array<ColumnKind, 12> kPatientKinds{I, T, T, T, D, I, I, T, D, T, D, I};
constexpr std::array<ColumnKind, 14> kSampleKinds{I, I, I, D, D, F, F, I, T, T, I, I, I, D};
constexpr auto kAnalysisKinds = [] {
  std::array<ColumnKind, 7 + kResultCount> k{I, I, I, D, T, T, I};
  // Entries not listed above start as Integer, the enum's zero value, so the 200 result columns
  // have to be set here; that makes 207 kinds.
  for (size_t i = 7; i < k.size(); ++i) k[i] = F;
  return k;
}();

const std::string& CodeText(CodeListId shortList, CodeListId countList, int32_t code) {
  return AppConfig().ShortName(shortList, countList, code);
}

}  // namespace

// Finds each part after the dash before it: "2012-03-05" gives 2012, 3, 5, while "2012-03" leaves
// the day 0. A null text gives 0-0-0, never the value `date` held before.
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

int DecodePatientRow(const Row& row, PatientRecord& r) {
  try {
    r.ID = row.Id(0);
    r.SEX = row.Int(5);
    r.DIAG = row.Int(6);
    r.CUR_STATUS = row.Int(11);
    r.BDATE = row.Date(4);
    r.DIAG_DATE = row.Date(8);
    r.ST_DATE = row.Date(10);
    r.LNAME = row.Text(1);
    r.FNAME = row.Text(2);
    r.MNAME = row.Text(3);
    r.DIAG_DESCR = row.Text(7);
    r.COMMENT = row.Text(9);
  } catch (const std::bad_alloc&) {
    // A failure may come between two texts, so all five are emptied rather than left half new and
    // half old. The ID, codes and dates are already read and stay.
    r.LNAME.clear(), r.FNAME.clear(), r.MNAME.clear(), r.DIAG_DESCR.clear(), r.COMMENT.clear();
    return OutOfMemory();
  }
  return 0;
}

int DecodeSampleRow(std::vector<SampleRecord>& samples, const Row& row, int first) {
  SampleRowDecoder decoder(samples);
  int rc = decoder.Add(row, first);
  // Finish runs even when Add failed, so whatever is pending still reaches its sample; Add's error
  // is the one reported.
  int finished = decoder.Finish();
  return rc != 0 ? rc : finished;
}

int AppendAnalysisRow(SampleRecord& sample, const Row& row, int first) {
  if (row.IsNull(first)) return 0;
  try {
    sample.analyses.emplace_back();
    DecodeAnalysis(sample.analyses.back(), row, first);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  return 0;
}

int SampleRowDecoder::Add(const Row& row, int first) {
  const int analysis = first + 14;
  const uint64_t id = row.Id(first);
  // `current_` is looked at only when the list has an entry, since it is 0 for an empty list too.
  // With rows of samples 7, 7, 9, 7 this branch runs at the first 7, at 9 and at the last 7, which
  // finds its old place through seen_.
  if (samples_.empty() || id != samples_[current_].ID) {
    // Has to come before current_ moves on, or the pending analyses would go to the wrong sample.
    if (int rc = Flush(); rc != 0) return rc;
    bool added = false;
    try {
      auto at = seen_.try_emplace(id, samples_.size());
      added = at.second;
      if (added) {
        try {
          SampleRecord& record = samples_.emplace_back();
          // The list is made anew with the arena: an allocator is a
          // vector's for life.
          std::destroy_at(&record.analyses);
          std::construct_at(&record.analyses, arena_);
        } catch (const std::bad_alloc&) {
          // Without the record the entry would point past the end of samples_, and a later row of
          // this ID would use it as an index.
          seen_.erase(at.first);
          throw;
        }
      }
      // An index, not a pointer: samples_ may move its records when it grows.
      current_ = at.first->second;
    } catch (const std::bad_alloc&) {
      return OutOfMemory();
    }
    if (added) {
      try {
        DecodeSample(samples_[current_], row, first);
      } catch (const std::bad_alloc&) {
        // The record stays counted with empty texts; the caller's release covers it.
        samples_[current_].LOCDESCR.clear(), samples_[current_].DESCR.clear();
        return OutOfMemory();
      }
    }
  }
  // A sample without analyses comes from the outer join as one row whose analysis columns are
  // NULL.
  if (row.IsNull(analysis)) return 0;
  const size_t before = pending_.size();
  try {
    DecodeAnalysis(pending_.emplace_back(), row, analysis);
  } catch (const std::bad_alloc&) {
    pending_.resize(before);  // a half-decoded analysis is not one of the sample's
    return OutOfMemory();
  }
  return 0;
}

int SampleRowDecoder::Finish() { return Flush(); }

int SampleRowDecoder::Flush() {
  if (pending_.empty()) return 0;
  AnalysisList& analyses = samples_[current_].analyses;
  const size_t count = pending_.size();
  // An arena never uses freed room again: there the list goes to the
  // sample as it is, room to spare and all, rather than into a copy.
  const bool arena = arena_ != std::pmr::get_default_resource();
  // The list is taken whole if no slot is unused. After a sample of 12 analyses there is room for
  // 12: the next 12 fill it and the list is handed over, while 9 are moved into room for exactly
  // 9, unless an arena is in use.
  if (analyses.empty() && (count == pending_.capacity() || arena)) {
    analyses = std::move(pending_);  // written once, where it stays
  } else {
    try {
      analyses.reserve(analyses.size() + count);
      analyses.insert(analyses.end(), std::make_move_iterator(pending_.begin()),
                      std::make_move_iterator(pending_.end()));
    } catch (const std::bad_alloc&) {
      pending_.clear();
      return OutOfMemory();
    }
  }
  // Starts a fresh list from the same resource, whether the old one was given away or only emptied
  // of its records' contents.
  pending_ = AnalysisList(arena_);
  try {
    pending_.reserve(count);
  } catch (const std::bad_alloc&) {
    // it grows as the next sample's analyses arrive
  }
  return 0;
}

// The first row of a patient makes the record; later ones are skipped without decoding. The test
// against the last patient saves the map lookup for consecutive rows, and seen_ catches a patient
// that comes back later.
int PatientRowGrouper::Add(const Row& row) {
  const uint64_t id = row.Id(0);
  if (!patients_.empty() && patients_.back().ID == id) return 0;
  try {
    auto [at, added] = seen_.try_emplace(id, patients_.size());
    if (!added) return 0;
    try {
      patients_.emplace_back();
    } catch (const std::bad_alloc&) {
      seen_.erase(at);
      throw;
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
  // If decoding fails, the record stays in the list with its numbers and empty texts.
  return DecodePatientRow(row, patients_.back());
}

namespace {

// One pass of comparisons is all that ordered records cost. The sort is stable, so records that
// compare equal keep the order they arrived in.
template <typename Records, typename Less>
void OrderBy(Records& records, Less less) {
  if (!std::is_sorted(records.begin(), records.end(), less)) std::stable_sort(records.begin(), records.end(), less);
}

void OrderAnalyses(std::vector<SampleRecord>& samples) {
  for (SampleRecord& s : samples)
    OrderBy(s.analyses, [](const AnalysisRecord& a, const AnalysisRecord& b) { return a.ID < b.ID; });
}

}  // namespace

void OrderSamples(std::vector<SampleRecord>& samples) {
  OrderBy(samples, [](const SampleRecord& a, const SampleRecord& b) { return a.ID < b.ID; });
  OrderAnalyses(samples);
}

void OrderSamplesByPatient(std::vector<SampleRecord>& samples) {
  OrderBy(samples, [](const SampleRecord& a, const SampleRecord& b) {
    // Sample 12 of patient 4 comes before sample 3 of patient 7; the sample's own ID decides only
    // within one patient.
    return a.PATID != b.PATID ? a.PATID < b.PATID : a.ID < b.ID;
  });
  OrderAnalyses(samples);
}

void OrderPatients(std::vector<PatientRecord>& patients) {
  OrderBy(patients, [](const PatientRecord& a, const PatientRecord& b) { return a.ID < b.ID; });
}

std::span<const ColumnKind> PatientColumnKinds() { return kPatientKinds; }
std::span<const ColumnKind> SampleColumnKinds() { return kSampleKinds; }
std::span<const ColumnKind> AnalysisColumnKinds() { return kAnalysisKinds; }

// The tables must be given in the order the SELECT lists them. Samples then analyses gives 14 +
// 207 = 221 kinds, with the analysis starting at 14, where SampleRowDecoder::Add looks for it.
std::vector<ColumnKind> JoinedColumnKinds(std::initializer_list<std::span<const ColumnKind>> tables) {
  std::vector<ColumnKind> kinds;
  for (auto t : tables) kinds.insert(kinds.end(), t.begin(), t.end());
  return kinds;
}

void CopyPatientRecord(PatientRecord& target, const PatientRecord& source) {
  if (&target != &source) target = source;
}

// Copies the analyses as well. Assignment leaves a pmr vector's allocator alone, so the copies are
// allocated from the target's resource, not from the source's arena.
void CopySampleRecord(SampleRecord& target, const SampleRecord& source) {
  if (&target != &source) target = source;
}

void ResetSampleRecord(SampleRecord& record) {
  // STORDATE stays 0-0-0, and the analysis list is emptied but keeps its memory resource.
  record = SampleRecord{};
  record.SDATE = record.RDATE = DbDate{1900, 1, 1};
}

// Not all zeros: the constructor fills the results with NO_VALUE, and ADATE starts at 1900-1-1.
void InitAnalysisRecord(AnalysisRecord& record) { record = AnalysisRecord{}; }

void ResetAnalysisRecord(AnalysisRecord& record) { record = AnalysisRecord{}; }

void AppendPadded(std::string& out, int32_t v, int width) {
  char digits[16];
  // Widened before negating, because the magnitude of -2147483648 does not fit 32 bits. The sign
  // is not counted in the width: -5 at width 2 gives "-05", and 2012 at width 2 is written whole.
  auto r = std::to_chars(digits, digits + sizeof digits, v < 0 ? -static_cast<int64_t>(v) : v);
  if (v < 0) out += '-';
  for (int n = static_cast<int>(r.ptr - digits); n < width; ++n) out += '0';
  out.append(digits, r.ptr);
}

// Lists and reports write a date for every row: no temporaries.
void AppendListDate(std::string& out, const DbDate& d, int yearDigits) {
  AppendPadded(out, d.day, 2);
  out += '.';
  AppendPadded(out, d.month, 2);
  out += '.';
  AppendPadded(out, d.year, yearDigits);
}

// "No date" is not special here: 0-0-0 gives "00.00.0000", not an empty text.
std::string FormatListDate(const DbDate& d) {
  std::string text;
  AppendListDate(text, d);
  return text;
}

std::string PatientDiagText(const PatientRecord& p) {
  return CodeText(DiagnosisShort, Diagnosis, p.DIAG);
}

std::string PatientSexLetter(uint32_t sex) { return sex == 0 ? "\xCC" : "\xC6"; }  // М, Ж

std::string PatientStatusText(const PatientRecord& p) {
  return CodeText(PatientStatusShort, PatientStatusShort, p.CUR_STATUS);
}

}  // namespace kovra
