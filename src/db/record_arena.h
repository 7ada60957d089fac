#pragma once
// Where a large read's analyses live: blocks of their own, mapped in
// steps of 2 MB and marked for transparent huge pages, so that the hundred
// megabytes a search writes once (a gigabyte at ten times today's data)
// cost a page fault per 2 MB instead of one per 4 KB. The blocks go back to
// the kernel (MADV_FREE: it takes the pages when it needs them) when the
// last record of the read is freed, typically when the window that holds
// them closes, and the next read reuses what the kernel has not taken; the
// rest of the program keeps malloc as it is.
#include <cstddef>
#include <memory_resource>
#include <mutex>
#include <vector>

namespace kovra {

class RecordArena final : public std::pmr::memory_resource {
 public:
  // An arena for one read, held by the read until Close: an arena whose
  // records are all gone is used again (records moved out of a read keep
  // the arena they came from, so it is never deleted).
  static RecordArena* Open();
  void Close();
  // Bytes the arena holds now, and the bytes of drained arenas' blocks
  // handed back but still mapped for the next read (for tests and the bench).
  size_t MappedBytes();
  static size_t SpareBytes();

 private:
  RecordArena() = default;
  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void* p, size_t bytes, size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
  void Release();  // the blocks go when nothing is held

  std::mutex lock_;
  struct Block {
    char* start;
    size_t size;
  };
  std::vector<Block> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t held_ = 0;     // live allocations, and the read's own hold until Close
  bool idle_ = false;   // in the list of arenas to use again
};

}  // namespace kovra
