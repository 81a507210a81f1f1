// The named glyphs: a filled outline polygon with a label, moving and wrapping.
// Six kinds share Name and differ only in outline, vertex count and label; Brimto
// also carries a ray fan.
#pragma once

#include <cstdint>

#include "entities/interfaces.h"
#include "entities/moving.h"
#include "entities/ray_fan.h"

// The most vertices an outline may have: Draw builds its polygon in a fixed array.
constexpr int maxOutlineVertices = 20;

class Name : public Drawable, public Moving {
  public:
    // packedMotion: heading in whole degrees in bits 16 to 31 (taken modulo 360),
    // speed in pixels per second in bits 0 to 7.
    Name(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion, const POINT* outline,
         std::int16_t vertexCount, LPCWSTR label);
    // Releasing a glyph through its Name must free the whole object, whatever its kind.
    virtual ~Name() = default;

    void Draw(HDC dc) override;

    const POINT* outline;
    std::int16_t vertexCount;
    LPCWSTR label;
    Colour fillColour = {0, 0, 0};
    Drawable* chainedDrawable = nullptr;
};

class Toskel : public Name {
  public:
    Toskel(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion);
};

class Brimto : public Name {
  public:
    Brimto(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion);
    Rays rays;
};

class Vunsel : public Name {
  public:
    Vunsel(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion);
};

class Gorple : public Name {
  public:
    Gorple(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion);
};

class Wembra : public Name {
  public:
    Wembra(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion);
};

class Strovi : public Name {
  public:
    Strovi(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion);
};

// Turns each kind's unit-square outline into its pixel outline, once at start-up,
// before any glyph is drawn.
void BuildOutlines();

// The per-kind outline tables, exposed for the tests that pin them.
struct SourcePoint {
    float x;
    float y;
};

struct OutlineTable {
    const char* kind;
    const SourcePoint* source;
    POINT* pixels;
    std::int16_t vertexCount;
    LPCWSTR label;
};

extern const OutlineTable outlineTables[6];
