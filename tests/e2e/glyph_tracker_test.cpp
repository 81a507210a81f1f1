// The glyph tracker's arithmetic, on readings and pictures made up here: what the wrap
// test leans on without a way to see it go wrong during the wrap itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "entities/ray_fan.h"
#include "tests/e2e/glyph_tracker.h"

namespace e2e {
namespace {

constexpr std::int64_t wrap = clockSpan;

TEST(UnwrappedClock, CarriesTheTickCountOnPastItsWrap) {
    struct Case {
        const char* name;
        std::vector<DWORD> readings;  // the first one starts the clock
        std::vector<std::int64_t> counts;
        std::size_t wraps;
    };
    const Case cases[] = {
        {"steady", {1000, 1100, 1250}, {1000, 1100, 1250}, 0},
        {"the same reading twice", {5, 5, 6}, {5, 5, 6}, 0},
        {"up to the largest value and across",
         {0xFFFFFF00u, 0xFFFFFFFFu, 0, 0x100},
         {0xFFFFFF00, 0xFFFFFFFF, wrap, wrap + 0x100},
         1},
        {"across in one step", {0xFFFF0000u, 0x00010000u}, {0xFFFF0000, wrap + 0x10000}, 1},
        {"across twice",
         {0xFFFFFFF0u, 0x10, 0x80000000u, 0xFFFFFFF0u, 0x10},
         {0xFFFFFFF0, wrap + 0x10, wrap + 0x80000000, 2 * wrap - 0x10, 2 * wrap + 0x10},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnwrappedClock clock(c.readings[0]);
        std::vector<std::int64_t> counts;
        for (const DWORD reading : c.readings) counts.push_back(clock.Advance(reading));
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(clock.wrapsSeen().size(), c.wraps);
    }
}

TEST(UnwrappedClock, RecordsTheTwoReadingsAroundAWrap) {
    UnwrappedClock clock(0xFFFFFFF0u);
    clock.Advance(0x20);
    ASSERT_EQ(clock.wrapsSeen().size(), 1u);
    EXPECT_EQ(clock.wrapsSeen()[0], (std::pair<DWORD, DWORD>(0xFFFFFFF0u, 0x20)));
}

// A sighting at `time` whose position, carried on across the edges, is x, y.
Sighting At(std::int64_t time, double x, double y, bool closelyTimed) {
    return {{}, time, x, y, closelyTimed};
}

// Sightings along x = 10 + 20 t and y = 300 - 5 t, t in seconds from `start`.
std::vector<Sighting> AlongALine(std::int64_t start, int count) {
    std::vector<Sighting> sightings;
    for (int i = 0; i < count; ++i) {
        const double t = i * 0.1;
        sightings.push_back(At(start + i * 100, 10 + 20 * t, 300 - 5 * t, true));
    }
    return sightings;
}

TEST(Fit, FindsTheLineThroughTheCloselyTimedSightingsInItsSpan) {
    const std::int64_t start = wrap - 1000;
    std::vector<Sighting> sightings = AlongALine(start, 21);
    // Far off the line: a sighting dated loosely, and sightings before and after the
    // span fitted.
    sightings.push_back(At(start + 550, 500, 500, false));
    sightings.insert(sightings.begin(), At(start - 100, -400, 900, true));
    sightings.push_back(At(start + 2100, 900, -400, true));

    const Motion line = Fit(sightings, start, start + 2001, start);
    EXPECT_EQ(line.count, 21);
    EXPECT_DOUBLE_EQ(line.span, 2.0);
    EXPECT_EQ(line.from.time, start);
    EXPECT_EQ(line.to.time, start + 2000);
    EXPECT_NEAR(line.vx, 20, 1e-9);
    EXPECT_NEAR(line.vy, -5, 1e-9);
    EXPECT_NEAR(line.x0, 10, 1e-9);
    EXPECT_NEAR(line.y0, 300, 1e-9);
    EXPECT_NEAR(line.Speed(), std::hypot(20, 5), 1e-9);
    // Seen from another origin, the same line.
    const Motion later = Fit(sightings, start, start + 2001, start + 1000);
    EXPECT_NEAR(later.XAt(-1.0), 10, 1e-9);
    EXPECT_NEAR(later.YAt(1.0), 290, 1e-9);
}

TEST(Fit, TooFewSightingsOrOnlyOneTimeGiveNoSlope) {
    struct Case {
        const char* name;
        std::vector<Sighting> sightings;
        int count;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"one", {At(1000, 5, 5, true)}, 1},
        {"one closely timed of two", {At(1000, 5, 5, true), At(1100, 9, 9, false)}, 1},
        {"two at one time", {At(1000, 5, 5, true), At(1000, 9, 7, true)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Motion line = Fit(c.sightings, 0, 5000, 0);
        EXPECT_EQ(line.count, c.count);
        EXPECT_EQ(line.vx, 0);
        EXPECT_EQ(line.vy, 0);
    }
}

TEST(Motion, FromOneSightingToTheNextGoesTheShorterWayRoundTheEdges) {
    // A client area of 1000 by 600; the second sighting a second after the first.
    struct Case {
        const char* name;
        POINT first, second;
        double vx, vy;
    };
    const Case cases[] = {
        {"within the client", {500, 300}, {530, 290}, 30, -10},
        {"across the right edge", {995, 300}, {15, 310}, 20, 10},
        {"across the left edge", {5, 300}, {985, 300}, -20, 0},
        {"across the bottom edge and back over the top", {400, 590}, {410, 8}, 10, 18},
        {"across the top edge", {400, 4}, {400, 584}, 0, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sighting first = Seen(c.first, 5000);
        const Sighting second = CarriedOn(first, Seen(c.second, 6000), 1000, 600);
        EXPECT_EQ(second.at.x, c.second.x) << "where it was drawn stays as seen";
        EXPECT_EQ(second.at.y, c.second.y);
        EXPECT_DOUBLE_EQ(second.x, c.first.x + c.vx);
        EXPECT_DOUBLE_EQ(second.y, c.first.y + c.vy);
        // And the motion between them, however loosely each is timed.
        const Motion motion = Between(first, second);
        EXPECT_EQ(motion.count, 2);
        EXPECT_DOUBLE_EQ(motion.span, 1.0);
        EXPECT_NEAR(motion.vx, c.vx, 1e-9);
        EXPECT_NEAR(motion.vy, c.vy, 1e-9);
        EXPECT_EQ(motion.to.at.x, c.second.x);
    }
}

TEST(Median, TakesTheUpperOfTwoMiddleValues) {
    EXPECT_EQ(Median({}), 0);
    EXPECT_EQ(Median({7}), 7);
    EXPECT_EQ(Median({300, 100, 200}), 200);
    EXPECT_EQ(Median({400, 100, 300, 200}), 300);
}

TEST(PhaseDifference, IsTheShortAngleFromTheSecondToTheFirst) {
    struct Case {
        const char* name;
        double a, b, difference;
    };
    const Case cases[] = {
        {"forward", 0.5, 0.2, 0.3},
        {"back", 0.2, 0.5, -0.3},
        {"forward across zero", 0.1, 2 * pi - 0.1, 0.2},
        {"back across zero", 2 * pi - 0.1, 0.1, -0.2},
        {"half a turn is forward", pi, 0, pi},
        {"half a turn back is forward too", -pi, 0, pi},
        {"three quarters forward is a quarter back", 1.5 * pi, 0, -0.5 * pi},
        {"whole turns count for nothing", 4 * pi + 0.25, 0.05, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(PhaseDifference(c.a, c.b), c.difference, 1e-12);
    }
}

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t spokeColour = 0xAA3377;

// A picture of a fan of phase `phase` around the middle of a white frame, its spokes
// laid out as the program draws them.
Frame FanPicture(double phase) {
    Frame frame;
    frame.width = frame.height = 301;
    frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, white);
    for (double angle = phase; angle <= phase + 2 * pi; angle += Rays::spokeStep)
        for (double r = Rays::innerRadius; r <= Rays::outerRadius; r += 0.25) {
            const int x = 150 + static_cast<int>(std::floor(std::cos(angle) * r));
            const int y = 150 + static_cast<int>(std::floor(std::sin(angle) * r));
            frame.pixels[static_cast<std::size_t>(y) * frame.width + x] = spokeColour;
        }
    return frame;
}

TEST(Fan, ItsColourIsFoundAroundTheGlyphAndNowhereElse) {
    std::uint32_t colour = 0;
    ASSERT_TRUE(FanColour(FanPicture(0.2), {150, 150}, white, &colour));
    EXPECT_EQ(colour, spokeColour);
    Frame empty = FanPicture(0.2);
    empty.pixels.assign(empty.pixels.size(), white);
    EXPECT_FALSE(FanColour(empty, {150, 150}, white, &colour));
}

TEST(Fan, OneStepOfTheSpokesIsAQuarterTurnOfThePhaseClockwise) {
    // The tracker counts a change of phase between a quarter and three quarters of a
    // turn forward as one step; the program's step is a quarter of the spokes' spacing.
    struct Case {
        const char* name;
        double before, after;
    };
    const Case cases[] = {
        {"from the start", 0, Rays::phaseStep},
        {"a middle step", 3 * Rays::phaseStep, 4 * Rays::phaseStep},
        // After the eighth step the phase goes back to 0, two spacings back: the
        // spokes lie a quarter spacing on as for any step.
        {"the step back to 0", 7 * Rays::phaseStep, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double before = 0, after = 0;
        ASSERT_TRUE(FanPhase(FanPicture(c.before), {150, 150}, spokeColour, &before));
        ASSERT_TRUE(FanPhase(FanPicture(c.after), {150, 150}, spokeColour, &after));
        const double turned = PhaseDifference(after, before);
        EXPECT_NEAR(turned, pi / 2, 0.15) << "turned by " << turned / (2 * pi) << " of a turn";
        // And the same picture twice is no step at all.
        double again = 0;
        ASSERT_TRUE(FanPhase(FanPicture(c.before), {150, 150}, spokeColour, &again));
        EXPECT_NEAR(PhaseDifference(again, before), 0, 1e-12);
    }
}

// The fan's readings a picture change at a time, 100 ms apart, turning a step (a quarter
// of the phase) every fifth change: for each change the phase read, or none.
std::vector<Track::Step> StepsRead(const std::vector<bool>& readable, Track* track,
                                   int quarterPerStep = 1) {
    track->fan = true;
    for (std::size_t change = 0; change < readable.size(); ++change) {
        const double phase =
            PhaseDifference(static_cast<double>(change / 5) * quarterPerStep * pi / 2, 0);
        NoteFanPhase(*track, change, static_cast<std::int64_t>(change) * 100,
                     readable[change] ? &phase : nullptr);
    }
    return track->steps;
}

TEST(Fan, AStepAfterAFanOutOfSightMayBeLateAndIsMarkedSo) {
    // Hidden for 20 changes, four steps: a whole spacing, which reads as no turn at all
    // once the fan is seen again. The step after that comes 2.5 s after the one before,
    // and is marked, so that no interval is taken from it.
    std::vector<bool> readable(60, true);
    for (std::size_t change = 8; change < 28; ++change) readable[change] = false;
    Track track;
    const std::vector<Track::Step> steps = StepsRead(readable, &track);
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0].at, 500);
    EXPECT_FALSE(steps[0].afterGap);
    EXPECT_EQ(steps[1].at, 3000) << "the fan seen again at 2.8 s looks unturned";
    EXPECT_TRUE(steps[1].afterGap);
    for (std::size_t i = 2; i < steps.size(); ++i) EXPECT_FALSE(steps[i].afterGap) << "step " << i;
    EXPECT_EQ(track.fanUnread.size(), 20u);
    EXPECT_EQ(track.wrongSteps, 0);
}

TEST(Fan, StepsSeenWithoutAGapAreTimedAndAWrongTurnIsCounted) {
    Track steady;
    for (const Track::Step& step : StepsRead(std::vector<bool>(30, true), &steady))
        EXPECT_FALSE(step.afterGap);
    EXPECT_EQ(steady.steps.size(), 5u);
    EXPECT_TRUE(steady.fanUnread.empty());
    // Three quarters a step: anticlockwise by a quarter, a wrong step each time.
    Track backwards;
    StepsRead(std::vector<bool>(30, true), &backwards, 3);
    EXPECT_EQ(backwards.wrongSteps, 5);
}

TEST(Fan, SpokesOfAnotherColourGiveNoPhase) {
    double phase = 0;
    EXPECT_FALSE(FanPhase(FanPicture(0.2), {150, 150}, 0x123456, &phase));
}

}  // namespace
}  // namespace e2e
