// The turning fan of sixteen spokes that a Brimto carries around its position.
// Never registered in the world's tables: its owner runs and draws it.
#pragma once

#include <cstdint>

#include "entities/interfaces.h"

struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

class Rays : public Drawable, public HasRunOnce {
  public:
    Rays(const std::uint32_t* ownerY, const std::uint32_t* ownerX)
        : ownerY(ownerY), ownerX(ownerX) {}

    // Its shape: sixteen spokes spokeStep apart, from innerRadius to outerRadius pixels
    // around the owner's position.
    static constexpr double spokeStep = 0.3927;  // a little more than a sixteenth of a turn
    static constexpr double innerRadius = 30.0;
    static constexpr double outerRadius = 120.0;
    // Its turn: phaseStep every stepInterval milliseconds of clock time.
    static constexpr double phaseStep = 0.09827477042468104;  // a little more than a 64th
    static constexpr double stepInterval = 500.0;

    void Draw(HDC dc) override;
    // At most one step of the turn per call, one per stepInterval of clock time.
    void RunOnce(std::uint32_t now) override;

    const std::uint32_t* ownerY;
    const std::uint32_t* ownerX;
    double phase = 0.0;  // radians; angle of the first spoke
    // Milliseconds at which the last step fell due; 0.0 until the fan has started. It
    // grows by 500.0 a step and runs on past 2^32 where the tick count wraps to 0.
    double lastStepTime = 0.0;
    Colour rayColour = {0, 0, 0};
};
