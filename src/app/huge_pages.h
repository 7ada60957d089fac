#pragma once
// A search's records are a hundred megabytes written once into fresh memory
// (a gigabyte at ten times today's data). On this kind of machine the first
// touch of each 4 KB page costs 10-16 µs, more than reading the rows; with
// transparent huge pages (2 MB a fault) it nearly vanishes. glibc asks the
// kernel for them only when its tunable says so at start-up, so the program
// starts itself once more with the tunable set. And since fresh pages cost
// even so (the kernel clears each), what a read freed stays with the
// program for the next read.
#include <string>
#include <string_view>

namespace kovra {

// Whether GLIBC_TUNABLES names the tunable, whatever its value.
bool HasTunable(const char* tunables, std::string_view name);

// GLIBC_TUNABLES with the huge-page heap added ("glibc.malloc.hugetlb=1"),
// or "" when it is set already (a user's own value, 0 too, is kept).
std::string TunablesWithHugePages(const char* current);

// First thing in main, before any thread: executes the program's file again
// with the huge-page tunable added (the new image comes back here and finds
// it set; should the execution fail, the program runs on as it is), then
// keeps the freed heap. By default glibc gives the top of its heap back to
// the kernel as soon as 128 KB lie free there, and every search's records
// land in fresh pages again (about 130 ms of clearing per 100 MB on this
// kind of machine; at ten times today's data, a gigabyte of fresh pages
// took half of a search's client CPU). So what a read freed, up to
// kKeptWhileBusy, stays with the program until ReleaseFreedHeap. Blocks
// up to kLargestHeapBlock come from that heap too: glibc maps anything from
// 128 KB on by itself and unmaps it when freed, so the list of a search's
// samples (3.6 MB, 36 MB at ten times the data) took fresh pages in every
// read. And every thread allocates from that one heap, set before any
// thread starts: a reading thread that took over the arena of a thread
// that had ended put its records in that arena's own heaps, and the same
// read cost twice the client CPU it costs on the main thread. A user's own
// glibc.malloc.trim_threshold, mmap_threshold or arena_max is kept.
inline constexpr int kKeptWhileBusy = 0x7fffffff;  // 2 GB, the most glibc takes
inline constexpr size_t kLargestHeapBlock = size_t{64} << 20;
void SetUpHeap(char** argv);

// Gives the freed heap back to the kernel when more than kKeptFreeHeap of it
// lies free: the program calls it every kHeapReleaseIntervalMs, so the
// gigabyte a closed window freed at ten times today's data stays for the
// searches of the next minutes, not all day, while the hundred megabytes of
// today's searches stay for good. (glibc counts pages it gave back as free
// still: after a big search the smaller ones' pages go back too.)
inline constexpr size_t kKeptFreeHeap = size_t{256} << 20;
inline constexpr int kHeapReleaseIntervalMs = 2 * 60 * 1000;
void ReleaseFreedHeap();

}  // namespace kovra
