// The world's tick and the page's paint in the browser, timed: the program's own
// UpdateWorld and PaintCanvas in a wasm program of their own, linked as the page's
// program is. bench/web/run.mjs drives it through bench/web/bench.html in Chromium.
#include <emscripten.h>

#include "platform/gdi_canvas.h"
#include "tests/support/fixture_world.h"
#include "web/shell.h"

namespace {

EM_JS(void, Ready, (), { Module["ready"](); });

// The paint draws the labels in the page's own face, as the page's does.
void Start() {
    Ready();
}

}  // namespace

int main() {
    platform::LoadCanvasFace(Start);
    return 0;
}

extern "C" {

// A world of GLYPHS glyphs released by left clicks over the 1000 by 600 extent: every
// third a Brimto, the other five kinds in turn. Returns how many there are.
EMSCRIPTEN_KEEPALIVE int BenchBuild(int glyphs) {
    fixture::BuildWorld(glyphs);
    return fixture::CountGlyphs();
}

EMSCRIPTEN_KEEPALIVE int BenchBrimtos() {
    return fixture::CountBrimtos();
}

// TICKS ticks with no input, each 100 ms after the last; returns the milliseconds they
// took by the page's clock.
EMSCRIPTEN_KEEPALIVE double BenchTicks(int ticks) {
    const double start = emscripten_get_now();
    for (int i = 0; i < ticks; ++i) fixture::Tick();
    return emscripten_get_now() - start;
}

// The page's whole paint of the world as it is.
EMSCRIPTEN_KEEPALIVE void BenchPaint() {
    PaintCanvas();
}

}  // extern "C"
