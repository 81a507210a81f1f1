// What the screen shows, read back as a person would see it: the e2e driver's pictures
// of the program, the start-up probe's count of painted pixels and the endurance probe's
// changes of the picture.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/dib_section.h"

// The screen rectangle [left, right) x [top, bottom), row 0 at the top, as 0x00RRGGBB;
// empty for an empty rectangle or when GDI refuses.
inline std::vector<std::uint32_t> CopyScreen(const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    std::vector<std::uint32_t> pixels;
    if (width <= 0 || height <= 0) return pixels;
    std::uint32_t* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateTopDownDib(screen, width, height, &bits);
    if (memory && bitmap) {
        HGDIOBJ kept = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        GdiFlush();
        pixels.assign(bits, bits + static_cast<std::size_t>(width) * height);
        for (std::uint32_t& pixel : pixels) pixel &= 0x00FFFFFFu;
        SelectObject(memory, kept);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}
