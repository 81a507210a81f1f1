// Across the wrap of the tick count. Run only with the monotonic clocks of the whole
// Wine session moved forward (tools/wine/session --tick-wrap-in), so that GetTickCount
// passes 2^32 ms and starts again from 0 a little while after the program starts: the
// driver follows glyphs before and after that moment (glyph_tracker.h) and finds the
// program going on as before.
//
// The tick count wraps once in a run, so one watch serves every test here: the first
// test to run makes it, and each test checks one thing of what it saw.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "entities/ray_fan.h"
#include "tests/e2e/glyph_tracker.h"
#include "tests/e2e/harness.h"
#include "tests/support/program_facts.h"

namespace e2e {
namespace {

constexpr int64_t watchAfterWrap = 7000;

// What the one watch across the wrap saw.
struct Watch {
    std::string failed;  // why it saw nothing to check, if it did not
    std::vector<GlyphTracker::Change> changes;
    int closelyTimedChanges = 0;
    std::vector<Track> tracks;
    int64_t end = 0;  // the time the watch ended
    Frame screen;     // the screen as the watch ended, kept for a check that fails
    // Ended by File > Exit after the watch.
    bool exitChosen = false, exited = false;
    DWORD exitCode = 1234;
};

// Starts glimwax.exe; releases a Brimto, the glyph with a fan, and two glyphs without,
// one of them fast enough to move a pixel or more on every tick; follows them until
// `watchAfterWrap` after the wrap, and ends the program by its menu.
Watch WatchAcrossTheWrap() {
    Watch watch;
    auto fail = [&](const std::string& why) {
        watch.failed = why;
        SaveScreen(L"watch-failed");
        return watch;
    };
    Glimwax app;
    if (!app.Start()) return fail("glimwax.exe did not start, show and paint its window");
    GlyphTracker tracker(app);
    UnwrappedClock& clock = tracker.clock();
    const DWORD first = GetTickCount();
    printf("tick count at start %lu, %lld ms before its wrap\n", first, clockSpan - first);
    if (clockSpan - first >= 180000)
        return fail("the tick count is not near its wrap: the clock shift did not reach this Wine");

    // Kinds and speeds are random: a glyph that is not wanted is removed again.
    RECT client;
    GetClientRect(app.window(), &client);
    const LONG w = client.right, h = client.bottom;
    // Released on the middle line, a glyph too slow to cross an edge quickly does not
    // reach one before the watch ends; a glyph cut by an edge is not seen.
    const std::vector<POINT> spots = {{w / 4, h / 2}, {w / 2, h / 2}, {3 * w / 4, h / 2}};
    bool haveFan = false, haveFast = false;
    int without = 0;
    for (int attempt = 0; attempt < 40 && !(haveFan && without == 2); ++attempt) {
        const POINT at = tracker.FreestOf(spots);
        Track* track = tracker.Release(at, "");
        if (!track)
            return fail("no glyph showed after a click at " + std::to_string(at.x) + "," +
                        std::to_string(at.y));
        bool keep = false;
        if (track->fan) {
            keep = !haveFan;
            if (keep) track->name = "Brimto";
            haveFan = haveFan || keep;
        } else if (without < 2) {
            if (haveFast) {
                keep = true;
            } else {
                tracker.LookFor(800);
                const Motion seen = Between(track->sightings.front(), track->last());
                keep = haveFast = seen.Speed() >= 20;
            }
            if (keep) track->name = without++ == 0 ? "first" : "second";
        }
        if (!keep && !tracker.RemoveNewest())
            return fail("a right click did not remove the newest glyph");
    }
    if (!(haveFan && without == 2)) return fail("40 clicks did not release the glyphs wanted");
    for (const Track& track : tracker.tracks())
        printf("glyph %s released at %.0f,%.0f%s\n", track.name, track.sightings.front().x,
               track.sightings.front().y, track.fan ? ", with a fan" : "");

    const int64_t ready = clock.Now();
    printf("glyphs ready %lld ms before the wrap\n", static_cast<long long>(clockSpan - ready));
    if (clockSpan - ready <= 3000)
        return fail(
            "the tick count came too near its wrap before the glyphs were ready: give "
            "the run a longer lead");
    while (clock.Now() < clockSpan + watchAfterWrap) tracker.Look();
    watch.end = clock.Now();
    watch.screen = CaptureWholeScreen();

    // The wrap came while the driver watched.
    if (clock.wrapsSeen().size() != 1)
        return fail("the tick count did not wrap during the watch (" +
                    std::to_string(clock.wrapsSeen().size()) + " wraps seen)");
    printf("GetTickCount went from %lu to %lu\n", clock.wrapsSeen()[0].first,
           clock.wrapsSeen()[0].second);
    watch.changes = tracker.changes();
    watch.closelyTimedChanges = tracker.closelyTimedChanges();
    watch.tracks = tracker.tracks();

    // And it ends as it should.
    watch.exitChosen = app.ChooseMenuItem(0);
    watch.exited = watch.exitChosen && app.WaitForExit(10000, &watch.exitCode);
    return watch;
}

class ClockWrap : public ::testing::Test {
  protected:
    static const Watch& Watched() {
        static const Watch watch = WatchAcrossTheWrap();
        return watch;
    }

