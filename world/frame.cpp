#include "world/frame.h"

#include "world/tick_clock.h"
#include "world/world.h"

bool RunDueTick(std::uint32_t now) {
    if (!TickIsDue(now, lastTickTime)) return false;
    // Stored first: the tick hands lastTickTime to every runner.
    lastTickTime = now;
    UpdateWorld();
    return true;
}

std::uint32_t CatchUpTicks(std::uint32_t now) {
    std::uint32_t ticks = 0;
    // Each tick carries one interval, as a polling loop's would: the fans take their
    // steps at their own pace, not one a tick to make up for a long one.
    while (TickIsDue(now, lastTickTime)) {
        RunDueTick(lastTickTime + tickInterval + 1);
        ++ticks;
    }
    return ticks;
}

void DrawWorld(HDC dc, LONG width, LONG height) {
    // Motion divides by the extent, so an empty client area (a minimised window, a
    // canvas of no size) leaves that dimension as it was.
    if (height > 0) worldHeight = static_cast<std::uint32_t>(height);
    if (width > 0) worldWidth = static_cast<std::uint32_t>(width);

    // Later slots draw over earlier ones.
    for (Drawable* drawable : drawables)
        if (drawable) drawable->Draw(dc);
}

bool LatchKey(std::uintptr_t key) {
    // Only the whole virtual-key code counts: Enter and Space, nothing else.
    if (key == VK_RETURN) enterPressed = 1;
    if (key == VK_SPACE) spacePressed = 1;
    return key == VK_RETURN || key == VK_SPACE;
}
