// The paint the window procedure runs for WM_PAINT, through real GDI: into a 32-bit
// top-down DIB section, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/shell.h"
#include "entities/name.h"
#include "tests/support/paint_surface.h"
#include "world/world.h"

namespace {

constexpr int surfaceWidth = 96;
constexpr int surfaceHeight = 64;
// Never a colour the paint produces: shows pixels the paint did not reach.
constexpr std::uint32_t untouched = 0x00123456;

std::uint32_t Pixel(Colour colour) {
    return PixelOf(RGB(colour.red, colour.green, colour.blue));
}

class PaintTest : public ::testing::Test, protected PaintSurface {
  protected:
    PaintTest() : PaintSurface(surfaceWidth, surfaceHeight) {}

    static void SetUpTestSuite() { BuildOutlines(); }

    void SetUp() override {
        StartWorld();
        window = PixelOf(GetSysColor(COLOR_WINDOW));
        ASSERT_NE(window, untouched);
        ASSERT_TRUE(Ready());
        for (int i = 0; i < surfaceWidth * surfaceHeight; ++i) pixels[i] = untouched;
    }

    void TearDown() override {
        for (auto& slot : drawables) slot = nullptr;
    }

    std::uint32_t window = 0;
};

const RECT wholeSurface = {0, 0, surfaceWidth, surfaceHeight};

TEST_F(PaintTest, AnEmptyWorldIsTheWindowColourEverywhere) {
    Paint(wholeSurface);
    EXPECT_EQ(Count(0, 0, surfaceWidth, surfaceHeight, window), surfaceWidth * surfaceHeight)
        << "top-left pixel 0x" << std::hex << At(0, 0) << ", bottom-right 0x"
        << At(surfaceWidth - 1, surfaceHeight - 1);
}

TEST_F(PaintTest, TheExtentTakesTheClientSize) {
    const RECT clients[] = {{0, 0, surfaceWidth, surfaceHeight}, {0, 0, 1, 1}, {0, 0, 40, 17}};
    for (const RECT& client : clients) {
        SCOPED_TRACE(testing::Message() << client.right << " by " << client.bottom);
        Paint(client);
        EXPECT_EQ(worldWidth, static_cast<std::uint32_t>(client.right));
        EXPECT_EQ(worldHeight, static_cast<std::uint32_t>(client.bottom));
    }
}

TEST_F(PaintTest, ThePictureCoversTheClientAndNothingBeyond) {
    Paint({0, 0, 40, 17});
    EXPECT_EQ(Count(0, 0, 40, 17, window), 40 * 17);
    EXPECT_EQ(Count(40, 0, surfaceWidth, surfaceHeight, untouched),
              (surfaceWidth - 40) * surfaceHeight);
    EXPECT_EQ(Count(0, 17, 40, surfaceHeight, untouched), 40 * (surfaceHeight - 17));
}

// A minimised window has an empty client area; motion divides by the extent, so a
// zero must never reach it.
TEST_F(PaintTest, AnEmptyClientAreaNeverPutsAZeroIntoTheExtent) {
    struct Case {
        const char* name;
        RECT client;
        std::uint32_t width;
        std::uint32_t height;
    };
    const Case cases[] = {
        {"minimised, 0 by 0", {0, 0, 0, 0}, startWidth, startHeight},
        {"no width", {0, 0, 0, 48}, startWidth, 48},
        {"no height", {0, 0, 64, 0}, 64, startHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWorld();
        Paint(c.client);
        EXPECT_EQ(worldWidth, c.width);
        EXPECT_EQ(worldHeight, c.height);
    }
    // Nothing was copied to the target either: there was nothing to copy.
    EXPECT_EQ(Count(0, 0, surfaceWidth, surfaceHeight, untouched), surfaceWidth * surfaceHeight);
}

// A Strovi at (y 32, x 30): its bowl spans x 20 to 40 and y 22 to 34, its stem goes
// down to y 42, and its label starts at x 41.
constexpr std::uint32_t glyphY = 32;
constexpr std::uint32_t glyphX = 30;

Strovi MakeStrovi(Colour fill) {
    Strovi glyph(glyphY, glyphX, 0);
    glyph.fillColour = fill;
    return glyph;
}

TEST_F(PaintTest, EveryOccupiedSlotIsDrawn) {
    const Colour fill = {200, 30, 40};
    for (int slot : {0, 1, 57, 99}) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        Strovi glyph = MakeStrovi(fill);
        drawables[slot] = &glyph;
        Paint(wholeSurface);
        drawables[slot] = nullptr;

        EXPECT_EQ(At(glyphX, glyphY - 4), Pixel(fill));
        EXPECT_EQ(At(glyphX - 6, glyphY - 2), Pixel(fill));
        EXPECT_EQ(At(glyphX, glyphY - 10), PixelOf(RGB(0, 0, 0))) << "the black edge at the top";
        EXPECT_EQ(At(2, 2), window) << "outside the glyph";
        EXPECT_EQ(At(glyphX, glyphY + 8), window) << "right of the stem";
    }
}

TEST_F(PaintTest, TheLabelIsBlackInkOnTheGlyphsBackground) {
    // A fresh memory context draws text black; the glyph's transparent mode leaves no
    // box of the context's white behind the letters.
    Strovi glyph = MakeStrovi({200, 30, 40});
    drawables[0] = &glyph;
    Paint(wholeSurface);
    int left = glyphX + 11, top = glyphY, right = surfaceWidth, bottom = surfaceHeight;
    int area = (right - left) * (bottom - top);
    int ink = Count(left, top, right, bottom, PixelOf(RGB(0, 0, 0)));
    int background = Count(left, top, right, bottom, window);
    EXPECT_GT(ink, 10) << "no black label right of the glyph";
    EXPECT_GT(background, area / 2);
    EXPECT_EQ(Count(0, 0, glyphX + 11, glyphY - 10, window), (glyphX + 11) * (glyphY - 10))
        << "something drawn above and left of the glyph";
}

TEST_F(PaintTest, TheHigherSlotIsDrawnOnTop) {
    const Colour red = {220, 20, 20};
    const Colour green = {20, 180, 40};
    struct Case {
        const char* name;
        Colour lower;
        Colour higher;
        int lowerSlot;
        int higherSlot;
    };
    const Case cases[] = {
        {"red in 0, green in 1", red, green, 0, 1},
        {"green in 0, red in 1", green, red, 0, 1},
        {"red in 3, green in 98", red, green, 3, 98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strovi lower = MakeStrovi(c.lower);
        Strovi higher = MakeStrovi(c.higher);
        drawables[c.lowerSlot] = &lower;
        drawables[c.higherSlot] = &higher;
        Paint(wholeSurface);
        drawables[c.lowerSlot] = drawables[c.higherSlot] = nullptr;

        EXPECT_EQ(At(glyphX, glyphY - 4), Pixel(c.higher));
        EXPECT_EQ(Count(glyphX - 8, glyphY - 8, glyphX + 8, glyphY, Pixel(c.lower)), 0);
    }
}

TEST_F(PaintTest, OverlappingGlyphsOffsetFromEachOtherKeepTheirOwnParts) {
    // The lower glyph shows where the higher one does not cover it.
    Strovi lower(glyphY, glyphX, 0);
    lower.fillColour = {220, 20, 20};
    Strovi higher(glyphY, glyphX + 12, 0);
    higher.fillColour = {20, 180, 40};
    drawables[0] = &lower;
    drawables[1] = &higher;
    Paint(wholeSurface);
    EXPECT_EQ(At(glyphX - 6, glyphY - 4), Pixel(lower.fillColour)) << "left part of the lower";
    EXPECT_EQ(At(glyphX + 6, glyphY - 4), Pixel(higher.fillColour)) << "the overlap";
    EXPECT_EQ(At(glyphX + 18, glyphY - 4), Pixel(higher.fillColour)) << "right part of the higher";
}

}  // namespace
