#include "tests/support/picture_world.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "entities/name.h"
#include "tests/support/clear_input.h"
#include "tests/support/scripted_draws.h"
#include "world/world.h"

namespace picture_world {

namespace {

// The kind draws, taken modulo 6 by the tick.
enum KindDraw { wembra = 0, vunsel = 1, strovi = 2, gorple = 3, toskel = 4, brimto = 5 };

struct Release {
    int kind;
    std::int32_t x, y;  // the click
    int speed;          // pixels per second, 0 to 50
    int heading;        // whole degrees clockwise from straight up, 0 to 360
    Colour fill;
};

// The render tests' six kinds at their places and colours, moving; three more at rest
// where the picture's edges cut them; and one that crosses the left edge on its way.
const Release releases[] = {
    {toskel, 40, 60, 12, 135, {230, 40, 40}},  {vunsel, 180, 60, 20, 200, {40, 90, 230}},
    {gorple, 320, 60, 7, 180, {160, 60, 200}}, {wembra, 460, 60, 15, 300, {240, 130, 30}},
    {strovi, 600, 60, 33, 45, {30, 180, 200}}, {brimto, 850, 150, 9, 250, {250, 200, 20}},
    {strovi, 5, 5, 0, 0, {120, 200, 60}},      {gorple, 200, 293, 0, 0, {200, 100, 150}},
    {wembra, 993, 200, 0, 0, {90, 60, 30}},    {vunsel, 30, 240, 40, 270, {60, 150, 90}},
};

// The least draw that gives value as its share of scale: the tick's speed (scale 50)
// and heading (scale 360) are the integer quotient of draw * scale by 32767.
int DrawFor(int value, int scale) {
    return (value * 32767 + scale - 1) / scale;
}

std::vector<int> DrawsOf(const Release& release) {
    std::vector<int> draws = {DrawFor(release.speed, 50), DrawFor(release.heading, 360),
                              release.kind};
    if (release.kind == brimto)
        draws.insert(draws.end(), {rayColour.red, rayColour.green, rayColour.blue});
    draws.insert(draws.end(), {release.fill.red, release.fill.green, release.fill.blue});
    return draws;
}

// The scripted clock: uneven steps, all more than the frame loop's 100 ms.
constexpr std::uint32_t startTime = 40000;
const std::uint32_t steps[] = {101, 130, 117, 160, 104, 142};
int stepIndex = 0;

void Tick() {
    lastTickTime += steps[stepIndex++ % (sizeof steps / sizeof steps[0])];
    UpdateWorld();
}

// Ticks after the last release: long enough for the fan to turn three steps and the
// last glyph to cross the left edge.
constexpr int ticksAfterReleases = 20;

const char* KindName(const Name* glyph) {
    if (dynamic_cast<const Toskel*>(glyph)) return "Toskel";
    if (dynamic_cast<const Brimto*>(glyph)) return "Brimto";
    if (dynamic_cast<const Vunsel*>(glyph)) return "Vunsel";
    if (dynamic_cast<const Gorple*>(glyph)) return "Gorple";
    if (dynamic_cast<const Wembra*>(glyph)) return "Wembra";
    return "Strovi";
}

}  // namespace

void BuildWorld() {
    StartWorld();
    worldWidth = pictureWidth;
    worldHeight = pictureHeight;
    BuildOutlines();
    ClearInput();
    lastTickTime = startTime;
    stepIndex = 0;
    {
        ScriptedDraws script;
        for (const Release& release : releases) {
            script.Restart(DrawsOf(release));
            clickX = release.x;
            clickY = release.y;
            leftClicked = 1;
            Tick();
            // Another world than this one would make the comparison meaningless.
            if (script.overruns() != 0 || script.taken() != DrawsOf(release).size()) {
                std::fprintf(stderr, "fixture world: a release took other draws than scripted\n");
                std::abort();
            }
        }
        for (int i = 0; i < ticksAfterReleases; ++i) Tick();
    }
}

void ReleaseWorld() {
    while (runners[0]) {
        rightClicked = 1;
        Tick();
    }
}

std::string DescribeWorld() {
    std::string json = "[";
    char entry[256];
    for (Drawable* drawable : drawables) {
        const Name* glyph = dynamic_cast<const Name*>(drawable);
        if (!glyph) continue;
        const Brimto* withRays = dynamic_cast<const Brimto*>(glyph);
        std::snprintf(entry, sizeof entry,
                      "%s{\"kind\": \"%s\", \"x\": %u, \"y\": %u, \"fill\": [%d, %d, %d]",
                      json.size() > 1 ? ", " : "", KindName(glyph), glyph->x, glyph->y,
                      glyph->fillColour.red, glyph->fillColour.green, glyph->fillColour.blue);
        json += entry;
        if (withRays) {
            std::snprintf(entry, sizeof entry,
                          ", \"rays\": {\"phase\": %.17g, \"colour\": [%d, %d, %d]}",
                          withRays->rays.phase, withRays->rays.rayColour.red,
                          withRays->rays.rayColour.green, withRays->rays.rayColour.blue);
            json += entry;
        }
        json += "}";
    }
    return json + "]";
}

}  // namespace picture_world
