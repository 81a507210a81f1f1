// The world of the picture comparison: every kind, released by left clicks through the
// tick on scripted draws, then moved, wrapped and turned by ticks of a scripted clock.
// The Windows render tests paint it through GDI and keep the picture; the browser's
// picture page builds the same world with the same core and paints it on a canvas, and
// the browser test compares the two. No GoogleTest here: the browser build links it too.
#pragma once

#include <cstdint>
#include <string>

#include "entities/ray_fan.h"

namespace picture_world {

// The picture's size, which is also the world's extent while it is built.
constexpr int pictureWidth = 1000;
constexpr int pictureHeight = 300;

// The colour of every Brimto's spokes: red and blue far apart, so that a painter that
// swaps the two paints other spokes.
constexpr Colour rayColour = {0, 120, 230};

// Empties the world and builds the fixture world in it: extent pictureWidth by
// pictureHeight, the outlines built, every glyph registered and moved.
void BuildWorld();

// Releases every glyph through the tick's right-click removal and leaves the world
// empty, as BuildWorld found it.
void ReleaseWorld();

// The glyphs as registered, in slot order: kind, position, fill and, for a Brimto, its
// fan's phase, as one JSON array that the browser test reads.
std::string DescribeWorld();

}  // namespace picture_world
