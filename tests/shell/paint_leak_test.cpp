// The paint gives back every GDI object it makes: thousands of paints of the real
// PaintWorld, through real GDI into a DIB section, and the process holds as many GDI
// objects at the end as after the first few. A paint that leaks one brush leaves
// thousands behind; the count is checked against objects made here first, so it
// cannot pass by counting nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/shell.h"
#include "tests/support/dib_section.h"
#include "tests/support/fixture_world.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/paint_target.h"
#include "world/world.h"

namespace {

// The start-up extent, which the fixture world spreads its glyphs over.

long HeldNow() {
    return gdi_objects::Count(GetCurrentProcess());
}

class PaintLeakTest : public PaintTarget {};

TEST_F(PaintLeakTest, TheCountSeesObjectsMadeAndDeletedHere) {
    gdi_objects::Source source;
    const long before = gdi_objects::Count(GetCurrentProcess(), &source);
    ASSERT_GT(before, 0) << "no count of GDI objects on this platform";
    std::printf("GDI objects counted by: %s\n", gdi_objects::Name(source));
    // Bitmaps and memory DCs, which Windows frees at once, unlike brushes and pens.
    for (int leaked : {1, 2, 50}) {
        SCOPED_TRACE(testing::Message() << leaked << " bitmaps and DCs");
        {
            std::vector<std::unique_ptr<gdi_objects::Probe>> probes;
            for (int i = 0; i < leaked; ++i) {
                probes.push_back(std::make_unique<gdi_objects::Probe>(i));
                ASSERT_TRUE(probes.back()->made());
            }
            EXPECT_EQ(HeldNow(), before + leaked);
        }
        EXPECT_EQ(HeldNow(), before);
    }
    EXPECT_TRUE(gdi_objects::GdiObjectsCanCount());
}

TEST_F(PaintLeakTest, ThousandsOfPaintsHoldNoMoreObjectsThanTheFirstFew) {
    ASSERT_TRUE(gdi_objects::GdiObjectsCanCount());
    struct Case {
        const char* name;
        int glyphs;
        RECT client;
        int paints;
    };
    // The big client costs the most (its off-screen bitmap), so most paints are of
    // the smaller one, which draws the same calls. A full world is every third glyph
    // a Brimto with its fan, the other five kinds in turn; its glyphs move and its
    // fans step from tick to tick.
    const Case cases[] = {
        {"100 glyphs of every kind, 1000 by 600", 100, {0, 0, surfaceWidth, surfaceHeight}, 600},
        {"100 glyphs, a client smaller than the world", 100, {0, 0, 320, 200}, 1500},
        {"100 glyphs, a minimised window (0 by 0)", 100, {0, 0, 0, 0}, 300},
        {"an empty world", 0, {0, 0, surfaceWidth, surfaceHeight}, 200},
    };
    constexpr int warmUp = 20;
    constexpr int checkEvery = 250;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::BuildWorld(c.glyphs);
        ASSERT_EQ(fixture::CountGlyphs(), c.glyphs);
        // The first paints may make what GDI keeps for good (a font, a cache).
        for (int i = 0; i < warmUp; ++i) {
            fixture::Tick();
            PaintWorld(target, c.client);
        }
        GdiFlush();
        const long baseline = HeldNow();
        for (int paint = 1; paint <= c.paints; ++paint) {
            fixture::Tick();
            // Now and then reversed and scattered, as Space and Enter do.
            if (paint % 97 == 0) spacePressed = 1;
            if (paint % 131 == 0) enterPressed = 1;
            PaintWorld(target, c.client);
            if (paint % checkEvery == 0 || paint == c.paints) {
                GdiFlush();
                const long held = HeldNow();
                ASSERT_EQ(held, baseline) << "after " << paint << " paints";
            }
        }
        fixture::ClearWorld();
    }
}

}  // namespace
