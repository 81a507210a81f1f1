// Start-up, the frame loop and the page's input: glimwax.exe's wWinMain and window
// procedure, in a browser. The page's script (web/page.js) turns the browser's events
// into the calls at the end of this file, as Windows turns them into messages; like the
// window procedure they only set latches, open the About box or end the program.
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cstdint>
#include <ctime>

#include "app/resource.h"
#include "entities/name.h"
#include "platform/gdi_canvas.h"
#include "web/shell.h"
#include "world/frame.h"
#include "world/tick_clock.h"
#include "world/world.h"

namespace {

// What holds the frame loop still, as a modal loop of Windows does: no tick happens
// while either is set, and the first tick afterwards carries the whole time.
constexpr unsigned aboutBoxOpen = 1;  // also keeps input from the latches: the window is disabled
constexpr unsigned menuOpen = 2;
unsigned holds = 0;

// A hidden page is a minimised window, which Windows goes on ticking unseen. A hidden
// page's timers come late or not at all, so its ticks are run when it is shown again.
bool pageHidden = false;
bool turnScheduled = false;

// A tick of a world with no glyph and no latch set changes nothing but lastTickTime, so
// such a world is not ticked at all: the frame loop rests, with no timer, until input
// sets a latch. The ticks it would have run still fall where they would have.
bool resting = false;

bool WorldAtRest() {
    if (leftClicked || rightClicked || spacePressed || enterPressed) return false;
    for (Drawable* drawable : drawables)
        if (drawable) return false;
    return true;
}

// lastTickTime as the ticks of a resting world would have left it at now: each tick
// falls at the first millisecond it is due, tickInterval + 1 after the one before, as
// CatchUpTicks runs them.
void KeepPhase(std::uint32_t now) {
    const std::uint32_t period = tickInterval + 1;
    lastTickTime += (now - lastTickTime) / period * period;
}

void Turn(void*);

// A browser cannot poll: each turn is scheduled for when the next tick is due, more
// than tickInterval after the last one.
void ScheduleTurn() {
    if (turnScheduled || holds || pageHidden || quitRequested) return;
    const std::uint32_t now = platform::GetTickCount();
    if (resting) {
        if (WorldAtRest()) return;
        KeepPhase(now);
        resting = false;
    } else if (WorldAtRest()) {
        resting = true;
        return;
    }
    const std::uint32_t waited = now - lastTickTime;
    const double wait = waited > tickInterval ? 0.0 : tickInterval + 1 - waited;
    emscripten_set_timeout(Turn, wait, nullptr);
    turnScheduled = true;
}

void Turn(void*) {
    turnScheduled = false;
    if (holds || pageHidden || quitRequested) return;
    // A timer may come a little early by the tick count; the turn is then tried again.
    // A tick that leaves the picture as it was paints nothing.
    if (RunDueTick(platform::GetTickCount())) PaintCanvas(false);
    ScheduleTurn();
}

// A hold on a resting world: the ticks it would have run up to the hold, and, let go, the
// one a polling loop runs at once when the modal loop ends after more than a tick.
void Hold(unsigned hold, bool on) {
    const std::uint32_t now = platform::GetTickCount();
    if (on) {
        if (resting && !holds) KeepPhase(now);
        holds |= hold;
    } else {
        holds &= ~hold;
        if (resting && !holds && TickIsDue(now, lastTickTime)) {
            if (WorldAtRest())
                lastTickTime = now;
            else
                resting = false;  // that tick has a latch to take: it runs at once
        }
        ScheduleTurn();
    }
}

bool WindowEnabled() {
    return !(holds & aboutBoxOpen) && !quitRequested;
}

EM_JS(void, ShowAboutBox, (), { Module["showAboutBox"](); });
EM_JS(void, ShowEnded, (), { Module["showEnded"](); });
// From here on the page's events reach the calls below, as messages reach a window once
// it exists.
EM_JS(void, Listen, (), { Module["listen"](); });

// Once the labels' face is the page's: the first paint, as the window's when it is
// shown, and the frame loop.
void Show() {
    PaintCanvas();
    ScheduleTurn();
    Listen();
}

}  // namespace

int main() {
    platform::srand(static_cast<unsigned>(static_cast<std::uint32_t>(std::time(nullptr))));
    StartWorld();
    BuildOutlines();
    platform::LoadCanvasFace(Show);
    return 0;
}

// The page's messages.
extern "C" {

// The position is the canvas's, in CSS pixels from its top-left corner.
EMSCRIPTEN_KEEPALIVE void WebLeftButtonDown(int x, int y) {
    if (!WindowEnabled()) return;
    clickX = x;
    clickY = y;
    leftClicked = 1;
    ScheduleTurn();  // a resting frame loop takes up its ticks again
}

EMSCRIPTEN_KEEPALIVE void WebRightButtonDown() {
    if (!WindowEnabled()) return;
    rightClicked = 1;
    ScheduleTurn();  // a resting frame loop takes up its ticks again
}

// A key by its virtual-key code, as WM_KEYDOWN carries it. The result says whether the
// key was the program's.
EMSCRIPTEN_KEEPALIVE int WebKeyDown(int key) {
    if (!WindowEnabled()) return 0;
    if (!LatchKey(static_cast<std::uintptr_t>(key))) return 0;
    ScheduleTurn();  // a resting frame loop takes up its ticks again
    return 1;
}

// The menu's and the accelerators' commands.
EMSCRIPTEN_KEEPALIVE void WebCommand(int command) {
    if (!WindowEnabled()) return;
    switch (command) {
        case IDM_ABOUT:
            Hold(aboutBoxOpen, true);
            ShowAboutBox();
            return;
        case IDM_EXIT:
            // No further tick or paint: the turn that is scheduled finds the flag.
            quitRequested = 1;
            ShowEnded();
            return;
    }
}

EMSCRIPTEN_KEEPALIVE void WebAboutBoxClosed() {
    Hold(aboutBoxOpen, false);
}

EMSCRIPTEN_KEEPALIVE void WebMenuOpen(int open) {
    Hold(menuOpen, open != 0);
}

EMSCRIPTEN_KEEPALIVE void WebPageVisible(int visible) {
    const bool hidden = visible == 0;
    if (hidden == pageHidden) return;
    pageHidden = hidden;
    if (hidden || quitRequested) return;
    // Shown again, as a window restored: the ticks that fell due meanwhile, unpainted
    // as on Windows, unless a menu held the world; then the picture.
    if (!holds) {
        if (resting)
            KeepPhase(platform::GetTickCount());
        else
            CatchUpTicks(platform::GetTickCount());
    }
    PaintCanvas();
    ScheduleTurn();
}

// How many glyphs the world holds, for the page to tell a screen reader.
EMSCRIPTEN_KEEPALIVE int WebGlyphCount() {
    int count = 0;
    for (Drawable* drawable : drawables) count += drawable != nullptr;
    return count;
}

// The page asks for a paint: a new size, a new pixel ratio or a new window colour, which
// also gives the world its new extent, or a canvas whose picture the browser dropped.
// Painted at once, held world or not.
EMSCRIPTEN_KEEPALIVE void WebPaint() {
    if (!quitRequested) PaintCanvas();
}

}  // extern "C"
