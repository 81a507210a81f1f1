/*
 * Turns six unit-square outlines into labelled polygon glyphs and paints them with GDI calls.
 * BuildOutlines scales the source tables into pixel tables that all glyphs of a kind share; each
 * constructor stores a pointer into one of them, and Draw adds the glyph's current position at
 * every paint. Heading and speed are unpacked from one 32-bit word at construction, after which
 * the motion works on plain velocities. Until BuildOutlines has run, the pixel tables are zero and
 * a glyph's vertices all fall on its position.
 */
#include "entities/name.h"

#include <cmath>
#include <cstddef>
#include <string>

namespace {

// Unit-square outlines, x to the right and y upwards.
constexpr SourcePoint toskelSource[] = {{-1, -1},      {0, 1},         {1, -1},    {0.6f, -1},
                                        {0.5f, -0.6f}, {-0.5f, -0.6f}, {-0.6f, -1}};
// Consecutive points are joined, so their order is the shape. Polygon closes the last point to the
// first, which is why the first isn't repeated.
constexpr SourcePoint brimtoSource[] = {{-1, 1}, {0, 1}, {1, 0.5f}, {1, -0.5f}, {0, -1}, {-1, -1}};
constexpr SourcePoint vunselSource[] = {{-1, 1},        {1, 1},     {1, 0.6f},  {-0.6f, 0.6f},
                                        {-0.6f, 0.2f},  {0, 0.2f},  {0, -0.2f}, {-0.6f, -0.2f},
                                        {-0.6f, -0.6f}, {1, -0.6f}, {1, -1},    {-1, -1}};
constexpr SourcePoint gorpleSource[] = {{-1, 1}, {-0.5f, 1},    {0, 0.5f},   {0.5f, 1},
                                        {1, 1},  {1, -1},       {0.5f, -1},  {0.5f, 0.5f},
                                        {0, 0},  {-0.5f, 0.5f}, {-0.5f, -1}, {-1, -1}};
constexpr SourcePoint wembraSource[] = {{-1, 1}, {-0.5f, 1}, {0.5f, 0},  {0.5f, 1},   {1, 1},
                                        {1, -1}, {0.5f, -1}, {-0.5f, 0}, {-0.5f, -1}, {-1, -1}};
constexpr SourcePoint stroviSource[] = {{-1, 1},       {0.6f, 1},      {1, 0.6f},   {1, 0.2f},
                                        {0.6f, -0.2f}, {-0.6f, -0.2f}, {-0.6f, -1}, {-1, -1}};

// Pixel outlines: offsets from the glyph's position, y downwards. Filled once by
// BuildOutlines.
POINT toskelPixels[7];
POINT brimtoPixels[6];
POINT vunselPixels[12];
POINT gorplePixels[12];
POINT wembraPixels[10];
POINT stroviPixels[8];

// Glyphs and outlineTables keep pointers to these arrays, so they need static storage.
const WCHAR toskelLabel[] = GLYPH_TEXT("Toskel");
const WCHAR brimtoLabel[] = GLYPH_TEXT("Brimto");
const WCHAR vunselLabel[] = GLYPH_TEXT("Vunsel");
const WCHAR gorpleLabel[] = GLYPH_TEXT("Gorple");
const WCHAR wembraLabel[] = GLYPH_TEXT("Wembra");
const WCHAR stroviLabel[] = GLYPH_TEXT("Strovi");

// Source coordinates run from -1 to 1, so an outline spans 20 pixels, from -10 to 10 around the
// position.
constexpr float pixelsPerUnit = 10.0f;

// The vertex count of a kind: its two tables always have the same length.
template <std::size_t sourceCount, std::size_t pixelCount>
constexpr std::int16_t Count(const SourcePoint (&)[sourceCount], const POINT (&)[pixelCount]) {
    // BuildOutlines indexes both tables with one count, so a shorter pixel table would be written
    // past its end.
    static_assert(sourceCount == pixelCount, "source and pixel outlines differ in length");
    static_assert(pixelCount <= maxOutlineVertices, "Draw holds at most 20 vertices");
    return static_cast<std::int16_t>(pixelCount);
}

constexpr std::int16_t toskelCount = Count(toskelSource, toskelPixels);
constexpr std::int16_t brimtoCount = Count(brimtoSource, brimtoPixels);
constexpr std::int16_t vunselCount = Count(vunselSource, vunselPixels);
constexpr std::int16_t gorpleCount = Count(gorpleSource, gorplePixels);
constexpr std::int16_t wembraCount = Count(wembraSource, wembraPixels);
constexpr std::int16_t stroviCount = Count(stroviSource, stroviPixels);

// The modulo brings any 16-bit heading into 0 to 359: 370 becomes 10.
double Radians(std::uint32_t packedMotion) {
    // The heading is multiplied before it is divided, with the ten-digit constant
    // rather than pi to full precision.
    double heading = static_cast<double>((packedMotion >> 16) % 360u);
    return heading * 3.141592654 / 180.0;
}

// Only the low byte counts, giving 0 to 255; bits 8 to 15 are ignored. 0x005A0014 is heading 90,
// speed 20.
double Speed(std::uint32_t packedMotion) {
    return static_cast<double>(packedMotion & 0xffu);
}

// Heading 0 points up the screen and headings grow clockwise. Device y grows downwards, hence the
// minus: heading 0 at speed 20 gives -20 here and 0 in VelocityX.
double VelocityY(std::uint32_t packedMotion) {
    return std::cos(Radians(packedMotion)) * -Speed(packedMotion);
}

double VelocityX(std::uint32_t packedMotion) {
    return std::sin(Radians(packedMotion)) * Speed(packedMotion);
}

// Whole-pixel coordinate from a glyph position and an outline offset, in 32-bit
// arithmetic: a glyph near the edge reaches past it and the device clips.
LONG Offset(std::uint32_t position, LONG offset) {
    // The sum is unsigned because it may wrap: position 5 with offset -10 gives 4294967291, which
    // reads as -5 in a LONG.
    return static_cast<LONG>(position + static_cast<std::uint32_t>(offset));
}

}  // namespace

