#include "db/record_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace kovra {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kFirstBlock = kHugePage;
constexpr size_t kLargestBlock = size_t{64} << 20;  // the next block doubles up to this

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// A mapping aligned to a huge page, so the kernel can back all of it with them.
char* MapBlock(size_t size) {
  void* p = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  char* raw = static_cast<char*>(p);
  char* start = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(raw), kHugePage));
  if (start > raw) munmap(raw, static_cast<size_t>(start - raw));
  if (char* tail = start + size; tail < raw + size + kHugePage) munmap(tail, static_cast<size_t>(raw + size + kHugePage - tail));
  madvise(start, size, MADV_HUGEPAGE);  // a hint: without it the block works as well
  return start;
}

std::mutex poolLock;
std::vector<RecordArena*>& Idle() {
  static auto* idle = new std::vector<RecordArena*>();  // lives as long as the arenas
  return *idle;
}

// Blocks of drained arenas, handed back with MADV_FREE: the kernel takes
// their pages whenever it needs memory, without writing them anywhere, and
// until then the next read writes into them without the kernel clearing
// fresh pages first (a tenth of a second per 100 MB here, more than the
// read's own decoding). Beyond kSpareMost they are unmapped at once.
constexpr size_t kSpareMost = size_t{2} << 30;
struct SpareBlocks {
  std::vector<std::pair<char*, size_t>> blocks;
  size_t bytes = 0;
};
SpareBlocks& Spare() {
  static auto* spare = new SpareBlocks();
  return *spare;
}

// A spare block of at least `size` bytes (the smallest), or a new mapping.
std::pair<char*, size_t> TakeBlock(size_t size) {
  {
    std::lock_guard<std::mutex> hold(poolLock);
    auto& blocks = Spare().blocks;
    auto best = blocks.end();
    for (auto it = blocks.begin(); it != blocks.end(); ++it)
      if (it->second >= size && (best == blocks.end() || it->second < best->second)) best = it;
    if (best != blocks.end()) {
      const auto block = *best;
      blocks.erase(best);
      Spare().bytes -= block.second;
      return block;
    }
  }
  return {MapBlock(size), size};
}

void GiveBack(char* start, size_t size) {
  {
    std::lock_guard<std::mutex> hold(poolLock);
    if (Spare().bytes + size <= kSpareMost && madvise(start, size, MADV_FREE) == 0) {
      Spare().blocks.emplace_back(start, size);
      Spare().bytes += size;
      return;
    }
  }
  munmap(start, size);
}

}  // namespace

RecordArena* RecordArena::Open() {
  RecordArena* arena = nullptr;
  {
    std::lock_guard<std::mutex> hold(poolLock);
    if (!Idle().empty()) arena = Idle().back(), Idle().pop_back();
  }
  if (!arena) arena = new RecordArena();
  std::lock_guard<std::mutex> hold(arena->lock_);
  arena->idle_ = false;
  ++arena->held_;
  return arena;
}

void RecordArena::Close() { Release(); }

size_t RecordArena::SpareBytes() {
  std::lock_guard<std::mutex> hold(poolLock);
  return Spare().bytes;
}

size_t RecordArena::MappedBytes() {
  std::lock_guard<std::mutex> hold(lock_);
  size_t n = 0;
  for (const Block& b : blocks_) n += b.size;
  return n;
}

void RecordArena::Release() {
  std::vector<Block> gone;
  bool toPool = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (--held_ != 0) return;
    gone.swap(blocks_);
    next_ = end_ = nullptr;
    toPool = !idle_;
    idle_ = true;
  }
  for (const Block& b : gone) GiveBack(b.start, b.size);
  if (!toPool) return;
  std::lock_guard<std::mutex> hold(poolLock);
  Idle().push_back(this);
}

void* RecordArena::do_allocate(size_t bytes, size_t alignment) {
  std::lock_guard<std::mutex> hold(lock_);
  char* at = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(next_), alignment));
  if (!next_ || at + bytes > end_) {
    const size_t grown = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size * 2, kLargestBlock);
    const size_t size = RoundUp(std::max(grown, bytes + alignment), kHugePage);
    blocks_.reserve(blocks_.size() + 1);
    const auto [start, taken] = TakeBlock(size);
    blocks_.push_back({start, taken});
    at = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(start), alignment));
    end_ = start + taken;
  }
  next_ = at + bytes;
  ++held_;
  return at;
}

// Room freed inside a block is not used again: a read's records are
// written once and freed together.
void RecordArena::do_deallocate(void*, size_t, size_t) { Release(); }

}  // namespace kovra