    void SetUp() override {
        ASSERT_EQ(Watched().failed, "") << "the watch across the wrap saw nothing to check";
    }
    void TearDown() override {
        if (HasFailure()) SaveFrame(Watched().screen, L"at-end-of-watch");
    }
};

TEST_F(ClockWrap, TicksComeEvery100MsAcrossTheWrapOfTheTickCount) {
    const Watch& watch = Watched();
    std::vector<int64_t> intervals;
    int64_t previous = -1;
    printf("picture changes around the wrap, by GetTickCount:");
    for (const auto& change : watch.changes) {
        if (change.at >= clockSpan - 600 && change.at < clockSpan + 600) printf(" %lu", change.raw);
        if (change.at < clockSpan - 1000) continue;
        if (previous >= 0) intervals.push_back(change.at - previous);
        previous = change.at;
    }
    printf("\n");
    // Up to the end of the watch, so that a picture that stops changing counts too.
    if (previous >= 0) intervals.push_back(watch.end - previous);
    const auto slowest = std::max_element(intervals.begin(), intervals.end());
    ASSERT_NE(slowest, intervals.end()) << "the picture stopped changing before the wrap";
    printf(
        "%zu picture changes from 1 s before the wrap to the end, median %.0f ms apart, "
        "at most %lld; %d of all %zu changes timed within 40 ms\n",
        intervals.size(), Median(intervals), static_cast<long long>(*slowest),
        watch.closelyTimedChanges, watch.changes.size());
    EXPECT_GE(intervals.size(), 0.6 * (1000 + watchAfterWrap) / program_facts::soonestTick)
        << "too few ticks around the wrap";
    EXPECT_NEAR(Median(intervals), program_facts::soonestTick, 25)
        << "the picture does not change every 100 ms or so";
    EXPECT_LE(*slowest, 500) << "the picture stood still around the wrap";
}

TEST_F(ClockWrap, GlyphsGoOnAlongTheirLinesAcrossTheWrapOfTheTickCount) {
    for (const Track& track : Watched().tracks) {
        SCOPED_TRACE(testing::Message() << "glyph " << track.name);
        // A new glyph stands still for its first tick.
        const int64_t moving = std::max(track.sightings.front().time + 300, clockSpan - 8000);
        const Motion before = Fit(track.sightings, moving, clockSpan, clockSpan);
        const Motion after = Fit(track.sightings, clockSpan, clockSpan + watchAfterWrap, clockSpan);
        double worst = 0;
        for (const Sighting& seen : track.sightings) {
            if (!seen.closelyTimed || seen.time < clockSpan) continue;
            const double t = (seen.time - clockSpan) / 1000.0;
            worst = std::max(worst, std::hypot(seen.x - before.XAt(t), seen.y - before.YAt(t)));
        }
        printf(
            "glyph %s: before the wrap %d positions over %.1f s, %.2f,%.2f px/s; after it %d "
            "positions over %.1f s",
            track.name, before.count, before.span, before.vx, before.vy, after.count, after.span);
        if (before.span < 2.0 || after.span < 2.0) {
            printf("\n");
            ADD_FAILURE() << "followed for too short a time before or after the wrap: not seen "
                             "where its motion leads";
            continue;
        }
        printf(", %.2f,%.2f px/s; at the wrap %.2f px apart; at most %.2f px off the line before\n",
               after.vx, after.vy, std::hypot(after.x0 - before.x0, after.y0 - before.y0), worst);
        EXPECT_NEAR(after.vx, before.vx, 1.0) << "horizontal speed changed";
        EXPECT_NEAR(after.vy, before.vy, 1.0) << "vertical speed changed";
        EXPECT_LE(std::hypot(after.x0 - before.x0, after.y0 - before.y0), 3.0)
            << "the glyph jumped at the wrap";
        EXPECT_LE(worst, 4.0) << "the glyph left the line it followed before the wrap";
    }
}

TEST_F(ClockWrap, TheFanStepsEvery500MsAcrossTheWrapOfTheTickCount) {
    const Watch& watch = Watched();
    const Track& fan = *std::find_if(watch.tracks.begin(), watch.tracks.end(),
                                     [](const Track& track) { return track.fan; });
    std::vector<int64_t> stepIntervals;
    int stepsAfter = 0;
    printf("fan steps around the wrap, ms from it:");
    for (size_t i = 0; i < fan.steps.size(); ++i) {
        const int64_t at = fan.steps[i].at;
        if (at < clockSpan - 2000) continue;
        printf(" %lld", at - clockSpan);
        if (at >= clockSpan) ++stepsAfter;
        // A step seen only after pictures without the fan may have come earlier.
        if (i > 0 && !fan.steps[i].afterGap && !fan.steps[i - 1].afterGap &&
            fan.steps[i - 1].at >= clockSpan - 2000)
            stepIntervals.push_back(at - fan.steps[i - 1].at);
    }
    printf("\n");
    // What the tracker missed, told apart from what the program did: the picture changes
    // after the wrap at which the fan could not be read (the Brimto not found, or its
    // spokes hidden by another glyph or cut by an edge), and the longest stretch of them.
    size_t changesAfter = 0, unreadAfter = 0;
    for (const auto& change : watch.changes) changesAfter += change.at >= clockSpan;
    int64_t longestUnread = 0, unreadFrom = -1, previousUnread = -1;
    for (const int64_t at : fan.fanUnread) {
        if (at < clockSpan) continue;
        ++unreadAfter;
        if (previousUnread < 0 || at - previousUnread > 150) unreadFrom = at;
        longestUnread = std::max(longestUnread, at - unreadFrom);
        previousUnread = at;
    }
    const std::string sight =
        (testing::Message() << "the fan could not be read at " << unreadAfter << " of the "
                            << changesAfter << " pictures after the wrap, for at most "
                            << longestUnread << " ms in a row")
            .GetString();
    printf("%s\n", sight.c_str());
    EXPECT_EQ(fan.wrongSteps, 0) << "the fan turned other than one step clockwise";
    // About 14 steps fall in the watch after the wrap; a glyph passing through the fan
    // hides some of them, a fan that stood still at the wrap shows none.
    EXPECT_GE(stepsAfter, 5) << "the fan took too few steps after the wrap; " << sight
                             << (unreadAfter * 2 > changesAfter
                                     ? ": the tracker lost it, which says nothing of the program"
                                     : ": it was in sight, so the program's fan stood still");
    ASSERT_FALSE(stepIntervals.empty()) << "no two steps of the fan were seen in a row; " << sight;
    // Each interval is between two steps with the fan read at every picture from the one
    // before: a wrong one is the program's.
    for (const int64_t interval : stepIntervals) {
        EXPECT_TRUE(interval >= 300 && interval <= 750)
            << "steps " << interval << " ms apart, with the fan in sight all the while";
    }
    double sum = 0;
    for (const int64_t interval : stepIntervals) sum += interval;
    EXPECT_NEAR(sum / stepIntervals.size(), Rays::stepInterval, 60)
        << "the fan does not step every 500 ms";
}

TEST_F(ClockWrap, FileExitEndsTheProgramAfterTheWrapOfTheTickCount) {
    const Watch& watch = Watched();
    ASSERT_TRUE(watch.exitChosen) << "File > Exit could not be chosen";
    ASSERT_TRUE(watch.exited) << "glimwax.exe still runs";
    EXPECT_EQ(watch.exitCode, 0u);
}

}  // namespace
}  // namespace e2e
