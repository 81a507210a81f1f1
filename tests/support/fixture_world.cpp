#include "tests/support/fixture_world.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "entities/name.h"
#include "tests/support/clear_input.h"
#include "tests/support/scripted_draws.h"
#include "world/tick_clock.h"
#include "world/world.h"

namespace fixture {

namespace {

// Kind draws, taken modulo 6: Wembra, Vunsel, Strovi, Gorple, Toskel, Brimto.
constexpr int brimtoDraw = 5;

// The draws of glyph i: speed 30 px/s, headings spread round the circle.
std::vector<int> GlyphDraws(int i) {
    bool brimto = i % 3 == 2;
    std::vector<int> draws = {19661, (i * 997) % 32768, brimto ? brimtoDraw : i % 5};
    if (brimto) draws.insert(draws.end(), {200, 120, 40});
    draws.insert(draws.end(), {i * 37 % 256, i * 91 % 256, i * 53 % 256});
    return draws;
}

}  // namespace

void ResetWorld() {
    StartWorld();
    BuildOutlines();
    ClearInput();
    lastTickTime = 1000000;
}

void Tick() {
    lastTickTime += tickInterval;
    UpdateWorld();
}

void BuildWorld(int glyphs) {
    ResetWorld();
    {
        ScriptedDraws script;
        for (int i = 0; i < glyphs; ++i) {
            script.Restart(GlyphDraws(i));
            clickX = static_cast<std::int32_t>((i * 131) % startWidth);
            clickY = static_cast<std::int32_t>((i * 71) % startHeight);
            leftClicked = 1;
            Tick();
            // A world built from other draws than these would be another world.
            if (script.overruns() != 0) {
                std::fprintf(stderr, "fixture world: glyph %d took more draws than scripted\n", i);
                std::abort();
            }
        }
    }
    Tick();
}

void ClearWorld() {
    while (runners[0]) {
        rightClicked = 1;
        Tick();
    }
}

int CountGlyphs() {
    int count = 0;
    for (HasRunOnce* runner : runners) count += runner != nullptr;
    return count;
}

int CountBrimtos() {
    int count = 0;
    for (HasRunOnce* runner : runners) count += dynamic_cast<Brimto*>(runner) != nullptr;
    return count;
}

}  // namespace fixture
