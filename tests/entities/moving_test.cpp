/*
 * Exercises the two number conversions and then Moving, whose RunOnce turns a velocity and a clock
 * into a whole-pixel position. The first call stores the time; a later one adds velocity times
 * elapsed seconds to the position plus the carried remainder, keeps the whole part wrapped into
 * worldHeight or worldWidth, and then calls the chained runner. Most expectations compare doubles
 * exactly, so they pin the order of the arithmetic as well as its result. The extents are globals
 * that the MovingTest fixture sets and puts back around each test.
 */
#include "entities/moving.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Shows up as a remainder of -2^32 when a position goes below zero: -1 is stored in 32 bits as
// 4294967295, and -1 - 4294967295 is -4294967296.
constexpr double two32 = 4294967296.0;

// Counts the calls that reach a chained runner and the clock they carried.
struct CountingRunner : HasRunOnce {
    void RunOnce(std::uint32_t now) override {
        ++calls;
        lastNow = now;
    }
    int calls = 0;
    std::uint32_t lastNow = 0;
};

class MovingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The extents are globals that outlive the test, and some cases overwrite them, so the
        // values found here are put back in TearDown.
        savedWidth = worldWidth;
        savedHeight = worldHeight;
        worldWidth = 1000;
        worldHeight = 600;
    }
    void TearDown() override {
        worldWidth = savedWidth;
        worldHeight = savedHeight;
    }

    // A Moving that has had its first call at time start.
    static Moving Started(std::uint32_t y, std::uint32_t x, double vy, double vx,
                          std::uint32_t start = 1000) {
        // The starting call uses up the one that only records time, so the next RunOnce really
        // moves. Remainders and the chained runner are set on the returned object afterwards.
        Moving m(y, x, vy, vx);
        m.RunOnce(start);
        return m;
    }

    std::uint32_t savedWidth = 0, savedHeight = 0;
};

TEST(DoubleToUnsigned, TruncatesThroughSigned64AndKeepsTheLow32Bits) {
    // 2^63 is exactly representable and is the first value a signed 64-bit integer cannot hold.
    // Below it doubles are 1024 apart, which is why the nearest lower neighbour ends in
    // 0xFFFFFC00.
    const double two63 = 9223372036854775808.0;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        std::uint32_t out;
    } cases[] = {
        {12.7, 12u},
        {-0.7, 0u},
        {-1.7, 4294967295u},
        {0.0, 0u},
        {-0.0, 0u},
        {4294967296.0 + 5.5, 5u},                   // beyond 32 bits: the low bits remain
        {-two32 - 0.7, 0u},                         // -2^32 truncates to -2^32, low bits 0
        {-two32 - 1.5, 4294967295u},                // -2^32 - 1
        {two63, 0u},                                // first value out of range
        {-two63, 0u},                               // in range: low 32 bits of -2^63 are 0
        {-two63 + 4096.0 * 1024, 4194304u},         // in range, non-zero low bits
        {std::nextafter(two63, 0.0), 4294966272u},  // 2^63 - 1024: low bits 0xFFFFFC00
        {-std::nextafter(two63, inf), 0u},          // just below -2^63: out of range
        {std::numeric_limits<double>::quiet_NaN(), 0u},
        {inf, 0u},
        {-inf, 0u},
    };
    // Truncation goes toward zero before the low bits are taken: -0.7 becomes 0, while -1.7
    // becomes -1 and so 4294967295. NaN, the infinities and values out of range must give 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.in);
        EXPECT_EQ(DoubleToUnsigned(c.in), c.out);
    }
}

TEST(UnsignedToDouble, KeepsLargeValuesPositive) {
    // The two larger inputs have the top bit set; a conversion through a signed 32-bit integer
    // would turn 2147483648 into -2147483648.
    EXPECT_EQ(UnsignedToDouble(0u), 0.0);
    EXPECT_EQ(UnsignedToDouble(2147483648u), 2147483648.0);
    EXPECT_EQ(UnsignedToDouble(4294967295u), 4294967295.0);
}

TEST_F(MovingTest, FirstCallOnlyRecordsTheClock) {
    CountingRunner chained;
    Moving m(100, 200, 50.0, -30.0);
    // Non-zero remainders, so that a first call which cleared or applied them would be noticed.
    m.remainderY = 0.25;
    m.remainderX = -0.5;
    m.chainedRunner = &chained;
    EXPECT_FALSE(m.started);

    m.RunOnce(12345);

    EXPECT_TRUE(m.started);
    EXPECT_EQ(m.lastTime, 12345u);
    EXPECT_EQ(m.y, 100u);
    EXPECT_EQ(m.x, 200u);
    EXPECT_EQ(m.remainderY, 0.25);
    EXPECT_EQ(m.remainderX, -0.5);
    EXPECT_EQ(chained.calls, 0);
}

