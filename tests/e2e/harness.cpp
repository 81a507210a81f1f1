/*
 * Plays the person at the screen for the end-to-end tests: it starts glimwax.exe, feeds it mouse
 * and keyboard input, and judges the outcome from pixels copied off the screen. The input builders
 * make single events, which Send passes on in batches, and the program's response is awaited by
 * polling with WaitUntil. Start has to succeed before the window methods are of use, since they
 * work on the process and window handles it stores; Kill clears both. The fixture turns client
 * points into screen points for clicks, searches captured frames for glyphs, and stamps its
 * sightings with times from one shared clock.
 */
#include "tests/e2e/harness.h"

#include <algorithm>
#include <cstdio>

#include "tests/e2e/glyphs.h"
#include "tests/support/bmp_file.h"
#include "tests/support/main_window.h"
#include "tests/support/program_facts.h"
#include "tests/support/screen_copy.h"
#include "tests/support/visible_windows.h"

namespace e2e {

std::wstring glimwaxPath;
std::wstring artifactDir;
std::string stormSeed;
RECT expectedWindow = {mainWindowX, mainWindowY, mainWindowX + mainWindowWidth,
                       mainWindowY + mainWindowHeight};

// A copy that fails leaves the frame at 0 by 0 with no pixels, so loops over its width and height
// do nothing and callers can test `pixels.empty()`.
Frame CaptureScreen(const RECT& area) {
    Frame frame;
    frame.pixels = CopyScreen(area);
    if (!frame.pixels.empty()) {
        frame.width = area.right - area.left;
        frame.height = area.bottom - area.top;
    }
    return frame;
}

// `done` is tried before the clock is looked at, so it runs at least once even with a timeout of
// 0. Its own running time counts towards the timeout, and a slow `done` can overrun it.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        // The unsigned difference stays right when the tick count wraps to 0: from 0xFFFFFFF0 to
        // 0x10 gives 32 ms.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
}

void Pause(DWORD ms) {
    Sleep(ms);
}

// ---- real input --------------------------------------------------------------------

