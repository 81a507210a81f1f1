// What the programs that watch glimwax.exe from outside (the e2e driver, the probes)
// take as given about it, each from the program's own header rather than typed again:
//   app/shell.h          mainWindowX, mainWindowY, mainWindowWidth, mainWindowHeight
//   world/tick_clock.h   tickInterval
//   world/world.h        topSpeed, startWidth, startHeight, tableSize
// and what follows from them.
#pragma once

#include "app/shell.h"
#include "world/tick_clock.h"
#include "world/world.h"

namespace program_facts {

// A tick comes once more than tickInterval has passed since the last: this many
// milliseconds after it at the soonest.
constexpr unsigned soonestTick = tickInterval + 1;

// The longest a tick takes as a busy machine's frame loop runs it: a few ms late.
constexpr unsigned lateTick = tickInterval + 10;

// Input this far apart falls into ticks of its own, with room for a tick that is late.
constexpr unsigned aTickAndAHalf = tickInterval + tickInterval / 2;

// The farthest any glyph moves in `ms` milliseconds.
inline double FarthestTravel(double ms) {
    return topSpeed * ms / 1000;
}

}  // namespace program_facts
