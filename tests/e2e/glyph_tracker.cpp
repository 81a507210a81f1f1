// Across the wrap of the tick count. Run only with the monotonic clocks of the whole
// Wine session moved forward (tools/wine/session --tick-wrap-in), so that GetTickCount passes
// 2^32 ms and starts again from 0 a little while after the program starts: the driver
// watches the program before and after that moment and finds it going on as before.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "tests/e2e/glyphs.h"
#include "tests/e2e/harness.h"
#include "tests/support/program_facts.h"

namespace e2e {
namespace {

constexpr int64_t clockSpan = int64_t(1) << 32;  // GetTickCount wraps here
constexpr double pi = 3.14159265358979323846;
constexpr double spokeSpacing = 0.3927;  // radians between two spokes of a fan
constexpr int64_t watchAfterWrap = 7000;

// The tick count as the driver reads it, carried on past 2^32 instead of wrapping.
class Clock {
  public:
    Clock() : last_(GetTickCount()), now_(last_) {}
    int64_t Now(DWORD* raw = nullptr) {
        const DWORD reading = GetTickCount();
        if (reading < last_) wrapsSeen_.push_back({last_, reading});
        now_ += static_cast<DWORD>(reading - last_);
        last_ = reading;
        if (raw) *raw = reading;
        return now_;
    }
    // Pairs of consecutive readings in which the count went back.
    const std::vector<std::pair<DWORD, DWORD>>& wrapsSeen() const { return wrapsSeen_; }

  private:
    DWORD last_;
    int64_t now_;
    std::vector<std::pair<DWORD, DWORD>> wrapsSeen_;
};

// A position of a glyph and the tick that put it there.
struct Fix {
    int64_t at;
    double x, y;  // carried on across the edges instead of wrapping
    bool sharp;   // the tick's time is known within 40 ms
};

// A glyph followed from picture to picture.
struct Track {
    const char* name;
    POINT last{};
    int64_t lastAt = 0;
    double x = 0, y = 0;
    std::vector<Fix> fixes;
    // Its velocity so far, in pixels per second, once it has moved for a while.
    bool velocityKnown = false;
    double vx = 0, vy = 0;
    bool fan = false;
    uint32_t rayColour = 0;
    // The fan: the angle of its spokes, taken modulo the angle between two of them,
    // as the phase of one turn, and the ticks at which that angle moved on.
    bool phaseKnown = false;
    double phase = 0;
    size_t phaseChange = 0;  // the picture change the phase was read from
    struct Step {
        int64_t at;
        bool afterGap;  // a picture in between showed no fan: the step may be late
    };
    std::vector<Step> steps;
    int wrongSteps = 0;
};

// The straight line a + b t through fixes, by least squares, per axis.
struct Line {
    int count = 0;
    double span = 0;  // seconds between the first and the last fix
    double x0 = 0, vx = 0, y0 = 0, vy = 0;
    double XAt(double t) const { return x0 + vx * t; }
    double YAt(double t) const { return y0 + vy * t; }
};

// Over the fixes in [from, to); t in seconds from `origin`.
Line Fit(const std::vector<Fix>& fixes, int64_t from, int64_t to, int64_t origin) {
    std::vector<const Fix*> used;
    for (const Fix& fix : fixes)
        if (fix.sharp && fix.at >= from && fix.at < to) used.push_back(&fix);
    Line line;
    line.count = static_cast<int>(used.size());
    if (line.count < 2) return line;
    double st = 0, sx = 0, sy = 0;
    for (const Fix* fix : used) {
        st += (fix->at - origin) / 1000.0;
        sx += fix->x;
        sy += fix->y;
    }
    const double mt = st / line.count, mx = sx / line.count, my = sy / line.count;
    double tt = 0, tx = 0, ty = 0;
    for (const Fix* fix : used) {
        const double t = (fix->at - origin) / 1000.0 - mt;
        tt += t * t;
        tx += t * (fix->x - mx);
        ty += t * (fix->y - my);
    }
    line.span = (used.back()->at - used.front()->at) / 1000.0;
    if (tt <= 0) return line;
    line.vx = tx / tt;
    line.vy = ty / tt;
    line.x0 = mx - line.vx * mt;
    line.y0 = my - line.vy * mt;
    return line;
}

double Median(std::vector<int64_t> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[values.size() / 2]);
}

// The angle between two phases, in (-pi, pi].
double PhaseDifference(double a, double b) {
    double d = std::fmod(a - b, 2 * pi);
    if (d > pi) d -= 2 * pi;
    if (d <= -pi) d += 2 * pi;
    return d;
}

// Calls visit(dx, dy, pixel) for every pixel of the frame in the ring that the spokes
// of a fan around `at` cover, a little inside their inner and outer ends.
template <typename Visit>
void ForEachSpokePixel(const Frame& frame, POINT at, Visit visit) {
    for (int dy = -118; dy <= 118; ++dy)
        for (int dx = -118; dx <= 118; ++dx) {
            const int r2 = dx * dx + dy * dy;
            if (r2 < 35 * 35 || r2 > 118 * 118 || !frame.Contains(at.x + dx, at.y + dy)) continue;
            visit(dx, dy, frame.At(at.x + dx, at.y + dy));
        }
}

// The colour of the spokes around a glyph at `at`, if a fan is drawn there: the
// most common colour in their ring, away from the glyph's label and other ink.
bool FanColour(const Frame& frame, POINT at, uint32_t background, uint32_t* colour) {
    std::map<uint32_t, int> counts;
    ForEachSpokePixel(frame, at, [&](int dx, int dy, uint32_t pixel) {
        const bool label = dx >= 11 && dx <= 80 && dy >= -10 && dy <= 25;
        if (!label && pixel != background && pixel != 0) ++counts[pixel];
    });
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == counts.end() || most->second < 300) return false;
    *colour = most->first;
    return true;
}

