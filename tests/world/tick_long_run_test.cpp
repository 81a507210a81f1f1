// A long seeded run of the tick with random input, extents and clock steps, the tables
// checked after every tick. The world draws from the generator itself (the C runtime's
// under Wine); the input comes from a generator of the test's own, so the two sequences
// never disturb each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/support/clear_input.h"
#include "tests/support/world_invariant.h"
#include "tests/world/tick_test_support.h"

namespace {

constexpr int longRunTicks = 100000;

struct Tally {
    int spawns = 0;
    int refusedFull = 0;
    int removals = 0;
    int reversals = 0;
    int scatters = 0;
    int clockWraps = 0;
    int longPauses = 0;
    int emptyWorlds = 0;
    std::size_t mostGlyphs = 0;
};

class LongRun {
  public:
    explicit LongRun(unsigned seed) : input_(seed) {}

    // Input for one tick, then the paint's extent and the frame loop's clock, as the
    // shell would give them.
    void Prepare(int tick, Tally& tally) {
        // Stretches of filling, emptying and mixing, so the world is full and empty
        // again and again.
        const int mood = (tick / 1500) % 3;
        const double left = mood == 0 ? 0.7 : mood == 1 ? 0.15 : 0.4;
        const double right = mood == 0 ? 0.1 : mood == 1 ? 0.6 : 0.4;
        if (Chance(left)) {
            leftClicked = 1;
            if (Chance(0.9)) {
                clickX = Between(0, static_cast<std::int32_t>(worldWidth) - 1);
                clickY = Between(0, static_cast<std::int32_t>(worldHeight) - 1);
            } else {  // anywhere a 16-bit click position can say
                clickX = Between(-32768, 32767);
                clickY = Between(-32768, 32767);
            }
        }
        if (Chance(right)) rightClicked = 1;
        if (Chance(0.03)) spacePressed = 1;
        if (Chance(0.03)) enterPressed = 1;
        tally.reversals += spacePressed;
        tally.scatters += enterPressed;

        if (Chance(0.01)) {
            const int size = Between(0, 9);
            // Never 0: the paint keeps both at least 1.
            worldWidth = size == 0 ? 1 : size == 1 ? Between(1, 5) : Between(20, 2000);
            worldHeight = size == 2 ? 1 : size == 3 ? Between(1, 5) : Between(20, 1500);
        }

        std::uint32_t step = Between(101, 130);
        if (Chance(0.02)) step = 0;
        if (Chance(0.003)) {
            step = Between(60 * 1000, 20 * 60 * 1000);  // minutes of a dragged window
            ++tally.longPauses;
        }
        if (Chance(0.0005)) step = static_cast<std::uint32_t>(input_());  // anything at all
        const std::uint32_t previous = lastTickTime;
        lastTickTime += step;
        if (lastTickTime < previous) ++tally.clockWraps;
    }

  private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(input_) < p; }
    std::int32_t Between(std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(input_);
    }

    std::mt19937 input_;
};

TEST(TickLongRun, AHundredThousandTicksKeepTheTablesSound) {
    ASSERT_EQ(platform::randomOverride, nullptr) << "the world draws from the generator";
    ReleaseRegisteredGlyphs();
    platform::srand(20261222u);
    StartWorld();
    ClearInput();
    // Close below 2^32, so the clock wraps early and again with the long steps.
    lastTickTime = 0xFFFFF000u;

    LongRun run(97u);
    Tally tally;
    TickWatch watch;
    for (int tick = 0; tick < longRunTicks; ++tick) {
        run.Prepare(tick, tally);
        const std::size_t before = RegisteredGlyphs().size();
        const bool left = leftClicked == 1;
        const bool right = rightClicked == 1;
        watch.BeforeTick();
        UpdateWorld();
        const std::string problem = watch.AfterTick();
        if (!problem.empty()) {
            FAIL() << "after tick " << tick << " (extent " << worldWidth << " by " << worldHeight
                   << ", clock " << lastTickTime << "): " << problem;
        }
        const std::size_t after = RegisteredGlyphs().size();
        if (left && before < tableSize) ++tally.spawns;
        if (left && before == tableSize) ++tally.refusedFull;
        if (right && (before > 0 || left)) ++tally.removals;
        if (after > tally.mostGlyphs) tally.mostGlyphs = after;
        if (after == 0) ++tally.emptyWorlds;
    }

    // The run went where it was meant to go.
    EXPECT_EQ(tally.mostGlyphs, static_cast<std::size_t>(tableSize));
    EXPECT_GT(tally.refusedFull, 100);
    EXPECT_GT(tally.emptyWorlds, 100);
    EXPECT_GT(tally.spawns, 10000);
    EXPECT_GT(tally.removals, 10000);
    EXPECT_GT(tally.reversals, 1000);
    EXPECT_GT(tally.scatters, 1000);
    EXPECT_GE(tally.clockWraps, 2);
    EXPECT_GT(tally.longPauses, 100);

    // Torn down through Name*, every glyph and fan is gone.
    ReleaseRegisteredGlyphs();
    EXPECT_TRUE(NothingLeaked());
}

}  // namespace
