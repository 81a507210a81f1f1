/*
 * Turns tick readings and drawn points into a straight line of motion. Readings are unwrapped to
 * 64 bits and points carried on across the edges, so that one least-squares routine can fit either
 * a filtered series or a bare pair.
 */
#include "tests/e2e/motion.h"

#include <cmath>

#include "tests/e2e/glyphs.h"

namespace e2e {

namespace {

Motion Through(const std::vector<const Sighting*>& used, std::int64_t origin) {
    Motion motion;
    motion.count = static_cast<int>(used.size());
    if (used.empty()) return motion;
    // Sightings must come in time order, since the ends are taken by position, not by time.
    motion.from = *used.front();
    motion.to = *used.back();
    if (motion.count < 2) return motion;
    motion.span = (motion.to.time - motion.from.time) / 1000.0;
    double st = 0, sx = 0, sy = 0;
    for (const Sighting* seen : used) {
        st += (seen->time - origin) / 1000.0;
        sx += seen->x;
        sy += seen->y;
    }
    const double mt = st / motion.count, mx = sx / motion.count, my = sy / motion.count;
    double tt = 0, tx = 0, ty = 0;
    for (const Sighting* seen : used) {
        const double t = (seen->time - origin) / 1000.0 - mt;
        tt += t * t;
        tx += t * (seen->x - mx);
        ty += t * (seen->y - my);
    }
    // With every sighting at one time, the speeds stay 0 instead of dividing by zero.
    if (tt <= 0) return motion;
    motion.vx = tx / tt;
    motion.vy = ty / tt;
    motion.x0 = mx - motion.vx * mt;
    motion.y0 = my - motion.vy * mt;
    return motion;
}

}  // namespace

std::int64_t UnwrappedClock::Advance(DWORD reading) {
    if (reading < last_) wrapsSeen_.push_back({last_, reading});
    // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 adds 32.
    now_ += static_cast<DWORD>(reading - last_);
    last_ = reading;
    return now_;
}

Sighting Seen(POINT at, std::int64_t time, bool closelyTimed) {
    return {at, time, static_cast<double>(at.x), static_cast<double>(at.y), closelyTimed};
}

Sighting CarriedOn(const Sighting& previous, Sighting next, LONG width, LONG height) {
    // The step comes from the drawn points but adds to the carried-on x: at width 1000, 995 then 5
    // gives 1005.
    next.x = previous.x + ShorterWayRound(next.at.x - previous.at.x, width);
    next.y = previous.y + ShorterWayRound(next.at.y - previous.at.y, height);
    return next;
}

double Motion::Speed() const {
    return std::hypot(vx, vy);
}

Motion Fit(const std::vector<Sighting>& sightings, std::int64_t from, std::int64_t to,
           std::int64_t origin) {
    std::vector<const Sighting*> used;
    for (const Sighting& seen : sightings)
        if (seen.closelyTimed && seen.time >= from && seen.time < to) used.push_back(&seen);
    return Through(used, origin);
}

Motion Between(const Sighting& from, const Sighting& to) {
    // Two points at different times are met exactly, so x0 and y0 are those of `from`.
    return Through({&from, &to}, from.time);
}

}  // namespace e2e
