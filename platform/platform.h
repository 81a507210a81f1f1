// The one seam between the portable core (world/, entities/) and Windows.
//
// On Windows this is <windows.h> and the C runtime: the core makes the real calls.
// Elsewhere it declares stand-ins of our own with the same names and meanings, so the
// whole world runs, natively, inside a test: a monotonic millisecond clock, a random
// source with the Windows C runtime's range and seeding, and GDI calls that record
// themselves into a log the tests read (platform/gdi_log.h).
#pragma once

#include <cstdint>

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

// A UTF-16 string literal, as TextOutW takes it.
#define GLYPH_TEXT(s) L##s

#else  // the native stand-ins

typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef int BOOL;
typedef char16_t WCHAR;
typedef const WCHAR* LPCWSTR;
typedef std::uint32_t COLORREF;

// Handles are opaque; the stand-ins hand out small distinct numbers.
typedef struct DeviceContextTag* HDC;
typedef struct GdiObjectTag* HGDIOBJ;
typedef struct WindowTag* HWND;
typedef struct InstanceTag* HINSTANCE;

struct POINT {
    LONG x;
    LONG y;
};

#define GLYPH_TEXT(s) u##s

constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}

// Stock object indices and background modes, with the values Windows gives them.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_PEN = 7;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// The virtual-key codes of the two keys the program latches, with Windows' values.
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SPACE = 0x20;

HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
COLORREF SetDCPenColor(HDC dc, COLORREF colour);
COLORREF SetDCBrushColor(HDC dc, COLORREF colour);
BOOL Polygon(HDC dc, const POINT* points, int count);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);

#endif

namespace platform {

// The system's millisecond tick count: unsigned 32-bit, wrapping at 2^32.
std::uint32_t GetTickCount();

// The C runtime's generator: values 0 to 32767, seeded by srand.
int rand();
void srand(unsigned seed);

// Tests script the draws by putting their own source here; null means the real one.
using RandomSource = int (*)();
extern RandomSource randomOverride;

}  // namespace platform