// The angle of the spokes around `at` as a phase of one turn per spoke spacing.
bool FanPhase(const Frame& frame, POINT at, uint32_t colour, double* phase) {
    double sumX = 0, sumY = 0;
    int count = 0;
    ForEachSpokePixel(frame, at, [&](int dx, int dy, uint32_t pixel) {
        if (pixel != colour) return;
        const double turn = std::atan2(dy, dx) * 2 * pi / spokeSpacing;
        sumX += std::cos(turn);
        sumY += std::sin(turn);
        ++count;
    });
    // The spokes agree on one phase; a handful of pixels, or pixels all round, do not.
    if (count < 100 || std::hypot(sumX, sumY) < 0.7 * count) return false;
    *phase = std::atan2(sumY, sumX);
    return true;
}

// Looks at the client area again and again, and keeps what changed and when.
class Watch {
  public:
    explicit Watch(Glimwax& app) : app_(app) {
        RECT client;
        GetClientRect(app.window(), &client);
        width_ = client.right;
        height_ = client.bottom;
        lookStart_ = clock_.Now();
        previous_ = app.CaptureClient();
    }

    Clock& clock() { return clock_; }
    std::vector<Track>& tracks() { return tracks_; }
    struct Change {
        int64_t at;
        DWORD raw;  // GetTickCount when the change was seen
    };
    const std::vector<Change>& changes() const { return changes_; }
    // Changes whose time is known within 40 ms.
    int sharpChanges() const { return sharpChanges_; }

    // One look; glyphs not belonging to any track are left in `others`. False if the
    // picture is the one seen before: `others` then tells nothing.
    bool Look(std::vector<POINT>* others = nullptr) {
        const int64_t start = clock_.Now();
        Frame frame = app_.CaptureClient();
        DWORD raw = 0;
        const int64_t end = clock_.Now(&raw);
        const bool changed = Differences(frame, previous_) != 0;
        // The picture changed after the previous look began and before this one ended.
        const int64_t at = (lookStart_ + end) / 2;
        sharp_ = end - lookStart_ <= 80;
        lookStart_ = start;
        if (!changed) return false;
        if (sharp_) ++sharpChanges_;
        previous_ = std::move(frame);
        changes_.push_back({at, raw});
        Follow(at, others);
        return true;
    }

    void LookFor(int64_t ms) {
        const int64_t until = clock_.Now() + ms;
        while (clock_.Now() < until) Look();
    }

