// The surface the paint tests hand PaintWorld: a memory DC with a 32-bit top-down DIB
// section of width by height selected into it, read back pixel by pixel once GDI has
// flushed. A test fixture derives from it beside ::testing::Test and asserts Ready().
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/shell.h"
#include "tests/support/dib_section.h"

class PaintSurface {
  public:
    PaintSurface(int width, int height) : surfaceWidth_(width) {
        target = CreateCompatibleDC(nullptr);
        if (target) bitmap_ = CreateTopDownDib(target, width, height, &pixels);
        if (bitmap_) kept_ = SelectObject(target, bitmap_);
    }
    ~PaintSurface() {
        if (bitmap_) {
            SelectObject(target, kept_);
            DeleteObject(bitmap_);
        }
        if (target) DeleteDC(target);
    }
    PaintSurface(const PaintSurface&) = delete;
    PaintSurface& operator=(const PaintSurface&) = delete;

    bool Ready() const { return target && bitmap_ && pixels; }

    // GDI may batch; the DIB's memory is read directly.
    void Paint(const RECT& client) {
        PaintWorld(target, client);
        GdiFlush();
    }

    std::uint32_t At(int x, int y) const { return pixels[y * surfaceWidth_ + x]; }

    // How many pixels of [left, right) x [top, bottom) have the given value.
    int Count(int left, int top, int right, int bottom, std::uint32_t value) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += At(x, y) == value;
        return n;
    }

    HDC target = nullptr;
    std::uint32_t* pixels = nullptr;

  private:
    int surfaceWidth_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ kept_ = nullptr;
};
