// A spawn that finds no storage. A program of its own: it replaces the nothrow operator
// new, which the tick allocates its glyphs with, by one that can be told to fail once.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

#include "tests/world/tick_test_support.h"

namespace {
bool failNextAllocation = false;
}

// Everything else goes to the ordinary operator new, so the ordinary delete matches.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (failNextAllocation) {
        failNextAllocation = false;
        return nullptr;
    }
    return ::operator new(size);
}

namespace {

class FailedAllocationTest : public TickTest {};

TEST_F(FailedAllocationTest, DropsTheClickAndStillTakesEveryDraw) {
    struct Case {
        const char* kind;
        int kindDraw;
        std::size_t draws;
    } cases[] = {{"Gorple", 3, 6}, {"Brimto", 5, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ReleaseRegisteredGlyphs();
        FillWorld(3);
        const Snapshot before = Tables();

        // One draw past the spawn's own shows that the spawn took no more and no less.
        std::vector<int> draws{100, 200, c.kindDraw, 1, 2, 3, 4, 5, 6};
        draws.resize(c.draws);
        draws.push_back(16384);  // the scatter of the first glyph
        draws.push_back(0);
        draws.push_back(0);
        ScriptedRandom script(draws);
        leftClicked = 1;
        enterPressed = 1;
        failNextAllocation = true;
        Tick();

        EXPECT_FALSE(failNextAllocation) << "the glyph did not come from the nothrow new";
        failNextAllocation = false;
        EXPECT_EQ(leftClicked, 0);
        EXPECT_EQ(Tables(), before);
        EXPECT_EQ(script.taken(), draws.size());
        // The rest of the tick went on: the scatter got the draw after the spawn's.
        std::vector<Name*> glyphs = RegisteredGlyphs();
        ASSERT_EQ(glyphs.size(), 3u);
        EXPECT_GT(glyphs[0]->velocityY, 0.0);  // heading 180
        EXPECT_EQ(glyphs[0]->lastTime, lastTickTime);
    }
}

TEST_F(FailedAllocationTest, TheNextClickSucceeds) {
    {
        ScriptedRandom script{0, 0, 0, 0, 0, 0};
        leftClicked = 1;
        failNextAllocation = true;
        Tick();
    }
    failNextAllocation = false;
    EXPECT_EQ(RegisteredGlyphs().size(), 0u);
    Name* glyph = SpawnOne(7, 8, 0, 0, 0);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->x, 7u);
}

}  // namespace
