// What both shells call (world/frame.h): the tick that is due, the ticks a minimised
// window goes on running made up at once, the world drawn into a device context, and
// the key latch.
#include "world/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/world/tick_test_support.h"
#include "world/tick_clock.h"

namespace {

// Draws: speed 25 (16384), heading 90 (8192); speed 0; kinds Vunsel (1) and Brimto (5).
constexpr int speed25 = 16384;
constexpr int heading90 = 8192;
constexpr int kindVunsel = 1;
constexpr int kindBrimto = 5;

class FrameTest : public TickTest {};

TEST_F(FrameTest, RunsATickOnlyOnceOneIsDueAndHandsItsRunnersTheClock) {
    Name* glyph = SpawnOne(100, 100, speed25, heading90, kindVunsel);
    const std::uint32_t last = lastTickTime;
    spacePressed = 1;

    EXPECT_FALSE(RunDueTick(last + tickInterval));
    EXPECT_EQ(lastTickTime, last);
    EXPECT_EQ(spacePressed, 1) << "a tick ran 100 ms after the last";

    EXPECT_TRUE(RunDueTick(last + tickInterval + 1));
    EXPECT_EQ(lastTickTime, last + tickInterval + 1);
    EXPECT_EQ(spacePressed, 0) << "the tick did not run";
    EXPECT_EQ(static_cast<Moving*>(glyph)->lastTime, last + tickInterval + 1)
        << "the runners did not get the tick's clock";
}

struct CatchUpCase {
    const char* name;
    std::uint32_t last;
    std::uint32_t elapsed;
    std::uint32_t ticks;
};

TEST_F(FrameTest, CatchesUpOneTickEvery101MillisecondsAndNoMore) {
    const CatchUpCase cases[] = {
        {"nothing due", 5000, 0, 0},
        {"100 ms", 5000, 100, 0},
        {"101 ms", 5000, 101, 1},
        {"201 ms", 5000, 201, 1},
        {"202 ms", 5000, 202, 2},
        {"20 s", 5000, 20000, 198},
        {"an hour", 5000, 3600000, 35643},
        {"20 s across the clock's wrap", 0xFFFFFFFFu - 1000, 20000, 198},
    };
    for (const CatchUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        lastTickTime = c.last;
        EXPECT_EQ(CatchUpTicks(c.last + c.elapsed), c.ticks);
        EXPECT_EQ(lastTickTime, static_cast<std::uint32_t>(c.last + c.ticks * (tickInterval + 1)));
        EXPECT_FALSE(TickIsDue(c.last + c.elapsed, lastTickTime)) << "a tick is still due";
    }
}

// The phase of a fan after steps steps from 0, as the fan takes them.
double PhaseAfter(int steps) {
    double phase = 0.0;
    for (int i = 0; i < steps; ++i) {
        phase += Rays::phaseStep;
        if (phase > 0.7853981633974483) phase = 0.0;
    }
    return phase;
}

// Twenty seconds of a minimised window made up at once: the fan has taken its steps at
// its own pace and owes none, and the moving glyph is where the elapsed time puts it.
TEST_F(FrameTest, AfterCatchingUpTheWorldIsWhereTwentySecondsOfTicksPutIt) {
    auto* fan = dynamic_cast<Brimto*>(SpawnOne(300, 200, 0, 0, kindBrimto));
    Name* mover = SpawnOne(100, 100, speed25, heading90, kindVunsel);
    ASSERT_TRUE(fan && mover);
    // The fan started at its owner's second run, the mover's release.
    const double fanStart = fan->rays.lastStepTime;
    ASSERT_EQ(fanStart, UnsignedToDouble(lastTickTime));
    const std::uint32_t start = lastTickTime;
    const std::uint32_t moverX = mover->x;

    const std::uint32_t ticks = CatchUpTicks(start + 20000);
    ASSERT_EQ(ticks, 198u);

    const int steps = static_cast<int>((lastTickTime - fanStart) / Rays::stepInterval);
    EXPECT_EQ(fan->rays.lastStepTime, fanStart + steps * Rays::stepInterval)
        << "the fan owes steps after the catch-up: it took one a tick, not one each 500 ms";
    EXPECT_DOUBLE_EQ(fan->rays.phase, PhaseAfter(steps));
    EXPECT_EQ(steps, 39);

    // 25 px/s to the right for the time from start to the last tick.
    const double travelled = 25.0 * (lastTickTime - start) / 1000.0;
    EXPECT_NEAR(mover->x, moverX + travelled, 1.0);
    EXPECT_EQ(mover->y, 100u);
}

// A drawable that notes each Draw: its slot and the device context it got.
struct Recorder : Drawable {
    int slot = 0;
    std::vector<int>* order = nullptr;
    HDC* dc = nullptr;
    void Draw(HDC target) override {
        order->push_back(slot);
        *dc = target;
    }
};

struct ExtentCase {
    const char* name;
    LONG width, height;
    std::uint32_t worldWidth, worldHeight;
};

TEST_F(FrameTest, DrawsEveryOccupiedSlotInOrderAndTakesTheExtentUnlessASideIsEmpty) {
    const ExtentCase cases[] = {
        {"a client area", 640, 480, 640, 480},
        {"one pixel", 1, 1, 1, 1},
        {"no width", 0, 480, startWidth, 480},
        {"no height", 640, 0, 640, startHeight},
        {"nothing at all, as a minimised window", 0, 0, startWidth, startHeight},
    };
    const int slots[] = {0, 5, 99};
    std::vector<int> order;
    HDC seen = nullptr;
    Recorder recorders[3];
    for (int i = 0; i < 3; ++i) {
        recorders[i].slot = slots[i];
        recorders[i].order = &order;
        recorders[i].dc = &seen;
    }
    HDC dc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x1234));
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartWorld();
        for (int i = 0; i < 3; ++i) drawables[slots[i]] = &recorders[i];
        order.clear();
        seen = nullptr;
        DrawWorld(dc, c.width, c.height);
        EXPECT_EQ(worldWidth, c.worldWidth);
        EXPECT_EQ(worldHeight, c.worldHeight);
        EXPECT_EQ(order, (std::vector<int>{0, 5, 99}));
        EXPECT_EQ(seen, dc);
    }
    for (int slot : slots) drawables[slot] = nullptr;
}

struct KeyCase {
    const char* name;
    std::uintptr_t key;
    bool enter, space;
};

TEST_F(FrameTest, LatchesEnterAndSpaceByTheirWholeCodeAndNothingElse) {
    const KeyCase cases[] = {
        {"Enter", 13, true, false},
        {"Space", 32, false, true},
        {"Escape", 27, false, false},
        {"A", 65, false, false},
        {"no key", 0, false, false},
        {"Enter's code with a high bit", 0x1000D, false, false},
        {"Space's code with a high bit", 0x10020, false, false},
        {"the highest code", static_cast<std::uintptr_t>(-1), false, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearInput();
        EXPECT_EQ(LatchKey(c.key), c.enter || c.space);
        EXPECT_EQ(enterPressed, c.enter ? 1 : 0);
        EXPECT_EQ(spacePressed, c.space ? 1 : 0);
        EXPECT_EQ(leftClicked + rightClicked, 0);
    }
    // A latch already set stays set, once: a second Enter is the same flag.
    ClearInput();
    LatchKey(13);
    LatchKey(13);
    EXPECT_EQ(enterPressed, 1);
}

}  // namespace
