// What both shells do between their platform and the world: run the tick that is due,
// draw the world into a device context and latch a key. The Windows program (app/) and
// the page (web/) each call these and keep only their platform's own part: messages,
// device contexts and the screen on Windows, the page's events and canvas in a browser.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// One tick, if one is due at now (TickIsDue): now goes into lastTickTime, then
// UpdateWorld. Says whether it ticked, for the shell to repaint.
bool RunDueTick(std::uint32_t now);

// Every tick that a frame loop polling the clock would have run from lastTickTime up to
// now, one after the other, each at the first millisecond it falls due (tickInterval + 1
// after the one before): the world as it would be had it gone on ticking all along.
// Says how many it ran.
std::uint32_t CatchUpTicks(std::uint32_t now);

// Takes the world extent from a client area of width by height and draws every occupied
// drawables slot into dc, from slot 0 to slot 99.
void DrawWorld(HDC dc, LONG width, LONG height);

// Latches Enter or Space from a key's whole virtual-key code; any other code latches
// nothing. Says whether the key was one of the two.
bool LatchKey(std::uintptr_t key);
