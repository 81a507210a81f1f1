// The world's per-tick rule: release, remove, run, reverse and scatter, in that order,
// each phase only on its latch. The only code that creates and releases glyphs.
#include <cmath>
#include <cstring>
#include <new>

#include "entities/name.h"
#include "world/world.h"

std::uint32_t SpeedFromDraw(int r) {
    float share = static_cast<float>(r) / 32767.0f;
    return static_cast<std::uint32_t>(share * topSpeed);
}

std::uint32_t HeadingFromDraw(int r) {
    float share = static_cast<float>(r) / 32767.0f;
    return static_cast<std::uint32_t>(share * 360.0f);
}

namespace {

// The kind a spawn's third draw picks, by its remainder modulo 6.
constexpr int brimtoKind = 5;

// Zero-filled storage, then the kind's constructor. Released with a plain delete through
// the glyph's Name, which matches this allocation. Null when no storage is to be had.
template <class Kind>
Name* Create(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion) {
    void* storage = ::operator new(sizeof(Kind), std::nothrow);
    if (!storage) return nullptr;
    std::memset(storage, 0, sizeof(Kind));
    return new (storage) Kind(y, x, packedMotion);
}

Name* CreateKind(int kind, std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion) {
    switch (kind) {
        case 0: return Create<Wembra>(y, x, packedMotion);
        case 1: return Create<Vunsel>(y, x, packedMotion);
        case 2: return Create<Strovi>(y, x, packedMotion);
        case 3: return Create<Gorple>(y, x, packedMotion);
        case 4: return Create<Toskel>(y, x, packedMotion);
        default: return Create<Brimto>(y, x, packedMotion);
    }
}

std::uint8_t ColourFromDraw() {
    return static_cast<std::uint8_t>(platform::rand() % 256);
}

int FirstEmptyDrawable() {
    for (int slot = 0; slot < tableSize; ++slot)
        if (!drawables[slot]) return slot;
    return -1;
}

int FirstEmptyRunner() {
    for (int slot = 0; slot < tableSize; ++slot)
        if (!runners[slot]) return slot;
    return -1;
}

int FindDrawable(const Drawable* drawable) {
    for (int slot = 0; slot < tableSize; ++slot)
        if (drawables[slot] == drawable) return slot;
    return -1;
}

void Spawn() {
    const std::int32_t y = clickY;
    const std::int32_t x = clickX;
    leftClicked = 0;

    const std::uint32_t speed = SpeedFromDraw(platform::rand());
    const std::uint32_t heading = HeadingFromDraw(platform::rand());
    const std::uint32_t packedMotion = (heading << 16) | speed;
    const int kind = platform::rand() % 6;

    Name* glyph = CreateKind(kind, static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x),
                             packedMotion);
    if (!glyph) {
        // Out of storage: the click is dropped. The draws the glyph would have taken are
        // taken all the same, so what follows in the sequence does not hang on the heap.
        int skipped = (kind == brimtoKind ? 3 : 0) + 3;
        while (skipped-- > 0) platform::rand();
        return;
    }
    glyph->fillColour.red = ColourFromDraw();
    glyph->fillColour.green = ColourFromDraw();
    glyph->fillColour.blue = ColourFromDraw();

    Drawable* drawable = glyph;
    HasRunOnce* runner = static_cast<Moving*>(glyph);

    const int drawableSlot = FirstEmptyDrawable();
    if (drawableSlot < 0) {
        delete glyph;  // the world is full
        return;
    }
    drawables[drawableSlot] = drawable;

    const int runnerSlot = FirstEmptyRunner();
    if (runnerSlot < 0) {
        // Only a world whose tables disagree gets here: take the half-done entry back.
        const int slot = FindDrawable(drawable);
        if (slot >= 0) drawables[slot] = nullptr;
        delete glyph;
        return;
    }
    runners[runnerSlot] = runner;
}

void RemoveNewest() {
    rightClicked = 0;

    int slot = tableSize - 1;
    while (slot >= 0 && !runners[slot]) --slot;
    if (slot < 0) return;

    HasRunOnce* runner = runners[slot];
    runners[slot] = nullptr;

    const int drawableSlot = FindDrawable(dynamic_cast<Drawable*>(runner));
    if (drawableSlot < 0) return;  // not drawn anywhere: nothing to release
    drawables[drawableSlot] = nullptr;
    delete dynamic_cast<Name*>(runner);
}

void ReverseAll() {
    spacePressed = 0;
    for (HasRunOnce* runner : runners) {
        if (!runner) continue;
        Moving* moving = dynamic_cast<Moving*>(runner);
        moving->velocityY *= -1;
        moving->velocityX *= -1;
        moving->remainderY = 0.0;
        moving->remainderX = 0.0;
    }
}

void ScatterAll() {
    enterPressed = 0;
    for (HasRunOnce* runner : runners) {
        if (!runner) continue;
        const std::uint32_t heading = HeadingFromDraw(platform::rand());
        Moving* moving = dynamic_cast<Moving*>(runner);
        const double speed = std::sqrt(moving->velocityY * moving->velocityY +
                                       moving->velocityX * moving->velocityX);
        // Heading 360 stays 360 degrees here: the angle is not reduced.
        const double angle = heading * 3.141592654 / 180.0;
        moving->velocityY = std::cos(angle) * (speed * -1);
        moving->velocityX = std::sin(angle) * speed;
        moving->remainderY = 0.0;
        moving->remainderX = 0.0;
    }
}

}  // namespace

void UpdateWorld() {
    // One clock value for every runner of this tick.
    const std::uint32_t now = lastTickTime;

    if (leftClicked == 1) Spawn();
    if (rightClicked == 1) RemoveNewest();
    for (HasRunOnce* runner : runners)
        if (runner) runner->RunOnce(now);
    if (spacePressed == 1) ReverseAll();
    if (enterPressed == 1) ScatterAll();
}