    // Releases a glyph at `at` and follows it; null if none showed.
    Track* Release(POINT at, const char* name) {
        const int64_t clicked = clock_.Now();
        Click(app_.ToScreen(at));
        while (clock_.Now() - clicked < 3000) {
            std::vector<POINT> others;
            Look(&others);
            for (const POINT found : others) {
                if (Distance(found, at) > program_facts::FarthestTravel(clock_.Now() - clicked) + 2)
                    continue;
                Track track;
                track.name = name;
                track.last = found;
                track.lastAt = changes_.back().at;
                track.x = found.x;
                track.y = found.y;
                track.fixes.push_back({track.lastAt, track.x, track.y, false});
                track.fan = FanColour(previous_, found, app_.Background(), &track.rayColour);
                tracks_.push_back(track);
                return &tracks_.back();
            }
        }
        return nullptr;
    }

    // Removes the newest glyph, the one followed last, and waits until a tick has
    // taken it away: a click before that would come in the same tick, which releases
    // the clicked glyph first and then removes that one instead.
    bool RemoveNewest() {
        const Track gone = tracks_.back();
        tracks_.pop_back();
        Click(app_.ToScreen({width_ / 2, height_ / 2}), Button::right);
        const int64_t clicked = clock_.Now();
        while (clock_.Now() - clicked < 3000) {
            std::vector<POINT> others;
            if (!Look(&others)) continue;
            const double reach = program_facts::FarthestTravel(clock_.Now() - gone.lastAt) + 2;
            if (std::none_of(others.begin(), others.end(), [&](POINT p) {
                    return WrappedDistance(p, gone.last, width_, height_) <= reach;
                }))
                return true;
        }
        return false;
    }

    // Of `candidates`, the point farthest from every glyph followed.
    POINT FreestOf(const std::vector<POINT>& candidates) const {
        POINT best = candidates.front();
        double bestDistance = -1;
        for (const POINT at : candidates) {
            double nearest = 1e9;
            for (const Track& track : tracks_)
                nearest = std::min(nearest, WrappedDistance(at, track.last, width_, height_));
            if (nearest > bestDistance) {
                bestDistance = nearest;
                best = at;
            }
        }
        return best;
    }

  private:
    static LONG Wrap(LONG value, LONG extent) { return ((value % extent) + extent) % extent; }

