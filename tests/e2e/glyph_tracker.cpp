/*
 * Follows glyphs across successive captures of the client area, dating each change of the picture
 * and reading the turn of their fans. Look is the hub: it captures, compares with the last
 * picture, and on a change hands over to Follow, which pairs glyphs with tracks and calls Move for
 * each pair; Move adds the sighting, refits the velocity and passes the fan's phase to
 * NoteFanPhase. Release and RemoveNewest click, then call Look until the effect shows or three
 * seconds pass. Follow and Move read the new picture from previous_ and its entry from the end of
 * changes_, so Look must store both first.
 */
#include "tests/e2e/glyph_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "entities/ray_fan.h"
#include "tests/e2e/glyphs.h"
#include "tests/support/program_facts.h"

namespace e2e {

namespace {

// Calls visit(dx, dy, pixel) for every pixel of the frame in the ring that the spokes
// of a fan around `at` cover, a little inside their inner and outer ends.
template <typename Visit>
void ForEachSpokePixel(const Frame& frame, POINT at, Visit visit) {
    constexpr int inner = static_cast<int>(Rays::innerRadius) + 5;
    constexpr int outer = static_cast<int>(Rays::outerRadius) - 2;
    for (int dy = -outer; dy <= outer; ++dy)
        for (int dx = -outer; dx <= outer; ++dx) {
            const int r2 = dx * dx + dy * dy;
            // The bounds check comes before the pixel is read, so a glyph near an edge yields just
            // the part of its ring inside the frame.
            if (r2 < inner * inner || r2 > outer * outer || !frame.Contains(at.x + dx, at.y + dy))
                continue;
            visit(dx, dy, frame.At(at.x + dx, at.y + dy));
        }
}

LONG Wrap(LONG value, LONG extent) {
    // The % operator keeps the sign of a negative value, hence the second step: with an extent of
    // 1000, -10 gives 990 and 1005 gives 5. The extent must not be 0.
    return ((value % extent) + extent) % extent;
}

}  // namespace

double Median(std::vector<std::int64_t> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[values.size() / 2]);
}

double PhaseDifference(double a, double b) {
    // fmod leaves d strictly within two pi of 0, so one correction is enough: 0.1 against 2 pi -
    // 0.1 gives 0.2 - 2 pi, which becomes 0.2.
    double d = std::fmod(a - b, 2 * pi);
    if (d > pi) d -= 2 * pi;
    if (d <= -pi) d += 2 * pi;
    return d;
}

bool FanColour(const Frame& frame, POINT at, std::uint32_t background, std::uint32_t* colour) {
    std::map<std::uint32_t, int> counts;
    ForEachSpokePixel(frame, at, [&](int dx, int dy, std::uint32_t pixel) {
        // Offsets are from the glyph's centre, with dy growing downwards; this box to the right
        // holds the label, whose ink would otherwise be counted with the spokes.
        const bool label = dx >= 11 && dx <= 80 && dy >= -10 && dy <= 25;
        if (!label && pixel != background && pixel != 0) ++counts[pixel];
    });
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // Fewer than 300 pixels of one colour do not count as a fan, and `colour` is then left as it
    // was.
    if (most == counts.end() || most->second < 300) return false;
    *colour = most->first;
    return true;
}

bool FanPhase(const Frame& frame, POINT at, std::uint32_t colour, double* phase) {
    double sumX = 0, sumY = 0;
    int count = 0;
    ForEachSpokePixel(frame, at, [&](int dx, int dy, std::uint32_t pixel) {
        if (pixel != colour) return;
        // Scaling makes one spoke spacing a full turn, so pixels on different spokes point the
        // same way and their unit vectors add up. Spokes turned by a quarter of the spacing all
        // point to pi / 2.
        const double turn = std::atan2(dy, dx) * 2 * pi / Rays::spokeStep;
        sumX += std::cos(turn);
        sumY += std::sin(turn);
        ++count;
    });
    // The spokes agree on one phase; a handful of pixels, or pixels all round, do not.
    if (count < 100 || std::hypot(sumX, sumY) < 0.7 * count) return false;
    *phase = std::atan2(sumY, sumX);
    return true;
}

