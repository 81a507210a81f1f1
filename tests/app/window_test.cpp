// The window procedure and the frame loop with real windows and real messages under
// Wine. The test program carries the program's own resources, so the class gets its
// icons and menu and command 104 opens the real About box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app/shell.h"
#include "tests/support/clear_input.h"
#include "tests/support/fixture_world.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/import_table.h"
#include "tests/support/visible_windows.h"
#include "world/tick_clock.h"
#include "world/world.h"

namespace {

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// The four latches and the click position, to compare in one go.
struct Latches {
    int left, right, space, enter;
    std::int32_t x, y;
    bool operator==(const Latches& other) const {
        return left == other.left && right == other.right && space == other.space &&
               enter == other.enter && x == other.x && y == other.y;
    }
};

Latches Now() {
    return {leftClicked, rightClicked, spacePressed, enterPressed, clickX, clickY};
}

std::ostream& operator<<(std::ostream& out, const Latches& l) {
    return out << "left " << l.left << ", right " << l.right << ", space " << l.space << ", enter "
               << l.enter << ", click (" << l.x << ", " << l.y << ")";
}

void ClearWorldState() {
    ClearInput();
    quitRequested = 0;
}

// Takes every message left in the thread's queue; the quit messages among them are
// returned with their exit codes.
std::vector<WPARAM> DrainQueue() {
    std::vector<WPARAM> quits;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            quits.push_back(message.wParam);
        else
            DispatchMessageW(&message);
    }
    return quits;
}

// The test's visible top-level windows other than the given one.
std::vector<HWND> OtherVisibleWindows(HWND except) {
    std::vector<HWND> others = VisibleWindowsOf(GetCurrentProcessId());
    others.erase(std::remove(others.begin(), others.end(), except), others.end());
    return others;
}

class ShellWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // As start-up does it: the class name from the string table, then the class.
        LoadStringW(Instance(), IDC_GLIMWAX, windowClassName, textBufferLength);
        LoadStringW(Instance(), IDS_APP_TITLE, windowTitle, textBufferLength);
        RegisterMainWindowClass(Instance());
        appInstance = Instance();
    }

    void SetUp() override {
        DrainQueue();
        StartWorld();
        ClearWorldState();
        window = CreateWindowExW(0, windowClassName, windowTitle, WS_OVERLAPPEDWINDOW, mainWindowX,
                                 mainWindowY, mainWindowWidth, mainWindowHeight, nullptr, nullptr,
                                 Instance(), nullptr);
        ASSERT_NE(window, nullptr) << "error " << GetLastError();
        mainWindow = window;
    }

    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
        DrainQueue();
        ClearWorldState();
        mainWindow = nullptr;
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
        return SendMessageW(window, message, wParam, lParam);
    }

    HWND window = nullptr;
};

TEST_F(ShellWindow, TheClassCarriesTheProgramsProcedureStylesAndResources) {
    WNDCLASSEXW info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExW(Instance(), windowClassName, &info));
    EXPECT_STREQ(windowClassName, L"GLIMWAX");
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW)) << "no double clicks";
    EXPECT_EQ(info.lpfnWndProc, &WndProc);
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 0);
    EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(6)));
    EXPECT_EQ(info.hCursor, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_NE(info.hIcon, nullptr);
    EXPECT_NE(info.hIconSm, nullptr);
    EXPECT_EQ(info.lpszMenuName, MAKEINTRESOURCEW(IDC_GLIMWAX));
    // The class menu reaches a window created without a menu handle.
    HMENU menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
}

TEST_F(ShellWindow, LeftButtonLatchesTheSignedClickPosition) {
    struct Case {
        const char* name;
        WORD x, y;
        std::int32_t clickX, clickY;
    };
    const Case cases[] = {
        {"top-left pixel", 0, 0, 0, 0},
        {"inside", 123, 456, 123, 456},
        {"one left of and above the client area", 0xFFFF, 0xFFFF, -1, -1},
        {"largest and smallest words", 0x7FFF, 0x8000, 32767, -32768},
        {"left of it only", 0xFFF6, 20, -10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearWorldState();
        EXPECT_EQ(Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(c.x, c.y)), 0);
        EXPECT_EQ(Now(), (Latches{1, 0, 0, 0, c.clickX, c.clickY}));
    }
}

TEST_F(ShellWindow, SeveralLeftClicksKeepOneLatchAndTheLastPosition) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    // The class has no double-click style: a quick second click is a button-down too.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 60));
    EXPECT_EQ(Now(), (Latches{1, 0, 0, 0, 50, 60}));
}

