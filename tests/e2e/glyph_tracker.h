// Following glyphs from picture to picture of the client area for seconds on end, with
// the time of every change of the picture on a tick count that carries on past its
// wrap: where each glyph went, the straight line it followed, and for a glyph with a
// fan, when the fan took its steps. The wrap of the tick count is watched with it
// (clock_wrap_test.cpp).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/motion.h"

namespace e2e {

constexpr double pi = 3.14159265358979323846;

// A glyph followed from picture to picture.
struct Track {
    const char* name;
    std::vector<Sighting> sightings;  // the first one at its release
    const Sighting& last() const { return sightings.back(); }
    // Its motion over the last few seconds, once it has moved for a while.
    bool velocityKnown = false;
    Motion recent;
    bool fan = false;
    std::uint32_t rayColour = 0;
    // The fan: the angle of its spokes, taken modulo the angle between two of them,
    // as the phase of one turn, and the ticks at which that angle moved on.
    bool phaseKnown = false;
    double phase = 0;
    std::size_t phaseChange = 0;  // the picture change the phase was read from
    // Some picture since the last step showed no fan: a whole number of spacings may
    // have turned by unseen, which reads as no turn, so the next step may be late.
    bool phaseGap = false;
    struct Step {
        std::int64_t at;
        bool afterGap;  // a picture since the step before showed no fan: it may be late
    };
    std::vector<Step> steps;
    int wrongSteps = 0;
    // The picture changes at which the fan could not be read: the glyph not found, or
    // its spokes hidden or cut by an edge. What the tracker missed, not the program.
    std::vector<std::int64_t> fanUnread;
};

// The middle value, the upper one of the two middle values of an even count; 0 for none.
double Median(std::vector<std::int64_t> values);

// The angle from phase b to phase a, in (-pi, pi].
double PhaseDifference(double a, double b);

// The colour of the spokes around a glyph at `at`, if a fan is drawn there: the most
// common colour in their ring, away from the glyph's label and other ink.
bool FanColour(const Frame& frame, POINT at, std::uint32_t background, std::uint32_t* colour);

// The angle of the spokes of `colour` around `at` as a phase of one turn per spoke
// spacing: a fan turned by a quarter of the spacing, clockwise on the screen, reads a
// quarter turn (pi / 2) further on.
bool FanPhase(const Frame& frame, POINT at, std::uint32_t colour, double* phase);

// The fan of `track` read (phase) or not (null) at picture change `change`, at time
// `at`: a turn by more than an eighth of a spacing since the last reading is a step,
// counted wrong if it went other than a quarter clockwise between two pictures in a row.
void NoteFanPhase(Track& track, std::size_t change, std::int64_t at, const double* phase);

// Looks at the client area again and again, and keeps what changed and when.
class GlyphTracker {
  public:
    explicit GlyphTracker(Glimwax& app);

    UnwrappedClock& clock() { return clock_; }
    std::vector<Track>& tracks() { return tracks_; }
    struct Change {
        std::int64_t at;
        DWORD raw;  // GetTickCount when the change was seen
    };
    const std::vector<Change>& changes() const { return changes_; }
    // Changes whose time is known within 40 ms.
    int closelyTimedChanges() const { return closelyTimedChanges_; }

    // One look; glyphs not belonging to any track are left in `others`. False if the
    // picture is the one seen before: `others` then tells nothing.
    bool Look(std::vector<POINT>* others = nullptr);
    void LookFor(std::int64_t ms);

    // Releases a glyph at `at` and follows it; null if none showed.
    Track* Release(POINT at, const char* name);
    // Removes the newest glyph, the one followed last, and waits until a tick has
    // taken it away: a click before that would come in the same tick, which releases
    // the clicked glyph first and then removes that one instead.
    bool RemoveNewest();
    // Of `candidates`, the point farthest from every glyph followed.
    POINT FreestOf(const std::vector<POINT>& candidates) const;

  private:
    void Follow(std::int64_t at, std::vector<POINT>* others);
    void Move(Track& track, POINT to, std::int64_t at);

    Glimwax& app_;
    UnwrappedClock clock_;
    LONG width_ = 0, height_ = 0;
    std::int64_t lookStart_ = 0;
    bool closelyTimed_ = false;  // of the latest change
    int closelyTimedChanges_ = 0;
    Frame previous_;
    std::vector<Change> changes_;
    std::vector<Track> tracks_;
};

}  // namespace e2e
