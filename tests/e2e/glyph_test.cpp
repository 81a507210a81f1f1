// Glyphs as a person makes and moves them: clicks, Space and Enter.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/e2e/glyphs.h"
#include "tests/e2e/harness.h"
#include "tests/support/program_facts.h"

namespace e2e {
namespace {

using Glyphs = GlimwaxTest;

double Dot(const Motion& a, const Motion& b) {
    return a.vx * b.vx + a.vy * b.vy;
}

TEST_F(Glyphs, LeftClickReleasesAGlyphAroundTheClickPointWithItsLabelToTheRight) {
    const RECT client = app.ClientOnScreen();
    const POINT corners[] = {{40, 40},
                             {500, 300},
                             {client.right - client.left - 80, 40},
                             {40, client.bottom - client.top - 30}};
    for (const POINT at : corners) {
        SCOPED_TRACE(testing::Message() << "click at " << at.x << "," << at.y);
        Click(app.ToScreen(at));
        // The glyph stands at the click point for one tick, before it moves on.
        Frame seen;
        const bool outlined = WaitUntil(
            [&] {
                seen = app.CaptureAround(at, 40);
                return IsGlyphAt(InkMap(seen), {40, 40});
            },
            3000);
        ASSERT_TRUE(outlined) << "no whole glyph outline around the click point";
        EXPECT_GE(LabelInk(seen, {40, 40}), 5) << "no label ink right of the outline";
    }
}

// Seconds until a glyph at `at` moving at `motion`'s velocity (reversed if
// `reversed`) has crossed an edge and is whole again on the other side.
double SecondsToWrap(POINT at, const Motion& motion, bool reversed, const RECT& client) {
    const double sign = reversed ? -1 : 1;
    const double velocity[2] = {sign * motion.vx, sign * motion.vy};
    const double position[2] = {static_cast<double>(at.x), static_cast<double>(at.y)};
    const double extent[2] = {static_cast<double>(client.right),
                              static_cast<double>(client.bottom)};
    double soonest = 1e9;
    for (int axis = 0; axis < 2; ++axis) {
        const double speed = std::fabs(velocity[axis]);
        if (speed < 1) continue;
        const double way = velocity[axis] < 0 ? position[axis] : extent[axis] - position[axis];
        soonest = std::min(soonest, (way + 11) / speed);
    }
    return soonest;
}

TEST_F(Glyphs, AGlyphMovesOnAndWrapsAroundAnEdge) {
    // Released near the top-left corner, a glyph heading up or left reaches an edge
    // soon; one heading away is turned round with Space when that is sooner.
    Motion motion;
    ASSERT_TRUE(ReleaseMoving({80, 80}, 20, &motion)) << "no glyph moved at 20 px/s or more";
    EXPECT_GT(Distance(motion.from.at, motion.to.at), 10) << "the glyph did not move";
    RECT client;
    GetClientRect(app.window(), &client);
    const double onward = SecondsToWrap(motion.to.at, motion, false, client);
    const double back = SecondsToWrap(motion.to.at, motion, true, client);
    if (back < onward) {
        ASSERT_TRUE(app.Activate());
        PressKey(VK_SPACE);
    }
    const DWORD limit = static_cast<DWORD>(1000 * (1.5 * std::min(onward, back) + 3));
    Sighting last = motion.to, seen;
    bool wrapped = false;
    const DWORD start = GetTickCount();
    while (!wrapped && GetTickCount() - start < limit) {
        if (!LocateOnly(&seen, 200)) continue;  // cut by an edge while it crosses
        const bool jumped = std::abs(seen.at.x - last.at.x) > client.right / 2 ||
                            std::abs(seen.at.y - last.at.y) > client.bottom / 2;
        if (jumped) {
            // Across the edge, but no further than it can travel the short way round.
            // A picture shows the world as of its last tick, up to a tick before it
            // was taken, so the way between two pictures may take a tick longer than
            // the time between them.
            const double travel =
                program_facts::FarthestTravel(seen.time - last.time + program_facts::lateTick) + 3;
            EXPECT_LE(WrappedDistance(seen.at, last.at, client.right, client.bottom), travel)
                << "from " << last.at.x << "," << last.at.y << " to " << seen.at.x << ","
                << seen.at.y;
            wrapped = true;
        }
        last = seen;
    }
    EXPECT_TRUE(wrapped) << "the glyph, last at " << last.at.x << "," << last.at.y
                         << ", did not come back from the opposite edge";
}

TEST_F(Glyphs, ThreeClicksBetweenTwoTicksReleaseOneGlyphAtTheLastPoint) {
    const POINT points[] = {{200, 150}, {500, 450}, {800, 250}};
    // One SendInput call puts all three clicks in the queue at once, so they land
    // between two ticks, unless a tick happens to fall within the few messages (the
    // frame loop takes one message a turn, and a loaded machine makes a turn slow);
    // further tries make that chance negligible, a program that releases a glyph per
    // click fails them all.
    testing::Message seenGlyphs;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0) {
            app.Kill();
            ASSERT_TRUE(app.Start());
        }
        std::vector<INPUT> inputs;
        for (const POINT at : points) {
            const POINT screen = app.ToScreen(at);
            inputs.push_back(MouseMove(screen));
            inputs.push_back(MouseButton(Button::left, true, screen));
            inputs.push_back(MouseButton(Button::left, false, screen));
        }
        const DWORD sent = GetTickCount();
        Send(inputs);
        Sighting seen;
        ASSERT_TRUE(LocateOnly(&seen)) << "no single glyph after the clicks";
        Pause(400);  // a few ticks, for any late glyph to show
        const std::vector<POINT> found = FindGlyphs(app.CaptureClient());
        const double travel = program_facts::FarthestTravel(GetTickCount() - sent) + 3;
        if (found.size() == 1 && Distance(found[0], points[2]) <= travel) {
            EXPECT_LE(Distance(seen.at, points[2]), travel);
            return;
        }
        seenGlyphs << " attempt " << attempt << ":";
        for (const POINT at : found) seenGlyphs << " " << at.x << "," << at.y;
    }
    ADD_FAILURE() << "three quick clicks did not give one glyph at the last click; glyphs seen"
                  << seenGlyphs;
}

