#include "world/world.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

static_assert(std::is_same_v<decltype(worldWidth), std::uint32_t>);
static_assert(std::is_same_v<decltype(lastTickTime), std::uint32_t>);
static_assert(std::is_same_v<decltype(clickX), std::int32_t>);
static_assert(sizeof leftClicked == 1 && sizeof quitRequested == 1 && sizeof(bool) == 1);
static_assert(sizeof drawables / sizeof drawables[0] == 100);
static_assert(sizeof runners / sizeof runners[0] == 100);
static_assert(sizeof windowTitle / sizeof windowTitle[0] == 100);
static_assert(sizeof(WCHAR) == 2);

namespace {

// The world's static values as the program starts, taken before the first test runs
// (a global environment's set-up comes after static initialisation and before any
// test), so that a test that changes them cannot hide them, whatever the order.
struct Statics {
    decltype(worldWidth) width, height;
    std::vector<int> drawablesHeld, runnersHeld;  // the entries that are not null
    decltype(leftClicked) left, right, space, enter, quit;
    decltype(clickX) x, y;
    HWND window;
    HINSTANCE instance;
    WCHAR titleFirst, classNameLast;
};
Statics atStart;

class TakeStatics : public ::testing::Environment {
  public:
    void SetUp() override {
        // Once: a repeated run may set its environments up again.
        static bool taken = false;
        if (taken) return;
        taken = true;
        atStart.width = worldWidth;
        atStart.height = worldHeight;
        for (int i = 0; i < tableSize; ++i) {
            if (drawables[i]) atStart.drawablesHeld.push_back(i);
            if (runners[i]) atStart.runnersHeld.push_back(i);
        }
        atStart.left = leftClicked;
        atStart.right = rightClicked;
        atStart.space = spacePressed;
        atStart.enter = enterPressed;
        atStart.quit = quitRequested;
        atStart.x = clickX;
        atStart.y = clickY;
        atStart.window = mainWindow;
        atStart.instance = appInstance;
        atStart.titleFirst = windowTitle[0];
        atStart.classNameLast = windowClassName[textBufferLength - 1];
    }
};
[[maybe_unused]] ::testing::Environment* const takeStatics =
    ::testing::AddGlobalTestEnvironment(new TakeStatics);

TEST(WorldState, StaticValuesBeforeStartUp) {
    EXPECT_EQ(atStart.width, 100u);
    EXPECT_EQ(atStart.height, 100u);
    EXPECT_EQ(atStart.drawablesHeld, std::vector<int>{});
    EXPECT_EQ(atStart.runnersHeld, std::vector<int>{});
    EXPECT_EQ(atStart.left, 0);
    EXPECT_EQ(atStart.right, 0);
    EXPECT_EQ(atStart.space, 0);
    EXPECT_EQ(atStart.enter, 0);
    EXPECT_EQ(atStart.x, 0);
    EXPECT_EQ(atStart.y, 0);
    EXPECT_EQ(atStart.quit, 0);
    EXPECT_EQ(atStart.window, nullptr);
    EXPECT_EQ(atStart.instance, nullptr);
    EXPECT_EQ(atStart.titleFirst, 0);
    EXPECT_EQ(atStart.classNameLast, 0);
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
