// Start-up as the program runs it, in a test program that carries none of the
// program's resources: without the class name from the string table no window can be
// created, and wWinMain has to give up with 0 before its frame loop, with the world
// already prepared.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>

#include "app/shell.h"
#include "entities/name.h"
#include "world/world.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, PWSTR commandLine, int show);

namespace {

// Stands in for glyphs left from before start-up; never dereferenced.
struct Leftover : Drawable, HasRunOnce {
    void Draw(HDC) override {}
} leftover;

TEST(StartUp, WithoutAWindowReturnsZeroBeforeTheFrameLoopWithTheWorldPrepared) {
    worldWidth = 37;
    worldHeight = 41;
    drawables[0] = drawables[99] = &leftover;
    runners[0] = runners[99] = &leftover;
    // A tick is overdue: had the frame loop run, it would have ticked.
    lastTickTime = GetTickCount() - 1000;
    const std::uint32_t tickBefore = lastTickTime;
    const HINSTANCE instance = GetModuleHandleW(nullptr);

    const __time64_t before = _time64(nullptr);
    wchar_t commandLine[] = L"ignored";
    EXPECT_EQ(wWinMain(instance, nullptr, commandLine, SW_SHOWNORMAL), 0);
    const __time64_t after = _time64(nullptr);
    const int firstDraw = platform::rand();

    EXPECT_EQ(worldWidth, startWidth);
    EXPECT_EQ(worldHeight, startHeight);
    for (int i = 0; i < tableSize; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(drawables[i], nullptr);
        ASSERT_EQ(runners[i], nullptr);
    }
    // The outlines are built: Toskel's apex is (0, 1) in units, (0, -10) in pixels.
    EXPECT_EQ(outlineTables[0].pixels[1].x, 0);
    EXPECT_EQ(outlineTables[0].pixels[1].y, -10);
    EXPECT_EQ(outlineTables[5].pixels[0].x, -10);

    EXPECT_EQ(appInstance, instance);
    EXPECT_EQ(mainWindow, nullptr) << "no window, so none is kept";
    EXPECT_EQ(windowClassName[0], L'\0') << "this program has no string table";
    EXPECT_EQ(lastTickTime, tickBefore) << "the frame loop ran";
    EXPECT_EQ(quitRequested, 0);

    // Seeded from the calendar time in seconds: the first draw is that seed's first.
    bool seeded = false;
    for (__time64_t t = before; t <= after && !seeded; ++t) {
        platform::srand(static_cast<unsigned>(static_cast<std::uint32_t>(t)));
        seeded = platform::rand() == firstDraw;
    }
    EXPECT_TRUE(seeded) << "the first draw " << firstDraw << " is no seed's from " << before
                        << " to " << after;
}

}  // namespace
