// Position, velocity and the sub-pixel remainder of a glyph, advanced by the clock
// and wrapped around the world extent.
#pragma once

#include <cstdint>

#include "entities/interfaces.h"

// The world extent the motion wraps at, in pixels. Part of the world state (see
// world/world.h); defined here because motion is what divides by it. The paint keeps
// both at least 1.
extern std::uint32_t worldWidth;
extern std::uint32_t worldHeight;

// An unsigned 32-bit value as the double of the same value.
inline double UnsignedToDouble(std::uint32_t value) {
    return static_cast<double>(value);
}

// Truncate toward zero to signed 64 bits and keep the low 32 bits; NaN, the
// infinities and anything outside the signed 64-bit range give 0.
std::uint32_t DoubleToUnsigned(double value);

class Moving : public HasRunOnce {
  public:
    Moving(std::uint32_t y, std::uint32_t x, double velocityY, double velocityX)
        : y(y), x(x), velocityY(velocityY), velocityX(velocityX) {}

    void RunOnce(std::uint32_t now) override;

    std::uint32_t y;
    std::uint32_t x;
    double velocityY;
    double velocityX;
    double remainderY = 0.0;
    double remainderX = 0.0;
    std::uint32_t lastTime;  // set by the first RunOnce
    bool started = false;
    HasRunOnce* chainedRunner = nullptr;
};
