// Start and end of the program as a person sees them.
#include <functional>
#include <ostream>

#include "tests/e2e/glyphs.h"
#include "tests/e2e/harness.h"
#include "tests/support/program_facts.h"

namespace e2e {
namespace {

using StartUp = GlimwaxTest;

TEST_F(StartUp, ShowsItsWindowAndPaintsTheWholeClientAreaInTheWindowColour) {
    EXPECT_EQ(WindowText(app.window()), L"Glimwax");
    RECT outer;
    GetWindowRect(app.window(), &outer);
    EXPECT_EQ(outer.left, mainWindowX);
    EXPECT_EQ(outer.top, mainWindowY);
    EXPECT_EQ(outer.right - outer.left, mainWindowWidth);
    EXPECT_EQ(outer.bottom - outer.top, mainWindowHeight);
    POINT help;
    EXPECT_TRUE(app.MenuBarItem(1, &help)) << "the menu bar does not show two menus";

    // The last capture outlives the wait, so after a timeout the message counts the pixels of the
    // very frame that failed.
    Frame client;
    const bool painted = WaitUntil(
        [&] {
            client = app.CaptureClient();
            return Foreground(client, app.Background()) == 0;
        },
        5000);
    EXPECT_TRUE(painted) << Foreground(client, app.Background()) << " of " << client.width << "x"
                         << client.height << " client pixels are not the window colour";
}

// The result of quit covers the action alone; the test checks separately that the process ends, so
// a way with nothing to report returns true.
struct QuitWay {
    const char* name;
    bool withGlyph;
    std::function<bool(Glimwax&)> quit;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of QuitWay;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const QuitWay& way, std::ostream* out) {
    *out << way.name;
}

class Quitting : public GlimwaxTest, public ::testing::WithParamInterface<QuitWay> {};

TEST_P(Quitting, EndsTheProcessWithExitCodeZero) {
    if (GetParam().withGlyph) {
        ASSERT_TRUE(Release({500, 300}));
    }
    ASSERT_TRUE(GetParam().quit(app));
    // Starts at a value other than 0, so an exit code that was never written cannot pass as
    // success.
    DWORD exitCode = 1234;
    ASSERT_TRUE(app.WaitForExit(10000, &exitCode)) << "glimwax.exe still runs";
    EXPECT_EQ(exitCode, 0u);
}

// The name of each way becomes part of a test name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    FileExitAndCloseBox, Quitting,
    ::testing::Values(
        QuitWay{"FileExit", false, [](Glimwax& app) { return app.ChooseMenuItem(0); }},
        QuitWay{"FileExitWithAGlyph", true, [](Glimwax& app) { return app.ChooseMenuItem(0); }},
        QuitWay{"CloseBox", false,
                [](Glimwax& app) {
                    Click(CloseBoxOf(app.window()));
                    return true;
                }}),
    [](const ::testing::TestParamInfo<QuitWay>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
