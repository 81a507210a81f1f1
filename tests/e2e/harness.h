// The end-to-end driver's view of glimwax.exe: a running process, its main window,
// real input through SendInput and pixels read back from the screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/motion.h"
#include "tests/support/dib_section.h"

namespace e2e {

// Set by main() from the command line.
extern std::wstring glimwaxPath;
extern std::wstring artifactDir;
// The input storm's seed as given (--storm-seed, else GLIMWAX_STORM_SEED); empty: the
// clock's.
extern std::string stormSeed;
// Where the main window must open on this desktop, as the run says (--window); else the
// program's own rectangle, which fits every desktop the other tests run on.
extern RECT expectedWindow;

// A copy of part of the screen, 32 bits per pixel, top-down.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The screen rectangle [left, right) x [top, bottom) as a frame.
Frame CaptureScreen(const RECT& area);

// Polls `done` every 20 ms until it holds or `timeoutMs` has passed; true if it held.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Lets the program run for a while; used only where the test is about time passing.
void Pause(DWORD ms);

// ---- real input --------------------------------------------------------------------

enum class Button { left, right };

INPUT MouseMove(POINT screen);
INPUT MouseButton(Button button, bool down, POINT screen);
INPUT Key(WORD virtualKey, bool down);
// All of `inputs` in one SendInput call, so they reach the queue together.
void Send(const std::vector<INPUT>& inputs);
void Click(POINT screen, Button button = Button::left);
void PressKey(WORD virtualKey);
// A key pressed while `modifiers` are held, e.g. {VK_MENU, VK_SHIFT} with VK_OEM_2.
void Chord(const std::vector<WORD>& modifiers, WORD virtualKey);
// Button down at `from`, moved in steps to `to`, button up.
void Drag(POINT from, POINT to);

// ---- the program -------------------------------------------------------------------

std::wstring WindowText(HWND window);

class Glimwax {
  public:
    Glimwax() = default;
    Glimwax(const Glimwax&) = delete;
    Glimwax& operator=(const Glimwax&) = delete;
    ~Glimwax();

    // Starts glimwax.exe and waits until its main window is shown and painted.
    bool Start();
    // Ends the process if it still runs.
    void Kill();
    bool Running() const;
    // Waits for the process to end; its exit code, or nothing after `timeoutMs`.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode);

    HWND window() const { return window_; }
    DWORD processId() const { return process_.dwProcessId; }

    // The client area on the screen.
    RECT ClientOnScreen() const;
    POINT ToScreen(POINT client) const;
    Frame CaptureClient() const;
    // The square of client pixels within `reach` of `client`; `client` is at
    // (reach, reach) in it.
    Frame CaptureAround(POINT client, int reach) const;

    // The window colour the program fills its client area with.
    uint32_t Background() const { return PixelOf(GetSysColor(COLOR_WINDOW)); }

    // Makes the main window the active one by clicking its caption, as a person does.
    bool Activate();
    // A point of the menu bar item `index` (0: File, 1: Help), found from the ink of
    // its label; false if the menu bar shows no such item.
    bool MenuBarItem(int index, POINT* screen) const;
    // Opens menu `menuIndex` from the menu bar and clicks its first item.
    bool ChooseMenuItem(int menuIndex);

    // The About box of this process, if one is shown.
    HWND AboutBox() const;

  private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// The close box of a captioned window, in screen coordinates.
POINT CloseBoxOf(HWND window);
// The minimise box of a window with minimise and maximise boxes.
POINT MinimiseBoxOf(HWND window);
// A point on the caption, away from its buttons.
POINT CaptionOf(HWND window);

// The whole screen, as the current test's artifact TEST-SUFFIX.bmp, if there is a folder
// for them; SaveFrame: a picture of it taken before.
void SaveScreen(const std::wstring& suffix);
void SaveFrame(const Frame& screen, const std::wstring& suffix);
Frame CaptureWholeScreen();

// Keeps the screen at a test's first failure, while the window it failed on still
// shows: a test goes on after a failed EXPECT and may end the program before its
// TearDown. main() installs it.
class ScreenAtFirstFailure : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo&) override;
    void OnTestPartResult(const ::testing::TestPartResult& result) override;

  private:
    bool saved_ = false;
};

// Every test starts its own glimwax.exe and ends it; a failed test leaves a
// screenshot of the whole screen beside the test's results.
class GlimwaxTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Clicks the client point `at` and waits for a glyph to show whole around it;
    // `shown` gets the click point and the time of the click.
    bool Release(POINT at, Sighting* shown = nullptr);
    // The only glyph in the client area, once it is drawn whole (not cut by an edge),
    // at the time the look that found it began: its picture is as of the tick before.
    bool LocateOnly(Sighting* seen, DWORD timeoutMs = 3000);
    // The motion of the only glyph from one sighting to another about `ms` milliseconds
    // later, carried on across an edge it wrapped at meanwhile.
    bool Measure(DWORD ms, Motion* motion);
    // Releases a glyph at `at`, alone in the world, that moves at `minSpeed` or
    // faster: speeds are random and may be 0, so slow ones are removed and released
    // again, a few times at most.
    bool ReleaseMoving(POINT at, double minSpeed, Motion* motion);
    // Waits until the client area shows nothing but the window colour.
    bool WaitForEmpty(DWORD timeoutMs);
    // Ends the program as File > Exit does and expects it gone with exit code 0.
    void ExpectExitByTheMenu();

    Glimwax app;
    UnwrappedClock clock;  // the times of the sightings
};

}  // namespace e2e
