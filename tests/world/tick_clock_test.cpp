#include "world/tick_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ClockCase {
    const char* name;
    std::uint32_t now;
    std::uint32_t lastTick;
    bool due;
};

TEST(TickClock, TicksOnlyAfterMoreThan100Milliseconds) {
    const ClockCase cases[] = {
        {"same instant", 5000, 5000, false},
        {"1 ms", 5001, 5000, false},
        {"exactly 100 ms", 5100, 5000, false},
        {"101 ms", 5101, 5000, true},
        {"a long pause", 3600000, 5000, true},
        {"from the clock's start", 101, 0, true},
        {"100 ms from the clock's start", 100, 0, false},
        // The tick count wrapped past 2^32 - 1 between the two readings.
        {"wrap, 100 ms", 50, 0xFFFFFFFFu - 49, false},
        {"wrap, 101 ms", 51, 0xFFFFFFFFu - 49, true},
        {"wrap to exactly 0, 101 ms", 0, 0xFFFFFFFFu - 100, true},
        {"last tick at the largest value, 100 ms", 99, 0xFFFFFFFFu, false},
        {"last tick at the largest value, 101 ms", 100, 0xFFFFFFFFu, true},
        // A clock value just behind the last tick reads as almost 2^32 ms later: the
        // rule only ever looks forward.
        {"1 ms behind", 4999, 5000, true},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TickIsDue(c.now, c.lastTick), c.due)
            << "now " << c.now << ", last " << c.lastTick;
    }
}

TEST(TickClock, EveryLastTickValueHasItsBoundaryAt101) {
    // Around the wrap and at ordinary values alike, 100 ms is the last that does not tick.
    const std::uint32_t lastTicks[] = {
        0u, 1u, 99u, 100u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFF9Bu, 0xFFFFFF9Cu, 0xFFFFFFFFu};
    for (std::uint32_t last : lastTicks) {
        SCOPED_TRACE(last);
        for (std::uint32_t elapsed = 0; elapsed <= 100; ++elapsed)
            ASSERT_FALSE(TickIsDue(last + elapsed, last)) << "after " << elapsed << " ms";
        EXPECT_TRUE(TickIsDue(last + 101, last));
        EXPECT_TRUE(TickIsDue(last + 0xFFFFFFFFu, last));
    }
}

}  // namespace
