// A large read's analyses in an arena of their own: in blocks marked for
// huge pages, given back when the read's last record goes, and never in
// the way of copies or of memory the arena gave out before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "data_fixture.h"
#include "db/combined.h"
#include "db/patients.h"
#include "db/record_arena.h"
#include "db/samples.h"

namespace kovra {
namespace {

// The VmFlags of the mapping that holds p, from /proc/self/smaps.
std::string FlagsOfMappingAt(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' ')) {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

TEST(RecordArena, AllocationsAreAlignedApartAndInHugePageBlocks) {
  struct Case {
    size_t bytes, alignment;
  } cases[] = {{1, 1}, {1720, 8}, {3, 16}, {1720 * 3, 64}, {size_t{5} << 20, 8}, {24, 4096}, {size_t{70} << 20, 8}};
  RecordArena* arena = RecordArena::Open();
  std::vector<std::pair<char*, size_t>> given;
  for (const Case& c : cases) {
    char* p = static_cast<char*>(arena->allocate(c.bytes, c.alignment));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u) << c.bytes;
    std::memset(p, 0x5a, c.bytes);
    for (const auto& [q, n] : given) EXPECT_TRUE(p + c.bytes <= q || q + n <= p) << c.bytes << " overlaps " << n;
    EXPECT_NE(FlagsOfMappingAt(p).find(" hg"), std::string::npos) << c.bytes << ": " << FlagsOfMappingAt(p);
    given.emplace_back(p, c.bytes);
  }
  EXPECT_GE(arena->MappedBytes(), (size_t{75} << 20));
  EXPECT_EQ(arena->MappedBytes() % (size_t{2} << 20), 0u);
  for (const auto& [p, n] : given) EXPECT_EQ(static_cast<unsigned char>(p[n - 1]), 0x5a);
  for (size_t i = 0; i < given.size(); ++i) arena->deallocate(given[i].first, cases[i].bytes, cases[i].alignment);
  EXPECT_GT(arena->MappedBytes(), 0u) << "the read still holds it";
  const size_t spare = RecordArena::SpareBytes();
  arena->Close();
  EXPECT_EQ(arena->MappedBytes(), 0u);
  const size_t kept = RecordArena::SpareBytes();
  EXPECT_GE(kept, spare + (size_t{75} << 20)) << "handed back, kept for the next read";
  // The next read writes into the same room, still marked for huge pages.
  RecordArena* next = RecordArena::Open();
  char* p = static_cast<char*>(next->allocate(1720, 8));
  EXPECT_NE(FlagsOfMappingAt(p).find(" hg"), std::string::npos);
  EXPECT_LT(RecordArena::SpareBytes(), kept);
  std::memset(p, 1, 1720);
  next->deallocate(p, 1720, 8);
  next->Close();
}

TEST(RecordArena, AnEmptyListThatNamesADrainedArenaMayStillGrow) {
  RecordArena* arena = RecordArena::Open();
  auto stale = std::make_unique<AnalysisList>(arena);  // as a moved-from record's list
  {
    AnalysisList kept(arena);
    kept.emplace_back();
    arena->Close();
    EXPECT_GT(arena->MappedBytes(), 0u);
  }
  EXPECT_EQ(arena->MappedBytes(), 0u);
  stale->resize(3);
  (*stale)[2].ID = 7;
  EXPECT_GT(arena->MappedBytes(), 0u);
  RecordArena* next = RecordArena::Open();  // perhaps the same arena, used again
  {
    AnalysisList other(next);
    other.resize(2);
    other[1].ID = 9;
    EXPECT_EQ((*stale)[2].ID, 7u);
  }
  stale.reset();
  next->Close();
  EXPECT_EQ(arena->MappedBytes(), 0u);
  EXPECT_EQ(next->MappedBytes(), 0u);
}

class ArenaReads : public test::DataTest {};

// Each large read puts its analyses in one arena that goes back to the
// kernel with the records; copies, and the analyses a page holds apart,
// live on the ordinary heap.
TEST_F(ArenaReads, ARecordsAnalysesLiveInItsReadsArenaUntilTheRecordsGo) {
  PatientRecord p = test::MakePatient("Арена");
  ASSERT_EQ(InsertPatient(p), 0);
  for (int i = 0; i < 3; ++i) {
    SampleRecord s = test::MakeSample(p.ID, 2 + i);
    ASSERT_EQ(InsertSample(s, admin(), 1), 0);
  }
  using Read = std::function<std::vector<SampleRecord>()>;
  const std::pair<const char*, Read> reads[] = {
      {"samples",
       [&] {
         std::vector<SampleRecord> s;
         int n = 0;
         EXPECT_EQ(SelectSamples(SampleFilter{}, admin(), s, n), 0);
         return s;
       }},
      {"combined",
       [&] {
         PatientFilter pf;
         InitPatientFilter(pf);
         std::vector<SampleRecord> s;
         std::vector<PatientRecord> ps;
         int n = 0, m = 0;
         EXPECT_EQ(SelectCombined(admin(), pf, SampleFilter{}, s, n, ps, m), 0);
         return s;
       }},
  };
  for (const auto& [name, read] : reads) {
    std::vector<SampleRecord> samples = read();
    ASSERT_EQ(samples.size(), 3u) << name;
    auto* arena = dynamic_cast<RecordArena*>(samples[0].analyses.get_allocator().resource());
    ASSERT_NE(arena, nullptr) << name;
    for (const SampleRecord& s : samples) {
      EXPECT_EQ(s.analyses.get_allocator().resource(), arena) << name;
      EXPECT_NE(FlagsOfMappingAt(s.analyses.data()).find(" hg"), std::string::npos) << name;
    }
    EXPECT_GT(arena->MappedBytes(), 0u) << name;
    const std::vector<SampleRecord> copy = samples;
    EXPECT_EQ(copy, samples) << name;
    EXPECT_EQ(copy[0].analyses.get_allocator().resource(), std::pmr::get_default_resource()) << name;
    samples.pop_back();
    EXPECT_GT(arena->MappedBytes(), 0u) << name;
    samples.clear();
    EXPECT_EQ(arena->MappedBytes(), 0u) << name;
  }
  EXPECT_TRUE(capture->LogLines().empty());
}

}  // namespace
}  // namespace kovra