GlyphTracker::GlyphTracker(Glimwax& app) : app_(app) {
    RECT client;
    GetClientRect(app.window(), &client);
    width_ = client.right;
    height_ = client.bottom;
    // Taken before the capture, so that the first change is dated from a time when this starting
    // picture had not yet been seen.
    lookStart_ = clock_.Now();
    previous_ = app.CaptureClient();
}

bool GlyphTracker::Look(std::vector<POINT>* others) {
    const std::int64_t start = clock_.Now();
    Frame frame = app_.CaptureClient();
    DWORD raw = 0;
    const std::int64_t end = clock_.Now(&raw);
    const bool changed = Differences(frame, previous_) != 0;
    // The picture changed after the previous look began and before this one ended.
    const std::int64_t at = (lookStart_ + end) / 2;
    // Half of this interval is the largest error of `at`: a previous look begun at 1000 and this
    // one ended at 1060 give 1030, at most 30 ms off. It must be worked out before lookStart_
    // moves on, which it does even for an unchanged picture, as that narrows the next interval.
    closelyTimed_ = end - lookStart_ <= 80;
    lookStart_ = start;
    if (!changed) return false;
    if (closelyTimed_) ++closelyTimedChanges_;
    previous_ = std::move(frame);
    changes_.push_back({at, raw});
    Follow(at, others);
    return true;
}

void GlyphTracker::LookFor(std::int64_t ms) {
    const std::int64_t until = clock_.Now() + ms;
    while (clock_.Now() < until) Look();
}

Track* GlyphTracker::Release(POINT at, const char* name) {
    // Read before the click, so that the travel allowed below also covers the time the click
    // itself takes.
    const std::int64_t clicked = clock_.Now();
    Click(app_.ToScreen(at));
    while (clock_.Now() - clicked < 3000) {
        std::vector<POINT> others;
        Look(&others);
        for (const POINT found : others) {
            if (Distance(found, at) > program_facts::FarthestTravel(clock_.Now() - clicked) + 2)
                continue;
            Track track;
            track.name = name;
            // A glyph in `others` means that this look recorded a change, so changes_.back() is
            // the time of the picture it was found in.
            track.sightings.push_back(Seen(found, changes_.back().at));
            track.fan = FanColour(previous_, found, app_.Background(), &track.rayColour);
            tracks_.push_back(track);
            // Points into tracks_, so a later Release or RemoveNewest can leave it dangling.
            return &tracks_.back();
        }
    }
    return nullptr;
}

bool GlyphTracker::RemoveNewest() {
    // A copy, because pop_back destroys the track. With the track gone before the looks below,
    // Follow no longer claims its glyph, which then turns up in `others` for as long as it is
    // drawn. There must be at least one track.
    const Track gone = tracks_.back();
    tracks_.pop_back();
    Click(app_.ToScreen({width_ / 2, height_ / 2}), Button::right);
    const std::int64_t clicked = clock_.Now();
    while (clock_.Now() - clicked < 3000) {
        std::vector<POINT> others;
        // An unchanged picture leaves `others` empty, which would otherwise pass for the glyph
        // being gone.
        if (!Look(&others)) continue;
        const double reach = program_facts::FarthestTravel(clock_.Now() - gone.last().time) + 2;
        if (std::none_of(others.begin(), others.end(), [&](POINT p) {
                return WrappedDistance(p, gone.last().at, width_, height_) <= reach;
            }))
            return true;
    }
    return false;
}

POINT GlyphTracker::FreestOf(const std::vector<POINT>& candidates) const {
    // `candidates` must not be empty. The first of equally free points wins, so with no tracks it
    // is the first candidate.
    POINT best = candidates.front();
    double bestDistance = -1;
    for (const POINT at : candidates) {
        double nearest = 1e9;
        for (const Track& track : tracks_)
            nearest = std::min(nearest, WrappedDistance(at, track.last().at, width_, height_));
        if (nearest > bestDistance) {
            bestDistance = nearest;
            best = at;
        }
    }
    return best;
}