TEST_F(ShellWindow, RightButtonLatchesWithoutAPosition) {
    clickX = 7;
    clickY = 8;
    EXPECT_EQ(Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 200)), 0);
    EXPECT_EQ(Now(), (Latches{0, 1, 0, 0, 7, 8}));
}

TEST_F(ShellWindow, OnlyEnterAndSpaceKeyDownsSetTheirLatch) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM key;
        LPARAM flags;
        int space, enter;
    };
    const LPARAM repeat = 0x40000001;  // the previous-state bit of an auto-repeat
    const LPARAM alt = 0x20000001;     // the context bit: Alt held
    const Case cases[] = {
        {"Enter", WM_KEYDOWN, VK_RETURN, 1, 0, 1},
        {"Space", WM_KEYDOWN, VK_SPACE, 1, 1, 0},
        {"Enter repeated", WM_KEYDOWN, VK_RETURN, repeat, 0, 1},
        {"Space repeated", WM_KEYDOWN, VK_SPACE, repeat, 1, 0},
        {"letter A", WM_KEYDOWN, 'A', 1, 0, 0},
        {"Escape", WM_KEYDOWN, VK_ESCAPE, 1, 0, 0},
        {"Tab", WM_KEYDOWN, VK_TAB, 1, 0, 0},
        {"Shift", WM_KEYDOWN, VK_SHIFT, 1, 0, 0},
        {"numeric keypad Enter's code plus a high bit", WM_KEYDOWN, VK_RETURN | 0x100, 1, 0, 0},
        {"Space's code plus a high bit", WM_KEYDOWN, VK_SPACE | 0x10000, 1, 0, 0},
        {"Alt with Enter", WM_SYSKEYDOWN, VK_RETURN, alt, 0, 0},
        {"Alt with Space", WM_SYSKEYDOWN, VK_SPACE, alt, 0, 0},
        {"Enter released", WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u), 0, 0},
        {"Space typed", WM_CHAR, L' ', 1, 0, 0},
        {"Enter typed", WM_CHAR, L'\r', 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearWorldState();
        Send(c.message, c.key, c.flags);
        EXPECT_EQ(Now(), (Latches{0, 0, c.space, c.enter, 0, 0}));
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(quitRequested, 0);
    }
}

TEST_F(ShellWindow, KeyDownsGoOnToTheDefaultProcedure) {
    for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_SPACE}, WPARAM{'A'}, WPARAM{VK_ESCAPE}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Send(WM_KEYDOWN, key, 1), DefWindowProcW(window, WM_KEYDOWN, key, 1));
    }
}

TEST_F(ShellWindow, EraseBackgroundDrawsNothingAndSaysItErased) {
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ kept = SelectObject(memory, bitmap);
    const COLORREF sentinel = RGB(12, 34, 56);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(memory, x, y, sentinel);

    EXPECT_EQ(Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0), 1);
    EXPECT_EQ(GetPixel(memory, 0, 0), sentinel);
    EXPECT_EQ(GetPixel(memory, 7, 7), sentinel);

    SelectObject(memory, kept);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
}

