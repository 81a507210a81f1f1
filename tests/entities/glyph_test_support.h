// What the entity tests share: glyphs built the way the world tick builds them, and
// the pixel outlines every kind must have.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "entities/name.h"

// A glyph in zero-filled storage from the global allocator, as the tick makes one;
// released with delete through its Name.
template <class Kind>
Kind* NewZeroed(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion) {
    void* storage = ::operator new(sizeof(Kind));
    std::memset(storage, 0, sizeof(Kind));
    return new (storage) Kind(y, x, packedMotion);
}

constexpr std::uint32_t Packed(std::uint32_t heading, std::uint32_t speed) {
    return (heading << 16) | speed;
}

struct ExpectedOutline {
    const char* kind;
    std::vector<POINT> pixels;
};

// The pixel outlines, in point order, in the order of outlineTables.
inline const std::vector<ExpectedOutline>& ExpectedOutlines() {
    static const std::vector<ExpectedOutline> outlines = {
        {"Toskel", {{-10, 10}, {0, -10}, {10, 10}, {6, 10}, {5, 6}, {-5, 6}, {-6, 10}}},
        {"Brimto", {{-10, -10}, {0, -10}, {10, -5}, {10, 5}, {0, 10}, {-10, 10}}},
        {"Vunsel",
         {{-10, -10},
          {10, -10},
          {10, -6},
          {-6, -6},
          {-6, -2},
          {0, -2},
          {0, 2},
          {-6, 2},
          {-6, 6},
          {10, 6},
          {10, 10},
          {-10, 10}}},
        {"Gorple",
         {{-10, -10},
          {-5, -10},
          {0, -5},
          {5, -10},
          {10, -10},
          {10, 10},
          {5, 10},
          {5, -5},
          {0, 0},
          {-5, -5},
          {-5, 10},
          {-10, 10}}},
        {"Wembra",
         {{-10, -10},
          {-5, -10},
          {5, 0},
          {5, -10},
          {10, -10},
          {10, 10},
          {5, 10},
          {-5, 0},
          {-5, 10},
          {-10, 10}}},
        {"Strovi",
         {{-10, -10}, {6, -10}, {10, -6}, {10, -2}, {6, 2}, {-6, 2}, {-6, 10}, {-10, 10}}},
    };
    return outlines;
}
