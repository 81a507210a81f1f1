#include "platform/platform.h"

#ifndef _WIN32
#include <chrono>
#endif

namespace platform {

RandomSource randomOverride = nullptr;

#ifdef _WIN32

std::uint32_t GetTickCount() {
    return ::GetTickCount();
}

int rand() {
    return randomOverride ? randomOverride() : std::rand();
}

void srand(unsigned seed) {
    std::srand(seed);
}

#else

std::uint32_t GetTickCount() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
}

// A linear congruential generator with the C runtime's contract: 15-bit results,
// the same sequence for the same seed, seed 1 before any srand.
namespace {
std::uint32_t randomState = 1;
}

int rand() {
    if (randomOverride) return randomOverride();
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7fff);
}

void srand(unsigned seed) {
    randomState = seed;
}

#endif

}  // namespace platform