TEST_F(ShellWindow, EveryPaintTakesTheExtentFromTheClientArea) {
    struct Case {
        const char* name;
        int outerWidth, outerHeight;
    };
    const Case cases[] = {
        {"as created", mainWindowWidth, mainWindowHeight},
        {"made smaller", 400, 300},
        {"made larger again", 800, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowPos(window, nullptr, 0, 0, c.outerWidth, c.outerHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client;
        GetClientRect(window, &client);
        ASSERT_GT(client.right, 0);
        ASSERT_GT(client.bottom, 0);
        EXPECT_EQ(Send(WM_PAINT, 0, 0), 0);
        EXPECT_EQ(worldWidth, static_cast<std::uint32_t>(client.right));
        EXPECT_EQ(worldHeight, static_cast<std::uint32_t>(client.bottom));
    }
}

// The window's own paint, BeginPaint to EndPaint with the double buffer made for each
// one, over a full world that moves between paints: hundreds of repaints hold no
// more GDI objects than the first few.
TEST_F(ShellWindow, RepaintingAFullWorldHoldsNoMoreGdiObjectsThanTheFirstFew) {
    ASSERT_TRUE(gdi_objects::GdiObjectsCanCount());
    fixture::BuildWorld(100);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    RECT client;
    GetClientRect(window, &client);
    ASSERT_GT(client.right, 1);
    // The extent is put out of place before each repaint, so each one shows it ran.
    auto repaint = [&] {
        fixture::Tick();
        worldWidth = 1;
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        return worldWidth == static_cast<std::uint32_t>(client.right);
    };
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(repaint()) << "no paint";
    GdiFlush();
    const long baseline = gdi_objects::Count(GetCurrentProcess());
    for (int paint = 1; paint <= 500; ++paint) {
        ASSERT_TRUE(repaint()) << "repaint " << paint << " did not paint";
        if (paint % 100 == 0) {
            GdiFlush();
            ASSERT_EQ(gdi_objects::Count(GetCurrentProcess()), baseline)
                << "after " << paint << " repaints";
        }
    }
    fixture::ClearWorld();
}

// Exit, whichever way it comes, and every way of closing the window end the same:
// the window gone, the flag set and one quit message with exit code 0.
TEST_F(ShellWindow, ExitAndEveryWayOfClosingDestroyTheWindowAndQuit) {
    struct Case {
        const char* name;
        LRESULT (*close)(HWND);  // 0 when the window took it as it should
    };
    const Case cases[] = {
        {"Exit from the menu",
         [](HWND w) { return SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0); }},
        {"Exit from an accelerator",
         [](HWND w) { return SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 1), 0); }},
        {"Exit with a control handle",
         [](HWND w) { return SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0x1234); }},
        {"DestroyWindow", [](HWND w) -> LRESULT { return DestroyWindow(w) ? 0 : -1; }},
        {"WM_CLOSE, as the close box sends it",
         [](HWND w) { return SendMessageW(w, WM_CLOSE, 0, 0); }},
        {"the system menu's Close",
         [](HWND w) { return SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!IsWindow(window)) SetUp();
        EXPECT_EQ(c.close(window), 0);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(quitRequested, 1);
        EXPECT_EQ(DrainQueue(), std::vector<WPARAM>{0}) << "one quit message, exit code 0";
    }
}

TEST_F(ShellWindow, OtherCommandsGoToTheDefaultProcedure) {
    struct Case {
        const char* name;
        WPARAM wParam;
    };
    const Case cases[] = {
        {"0", 0},
        {"the dialog's id, 103", IDD_ABOUTBOX},
        {"106", 106},
        {"0xFFFF", 0xFFFF},
        {"Exit's id in the high word", MAKEWPARAM(0, IDM_EXIT)},
        {"About's id in the high word", MAKEWPARAM(1, IDM_ABOUT)},
        {"IDOK", IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(WM_COMMAND, c.wParam, 0), DefWindowProcW(window, WM_COMMAND, c.wParam, 0));
        EXPECT_TRUE(IsWindow(window));
        EXPECT_TRUE(OtherVisibleWindows(window).empty()) << "a window opened";
        EXPECT_EQ(quitRequested, 0);
        EXPECT_TRUE(DrainQueue().empty());
    }
}

// What the About box looked like while it was open, seen from a timer inside its
// modal loop, which then closes it as the Escape key would.
struct AboutBoxSeen {
    HWND owner = nullptr;
    HWND box = nullptr;
    HWND boxOwner = nullptr;
    std::wstring caption;
    bool ownerEnabled = true;
    bool exitAfter = false;  // then choose Exit, to end a frame loop
    int polls = 0;
};
AboutBoxSeen seen;

