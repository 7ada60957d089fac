#pragma once
// A search's records are a hundred megabytes written once into fresh memory
// (a gigabyte at ten times today's data). On this kind of machine the first
// touch of each 4 KB page costs 10-16 µs, more than reading the rows; with
// transparent huge pages (2 MB a fault) it nearly vanishes. glibc asks the
// kernel for them only when its tunable says so at start-up, so the program
// starts itself once more with the tunable set.
#include <string>

namespace kovra {

// GLIBC_TUNABLES with the huge-page heap added ("glibc.malloc.hugetlb=1"),
// or "" when it is set already (a user's own value, 0 too, is kept).
std::string TunablesWithHugePages(const char* current);

// First thing in main, before any thread: executes the program's file again
// with the tunable added; returns only when nothing is to be done or the
// execution failed (the program then runs as it is).
void StartWithHugePageHeap(char** argv);

}  // namespace kovra
