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
    constexpr int warmUp = 20;
    constexpr int checkEvery = 250;
    for (const PaintCase& c : paintCases) {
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
        for (int paint = 1; paint <= c.leakPaints; ++paint) {
            fixture::Tick();
            // Now and then reversed and scattered, as Space and Enter do.
            if (paint % 97 == 0) spacePressed = 1;
            if (paint % 131 == 0) enterPressed = 1;
            PaintWorld(target, c.client);
            if (paint % checkEvery == 0 || paint == c.leakPaints) {
                GdiFlush();
                const long held = HeldNow();
                ASSERT_EQ(held, baseline) << "after " << paint << " paints";
            }
        }
        fixture::ClearWorld();
    }
}

}  // namespace
