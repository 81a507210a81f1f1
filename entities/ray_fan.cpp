#include "entities/ray_fan.h"

#include <cmath>

#include "entities/moving.h"

namespace {

constexpr double fullTurn = 6.283185307179586;
constexpr double phaseLimit = 0.7853981633974483;  // an eighth of a turn
constexpr double clockSpan = 4294967296.0;  // the 32-bit millisecond clock wraps here

// Truncates toward zero and keeps the low 32 bits, as the motion converts.
int ToDevice(double value) {
    return static_cast<int>(DoubleToUnsigned(value));
}

}  // namespace

void Rays::Draw(HDC dc) {
    SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, RGB(rayColour.red, rayColour.green, rayColour.blue));

    double ownerRow = UnsignedToDouble(*ownerY);
    double ownerColumn = UnsignedToDouble(*ownerX);
    // The angle is accumulated by addition; sixteen steps overshoot a full turn just
    // enough that the seventeenth spoke is never drawn.
    for (double angle = phase; angle <= phase + fullTurn; angle += spokeStep) {
        double s = std::sin(angle);
        double c = std::cos(angle);
        MoveToEx(dc, ToDevice(c * innerRadius + ownerColumn), ToDevice(s * innerRadius + ownerRow),
                 nullptr);
        LineTo(dc, ToDevice(c * outerRadius + ownerColumn), ToDevice(s * outerRadius + ownerRow));
    }
}

void Rays::RunOnce(std::uint32_t now) {
    double clock = UnsignedToDouble(now);
    if (lastStepTime == 0.0) lastStepTime = clock;

    // lastStepTime runs on past 2^32 ms while the tick count wraps back to 0. Place now
    // on the same line, at or after the last step, which is what an unsigned 32-bit
    // difference of clock values gives. Until the first wrap this changes nothing.
    double cycleStart = lastStepTime - std::fmod(lastStepTime, clockSpan);
    clock += cycleStart;
    if (clock < lastStepTime) clock += clockSpan;

    // Steps fall due every 500 ms of clock time, one per call, so after a pause the
    // fan turns faster until it has caught up.
    double due = lastStepTime + stepInterval;
    if (clock < due) return;
    lastStepTime = due;
    phase += phaseStep;
    if (phase > phaseLimit) phase = 0.0;
}
