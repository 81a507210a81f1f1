// A 32-bit top-down DIB section: the surface the Windows-side tests and benchmarks
// draw into or copy the screen into, with its pixels (0x00RRGGBB, row 0 at the top)
// readable in place once GDI has flushed.
#pragma once

#include <windows.h>

#include <cstdint>

// Null when GDI refuses; *pixels is then null too.
inline HBITMAP CreateTopDownDib(HDC dc, int width, int height, std::uint32_t** pixels) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows run from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    *pixels = static_cast<std::uint32_t*>(bits);
    return bitmap;
}

// A colour as such a DIB holds it: 0x00RRGGBB.
inline std::uint32_t PixelOf(COLORREF colour) {
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}
