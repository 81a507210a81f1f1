// A glyph's motion as the driver sees it, one model for the tests' quick looks
// (harness.h) and the tracker's long watch (glyph_tracker.h): where a glyph was seen and
// when, on a tick count that carries on past its wrap, and the straight line through
// such sightings.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace e2e {

constexpr std::int64_t clockSpan = std::int64_t(1) << 32;  // GetTickCount wraps here

// The tick count as the driver reads it, carried on past 2^32 instead of wrapping.
class UnwrappedClock {
  public:
    UnwrappedClock() : UnwrappedClock(GetTickCount()) {}
    explicit UnwrappedClock(DWORD first) : last_(first), now_(first) {}

    // Reads GetTickCount, and gives the reading itself in `raw` if asked.
    std::int64_t Now(DWORD* raw = nullptr) {
        const DWORD reading = GetTickCount();
        if (raw) *raw = reading;
        return Advance(reading);
    }
    // The count at `reading`: the last one carried on by the time since, taken modulo
    // 2^32 as the tick count's own differences are.
    std::int64_t Advance(DWORD reading);
    // Pairs of consecutive readings in which the count went back.
    const std::vector<std::pair<DWORD, DWORD>>& wrapsSeen() const { return wrapsSeen_; }

  private:
    DWORD last_;
    std::int64_t now_;
    std::vector<std::pair<DWORD, DWORD>> wrapsSeen_;
};

// Where a glyph was seen and when: `at` the client point it was drawn at, `time` on an
// UnwrappedClock; x and y the same point carried on across the edges from the sighting
// before (CarriedOn) instead of wrapping, so that its path stays one straight line.
struct Sighting {
    POINT at{};
    std::int64_t time = 0;
    double x = 0, y = 0;
    bool closelyTimed = false;  // the picture that showed it is dated within 40 ms
};

// A first sighting: x and y where it was drawn.
Sighting Seen(POINT at, std::int64_t time, bool closelyTimed = false);
// `next` with x and y carried on from `previous` the shorter way round a client area
// of `width` by `height`, as a glyph moves a few pixels per tick.
Sighting CarriedOn(const Sighting& previous, Sighting next, LONG width, LONG height);

// The straight motion through sightings: x0 + vx t and y0 + vy t, t in seconds from an
// origin, speeds in pixels per second; `from` and `to` the first and the last sighting
// it went through.
struct Motion {
    int count = 0;
    double span = 0;  // seconds from `from` to `to`
    double x0 = 0, vx = 0, y0 = 0, vy = 0;
    Sighting from, to;
    double XAt(double t) const { return x0 + vx * t; }
    double YAt(double t) const { return y0 + vy * t; }
    double Speed() const;
};

// By least squares over the closely timed sightings in [from, to); t from `origin`.
// Fewer than two give a count and nothing else; two at one time, no slope.
Motion Fit(const std::vector<Sighting>& sightings, std::int64_t from, std::int64_t to,
           std::int64_t origin);
// Straight from one sighting to a later one, however closely each is timed; t from the
// first.
Motion Between(const Sighting& from, const Sighting& to);

}  // namespace e2e
