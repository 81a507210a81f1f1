// When the frame loop runs the next tick. Kept apart from the shell so that the
// native tests pin the rule, the clock's wrap included.
#pragma once

#include <cstdint>

// The least time between two ticks is more than this many milliseconds.
constexpr std::uint32_t tickInterval = 100;

// A tick is due once more than tickInterval has passed since lastTick. The
// difference is taken modulo 2^32, so a tick count that wrapped past its largest
// value since the last tick still gives the true elapsed time.
inline bool TickIsDue(std::uint32_t now, std::uint32_t lastTick) {
    return static_cast<std::uint32_t>(now - lastTick) > tickInterval;
}
