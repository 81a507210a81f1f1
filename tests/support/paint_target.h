// The target of the paint tests that hand PaintWorld a device context of their own: a
// 1000 by 600 paint surface, and the full fixture world's glyphs released after every
// test; and the worlds and clients they paint.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "tests/support/fixture_world.h"
#include "tests/support/paint_surface.h"
#include "world/world.h"

class PaintTarget : public ::testing::Test, protected PaintSurface {
  protected:
    static constexpr int surfaceWidth = startWidth;
    static constexpr int surfaceHeight = startHeight;

    PaintTarget() : PaintSurface(surfaceWidth, surfaceHeight) {}

    void SetUp() override { ASSERT_TRUE(Ready()); }

    void TearDown() override { fixture::ClearWorld(); }
};

// A world of `glyphs` (fixture::BuildWorld) painted into `client`, ticking between paints:
// a full world into clients of every shape, and an empty one. `leakPaints`: how many
// paints the leak count watches; the big client costs the most (its off-screen bitmap),
// so most are of the smaller one, which draws the same calls.
struct PaintCase {
    const char* name;
    int glyphs;
    RECT client;
    int leakPaints;
};
inline constexpr PaintCase paintCases[] = {
    {"100 glyphs of every kind, 1000 by 600", 100, {0, 0, startWidth, startHeight}, 600},
    {"100 glyphs, a client smaller than the world", 100, {0, 0, 320, 200}, 1500},
    {"100 glyphs, a minimised window (0 by 0)", 100, {0, 0, 0, 0}, 300},
    {"an empty world", 0, {0, 0, startWidth, startHeight}, 200},
};