// The entries are const, but their pixels pointers lead to writable arrays, which is how
// BuildOutlines fills them.
const OutlineTable outlineTables[6] = {
    {"Toskel", toskelSource, toskelPixels, toskelCount, toskelLabel},
    {"Brimto", brimtoSource, brimtoPixels, brimtoCount, brimtoLabel},
    {"Vunsel", vunselSource, vunselPixels, vunselCount, vunselLabel},
    {"Gorple", gorpleSource, gorplePixels, gorpleCount, gorpleLabel},
    {"Wembra", wembraSource, wembraPixels, wembraCount, wembraLabel},
    {"Strovi", stroviSource, stroviPixels, stroviCount, stroviLabel},
};

void BuildOutlines() {
    for (const OutlineTable& table : outlineTables) {
        for (int i = 0; i < table.vertexCount; ++i) {
            // Single-precision products, truncated: every one is a whole number.
            float px = table.source[i].x * pixelsPerUnit;
            // The negative scale turns y upwards into y downwards: source (0.6, -1) becomes pixel
            // (6, 10).
            float py = table.source[i].y * -pixelsPerUnit;
            table.pixels[i].x = static_cast<LONG>(px);
            table.pixels[i].y = static_cast<LONG>(py);
        }
    }
}

// The outline and label are borrowed, so both must outlive the glyph. The label may be null, in
// which case Draw leaves out the text.
Name::Name(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion, const POINT* outline,
           std::int16_t vertexCount, LPCWSTR label)
    : Moving(y, x, VelocityY(packedMotion), VelocityX(packedMotion)),
      outline(outline),
      vertexCount(vertexCount),
      label(label) {}

void Name::Draw(HDC dc) {
    // The loop below has no bound but vertexCount. Count checks that for the six kinds at compile
    // time; another caller of Name must keep within maxOutlineVertices itself.
    POINT points[maxOutlineVertices];
    for (int i = 0; i < vertexCount; ++i) {
        points[i].x = Offset(x, outline[i].x);
        points[i].y = Offset(y, outline[i].y);
    }

    // The stock DC pen and brush take their colours from the device context, so a new colour needs
    // no GDI object to be created and deleted.
    SelectObject(dc, GetStockObject(DC_PEN));
    SelectObject(dc, GetStockObject(DC_BRUSH));
    SetDCBrushColor(dc, RGB(fillColour.red, fillColour.green, fillColour.blue));
    // Edged in the text colour, as the label is: the pair the paint takes from the
    // system's scheme, black in the default one.
    SetDCPenColor(dc, GetTextColor(dc));
    Polygon(dc, points, vertexCount);

    if (label) {
        // Without this, the text's background box would be painted behind the letters.
        SetBkMode(dc, TRANSPARENT);
        int length = static_cast<int>(std::char_traits<WCHAR>::length(label));
        // Outlines reach at most 10 pixels right of the position, so the label starts one pixel
        // beyond. Its top edge, not its middle, is level with the position.
        TextOutW(dc, static_cast<int>(Offset(x, 11)), static_cast<int>(y), label, length);
    }
    // Comes last because the chained drawable may change the pen colour, as Rays does; each glyph
    // sets its own pen and brush again before drawing.
    if (chainedDrawable) chainedDrawable->Draw(dc);
}

Toskel::Toskel(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion)
    : Name(y, x, packedMotion, toskelPixels, toskelCount, toskelLabel) {}

// The parameters hide the members of the same names, so this-> is essential: the fan keeps these
// addresses and reads the moving position through them. The chained pointers also lead into this
// object, so a Brimto must not be copied or moved: the copy would still refer to the first one's
// fan.
Brimto::Brimto(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion)
    : Name(y, x, packedMotion, brimtoPixels, brimtoCount, brimtoLabel), rays(&this->y, &this->x) {
    chainedDrawable = &rays;
    chainedRunner = &rays;
    // Three separate draws, in this order: red, green, blue.
    rays.rayColour.red = static_cast<std::uint8_t>(platform::rand() % 256);
    rays.rayColour.green = static_cast<std::uint8_t>(platform::rand() % 256);
    rays.rayColour.blue = static_cast<std::uint8_t>(platform::rand() % 256);
}

Vunsel::Vunsel(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion)
    : Name(y, x, packedMotion, vunselPixels, vunselCount, vunselLabel) {}

Gorple::Gorple(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion)
    : Name(y, x, packedMotion, gorplePixels, gorpleCount, gorpleLabel) {}

Wembra::Wembra(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion)
    : Name(y, x, packedMotion, wembraPixels, wembraCount, wembraLabel) {}

Strovi::Strovi(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion)
    : Name(y, x, packedMotion, stroviPixels, stroviCount, stroviLabel) {}
