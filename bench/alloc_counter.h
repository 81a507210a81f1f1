// Counts the calls of the global allocation functions of the program that links
// alloc_counter.cpp, which replaces them: a benchmark reads the counts around the
// code it measures. The program runs on one thread, so plain counters do.
#pragma once

#include <cstddef>

namespace bench {

struct AllocationCounts {
    std::size_t allocations;
    std::size_t releases;
};

// Calls of operator new (every form) and of operator delete with a non-null pointer
// since the program started.
AllocationCounts CurrentAllocationCounts();

}  // namespace bench
