#include "bench/bench_world.h"

#include <cstddef>
#include <vector>

#include "entities/name.h"
#include "world/world.h"

namespace bench {

namespace {

// Draws for building a world: the kind of each glyph is chosen, not left to chance.
std::vector<int> scriptedDraws;
std::size_t nextScriptedDraw = 0;

int ScriptedDraw() {
    return scriptedDraws[nextScriptedDraw++];
}

// Kind draws, taken modulo 6: Wembra, Vunsel, Strovi, Gorple, Toskel, Brimto.
constexpr int brimtoDraw = 5;

// The draws of glyph i: speed 30 px/s, headings spread round the circle.
void ScriptGlyph(int i) {
    bool brimto = i % 3 == 2;
    scriptedDraws = {19661, (i * 997) % 32768, brimto ? brimtoDraw : i % 5};
    if (brimto) scriptedDraws.insert(scriptedDraws.end(), {200, 120, 40});
    scriptedDraws.insert(scriptedDraws.end(), {i * 37 % 256, i * 91 % 256, i * 53 % 256});
    nextScriptedDraw = 0;
}

}  // namespace

void ResetWorld() {
    StartWorld();
    BuildOutlines();
    leftClicked = rightClicked = spacePressed = enterPressed = 0;
    lastTickTime = 1000000;
}

void Tick() {
    lastTickTime += 100;
    UpdateWorld();
}

void BuildWorld(int glyphs) {
    ResetWorld();
    platform::randomOverride = &ScriptedDraw;
    for (int i = 0; i < glyphs; ++i) {
        ScriptGlyph(i);
        clickX = (i * 131) % 1000;
        clickY = (i * 71) % 600;
        leftClicked = 1;
        Tick();
    }
    platform::randomOverride = nullptr;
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

}  // namespace bench
