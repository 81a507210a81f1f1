// The target of the paint tests that hand PaintWorld a device context of their own: a
// memory DC with a 1000 by 600 top-down DIB section selected, and the full fixture
// world's glyphs released after every test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "tests/support/dib_section.h"
#include "tests/support/fixture_world.h"
#include "world/world.h"

class PaintTarget : public ::testing::Test {
  protected:
    static constexpr int surfaceWidth = startWidth;
    static constexpr int surfaceHeight = startHeight;

    void SetUp() override {
        target = CreateCompatibleDC(nullptr);
        ASSERT_NE(target, nullptr);
        std::uint32_t* pixels = nullptr;
        surface = CreateTopDownDib(target, surfaceWidth, surfaceHeight, &pixels);
        ASSERT_NE(surface, nullptr);
        keptBitmap = SelectObject(target, surface);
    }

    void TearDown() override {
        fixture::ClearWorld();
        SelectObject(target, keptBitmap);
        DeleteObject(surface);
        DeleteDC(target);
    }

    HDC target = nullptr;
    HBITMAP surface = nullptr;
    HGDIOBJ keptBitmap = nullptr;
};