TEST_F(MovingTest, ConstructorStartsAtRestState) {
    // Both pairs are given y first, then x; swapping them compiles without complaint.
    Moving m(7, 9, 1.5, -2.5);
    EXPECT_EQ(m.y, 7u);
    EXPECT_EQ(m.x, 9u);
    EXPECT_EQ(m.velocityY, 1.5);
    EXPECT_EQ(m.velocityX, -2.5);
    EXPECT_EQ(m.remainderY, 0.0);
    EXPECT_EQ(m.remainderX, 0.0);
    EXPECT_FALSE(m.started);
    EXPECT_EQ(m.chainedRunner, nullptr);
}

// One step of the given length from a started Moving, each axis checked exactly.
struct StepCase {
    const char* what;
    // Width comes before height here, whereas the position, velocity and remainder pairs put y
    // first.
    std::uint32_t width, height;
    std::uint32_t y, x;
    double vy, vx;
    double remY, remX;
    std::uint32_t elapsed;
    std::uint32_t wantY, wantX;
    double wantRemY, wantRemX;
};

TEST_F(MovingTest, OneStepPinsPositionAndRemainder) {
    // 599 + 1.2 gives 600.2; the remainder is taken against 600, before the position wraps to 0,
    // so about 0.2 is carried.
    const double r02 = (12.0 * 0.1 + 599.0) - 600.0;  // the rounding the sum really gives
    // In "long pause up" the step is -700 px. Adding the height once leaves -100, which is
    // 4294967196 in 32 bits, and that modulo 600 is 396. With -1 px the sum is already 599, so the
    // top case ends on the last row.
    const StepCase cases[] = {
        {"100 ms at 50 px/s", 1000, 600, 100, 10, 50.0, 0.0, 0.0, 0.0, 100, 105, 10, 0.0, 0.0},
        {"16 ms at 50 px/s: about 0.8 px carried", 1000, 600, 100, 10, 50.0, 0.0, 0.0, 0.0, 16, 100,
         10, 50.0 * 0.016 + 100.0 - 100.0, 0.0},
        {"past the bottom", 1000, 600, 599, 10, 12.0, 0.0, 0.0, 0.0, 100, 0, 10, r02, 0.0},
        {"past the right", 1000, 600, 10, 999, 0.0, 12.0, 0.0, 0.0, 100, 10, 0, 0.0,
         (12.0 * 0.1 + 999.0) - 1000.0},
        {"above the top", 1000, 600, 0, 10, -10.0, 0.0, 0.0, 0.0, 100, 599, 10, -two32, 0.0},
        {"left of the left", 1000, 600, 10, 0, 0.0, -10.0, 0.0, 0.0, 100, 10, 999, 0.0, -two32},
        {"just short of the top", 1000, 600, 0, 10, -10.0, 0.0, 0.3, 0.0, 100, 0, 10,
         -10.0 * 0.1 + 0.0 + 0.3, 0.0},
        {"long pause up", 1000, 600, 0, 10, -10.0, 0.0, 0.0, 0.0, 70000, 396, 10, -two32, 0.0},
        {"long pause down", 1000, 600, 0, 10, 10.0, 0.0, 0.0, 0.0, 70000, 100, 10, 0.0, 0.0},
        {"long pause left", 1000, 600, 10, 0, 0.0, -10.0, 0.0, 0.0, 130000, 10, 996, 0.0, -two32},
        {"extent shrank", 1000, 300, 500, 10, 0.0, 0.0, 0.0, 0.0, 100, 200, 10, 0.0, 0.0},
        {"extent of one", 1, 1, 0, 0, 7.0, -7.0, 0.0, 0.0, 1000, 0, 0, 0.0, -two32},
        {"NaN velocity", 1000, 600, 50, 60, std::nan(""), 0.0, 0.0, 0.0, 100, 0, 60, std::nan(""),
         0.0},
        {"infinite velocity", 1000, 600, 50, 60, 0.0, -INFINITY, 0.0, 0.0, 100, 50, 0, 0.0,
         -INFINITY},
        {"elapsed near 2^32", 1000, 600, 0, 0, 1.0, 0.0, 0.0, 0.0, 4294967295u, 167, 0,
         4294967.295 - 4294967.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        worldWidth = c.width;
        worldHeight = c.height;
        // The remainders go in after the starting call, so the measured step is the one that uses
        // them.
        Moving m = Started(c.y, c.x, c.vy, c.vx, 1000);
        m.remainderY = c.remY;
        m.remainderX = c.remX;
        // The sum is unsigned and may wrap: 1000 + 4294967295 is 999, and 999 - 1000 in 32 bits
        // gives the full elapsed time back.
        m.RunOnce(1000 + c.elapsed);
        EXPECT_EQ(m.y, c.wantY);
        EXPECT_EQ(m.x, c.wantX);
        // NaN never equals itself, so EXPECT_EQ would fail even on the right result. No case
        // expects NaN on the x axis, and an infinity compares equal to itself.
        if (std::isnan(c.wantRemY)) {
            EXPECT_TRUE(std::isnan(m.remainderY));
        } else {
            EXPECT_EQ(m.remainderY, c.wantRemY);
        }
        EXPECT_EQ(m.remainderX, c.wantRemX);
        EXPECT_EQ(m.lastTime, 1000 + c.elapsed);
    }
}

TEST_F(MovingTest, SlowGlyphCoversItsExactAverageDistance) {
    // 3 px/s for 10 s in 100 ms steps: 0.3 px a step never makes a whole pixel alone.
    Moving m = Started(100, 100, 3.0, -3.0, 0);
    // One hundred steps of 0.3 px make 30 px each way. Dropping the fraction at each step would
    // leave y at 100.
    for (std::uint32_t t = 100; t <= 10000; t += 100) m.RunOnce(t);
    // Whole pixels plus the carried fraction: nothing lost beyond rounding.
    EXPECT_NEAR(m.y + m.remainderY, 130.0, 1e-9);
    EXPECT_NEAR(m.x + m.remainderX, 70.0, 1e-9);
}

TEST_F(MovingTest, SameClockTwiceMovesNothingButStillRunsTheChain) {
    CountingRunner chained;
    Moving m = Started(100, 100, 50.0, 50.0);
    m.chainedRunner = &chained;
    m.RunOnce(1016);
    // Taken after a 16 ms step, which carries about 0.8 px, so the repeated call has a fraction it
    // could lose or count twice.
    const double remY = m.remainderY, remX = m.remainderX;
    m.RunOnce(1016);
    EXPECT_EQ(m.y, 100u);
    EXPECT_EQ(m.x, 100u);
    EXPECT_EQ(m.remainderY, remY);
    EXPECT_EQ(m.remainderX, remX);
    EXPECT_EQ(chained.calls, 2);
    EXPECT_EQ(chained.lastNow, 1016u);
}

TEST_F(MovingTest, ClockWrapPast2To32GivesTheTrueElapsedTime) {
    // Starts 60 ms before the clock wraps; the call at 40 is 100 ms later by unsigned subtraction,
    // which at 50 px/s is 5 px.
    Moving m = Started(100, 0, 50.0, 0.0, 4294967296u - 60u);
    m.RunOnce(40);
    EXPECT_EQ(m.y, 105u);
    EXPECT_EQ(m.remainderY, 0.0);
    EXPECT_EQ(m.lastTime, 40u);
}

TEST_F(MovingTest, NegativeRemainderIsCarriedAcrossLaterSteps) {
    Moving m = Started(0, 10, -10.0, 0.0, 0);
    m.RunOnce(100);
    EXPECT_EQ(m.y, 599u);
    EXPECT_EQ(m.remainderY, -two32);
    // The sum is -1 + 599 - 2^32, whose low 32 bits are 598. The large negative remainder
    // therefore shifts the position by a whole 2^32 and does no harm to later steps.
    m.RunOnce(200);
    EXPECT_EQ(m.y, 598u);
    EXPECT_EQ(m.remainderY, -two32);
}

TEST_F(MovingTest, FractionalRemainderCrossingTheTop) {
    Moving m = Started(0, 10, -10.0, 0.0, 0);
    m.remainderY = 0.3;
    m.RunOnce(100);
    EXPECT_EQ(m.y, 0u);
    EXPECT_NEAR(m.remainderY, -0.7, 1e-15);
    // -1 + 0 - 0.7 is -1.7, which truncates to -1 and is stored as 4294967295 before wrapping to
    // 599. The terms keep the order distance, position, remainder, because the comparison below is
    // exact and regrouping could change the last bits.
    const double expected = (-10.0 * 0.1 + 0.0 + m.remainderY) - 4294967295.0;
    m.RunOnce(200);
    EXPECT_EQ(m.y, 599u);
    EXPECT_EQ(m.remainderY, expected);
    EXPECT_EQ(m.remainderY, -two32 - 0.7);  // the double nearest to -2^32 - 0.7
}

TEST_F(MovingTest, ChainedRunnerRunsAfterTheStepWithTheSameClock) {
    // The chain sees the position already moved and wrapped.
    struct PositionCheck : HasRunOnce {
        const Moving* owner = nullptr;
        std::uint32_t seenY = 0, seenNow = 0;
        void RunOnce(std::uint32_t now) override {
            seenY = owner->y;
            seenNow = now;
        }
    } check;
    Moving m = Started(599, 0, 12.0, 0.0);
    // Set only once m exists under its final name, since the runner reads the position through
    // this pointer during RunOnce.
    check.owner = &m;
    m.chainedRunner = &check;
    // 599 + 1.2 passes the height of 600, so a runner called before the move would see 599, and
    // one called before the wrap 600.
    m.RunOnce(1100);
    EXPECT_EQ(check.seenY, 0u);
    EXPECT_EQ(check.seenNow, 1100u);
}

}  // namespace