// Carries every track on to the glyph of the new picture nearest to where it was, if it
// can have got there; nearest pairs first, each glyph to one track.
void GlyphTracker::Follow(std::int64_t at, std::vector<POINT>* others) {
    const std::vector<POINT> found = FindGlyphs(previous_);
    struct Pair {
        double distance;
        std::size_t track, glyph;
    };
    std::vector<Pair> pairs;
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        // Where it has got to at its velocity so far; until that is known, as far as any
        // glyph goes.
        const Track& track = tracks_[t];
        const double seconds = (at - track.last().time) / 1000.0;
        POINT expected = track.last().at;
        double reach = topSpeed * seconds + 4;
        if (track.velocityKnown) {
            // Wrapped, so that a glyph due to cross an edge is sought on the other side: at x =
            // 990 and 20 px/s in a width of 1000, it is expected at 10 a second later.
            expected = {Wrap(expected.x + std::lround(track.recent.vx * seconds), width_),
                        Wrap(expected.y + std::lround(track.recent.vy * seconds), height_)};
            // Much tighter than the reach at top speed, to keep a crossing glyph from being taken
            // for this one: 4.4 px after 0.1 s, 8 px after a second.
            reach = 4 + 4 * seconds;
        }
        for (std::size_t g = 0; g < found.size(); ++g) {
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
    // The phase and its change number stay as they were, so the next reading is seen not to be
    // consecutive and marks a gap.
    for (std::size_t t = 0; t < tracks_.size(); ++t)
        if (tracks_[t].fan && !trackDone[t]) tracks_[t].fanUnread.push_back(at);
    if (others)
        for (std::size_t g = 0; g < found.size(); ++g)
            if (!glyphTaken[g]) others->push_back(found[g]);
}

void GlyphTracker::Move(Track& track, POINT to, std::int64_t at) {
    // CarriedOn lets x and y run on past the edges, so Fit sees one straight line: from 995 to 15
    // in a width of 1000 is carried on as 1015.
    track.sightings.push_back(
        CarriedOn(track.last(), Seen(to, at, closelyTimed_), width_, height_));
    // A new glyph stands still for its first tick; then a second of motion tells its
    // velocity well enough to tell it from others that cross its way.
    const std::int64_t moving = track.sightings.front().time + 300;
    if (at - moving >= 1000) {
        // The span starts no earlier than the motion and covers at most the last four seconds; the
        // extra millisecond at its end takes in the sighting just added.
        track.recent = Fit(track.sightings, std::max(moving, at - 4000), at + 1, at);
        track.velocityKnown = true;
    }
    if (!track.fan) return;
    double phase;
    const bool read = FanPhase(previous_, to, track.rayColour, &phase);
    NoteFanPhase(track, changes_.size() - 1, at, read ? &phase : nullptr);
}

void NoteFanPhase(Track& track, std::size_t change, std::int64_t at, const double* phase) {
    if (!phase) {
        track.fanUnread.push_back(at);
        return;
    }
    if (track.phaseKnown) {
        const bool consecutive = change == track.phaseChange + 1;
        // Stays set over later readings that show no turn, until the next step takes it over and
        // clears it.
        if (!consecutive) track.phaseGap = true;
        const double turned = PhaseDifference(*phase, track.phase);
        // Half of a proper step of pi / 2, so small reading errors are not taken for a step.
        if (std::fabs(turned) > pi / 4) {
            // One step turns the spokes by a quarter of their spacing, clockwise.
            const bool afterGap = track.phaseGap;
            track.phaseGap = false;
            // Judged only between neighbouring pictures, since over a gap several proper steps can
            // look wrong: three of them, 3 pi / 2, read as -pi / 2.
            if (consecutive && (turned < pi / 4 || turned > 3 * pi / 4)) {
                ++track.wrongSteps;
                // Printed relative to the first wrap of the tick count: negative before it,
                // positive after.
                printf("fan turned by %.2f of a spoke spacing at %lld\n", turned / (2 * pi),
                       static_cast<long long>(at - clockSpan));
            }
            track.steps.push_back({at, afterGap});
        }
    }
    // Every successful reading becomes the new reference, step or not; the first one only sets it,
    // with nothing to compare against.
    track.phaseKnown = true;
    track.phase = *phase;
    track.phaseChange = change;
}

}  // namespace e2e
