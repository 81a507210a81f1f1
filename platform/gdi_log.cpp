/*
 * Stands in for GDI off Windows: a call draws nothing but formats its arguments as text and
 * appends the line to gdiLog. Handles are plain numbers cast to pointers, so Name can turn them
 * back into text and nothing may dereference them. Text colour is kept per device context, from
 * SetTextColor until FakeDeviceContext hands out the same number again; the other setters keep
 * nothing and return fixed values.
 */
#ifndef _WIN32

#include "platform/gdi_log.h"

#include <cstdint>
#include <cstdio>
#include <map>

namespace platform {

// Nothing here empties the log, so lines pile up until the caller clears it.
std::vector<std::string> gdiLog;

namespace {
// The one setting of a device context that a drawing reads back; black in a new one.
std::map<HDC, COLORREF> textColours;

COLORREF TextColourOf(HDC dc) {
    // Looked up with find, since operator[] would add an entry on a mere read.
    auto known = textColours.find(dc);
    return known == textColours.end() ? RGB(0, 0, 0) : known->second;
}
}  // namespace

// Device contexts are numbered 1 and up; stock objects sit at 1000 + index so the
// two never meet.
HDC FakeDeviceContext(int number) {
    HDC dc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(number));
    textColours.erase(dc);
    return dc;
}

HGDIOBJ StockObjectHandle(int index) {
    return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(1000 + index));
}

}  // namespace platform

namespace {

std::string Name(HDC dc) {
    return "dc" + std::to_string(reinterpret_cast<std::uintptr_t>(dc));
}

std::string Name(HGDIOBJ object) {
    auto value = reinterpret_cast<std::uintptr_t>(object);
    // Undoes StockObjectHandle: 1019 prints as stock19, while a null handle prints as obj0.
    if (value >= 1000) return "stock" + std::to_string(value - 1000);
    return "obj" + std::to_string(value);
}

std::string Hex(COLORREF colour) {
    char text[16];
    // A COLORREF holds red in its low byte, so the digits read blue, green, red: RGB(1, 2, 3)
    // gives 030201.
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
    return text;
}

void Log(std::string line) {
    platform::gdiLog.push_back(std::move(line));
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
    Log("GetStockObject(" + std::to_string(index) + ")");
    return platform::StockObjectHandle(index);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Log("SelectObject(" + Name(dc) + ", " + Name(object) + ")");
    // No selection is tracked, so a caller that selects this result back in logs obj0.
    return nullptr;
}

COLORREF SetDCPenColor(HDC dc, COLORREF colour) {
    Log("SetDCPenColor(" + Name(dc) + ", " + Hex(colour) + ")");
    return 0;
}

COLORREF SetDCBrushColor(HDC dc, COLORREF colour) {
    Log("SetDCBrushColor(" + Name(dc) + ", " + Hex(colour) + ")");
    return 0;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    std::string line = "Polygon(" + Name(dc) + ", " + std::to_string(count) + ", [";
    for (int i = 0; i < count; ++i) {
        if (i) line += ' ';
        line += "(" + std::to_string(points[i].x) + "," + std::to_string(points[i].y) + ")";
    }
    Log(line + "])");
    return 1;
}

int SetBkMode(HDC dc, int mode) {
    Log("SetBkMode(" + Name(dc) + ", " + std::to_string(mode) + ")");
    return OPAQUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    Log("SetTextColor(" + Name(dc) + ", " + Hex(colour) + ")");
    // Read before the store below overwrites it.
    COLORREF previous = platform::TextColourOf(dc);
    platform::textColours[dc] = colour;
    return previous;
}

COLORREF GetTextColor(HDC dc) {
    Log("GetTextColor(" + Name(dc) + ")");
    return platform::TextColourOf(dc);
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    std::string ascii;
    // Works per UTF-16 unit, so a surrogate pair becomes two question marks and the text still
    // matches the logged length.
    for (int i = 0; i < length; ++i) ascii += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    Log("TextOutW(" + Name(dc) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", \"" +
        ascii + "\", " + std::to_string(length) + ")");
    return 1;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    Log("MoveToEx(" + Name(dc) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " +
        (previous ? "point" : "null") + ")");
    return 1;
}

BOOL LineTo(HDC dc, int x, int y) {
    Log("LineTo(" + Name(dc) + ", " + std::to_string(x) + ", " + std::to_string(y) + ")");
    return 1;
}

#endif
