#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "entities/ray_fan.h"

namespace {

constexpr double two32 = 4294967296.0;
constexpr double phaseStep = 0.09827477042468104;

// The eight phases, each the previous one plus the step, as the fan accumulates them.
const double phases[8] = {0.0,
                          0.09827477042468104,
                          0.19654954084936208,
                          0.2948243112740431,
                          0.39309908169872415,
                          0.4913738521234052,
                          0.5896486225480863,
                          0.6879233929727673};

class FanTiming : public ::testing::Test {
  protected:
    // Counts the steps one call takes (at most one).
    int Run(std::uint32_t now) {
        double before = fan.lastStepTime;
        fan.RunOnce(now);
        return fan.lastStepTime != before && before != 0.0 ? 1 : 0;
    }

    std::uint32_t ownerY = 0;
    std::uint32_t ownerX = 0;
    Rays fan{&ownerY, &ownerX};
};

TEST_F(FanTiming, StepsWhenFiveHundredMillisecondsHavePassed) {
    const std::uint32_t t = 10000;
    fan.RunOnce(t);
    EXPECT_EQ(10000.0, fan.lastStepTime);
    EXPECT_EQ(0.0, fan.phase);

    fan.RunOnce(t + 499);
    EXPECT_EQ(10000.0, fan.lastStepTime);
    EXPECT_EQ(0.0, fan.phase);

    fan.RunOnce(t + 500);  // equality is due
    EXPECT_EQ(10500.0, fan.lastStepTime);
    EXPECT_EQ(phaseStep, fan.phase);
}

TEST_F(FanTiming, StepTimeAdvancesByTheIntervalNotToTheClock) {
    fan.RunOnce(10000);
    fan.RunOnce(10730);
    EXPECT_EQ(10500.0, fan.lastStepTime);
    fan.RunOnce(10999);
    EXPECT_EQ(10500.0, fan.lastStepTime);
    fan.RunOnce(11000);
    EXPECT_EQ(11000.0, fan.lastStepTime);
}

// After a pause, one step per call until the fan has caught up with the clock.
TEST_F(FanTiming, CatchesUpOneStepPerCallAfterAPause) {
    const std::uint32_t t = 20000;
    fan.RunOnce(t);
    struct Call {
        std::uint32_t after;
        double lastStepTime;
        double phase;
    };
    const Call calls[] = {
        {1700, t + 500.0, phases[1]},  {1800, t + 1000.0, phases[2]}, {1900, t + 1500.0, phases[3]},
        {2000, t + 2000.0, phases[4]}, {2100, t + 2000.0, phases[4]}, {2400, t + 2000.0, phases[4]},
        {2500, t + 2500.0, phases[5]},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE("call " + std::to_string(call.after) + " ms after the start");
        fan.RunOnce(t + call.after);
        EXPECT_EQ(call.lastStepTime, fan.lastStepTime);
        EXPECT_EQ(call.phase, fan.phase);
    }
}

TEST_F(FanTiming, EighthStepReturnsThePhaseToZero) {
    std::uint32_t now = 5000;
    fan.RunOnce(now);
    for (int step = 1; step <= 16; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        now += 500;
        fan.RunOnce(now);
        EXPECT_EQ(phases[step % 8], fan.phase);
    }
}

// A clock value of 0 is indistinguishable from "not started"; the first non-zero one
// starts the fan and only records the time, however late it is.
TEST_F(FanTiming, StartsOnTheFirstNonZeroClock) {
    fan.RunOnce(0);
    EXPECT_EQ(0.0, fan.lastStepTime);
    fan.RunOnce(0);
    EXPECT_EQ(0.0, fan.lastStepTime);
    fan.RunOnce(700);
    EXPECT_EQ(700.0, fan.lastStepTime);
    EXPECT_EQ(0.0, fan.phase);
    fan.RunOnce(1199);
    EXPECT_EQ(0.0, fan.phase);
    fan.RunOnce(1200);
    EXPECT_EQ(1200.0, fan.lastStepTime);
    EXPECT_EQ(phaseStep, fan.phase);
}

// Ticks a little more than 100 ms apart, as the frame loop gives them, across the
// point where the 32-bit clock wraps: steps stay one per 500 ms of clock time and
// each lands on the first tick at or after its due time.
TEST_F(FanTiming, KeepsStepsEvenAcrossTheClockWrap) {
    const double start = two32 - 3000.0;  // true time, beyond 32 bits after the wrap
    double trueNow = start;
    fan.RunOnce(static_cast<std::uint32_t>(trueNow));
    double due = start + 500.0;
    int steps = 0;
    int stepsAfterWrap = 0;
    for (int tick = 0; tick < 100; ++tick) {
        trueNow += 103.0;
        std::uint32_t now = static_cast<std::uint32_t>(static_cast<std::uint64_t>(trueNow));
        SCOPED_TRACE("tick at clock " + std::to_string(now));
        double phaseBefore = fan.phase;
        fan.RunOnce(now);
        bool stepped = fan.phase != phaseBefore;
        EXPECT_EQ(trueNow >= due, stepped);
        if (stepped) {
            due += 500.0;
            ++steps;
            if (trueNow >= two32) ++stepsAfterWrap;
        }
    }
    // 10.3 s of clock time: twenty steps, the last fifteen (due from 2^32 on) after the wrap.
    EXPECT_EQ(20, steps);
    EXPECT_EQ(15, stepsAfterWrap);
}

struct WrapCase {
    const char* name;
    double lastStepTime;  // where the fan stood before the call
    std::uint32_t now;
    bool steps;
    double lastStepTimeAfter;
};

const WrapCase wrapCases[] = {
    {"499 ms across the wrap: not due", two32 - 200.0, 299, false, two32 - 200.0},
    {"500 ms across the wrap: due", two32 - 200.0, 300, true, two32 + 300.0},
    {"due exactly at the wrap", two32 - 500.0, 0, true, two32},
    {"first step after the wrap: 499 ms", two32 + 300.0, 799, false, two32 + 300.0},
    {"first step after the wrap: 500 ms", two32 + 300.0, 800, true, two32 + 800.0},
    {"the second wrap, after 99 days", 2.0 * two32 - 200.0, 300, true, 2.0 * two32 + 300.0},
    {"late before the wrap, due across it", two32 - 2000.0, 1000, true, two32 - 1500.0},
    {"the last clock value before the wrap", two32 - 600.0, 4294967295u, true, two32 - 100.0},
};

TEST_F(FanTiming, StepsAcrossTheClockWrapAsBeforeIt) {
    for (const WrapCase& c : wrapCases) {
        SCOPED_TRACE(c.name);
        fan.lastStepTime = c.lastStepTime;
        fan.phase = 0.0;
        fan.RunOnce(c.now);
        EXPECT_EQ(c.steps ? phaseStep : 0.0, fan.phase);
        EXPECT_EQ(c.lastStepTimeAfter, fan.lastStepTime);
    }
}

// A fan left behind by several periods when the clock wraps still catches up one
// step per call, then waits for the next due time.
TEST_F(FanTiming, CatchesUpAcrossTheClockWrap) {
    fan.lastStepTime = two32 - 3000.0;
    int steps = 0;
    for (int call = 0; call < 12; ++call) steps += Run(1000);  // 4000 ms later
    EXPECT_EQ(8, steps);
    EXPECT_EQ(two32 + 1000.0, fan.lastStepTime);
    EXPECT_EQ(0, Run(1499));
    EXPECT_EQ(1, Run(1500));
}

}  // namespace
