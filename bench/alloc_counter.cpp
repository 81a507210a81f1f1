/*
 * Routes the replaced global operator new and delete through Allocate and Release, which sit on
 * malloc and free and move one counter per call. CurrentAllocationCounts copies both counters out,
 * so a caller subtracts two readings.
 */
#include "bench/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {

// Never reset: only differences between readings describe a stretch of code.
std::size_t allocations = 0;
std::size_t releases = 0;

void* Allocate(std::size_t size) {
    ++allocations;
    // malloc(0) may give null; operator new must give a distinct pointer.
    void* block = std::malloc(size ? size : 1);
    // Running out of memory ends a benchmark; nothing here throws.
    if (!block) std::abort();
    return block;
}

void Release(void* block) {
    // Deleting null is legal and frees nothing, so counting it would make releases outrun
    // allocations.
    if (!block) return;
    ++releases;
    std::free(block);
}

}  // namespace

namespace bench {

AllocationCounts CurrentAllocationCounts() {
    return {allocations, releases};
}

}  // namespace bench

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// Shares Allocate, so even this form aborts when memory runs out instead of returning null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