TEST_F(Glyphs, RightClickRemovesTheNewestGlyph) {
    const POINT older{250, 200}, newer{700, 400};
    Sighting first, second;
    ASSERT_TRUE(Release(older, &first));
    ASSERT_TRUE(Release(newer, &second));

    Click(app.ToScreen({500, 550}), Button::right);
    std::vector<POINT> found;
    const bool oneLeft = WaitUntil(
        [&] {
            found = FindGlyphs(app.CaptureClient());
            return found.size() == 1;
        },
        3000);
    ASSERT_TRUE(oneLeft) << found.size() << " glyphs after one right click";
    const double travel = program_facts::FarthestTravel(clock.Now() - first.time) + 3;
    EXPECT_LE(Distance(found[0], older), travel) << "the older glyph went, not the newer";

    Click(app.ToScreen({500, 550}), Button::right);
    EXPECT_TRUE(WaitForEmpty(3000)) << "the last glyph stayed";

    // A right click on an empty world changes nothing, and clicks still work.
    Click(app.ToScreen({500, 550}), Button::right);
    Pause(300);
    EXPECT_TRUE(WaitForEmpty(100));
    EXPECT_TRUE(Release({400, 300}));
}

TEST_F(Glyphs, SpaceReversesTheMotionAndTheGlyphComesBack) {
    ASSERT_TRUE(app.Activate());
    Motion out;
    ASSERT_TRUE(ReleaseMoving({500, 300}, 20, &out));
    Pause(500);
    Sighting turned;
    ASSERT_TRUE(LocateOnly(&turned));
    PressKey(VK_SPACE);
    // How long it has been going out.
    const auto away = static_cast<DWORD>(turned.time - out.from.time);
    Motion back;
    ASSERT_TRUE(Measure(away, &back));
    SCOPED_TRACE(testing::Message() << "out " << out.vx << "," << out.vy << " px/s, back "
                                    << back.vx << "," << back.vy);
    EXPECT_LT(Dot(out, back), -0.8 * out.Speed() * back.Speed()) << "not the opposite way";
    EXPECT_NEAR(back.Speed(), out.Speed(), 0.25 * out.Speed() + 3);
    EXPECT_LT(Distance(back.to.at, out.from.at), 0.5 * Distance(turned.at, out.from.at))
        << "it did not come back towards where it was";
}

TEST_F(Glyphs, EnterGivesANewHeadingAtTheSameSpeed) {
    ASSERT_TRUE(app.Activate());
    Motion before;
    ASSERT_TRUE(ReleaseMoving({500, 300}, 20, &before));
    // A new heading is random and may be close to the old one; a few presses show
    // a clear turn unless Enter changes nothing.
    bool turned = false;
    for (int press = 0; press < 4 && !turned; ++press) {
        PressKey(VK_RETURN);
        Pause(250);  // the next tick picks up the key
        Motion after;
        ASSERT_TRUE(Measure(1200, &after));
        SCOPED_TRACE(testing::Message()
                     << "press " << press << ": before " << before.vx << "," << before.vy
                     << " px/s, after " << after.vx << "," << after.vy);
        EXPECT_NEAR(after.Speed(), before.Speed(), 0.25 * before.Speed() + 3);
        const double cosine = Dot(before, after) / (before.Speed() * after.Speed());
        turned = cosine < std::cos(25 * 3.14159265 / 180);
        before = after;
    }
    EXPECT_TRUE(turned) << "four presses of Enter never turned the glyph";
}

}  // namespace
}  // namespace e2e