    // Carries every track on to the glyph of the new picture nearest to where it was,
    // if it can have got there; nearest pairs first, each glyph to one track.
    void Follow(int64_t at, std::vector<POINT>* others) {
        const std::vector<POINT> found = FindGlyphs(previous_);
        struct Pair {
            double distance;
            size_t track, glyph;
        };
        std::vector<Pair> pairs;
        for (size_t t = 0; t < tracks_.size(); ++t) {
            // Where it has got to at its velocity so far; until that is known, as far
            // as any glyph goes.
            const Track& track = tracks_[t];
            const double seconds = (at - track.lastAt) / 1000.0;
            POINT expected = track.last;
            double reach = topSpeed * seconds + 4;
            if (track.velocityKnown) {
                expected = {Wrap(track.last.x + std::lround(track.vx * seconds), width_),
                            Wrap(track.last.y + std::lround(track.vy * seconds), height_)};
                reach = 4 + 4 * seconds;
            }
            for (size_t g = 0; g < found.size(); ++g) {
                const double d = WrappedDistance(found[g], expected, width_, height_);
                if (d <= reach) pairs.push_back({d, t, g});
            }
        }
        std::sort(pairs.begin(), pairs.end(),
                  [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
        std::vector<bool> trackDone(tracks_.size(), false), glyphTaken(found.size(), false);
        for (const Pair& pair : pairs) {
            if (trackDone[pair.track] || glyphTaken[pair.glyph]) continue;
            trackDone[pair.track] = glyphTaken[pair.glyph] = true;
            Move(tracks_[pair.track], found[pair.glyph], at);
        }
        if (others)
            for (size_t g = 0; g < found.size(); ++g)
                if (!glyphTaken[g]) others->push_back(found[g]);
    }

    void Move(Track& track, POINT to, int64_t at) {
        // The shorter way round, as the glyph moves a few pixels per tick.
        track.x += ShorterWayRound(to.x - track.last.x, width_);
        track.y += ShorterWayRound(to.y - track.last.y, height_);
        track.last = to;
        track.lastAt = at;
        track.fixes.push_back({at, track.x, track.y, sharp_});
        // A new glyph stands still for its first tick; then a second of motion tells
        // its velocity well enough to tell it from others that cross its way.
        const int64_t moving = track.fixes.front().at + 300;
        if (at - moving >= 1000) {
            const Line line = Fit(track.fixes, std::max(moving, at - 4000), at + 1, at);
            track.velocityKnown = true;
            track.vx = line.vx;
            track.vy = line.vy;
        }
        if (!track.fan) return;
        double phase;
        if (!FanPhase(previous_, to, track.rayColour, &phase)) return;
        const size_t change = changes_.size() - 1;
        if (track.phaseKnown) {
            const double turned = PhaseDifference(phase, track.phase);
            if (std::fabs(turned) > pi / 4) {
                // One step turns the spokes by a quarter of their spacing, clockwise.
                const bool afterGap = change != track.phaseChange + 1;
                if (!afterGap && (turned < pi / 4 || turned > 3 * pi / 4)) {
                    ++track.wrongSteps;
                    printf("fan turned by %.2f of a spoke spacing at %lld\n", turned / (2 * pi),
                           static_cast<long long>(at - clockSpan));
                }
                track.steps.push_back({at, afterGap});
            }
        }
        track.phaseKnown = true;
        track.phase = phase;
        track.phaseChange = change;
    }

    Glimwax& app_;
    Clock clock_;
    LONG width_ = 0, height_ = 0;
    int64_t lookStart_ = 0;
    bool sharp_ = false;  // of the latest change
    int sharpChanges_ = 0;
    Frame previous_;
    std::vector<Change> changes_;
    std::vector<Track> tracks_;
};

using ClockWrap = GlimwaxTest;

TEST_F(ClockWrap, TicksMotionAndTheFanGoOnAcrossTheWrapOfTheTickCount) {
    Watch watch(app);
    Clock& clock = watch.clock();
    const DWORD first = GetTickCount();
    printf("tick count at start %lu, %lld ms before its wrap\n", first, clockSpan - first);
    ASSERT_LT(clockSpan - first, 180000)
        << "the tick count is not near its wrap: the clock shift did not reach this Wine";

    // A Brimto, the glyph with a fan, and two glyphs without, one of them fast enough
    // to move a pixel or more on every tick. Kinds and speeds are random: a glyph that
    // is not wanted is removed again.
    RECT client;
    GetClientRect(app.window(), &client);
    const LONG w = client.right, h = client.bottom;
    // Released on the middle line, a glyph too slow to cross an edge quickly does not
    // reach one before the watch ends; a glyph cut by an edge is not seen.
    const std::vector<POINT> spots = {{w / 4, h / 2}, {w / 2, h / 2}, {3 * w / 4, h / 2}};
    bool haveFan = false, haveFast = false;
    int without = 0;
    for (int attempt = 0; attempt < 40 && !(haveFan && without == 2); ++attempt) {
        const POINT at = watch.FreestOf(spots);
        Track* track = watch.Release(at, "");
        ASSERT_NE(track, nullptr) << "no glyph showed after a click at " << at.x << "," << at.y;
        bool keep = false;
        if (track->fan) {
            keep = !haveFan;
            if (keep) track->name = "Brimto";
            haveFan = haveFan || keep;
        } else if (without < 2) {
            if (haveFast) {
                keep = true;
            } else {
                watch.LookFor(800);
                const Fix& from = track->fixes.front();
                const Fix& to = track->fixes.back();
                const double speed = std::hypot(to.x - from.x, to.y - from.y) * 1000 /
                                     std::max<int64_t>(1, to.at - from.at);
                keep = haveFast = speed >= 20;
            }
            if (keep) track->name = without++ == 0 ? "first" : "second";
        }
        if (!keep) {
            ASSERT_TRUE(watch.RemoveNewest()) << "a right click did not remove the newest glyph";
        }
    }
    ASSERT_TRUE(haveFan && without == 2) << "40 clicks did not release the glyphs wanted";
    for (const Track& track : watch.tracks())
        printf("glyph %s released at %.0f,%.0f%s\n", track.name, track.fixes.front().x,
               track.fixes.front().y, track.fan ? ", with a fan" : "");

    const int64_t ready = clock.Now();
    printf("glyphs ready %lld ms before the wrap\n", static_cast<long long>(clockSpan - ready));
    ASSERT_GT(clockSpan - ready, 3000) << "the tick count came too near its wrap before the glyphs "
                                          "were ready: give the run a longer lead";
    while (clock.Now() < clockSpan + watchAfterWrap) watch.Look();

    // The wrap came while the driver watched.
    ASSERT_EQ(clock.wrapsSeen().size(), 1u) << "the tick count did not wrap during the watch";
    printf("GetTickCount went from %lu to %lu\n", clock.wrapsSeen()[0].first,
           clock.wrapsSeen()[0].second);
    std::vector<int64_t> intervals;
    int64_t previous = -1;
    printf("picture changes around the wrap, by GetTickCount:");
    for (const auto& change : watch.changes()) {
        if (change.at >= clockSpan - 600 && change.at < clockSpan + 600) printf(" %lu", change.raw);
        if (change.at < clockSpan - 1000) continue;
        if (previous >= 0) intervals.push_back(change.at - previous);
        previous = change.at;
    }
    printf("\n");
    // Up to the end of the watch, so that a picture that stops changing counts too.
    if (previous >= 0) intervals.push_back(clock.Now() - previous);
    const auto slowest = std::max_element(intervals.begin(), intervals.end());
    ASSERT_NE(slowest, intervals.end()) << "the picture stopped changing before the wrap";
    printf("%zu picture changes from 1 s before the wrap to the end, median %.0f ms apart, "
           "at most %lld; %d of all %zu changes timed within 40 ms\n",
           intervals.size(), Median(intervals), static_cast<long long>(*slowest),
           watch.sharpChanges(), watch.changes().size());
    EXPECT_GE(intervals.size(), 0.6 * (1000 + watchAfterWrap) / program_facts::soonestTick)
        << "too few ticks around the wrap";
    EXPECT_NEAR(Median(intervals), program_facts::soonestTick, 25)
        << "the picture does not change every 100 ms or so";
    EXPECT_LE(*slowest, 500) << "the picture stood still around the wrap";

    // Each glyph goes on along the line it followed before the wrap.
    for (const Track& track : watch.tracks()) {
        SCOPED_TRACE(testing::Message() << "glyph " << track.name);
        // A new glyph stands still for its first tick.
        const int64_t moving = std::max(track.fixes.front().at + 300, clockSpan - 8000);
        const Line before = Fit(track.fixes, moving, clockSpan, clockSpan);
        const Line after = Fit(track.fixes, clockSpan, clockSpan + watchAfterWrap, clockSpan);
        double worst = 0;
        for (const Fix& fix : track.fixes) {
            if (!fix.sharp || fix.at < clockSpan) continue;
            const double t = (fix.at - clockSpan) / 1000.0;
            worst = std::max(worst, std::hypot(fix.x - before.XAt(t), fix.y - before.YAt(t)));
        }
        printf(
            "glyph %s: before the wrap %d fixes over %.1f s, %.2f,%.2f px/s; after it %d fixes "
            "over %.1f s",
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

    // The fan turns one step at a time, every 500 ms, before the wrap and after it.
    const Track& fan = *std::find_if(watch.tracks().begin(), watch.tracks().end(),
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
    EXPECT_EQ(fan.wrongSteps, 0) << "the fan turned other than one step clockwise";
    // About 14 steps fall in the watch after the wrap; a glyph passing through the fan
    // hides some of them, a fan that stood still at the wrap shows none.
    EXPECT_GE(stepsAfter, 5) << "the fan took too few steps after the wrap";
    ASSERT_FALSE(stepIntervals.empty()) << "no two steps of the fan were seen in a row";
    for (const int64_t interval : stepIntervals) {
        EXPECT_TRUE(interval >= 300 && interval <= 750) << "steps " << interval << " ms apart";
    }
    double sum = 0;
    for (const int64_t interval : stepIntervals) sum += interval;
    EXPECT_NEAR(sum / stepIntervals.size(), 500, 60) << "the fan does not step every 500 ms";

    // And it ends as it should.
    ExpectExitByTheMenu();
}

}  // namespace
}  // namespace e2e