void CALLBACK CloseAboutBox(HWND, UINT, UINT_PTR timer, DWORD) {
    ++seen.polls;
    std::vector<HWND> popups = OtherVisibleWindows(seen.owner);
    // Gives up after about five seconds, so a box that never shows cannot hang the test.
    if (popups.empty() && seen.polls < 250) return;
    KillTimer(nullptr, timer);
    if (seen.exitAfter) PostMessageW(seen.owner, WM_COMMAND, IDM_EXIT, 0);
    if (popups.empty()) return;
    seen.box = popups.front();
    wchar_t caption[64] = {};
    GetWindowTextW(seen.box, caption, 64);
    seen.caption = caption;
    seen.ownerEnabled = IsWindowEnabled(seen.owner) != FALSE;
    seen.boxOwner = GetWindow(seen.box, GW_OWNER);
    PostMessageW(seen.box, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(ShellWindow, AboutOpensTheModalBoxOwnedByTheWindow) {
    for (WPARAM wParam : {MAKEWPARAM(IDM_ABOUT, 0), MAKEWPARAM(IDM_ABOUT, 1)}) {
        SCOPED_TRACE(testing::Message() << "high word " << HIWORD(wParam));
        seen = AboutBoxSeen{};
        seen.owner = window;
        SetTimer(nullptr, 0, 20, CloseAboutBox);
        EXPECT_EQ(Send(WM_COMMAND, wParam, 0), 0);
        ASSERT_NE(seen.box, nullptr) << "no About box appeared";
        EXPECT_EQ(seen.boxOwner, window) << "the box has another owner";
        EXPECT_EQ(seen.caption, L"About Glimwax");
        EXPECT_FALSE(seen.ownerEnabled) << "the window took input while the box was open";
        EXPECT_FALSE(IsWindow(seen.box)) << "the box outlived its command";
        EXPECT_TRUE(IsWindowEnabled(window));
        EXPECT_EQ(quitRequested, 0);
    }
}

// ---- the frame loop ----------------------------------------------------------------

// Ends a frame loop that would otherwise never end: after the time given it destroys
// the main window, which sets quitRequested in any window procedure worth the name.
struct LoopGuard {
    bool fired = false;
};
LoopGuard guard;

void CALLBACK StopRunawayLoop(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    guard.fired = true;
    DestroyWindow(mainWindow);
}

class FrameLoop : public ShellWindow {
  protected:
    void Run(HACCEL accelerators, UINT limitMs) {
        guard = LoopGuard{};
        UINT_PTR timer = SetTimer(nullptr, 0, limitMs, StopRunawayLoop);
        RunFrameLoop(accelerators);
        KillTimer(nullptr, timer);
    }

    bool Queued(UINT message) {
        MSG m;
        return PeekMessageW(&m, nullptr, message, message, PM_NOREMOVE) != FALSE;
    }
};

TEST_F(FrameLoop, DoesNotRunOnceQuitIsRequested) {
    PostMessageW(window, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    quitRequested = 1;
    lastTickTime = GetTickCount() - 1000;
    const std::uint32_t before = lastTickTime;
    RunFrameLoop(nullptr);
    EXPECT_TRUE(Queued(WM_LBUTTONDOWN)) << "a message was taken";
    EXPECT_EQ(leftClicked, 0);
    EXPECT_EQ(lastTickTime, before) << "a tick happened";
}

TEST_F(FrameLoop, EndsRightAfterTheQuittingMessageWithNoFurtherTick) {
    // A tick is overdue and a click waits for it, but Exit comes first.
    lastTickTime = GetTickCount() - 1000;
    const std::uint32_t before = lastTickTime;
    PostMessageW(window, WM_COMMAND, IDM_EXIT, 0);
    PostMessageW(window, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    Run(nullptr, 5000);
    EXPECT_FALSE(guard.fired);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(lastTickTime, before) << "a tick ran after the quit";
    EXPECT_TRUE(Queued(WM_QUIT));
}

TEST_F(FrameLoop, AQuitMessageAloneDoesNotEndIt) {
    // Posted in order, so the loop takes the quit message first and Exit after it.
    PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 77, 0);
    PostMessageW(window, WM_COMMAND, IDM_EXIT, 0);
    Run(nullptr, 5000);
    EXPECT_FALSE(guard.fired);
    EXPECT_FALSE(IsWindow(window)) << "the loop ended before Exit";
    EXPECT_EQ(DrainQueue(), std::vector<WPARAM>{0}) << "only WM_DESTROY's quit is left";
}

// Records the clock of each tick that a paint of the main window showed. A repaint
// the display asks for between two ticks shows the same tick again and adds nothing.
std::vector<std::uint32_t> paintedTicks;

LRESULT CALLBACK RecordPaints(int code, WPARAM wParam, LPARAM lParam) {
    auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_PAINT && sent->hwnd == mainWindow &&
        (paintedTicks.empty() || paintedTicks.back() != lastTickTime))
        paintedTicks.push_back(lastTickTime);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(FrameLoop, TicksMoreThan100MillisecondsApartAndRepaintsEachTick) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    DrainQueue();
    StartWorld();  // the extent of start-up, which the first tick's paint replaces
    paintedTicks.clear();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, RecordPaints, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    RECT client;
    GetClientRect(window, &client);

    // Overdue: the very first turn ticks, with the click latched before it.
    lastTickTime = GetTickCount() - 1000;
    const std::uint32_t start = lastTickTime;
    leftClicked = 1;
    clickX = 40;
    clickY = 30;
    Run(nullptr, 1000);
    UnhookWindowsHookEx(hook);

    EXPECT_TRUE(guard.fired);
    EXPECT_EQ(leftClicked, 0) << "the tick did not take the click";
    ASSERT_GE(paintedTicks.size(), 3u) << "too few ticks in a second";
    EXPECT_NE(paintedTicks.front(), start) << "the first paint came before the first tick";
    for (std::size_t i = 1; i < paintedTicks.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "paint " << i);
        EXPECT_GT(paintedTicks[i] - paintedTicks[i - 1], tickInterval);
    }
    EXPECT_EQ(worldWidth, static_cast<std::uint32_t>(client.right));
    EXPECT_EQ(worldHeight, static_cast<std::uint32_t>(client.bottom));
}

// The clock as the frame loop reads it, moved by an offset: kernel32's GetTickCount
// plus clockOffset, put in its place in this program's import table. The real address
// is read from the table before that, into a variable: a constant initialised with it
// could be read from the table again at each call, and then call itself.
using TickCountCall = DWORD(WINAPI*)();
TickCountCall realTickCount = nullptr;
std::uint32_t clockOffset = 0;

DWORD WINAPI MovedTickCount() {
    return realTickCount() + clockOffset;
}

// The clock of the first tick a paint of the main window shows after `firstTickAfter`;
// then Exit, so the loop ends on its next turn.
std::uint32_t firstTickAfter = 0;
std::vector<std::uint32_t> ticksSeen;

LRESULT CALLBACK ExitAfterTheFirstTick(int code, WPARAM wParam, LPARAM lParam) {
    auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_PAINT && sent->hwnd == mainWindow &&
        lastTickTime != firstTickAfter && ticksSeen.empty()) {
        ticksSeen.push_back(lastTickTime);
        PostMessageW(mainWindow, WM_COMMAND, IDM_EXIT, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Every window test but this one starts with the last tick a second before the clock.
// Here the clock stands just after or just before the tick count's wrap at 2^32 ms, and
// the last tick a few ms before it, so that the last tick lies numerically above the
// clock now or will once it wraps: the tick still comes 101 ms after the last one, as
// the difference is taken modulo 2^32, and not 49 days later.
TEST_F(FrameLoop, TicksOnTimeAcrossTheWrapOfTheTickCount) {
    struct Case {
        const char* name;
        std::uint32_t clockAtStart;
        std::uint32_t sinceLastTick;
    };
    const Case cases[] = {
        {"just wrapped: the last tick numerically above the clock", 20, 60},
        {"the last tick and the clock at the largest values", 0xFFFFFFFFu, 1},
        {"the clock wraps while the tick is due", 0xFFFFFFF0u, 30},
        {"far from the wrap", 0x80000000u, 30},
    };
    realTickCount = &GetTickCount;
    import_table::Redirect clock(reinterpret_cast<void*>(realTickCount),
                                 reinterpret_cast<void*>(&MovedTickCount));
    ASSERT_TRUE(clock.found()) << "GetTickCount is not among this program's imports";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!IsWindow(window)) SetUp();
        ShowWindow(window, SW_SHOWNOACTIVATE);
        UpdateWindow(window);
        DrainQueue();
        clockOffset = c.clockAtStart - realTickCount();
        lastTickTime = c.clockAtStart - c.sinceLastTick;
        firstTickAfter = lastTickTime;
        ticksSeen.clear();
        HHOOK hook =
            SetWindowsHookExW(WH_CALLWNDPROC, ExitAfterTheFirstTick, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        Run(nullptr, 2000);
        UnhookWindowsHookEx(hook);

        if (ticksSeen.empty()) {
            ADD_FAILURE() << "no tick within 2 s of one due " << 101 - c.sinceLastTick
                          << " ms after the start, last tick " << firstTickAfter << ", clock "
                          << c.clockAtStart
                          << ": the clock values were compared as plain numbers, not modulo 2^32";
            continue;
        }
        const std::uint32_t elapsed = ticksSeen.front() - firstTickAfter;
        EXPECT_GT(elapsed, 100u) << "ticked early, at " << ticksSeen.front();
        EXPECT_LT(elapsed, 1000u) << "ticked at " << ticksSeen.front();
    }
}

TEST_F(FrameLoop, AnAcceleratorKeystrokeBecomesItsCommandAndIsNotDispatched) {
    // Enter as an accelerator for Exit: taken by the table, Enter must not latch. Just
    // ticked, so no tick clears the latch before the loop ends.
    ACCEL exitOnEnter = {FVIRTKEY, VK_RETURN, IDM_EXIT};
    HACCEL table = CreateAcceleratorTableW(&exitOnEnter, 1);
    ASSERT_NE(table, nullptr);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1);
    lastTickTime = GetTickCount();
    Run(table, 5000);
    DestroyAcceleratorTable(table);
    EXPECT_FALSE(guard.fired) << "the keystroke was not translated";
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(enterPressed, 0) << "the translated keystroke was dispatched as well";
}

TEST_F(FrameLoop, WithoutAnAcceleratorTableEveryMessageIsDispatched) {
    // The click position shows the dispatch whether or not a tick took the latch since.
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(window, WM_LBUTTONDOWN, 0, MAKELPARAM(77, 88));
    PostMessageW(window, WM_COMMAND, IDM_EXIT, 0);
    Run(nullptr, 5000);
    EXPECT_FALSE(guard.fired);
    EXPECT_EQ(clickX, 77);
    EXPECT_EQ(clickY, 88);
    EXPECT_FALSE(IsWindow(window));
}

// Alt held, as far as the thread's key state goes: accelerators read that state, not
// the message, so a posted character needs it.
class AltHeld {
  public:
    AltHeld() {
        GetKeyboardState(saved);
        BYTE held[256];
        GetKeyboardState(held);
        held[VK_MENU] = held[VK_LMENU] = 0x80;
        SetKeyboardState(held);
    }
    ~AltHeld() { SetKeyboardState(saved); }

  private:
    BYTE saved[256];
};

TEST_F(FrameLoop, TheProgramsAcceleratorsOpenTheAboutBox) {
    // Alt with "?" and with "/": character accelerators, matched on the typed character.
    HACCEL table = LoadAcceleratorsW(Instance(), MAKEINTRESOURCEW(IDC_GLIMWAX));
    ASSERT_NE(table, nullptr);
    AltHeld alt;
    for (wchar_t typed : {L'?', L'/'}) {
        SCOPED_TRACE(testing::Message() << "Alt with " << static_cast<char>(typed));
        if (!IsWindow(window)) SetUp();
        seen = AboutBoxSeen{};
        seen.owner = window;
        seen.exitAfter = true;
        SetTimer(nullptr, 0, 20, CloseAboutBox);
        PostMessageW(window, WM_SYSCHAR, typed, 0x20000001);
        Run(table, 8000);
        EXPECT_FALSE(guard.fired);
        EXPECT_NE(seen.box, nullptr) << "no About box appeared";
        EXPECT_EQ(seen.caption, L"About Glimwax");
    }
}

// "(left, top) widthxheight", to compare and to show.
std::string Placed(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// The window's own rectangle where it fits the work area; otherwise moved as far as it
// must and no further, and cut only where it is larger than the work area.
TEST(MainWindowPlacement, FitsTheRectangleWithinTheWorkArea) {
    const RECT own = {mainWindowX, mainWindowY, mainWindowX + mainWindowWidth,
                      mainWindowY + mainWindowHeight};
    ASSERT_EQ(Placed(own), "(200, 200) 1016x659");
    struct Case {
        const char* name;
        RECT asked, work, placed;
    };
    const Case cases[] = {
        {"a large screen", own, {0, 0, 1920, 1080}, own},
        {"exactly room for it", own, {0, 0, 1216, 859}, own},
        {"a taskbar below that leaves room", own, {0, 0, 1280, 984}, own},
        {"1280x800: moved up", own, {0, 0, 1280, 800}, {200, 141, 1216, 800}},
        {"1366x768, a 40 px taskbar: up", own, {0, 0, 1366, 728}, {200, 69, 1216, 728}},
        {"1024x768: moved left and up", own, {0, 0, 1024, 768}, {8, 109, 1024, 768}},
        {"1024x600: left, up, cut in height", own, {0, 0, 1024, 600}, {8, 0, 1024, 600}},
        {"800x600: moved and cut both ways", own, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {"work starting below: moved down", own, {0, 300, 1280, 1024}, {200, 300, 1216, 959}},
        {"work starting right: moved right", own, {240, 0, 1920, 1080}, {240, 200, 1256, 859}},
        {"a monitor left of the first",
         {-1800, 200, -784, 859},
         {-1920, 0, 0, 800},
         {-1800, 141, -784, 800}},
        {"an empty work area says nothing", own, {0, 0, 0, 0}, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Placed(FitWithin(c.asked, c.work)), Placed(c.placed));
    }
}

}  // namespace
