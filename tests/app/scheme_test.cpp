// The paint under a dark colour scheme, set in this program's Wine prefix: white text
// (COLOR_WINDOWTEXT) on a black window colour (COLOR_WINDOW). The background follows the
// window colour, and what is drawn on it in the default black, the labels and the
// outlines, follows the text colour; the fills and the spokes keep their own colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/shell.h"
#include "entities/name.h"
#include "tests/support/paint_surface.h"
#include "tests/support/scripted_random.h"
#include "world/world.h"

namespace {

constexpr int surfaceWidth = 240;
constexpr int surfaceHeight = 160;

class DarkScheme : public ::testing::Test, protected PaintSurface {
  protected:
    DarkScheme() : PaintSurface(surfaceWidth, surfaceHeight) {}

    static void SetUpTestSuite() { BuildOutlines(); }

    void SetUp() override {
        window = PixelOf(GetSysColor(COLOR_WINDOW));
        text = PixelOf(GetSysColor(COLOR_WINDOWTEXT));
        // The prefix's scheme, without which nothing here would tell.
        ASSERT_EQ(window, PixelOf(RGB(0, 0, 0))) << "the prefix's window colour is not black";
        ASSERT_EQ(text, PixelOf(RGB(255, 255, 255))) << "the prefix's text colour is not white";

        StartWorld();
        ASSERT_TRUE(Ready());
    }

    void TearDown() override {
        for (auto& slot : drawables) slot = nullptr;
    }

    void Paint() { PaintSurface::Paint({0, 0, surfaceWidth, surfaceHeight}); }

    std::uint32_t window = 0, text = 0;
};

// A glyph of each shape of edge: straight (Strovi's top), slanting (Toskel's sides), and
// a Brimto with its fan. Each is alone in the world, at (y 40, x 40).
TEST_F(DarkScheme, LabelsAndOutlinesAreInTheTextColourFillsAndSpokesInTheirOwn) {
    const Colour fill = {200, 30, 40};
    struct Case {
        const char* kind;
        Name* (*make)();
        POINT edge;    // a pixel of the outline, relative to the glyph
        POINT inside;  // a pixel of the fill
    };
    const Case cases[] = {
        {"Strovi", [] { return static_cast<Name*>(new Strovi(40, 40, 0)); }, {0, -10}, {0, -4}},
        {"Toskel", [] { return static_cast<Name*>(new Toskel(40, 40, 0)); }, {10, 10}, {0, 0}},
        {"Brimto", [] { return static_cast<Name*>(new Brimto(40, 40, 0)); }, {-10, 0}, {-4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ScriptedRandom rayColour{10, 200, 90};
        Name* glyph = c.make();
        glyph->fillColour = fill;
        drawables[0] = glyph;
        Paint();
        drawables[0] = nullptr;

        EXPECT_EQ(At(40 + c.edge.x, 40 + c.edge.y), text) << "the outline";
        EXPECT_EQ(At(40 + c.inside.x, 40 + c.inside.y), PixelOf(RGB(200, 30, 40))) << "the fill";
        EXPECT_EQ(At(230, 150), window) << "the background, beyond the spokes";
        // Rows of the label's letters, right of the glyph, between the Brimto's first
        // spoke (on row 40) and its second (from row 51 down).
        const int left = 51, top = 41, right = 51 + 50, bottom = 50;
        EXPECT_GT(Count(left, top, right, bottom, text), 10) << "no label in the text colour";
        EXPECT_EQ(Count(left, top, right, bottom, PixelOf(RGB(0, 0, 0))) +
                      Count(left, top, right, bottom, text),
                  (right - left) * (bottom - top))
            << "the label's box holds other than its ink and the background";
        if (c.kind == std::string("Brimto")) {
            // Spoke 4 runs straight down from 30 px below the glyph.
            EXPECT_EQ(At(39, 40 + 60), PixelOf(RGB(10, 200, 90))) << "a spoke";
        }
        delete glyph;
    }
}

}  // namespace
