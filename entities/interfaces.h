// The two sides a thing in the world can have. Each has one operation and nothing
// else, not even a destructor: a glyph is released as a whole through its Name.
// A class with both sides derives from Drawable first and HasRunOnce second.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class HasRunOnce {
  public:
    // Bring the object up to the clock value now (milliseconds of the tick count).
    virtual void RunOnce(std::uint32_t now) { (void)now; }
};

class Drawable {
  public:
    virtual void Draw(HDC dc) = 0;
};
