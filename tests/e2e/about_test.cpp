// The About box: three ways to open it, four to close it, and a world that stands
// still while it is open.
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "tests/e2e/glyphs.h"
#include "tests/e2e/harness.h"
#include "tests/support/program_facts.h"

namespace e2e {
namespace {

struct Way {
    const char* name;
    std::function<bool(Glimwax&)> act;
};

const Way helpAbout{"HelpAbout", [](Glimwax& app) { return app.ChooseMenuItem(1); }};
const Way altQuestionMark{"AltQuestionMark", [](Glimwax&) {
                              Chord({VK_MENU, VK_SHIFT}, VK_OEM_2);  // "?" is Shift with "/"
                              return true;
                          }};
const Way altSlash{"AltSlash", [](Glimwax&) {
                       Chord({VK_MENU}, VK_OEM_2);
                       return true;
                   }};

const Way okButton{"OkButton", [](Glimwax& app) {
                       RECT button;
                       if (!GetWindowRect(GetDlgItem(app.AboutBox(), IDOK), &button)) return false;
                       Click({(button.left + button.right) / 2, (button.top + button.bottom) / 2});
                       return true;
                   }};
const Way enter{"Enter", [](Glimwax&) {
                    PressKey(VK_RETURN);
                    return true;
                }};
const Way escape{"Escape", [](Glimwax&) {
                     PressKey(VK_ESCAPE);
                     return true;
                 }};
const Way closeBox{"CloseBox", [](Glimwax& app) {
                       Click(CloseBoxOf(app.AboutBox()));
                       return true;
                   }};

struct OpenAndClose {
    Way open, close;
};

void PrintTo(const OpenAndClose& ways, std::ostream* out) {
    *out << ways.open.name << ", then " << ways.close.name;
}

class AboutBox : public GlimwaxTest, public ::testing::WithParamInterface<OpenAndClose> {
  protected:
    // Input sent before the box has taken the focus goes to no one.
    bool WaitForBox() {
        return WaitUntil(
            [this] {
                const HWND box = app.AboutBox();
                return box && GetForegroundWindow() == box;
            },
            5000);
    }
    bool WaitForNoBox() {
        return WaitUntil([this] { return app.AboutBox() == nullptr; }, 5000);
    }
};

TEST_P(AboutBox, OpensOverTheTopLeftOfTheClientAreaAndCloses) {
    ASSERT_TRUE(app.Activate());
    ASSERT_TRUE(GetParam().open.act(app));
    ASSERT_TRUE(WaitForBox()) << "no About box";
    const HWND box = app.AboutBox();
    // Placed at 0, 0 of the main window's client area: the box's own client area
    // starts there, and its frame and caption lie over the menu bar.
    POINT boxOrigin{0, 0};
    ClientToScreen(box, &boxOrigin);
    const RECT client = app.ClientOnScreen();
    EXPECT_EQ(boxOrigin.x, client.left);
    EXPECT_EQ(boxOrigin.y, client.top);
    EXPECT_FALSE(IsWindowEnabled(app.window())) << "the box is not modal";
    // The box draws itself where the world was; it may take the focus a moment
    // before its first paint reaches the screen.
    const RECT corner{client.left, client.top, client.left + 40, client.top + 40};
    EXPECT_TRUE(
        WaitUntil([&] { return Foreground(CaptureScreen(corner), app.Background()) > 0; }, 3000))
        << "the About box drew nothing over the client corner";

    ASSERT_TRUE(GetParam().close.act(app));
    EXPECT_TRUE(WaitForNoBox()) << "the About box stayed open";
    EXPECT_TRUE(WaitUntil([this] { return IsWindowEnabled(app.window()) != FALSE; }, 3000));
    EXPECT_TRUE(app.Running());
    EXPECT_TRUE(WaitForEmpty(3000)) << "the client area is not repainted after the box";
}

INSTANTIATE_TEST_SUITE_P(
    EveryOpenerAndCloser, AboutBox,
    ::testing::Values(OpenAndClose{helpAbout, okButton}, OpenAndClose{altQuestionMark, enter},
                      OpenAndClose{altSlash, escape}, OpenAndClose{helpAbout, closeBox}),
    [](const ::testing::TestParamInfo<OpenAndClose>& info) {
        return std::string(info.param.open.name) + "Then" + info.param.close.name;
    });

using AboutBoxWorld = AboutBox;

TEST_F(AboutBoxWorld, StandsStillAndTakesNoClicksWhileTheBoxIsOpen) {
    ASSERT_TRUE(app.Activate());
    Motion before;
    ASSERT_TRUE(ReleaseMoving({600, 400}, 10, &before));
    Chord({VK_MENU}, VK_OEM_2);
    ASSERT_TRUE(WaitForBox());
    // The box has finished drawing once two captures more than a tick apart agree;
    // waiting a fixed time would compare a half-drawn box with a whole one.
    Frame opened = app.CaptureClient();
    ASSERT_TRUE(WaitUntil(
        [&] {
            Pause(program_facts::aTickAndAHalf);
            Frame next = app.CaptureClient();
            const bool settled = Differences(opened, next) == 0;
            opened = std::move(next);
            return settled;
        },
        3000))
        << "the client area kept changing after the box opened";
    const DWORD openedAt = GetTickCount();
    const POINT ignored{300, 450};
    Click(app.ToScreen(ignored));
    Pause(1500);
    const Frame later = app.CaptureClient();
    EXPECT_EQ(Differences(opened, later), 0) << "something moved while the box was open";

    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitForNoBox());
    const DWORD closedAt = GetTickCount();
    const std::vector<POINT> atOpening = FindGlyphs(opened);
    ASSERT_EQ(atOpening.size(), 1u);
    // The first tick afterwards carries the whole time the box was open.
    std::vector<POINT> found;
    const bool moved = WaitUntil(
        [&] {
            found = FindGlyphs(app.CaptureClient());
            return found.size() == 1 &&
                   (found[0].x != atOpening[0].x || found[0].y != atOpening[0].y);
        },
        3000);
    ASSERT_TRUE(moved) << "the glyph did not move on after the box closed";
    RECT client;
    GetClientRect(app.window(), &client);
    EXPECT_GE(WrappedDistance(atOpening[0], found[0], client.right, client.bottom),
              0.5 * before.Speed() * (closedAt - openedAt) / 1000)
        << "the glyph did not catch up with the time the box was open";

    Pause(500);  // a few ticks, in which a glyph for the ignored click would show
    EXPECT_EQ(FindGlyphs(app.CaptureClient()).size(), 1u) << "a click reached the world";
}

}  // namespace
}  // namespace e2e
