// The window as a person handles it: resized by its frame, minimised and restored.
#include <iomanip>
#include <string>
#include <vector>

#include "tests/e2e/glyphs.h"
#include "tests/e2e/harness.h"
#include "tests/support/program_facts.h"

namespace e2e {
namespace {

using Window = GlimwaxTest;
using WindowPlacement = GlimwaxTest;

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// On a desktop too small for the program's own rectangle (the run names the one it
// expects there), the window opens within the work area, its sizing frame on the
// screen: moved as far as it must, and cut only where the work area is the smaller.
TEST_F(WindowPlacement, OpensWithinTheWorkAreaOfItsMonitor) {
    RECT outer;
    ASSERT_TRUE(GetWindowRect(app.window(), &outer));
    MONITORINFO monitor;
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(
        GetMonitorInfoW(MonitorFromWindow(app.window(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    EXPECT_TRUE(outer.left >= work.left && outer.top >= work.top && outer.right <= work.right &&
                outer.bottom <= work.bottom)
        << "the window " << Describe(outer) << " reaches beyond the work area " << Describe(work);
    EXPECT_TRUE(EqualRect(&outer, &expectedWindow))
        << "the window opened at " << Describe(outer) << ", not " << Describe(expectedWindow)
        << ", on a work area of " << Describe(work);
    // The sizing frame's corner takes a drag.
    RECT client;
    GetClientRect(app.window(), &client);
    Drag({outer.right - 2, outer.bottom - 2}, {outer.right - 102, outer.bottom - 52});
    RECT resized{};
    EXPECT_TRUE(WaitUntil(
        [&] {
            GetClientRect(app.window(), &resized);
            return resized.right == client.right - 100 && resized.bottom == client.bottom - 50;
        },
        5000))
        << "the bottom-right corner of the frame did not resize the window: its client area is "
        << resized.right << "x" << resized.bottom << " after " << client.right << "x"
        << client.bottom;
}

TEST_F(Window, ShrinkingItFoldsGlyphsBeyondTheNewEdgesBackIntoView) {
    // Both glyphs lie beyond the right edge of the shrunk window, one also beyond
    // its bottom edge; the world wraps at the new edges, so both come into view.
    const POINT released[] = {{800, 450}, {650, 100}};
    Sighting shown[2];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Release(released[i], &shown[i]));

    RECT outer;
    GetWindowRect(app.window(), &outer);
    const POINT corner{outer.right - 2, outer.bottom - 2};  // the sizing frame's corner
    Drag(corner, {corner.x - 500, corner.y - 300});
    RECT client;
    ASSERT_TRUE(WaitUntil(
        [&] {
            GetClientRect(app.window(), &client);
            return client.right < 600 && client.bottom < 400;
        },
        5000))
        << "the window was not resized; its client area is " << client.right << "x"
        << client.bottom;

    std::vector<POINT> found;
    const bool inView = WaitUntil(
        [&] {
            found = FindGlyphs(app.CaptureClient());
            return found.size() == 2;
        },
        5000);
    ASSERT_TRUE(inView) << found.size() << " glyphs in the " << client.right << "x" << client.bottom
                        << " client area, not 2";
    for (int i = 0; i < 2; ++i) {
        const POINT folded{released[i].x % client.right, released[i].y % client.bottom};
        const double travel = program_facts::FarthestTravel(clock.Now() - shown[i].time) + 3;
        bool folds = false;
        for (const POINT at : found)
            folds = folds || WrappedDistance(at, folded, client.right, client.bottom) <= travel;
        EXPECT_TRUE(folds) << "no glyph within " << travel << " px of " << folded.x << ","
                           << folded.y << ", where the glyph released at " << released[i].x << ","
                           << released[i].y << " folds to";
    }
}

TEST_F(Window, MinimisingAndRestoringKeepsTheWorldGoing) {
    Motion before;
    ASSERT_TRUE(ReleaseMoving({500, 300}, 10, &before));
    RECT placed;
    GetWindowRect(app.window(), &placed);
    Click(MinimiseBoxOf(app.window()));
    ASSERT_TRUE(WaitUntil([this] { return IsIconic(app.window()) != FALSE; }, 5000))
        << "the window was not minimised";
    Pause(2000);  // ticks go on while it is minimised
    ASSERT_TRUE(app.Running()) << "glimwax.exe ended while minimised";

    // Minimised, the window is a small caption on the desktop; a double click on
    // it restores the window.
    RECT icon;
    GetWindowRect(app.window(), &icon);
    const POINT middle{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    Click(middle);
    Click(middle);
    ASSERT_TRUE(WaitUntil([this] { return IsIconic(app.window()) == FALSE; }, 5000))
        << "the window was not restored";
    // Wine gives the restored window the same outer rectangle, but a client area a
    // few pixels larger than at creation: the world takes whatever it is.
    RECT outer;
    EXPECT_TRUE(WaitUntil(
        [&] {
            GetWindowRect(app.window(), &outer);
            return EqualRect(&outer, &placed) != FALSE;
        },
        3000))
        << "restored to " << outer.left << "," << outer.top << "," << outer.right << ","
        << outer.bottom;
    RECT client;
    GetClientRect(app.window(), &client);

    Sighting after;
    ASSERT_TRUE(LocateOnly(&after)) << "the glyph is gone";
    // A sighting shows the world of the last tick painted before the capture, so the
    // time between two of them is the world's give or take a tick, a paint and a
    // capture: `lag`. The slowest speed the first two sightings allow, over the time
    // since, is the least an honest world moved the glyph; most of that time it was
    // minimised, so a world that stood still meanwhile falls short of it.
    const double lag = 0.25;
    const double measured = (before.to.time - before.from.time) / 1000.0;
    const double slowest = (before.Speed() * measured - 1) / (measured + lag);
    const double elapsed = (after.time - before.to.time) / 1000.0;
    const double least = slowest * (elapsed - lag) - 1;
    const double most = topSpeed * elapsed + 3;
    const double moved = WrappedDistance(after.at, before.to.at, client.right, client.bottom);
    EXPECT_GE(moved, least) << std::fixed << std::setprecision(1) << "the glyph moved " << moved
                            << " px in " << elapsed << " s at " << slowest
                            << " px/s or more: the world stood still";
    EXPECT_LE(moved, most) << std::fixed << std::setprecision(1) << "the glyph moved " << moved
                           << " px in " << elapsed << " s";
    Motion moving;
    ASSERT_TRUE(Measure(800, &moving));
    EXPECT_GT(moving.Speed(), 0.5 * before.Speed()) << "the glyph stopped moving";
    EXPECT_TRUE(Release({200, 150})) << "a click after restoring released no glyph";
}

}  // namespace
}  // namespace e2e
