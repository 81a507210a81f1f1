#include "world/world.h"

#include <gtest/gtest.h>

#include <type_traits>

static_assert(std::is_same_v<decltype(worldWidth), std::uint32_t>);
static_assert(std::is_same_v<decltype(lastTickTime), std::uint32_t>);
static_assert(std::is_same_v<decltype(clickX), std::int32_t>);
static_assert(sizeof leftClicked == 1 && sizeof quitRequested == 1 && sizeof(bool) == 1);
static_assert(sizeof drawables / sizeof drawables[0] == 100);
static_assert(sizeof runners / sizeof runners[0] == 100);
static_assert(sizeof windowTitle / sizeof windowTitle[0] == 100);
static_assert(sizeof(WCHAR) == 2);

namespace {

// This file is a test program of its own and this test comes first in it, so
// nothing has touched the world yet.
TEST(WorldState, StaticValuesBeforeStartUp) {
    EXPECT_EQ(worldWidth, 100u);
    EXPECT_EQ(worldHeight, 100u);
    for (int i = 0; i < tableSize; ++i) {
        EXPECT_EQ(drawables[i], nullptr) << i;
        EXPECT_EQ(runners[i], nullptr) << i;
    }
    EXPECT_EQ(leftClicked, 0);
    EXPECT_EQ(rightClicked, 0);
    EXPECT_EQ(spacePressed, 0);
    EXPECT_EQ(enterPressed, 0);
    EXPECT_EQ(clickX, 0);
    EXPECT_EQ(clickY, 0);
    EXPECT_EQ(quitRequested, 0);
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(appInstance, nullptr);
    EXPECT_EQ(windowTitle[0], 0);
    EXPECT_EQ(windowClassName[textBufferLength - 1], 0);
}

TEST(WorldState, LastTickTimeIsTheClockAtStaticInitialisation) {
    const std::uint32_t now = platform::GetTickCount();
    // Taken during start of this process, so no more than the run so far behind now.
    EXPECT_LE(now - lastTickTime, 60u * 1000u);
}

TEST(WorldState, StartUpSetsTheExtentAndEmptiesBothTables) {
    struct Dummy : Drawable, HasRunOnce {
        void Draw(HDC) override {}
    } dummy;
    drawables[0] = &dummy;
    drawables[99] = &dummy;
    runners[50] = &dummy;
    worldWidth = 7;
    worldHeight = 9;

    StartWorld();

    EXPECT_EQ(worldWidth, 1000u);
    EXPECT_EQ(worldHeight, 600u);
    for (int i = 0; i < tableSize; ++i) {
        EXPECT_EQ(drawables[i], nullptr) << i;
        EXPECT_EQ(runners[i], nullptr) << i;
    }
}

}  // namespace