INPUT MouseMove(POINT screen) {
    // Absolute coordinates run from 0 to 65535 over the screen; rounding up makes
    // the system's scaling land on the very pixel asked for.
    const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // On a screen 1920 wide, x = 1 gives (65536 + 1919) / 1920 = 35, which scales back to 35 *
    // 1920 / 65536 = 1.03, pixel 1; rounding down would give 34, which scales back to pixel 0. The
    // product is taken in 64 bits because x * 65536 leaves the range of a LONG from x = 32768 on.
    input.mi.dx = static_cast<LONG>((static_cast<LONGLONG>(screen.x) * 65536 + width - 1) / width);
    input.mi.dy =
        static_cast<LONG>((static_cast<LONGLONG>(screen.y) * 65536 + height - 1) / height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

// The button flag is added to the move flags, so one event both places the pointer and presses or
// releases the button.
INPUT MouseButton(Button button, bool down, POINT screen) {
    // Each button event carries its position: without one, Wine may take the
    // pointer from before the latest move.
    INPUT input = MouseMove(screen);
    if (button == Button::left)
        input.mi.dwFlags |= down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    else
        input.mi.dwFlags |= down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    return input;
}

INPUT Key(WORD virtualKey, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return input;
}

void Send(const std::vector<INPUT>& inputs) {
    // SendInput takes a pointer to non-const data, hence the copy.
    std::vector<INPUT> copy = inputs;
    SendInput(static_cast<UINT>(copy.size()), copy.data(), sizeof(INPUT));
}

void Click(POINT screen, Button button) {
    // As a person does: the pointer arrives, then the button goes down.
    Send({MouseMove(screen)});
    // The result is not used: after a second the click is sent anyway, and its events carry the
    // position themselves.
    WaitUntil(
        [&] {
            POINT at;
            return GetCursorPos(&at) && at.x == screen.x && at.y == screen.y;
        },
        1000);
    Sleep(30);
    Send({MouseButton(button, true, screen), MouseButton(button, false, screen)});
}

void PressKey(WORD virtualKey) {
    Send({Key(virtualKey, true), Key(virtualKey, false)});
}

// Modifiers are released in the reverse of the order they were pressed. For {VK_MENU, VK_SHIFT}
// with VK_OEM_2: Alt down, Shift down, key down, key up, Shift up, Alt up.
void Chord(const std::vector<WORD>& modifiers, WORD virtualKey) {
    std::vector<INPUT> inputs;
    for (WORD modifier : modifiers) inputs.push_back(Key(modifier, true));
    inputs.push_back(Key(virtualKey, true));
    inputs.push_back(Key(virtualKey, false));
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        inputs.push_back(Key(*it, false));
    Send(inputs);
}

void Drag(POINT from, POINT to) {
    Send({MouseMove(from)});
    Sleep(50);
    Send({MouseButton(Button::left, true, from)});
    Sleep(100);
    const int steps = 10;
    POINT at = from;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on `to`: from 100 to 125
        // the first step is 102 and the tenth 125, whereas 25 / 10 * 10 would stop at 120.
        at = {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        Send({MouseMove(at)});
        Sleep(30);
    }
    Send({MouseButton(Button::left, false, at)});
}

// ---- the program -------------------------------------------------------------------

namespace {

// Runs of columns (or rows) holding ink, separated by at least `gap` empty ones.
std::vector<std::pair<int, int>> InkRuns(const std::vector<bool>& inked, int gap) {
    std::vector<std::pair<int, int>> runs;
    int start = -1, lastInk = -1;
    for (int i = 0; i < static_cast<int>(inked.size()); ++i) {
        if (!inked[i]) continue;
        // With a gap of 5, ink at 10 and 15 has four empty places between and stays one run; ink
        // at 10 and 16 has five and starts a new one.
        if (start < 0 || i - lastInk > gap) {
            if (start >= 0) runs.emplace_back(start, lastInk);
            start = i;
        }
        lastInk = i;
    }
    // The last run has no later ink to close it, so it is added here; without any ink the result
    // is empty.
    if (start >= 0) runs.emplace_back(start, lastInk);
    return runs;
}

// The frame's width is measured at the left edge, where neither caption nor menu bar lies between
// the outer edge and the client area. The callers use the same width for the top and right edges.
LONG BorderOf(HWND window) {
    RECT outer;
    GetWindowRect(window, &outer);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin.x - outer.left;
}

}  // namespace

// Text beyond 255 characters is cut off; the zeroed buffer gives an empty string if there is
// nothing to read.
std::wstring WindowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

Glimwax::~Glimwax() {
    Kill();
}

bool Glimwax::Start() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // The quotes keep a path with spaces together as one argument. CreateProcessW may write to its
    // command line, so it gets a string of its own that can be changed.
    std::wstring commandLine = L"\"" + glimwaxPath + L"\"";
    if (!CreateProcessW(glimwaxPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process_))
        return false;
    const bool shown = WaitUntil(
        [this] {
            window_ = MainWindowOf(process_.dwProcessId);
            return window_ != nullptr;
        },
        20000);
    // From here on a failed start leaves the process running with its handles open; Kill, called
    // by TearDown and the destructor, ends it.
    if (!shown) return false;
    // Input goes to the active window; a new one becomes active on its own.
    WaitUntil([this] { return GetForegroundWindow() == window_; }, 5000);
    // The first paint has happened once the middle of the client area shows the
    // window colour instead of the desktop behind it.
    return WaitUntil(
        [this] {
            const RECT client = ClientOnScreen();
            const LONG x = (client.left + client.right) / 2, y = (client.top + client.bottom) / 2;
            const Frame middle = CaptureScreen({x, y, x + 1, y + 1});
            return !middle.pixels.empty() && middle.pixels[0] == Background();
        },
        10000);
}

// May be called again at no cost: TearDown calls it, and so does the destructor afterwards.
void Glimwax::Kill() {
    if (!process_.hProcess) return;
    if (Running()) {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    // Clearing the handles turns a second Kill into a no-op, where it would otherwise close them
    // twice.
    process_ = PROCESS_INFORMATION{};
    window_ = nullptr;
}

bool Glimwax::Running() const {
    return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

// `exitCode` is written only once the process has ended. The handles stay open until Kill.
bool Glimwax::WaitForExit(DWORD timeoutMs, DWORD* exitCode) {
    if (!process_.hProcess || WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    return GetExitCodeProcess(process_.hProcess, exitCode) != 0;
}

RECT Glimwax::ClientOnScreen() const {
    // The `::` picks the free function; the bare name would find this member.
    return ::ClientOnScreen(window_);
}

POINT Glimwax::ToScreen(POINT client) const {
    ClientToScreen(window_, &client);
    return client;
}

// The right and bottom edges of a capture are exclusive, hence the + 1: a reach of 50 gives 101 by
// 101 pixels with `client` in the middle, at (50, 50).
Frame Glimwax::CaptureAround(POINT client, int reach) const {
    const POINT middle = ToScreen(client);
    return CaptureScreen(
        {middle.x - reach, middle.y - reach, middle.x + reach + 1, middle.y + reach + 1});
}

Frame Glimwax::CaptureClient() const {
    return CaptureScreen(ClientOnScreen());
}

bool Glimwax::Activate() {
    if (GetForegroundWindow() == window_) return true;
    Click(CaptionOf(window_));
    return WaitUntil([this] { return GetForegroundWindow() == window_; }, 5000);
}

// Takes the strip directly above the client area, marks each column that holds ink, and splits the
// columns into labels at the wide gaps. The point returned is the middle of the label chosen. A
// failed capture has no columns, so no label is found.
bool Glimwax::MenuBarItem(int index, POINT* screen) const {
    const RECT client = ClientOnScreen();
    const LONG menuHeight = GetSystemMetrics(SM_CYMENU);
    const RECT bar{client.left, client.top - menuHeight, client.right, client.top};
    const Frame strip = CaptureScreen(bar);
    std::vector<bool> inked(strip.width, false);
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x)
            if (IsInk(strip.At(x, y))) inked[x] = true;
    // Letters of one label stand a pixel or two apart; labels stand much further.
    const auto labels = InkRuns(inked, 5);
    if (index >= static_cast<int>(labels.size())) return false;
    *screen = {bar.left + (labels[index].first + labels[index].second) / 2,
               (bar.top + bar.bottom) / 2};
    return true;
}

bool Glimwax::ChooseMenuItem(int menuIndex) {
    HWND popup = nullptr;
    auto popupShown = [&] {
        // The lookup stores the popup as a side effect, and the loop below and the code after it
        // rely on that. #32768 is the system's window class for menus.
        for (HWND candidate : VisibleWindowsOf(process_.dwProcessId, L"#32768")) popup = candidate;
        return popup != nullptr;
    };
    // A click that lands while the window is busy elsewhere can be lost; a second
    // one, after a pause, opens the menu all the same.
    for (int attempt = 0; attempt < 2 && !popup; ++attempt) {
        POINT item;
        if (!MenuBarItem(menuIndex, &item)) return false;
        if (attempt > 0) Sleep(300);
        Click(item);
        WaitUntil(popupShown, 2500);
    }
    if (!popup) return false;
    RECT area;
    GetWindowRect(popup, &area);
    // The first line of ink in the drop-down is its first item.
    std::vector<std::pair<int, int>> lines;
    // The popup can be visible before its items are drawn, so it is captured again until some ink
    // shows.
    WaitUntil(
        [&] {
            const Frame shown = CaptureScreen(area);
            std::vector<bool> inked(shown.height, false);
            // The outer two pixels are left out: a dark border down the sides would put ink in
            // every row and merge all items into one line.
            for (int y = 2; y < shown.height - 2; ++y)
                for (int x = 2; x < shown.width - 2; ++x)
                    if (IsInk(shown.At(x, y))) inked[y] = true;
            lines = InkRuns(inked, 3);
            return !lines.empty();
        },
        5000);
    if (lines.empty()) return false;
    Click({(area.left + area.right) / 2, area.top + (lines[0].first + lines[0].second) / 2});
    return true;
}

// #32770 is the class of every standard dialog, so the title has to tell the About box from
// others.
HWND Glimwax::AboutBox() const {
    for (HWND candidate : VisibleWindowsOf(process_.dwProcessId, L"#32770"))
        if (WindowText(candidate) == L"About Glimwax") return candidate;
    return nullptr;
}

POINT CloseBoxOf(HWND window) {
    RECT outer;
    GetWindowRect(window, &outer);
    const LONG border = BorderOf(window);
    const LONG size = GetSystemMetrics(SM_CXSIZE);
    // With a right edge at 800, a border of 4 and buttons 18 wide, x is 800 - 4 - 9 - 1 = 786,
    // about the middle of the rightmost button.
    return {outer.right - border - size / 2 - 1,
            outer.top + border + GetSystemMetrics(SM_CYCAPTION) / 2};
}

POINT MinimiseBoxOf(HWND window) {
    POINT close = CloseBoxOf(window);
    // Two button widths to the left: one to the maximise box, one more to the minimise box.
    close.x -= 2 * GetSystemMetrics(SM_CXSIZE);
    return close;
}

POINT CaptionOf(HWND window) {
    RECT outer;
    GetWindowRect(window, &outer);
    const LONG border = BorderOf(window);
    return {(outer.left + outer.right) / 2,
            outer.top + border + GetSystemMetrics(SM_CYCAPTION) / 2};
}

// ---- the fixture -------------------------------------------------------------------

void GlimwaxTest::SetUp() {
    // A failure here keeps the test body from running, but TearDown still runs and cleans up.
    ASSERT_TRUE(app.Start()) << "glimwax.exe did not start, show and paint its window";
}

void GlimwaxTest::TearDown() {
    // The screen at the first failure is kept already (ScreenAtFirstFailure); this one
    // shows how the test left it.
    if (HasFailure()) SaveScreen(L"at-end");
    // Ending the program takes its window off the screen, so the screenshot above has to come
    // first.
    app.Kill();
}

void ScreenAtFirstFailure::OnTestStart(const ::testing::TestInfo&) {
    saved_ = false;
}

void ScreenAtFirstFailure::OnTestPartResult(const ::testing::TestPartResult& result) {
    if (!result.failed() || saved_) return;
    // Later failures in the same test would write to the same file name and replace the first
    // picture.
    saved_ = true;
    SaveScreen(L"failed");
}

bool GlimwaxTest::Release(POINT at, Sighting* shown) {
    // Read before the click, so the time since then is never too short and the search radius below
    // errs on the wide side.
    const std::int64_t clicked = clock.Now();
    Click(app.ToScreen(at));
    // Only the neighbourhood of the click is read, which is quick; a moving glyph
    // soon leaves the click point.
    const int reach = 50;
    const bool released = WaitUntil(
        [&] {
            const double travel = program_facts::FarthestTravel(clock.Now() - clicked) + 1;
            // Positions found are relative to the captured square, in which the click point is
            // (reach, reach).
            for (const POINT found : FindGlyphs(app.CaptureAround(at, reach)))
                if (Distance(found, {reach, reach}) <= travel) return true;
            return false;
        },
        3000);
    // It was at the click point by the tick after the click, and has moved at
    // most at the top speed since.
    if (released && shown) *shown = Seen(at, clicked);
    return released;
}

bool GlimwaxTest::LocateOnly(Sighting* seen, DWORD timeoutMs) {
    return WaitUntil(
        [&] {
            // Read anew on each look and before the capture, so the sighting is never stamped
            // later than its picture.
            const std::int64_t now = clock.Now();
            const std::vector<POINT> found = FindGlyphs(app.CaptureClient());
            if (found.size() != 1) return false;
            *seen = Seen(found[0], now);
            return true;
        },
        timeoutMs);
}

// The pause is only a lower bound for the time between the sightings, as each look takes time too;
// each sighting therefore carries its own time. The client size is the world size at whose edges a
// glyph wraps.
bool GlimwaxTest::Measure(DWORD ms, Motion* motion) {
    Sighting from, to;
    if (!LocateOnly(&from)) return false;
    Pause(ms);
    if (!LocateOnly(&to)) return false;
    RECT client;
    GetClientRect(app.window(), &client);
    *motion = Between(from, CarriedOn(from, to, client.right, client.bottom));
    return true;
}

// Gives up at once if a step fails, and after ten glyphs that were too slow. `motion` then holds
// the last measurement, if there was one.
bool GlimwaxTest::ReleaseMoving(POINT at, double minSpeed, Motion* motion) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!Release(at)) return false;
        if (!Measure(1000, motion)) return false;
        if (motion->Speed() >= minSpeed) return true;
        Click(app.ToScreen(at), Button::right);
        // Measure needs a single glyph in the client area, so the slow one must be gone before the
        // next is released.
        if (!WaitForEmpty(3000)) return false;
    }
    return false;
}

