#include "entities/moving.h"

std::uint32_t worldWidth = 100;
std::uint32_t worldHeight = 100;

std::uint32_t DoubleToUnsigned(double value) {
    // 2^63 itself is out of range; -2^63 is the smallest value that fits.
    constexpr double limit = 9223372036854775808.0;
    if (!(value >= -limit && value < limit)) return 0;  // also NaN
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

void Moving::RunOnce(std::uint32_t now) {
    if (!started) {
        started = true;
        lastTime = now;
        return;
    }
    std::uint32_t elapsed = now - lastTime;
    lastTime = now;
    double seconds = UnsignedToDouble(elapsed) / 1000.0;

    // The order of the additions is part of the result.
    double exactY = velocityY * seconds + UnsignedToDouble(y) + remainderY;
    std::uint32_t row = DoubleToUnsigned(exactY);
    remainderY = exactY - UnsignedToDouble(row);

    double exactX = velocityX * seconds + UnsignedToDouble(x) + remainderX;
    std::uint32_t column = DoubleToUnsigned(exactX);
    remainderX = exactX - UnsignedToDouble(column);

    y = (row + worldHeight) % worldHeight;
    x = (column + worldWidth) % worldWidth;

    if (chainedRunner) chainedRunner->RunOnce(now);
}