bool GlimwaxTest::WaitForEmpty(DWORD timeoutMs) {
    return WaitUntil([&] { return Foreground(app.CaptureClient(), app.Background()) == 0; },
                     timeoutMs);
}

// A failed ASSERT leaves only this function, not the test that called it.
void GlimwaxTest::ExpectExitByTheMenu() {
    ASSERT_TRUE(app.ChooseMenuItem(0)) << "File > Exit could not be chosen";
    // Starts at a value other than the expected 0, so that 0 can only come from the process
    // itself.
    DWORD exitCode = 1234;
    ASSERT_TRUE(app.WaitForExit(10000, &exitCode)) << "glimwax.exe still runs";
    EXPECT_EQ(exitCode, 0u);
}

Frame CaptureWholeScreen() {
    return CaptureScreen({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

void SaveScreen(const std::wstring& suffix) {
    if (!artifactDir.empty()) SaveFrame(CaptureWholeScreen(), suffix);
}

// Must be called while a test runs, since the file is named after the current test.
void SaveFrame(const Frame& shot, const std::wstring& suffix) {
    if (artifactDir.empty() || shot.pixels.empty()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';  // parameterised tests
    std::wstring path =
        artifactDir + L"\\" + std::wstring(name.begin(), name.end()) + L"-" + suffix + L".bmp";
    if (WriteBmp(path, shot.width, shot.height, shot.pixels.data()))
        printf("screenshot: %ls\n", path.c_str());
}

}  // namespace e2e
