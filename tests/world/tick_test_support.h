// A clean world for each tick test, and the few ways the tests put glyphs into it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "entities/name.h"
#include "tests/support/clear_input.h"
#include "tests/support/scripted_random.h"
#include "tests/support/world_invariant.h"
#include "world/world.h"

#if defined(__SANITIZE_ADDRESS__)
#define GLIMWAX_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIMWAX_LEAK_CHECK 1
#endif
#endif

#ifdef GLIMWAX_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

// True unless LeakSanitizer finds unreachable heap blocks right now. Without it (the
// Windows build) nothing can be said, and it answers true.
inline bool NothingLeaked() {
#ifdef GLIMWAX_LEAK_CHECK
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

class TickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ReleaseRegisteredGlyphs();
        StartWorld();
        ClearInput();
        lastTickTime = 5000;
    }
    void TearDown() override {
        ReleaseRegisteredGlyphs();
        ClearInput();
    }

    // One tick, step milliseconds after the last.
    static void Tick(std::uint32_t step = 110) {
        lastTickTime += step;
        UpdateWorld();
    }

    // Releases one glyph at (x, y) through a tick with the given draws for speed, heading
    // and kind (a Brimto's ray colours and the fill colour are scripted as 1, 2, 3) and
    // returns it. Every glyph already there runs in that tick.
    static Name* SpawnOne(std::int32_t x, std::int32_t y, int speedDraw, int headingDraw,
                          int kindDraw = 0) {
        std::vector<int> draws{speedDraw, headingDraw, kindDraw, 1, 2, 3};
        if (kindDraw % 6 == 5) draws.insert(draws.end(), {4, 5, 6});
        ScriptedRandom script(draws);
        clickX = x;
        clickY = y;
        leftClicked = 1;
        Tick();
        EXPECT_EQ(script.taken(), draws.size());
        std::vector<Name*> glyphs = RegisteredGlyphs();
        return glyphs.empty() ? nullptr : glyphs.back();
    }

    // Fills the world up to count glyphs, each with its own speed and heading.
    static void FillWorld(int count) {
        for (int i = static_cast<int>(RegisteredGlyphs().size()); i < count; ++i)
            SpawnOne(10 * i, 5 * i, (331 * i + 3000) % 32768, (321 * i + 1234) % 32768, i);
    }

    struct Snapshot {
        std::vector<Drawable*> drawables;
        std::vector<HasRunOnce*> runners;
        bool operator==(const Snapshot& other) const {
            return drawables == other.drawables && runners == other.runners;
        }
        // The taken slots only, each as "slot: drawable / runner", so that a failed
        // comparison shows which slot changed.
        friend void PrintTo(const Snapshot& tables, std::ostream* out) {
            auto entry = [out](const void* at) {
                if (at)
                    *out << at;
                else
                    *out << "null";
            };
            int taken = 0;
            *out << "{";
            for (std::size_t slot = 0; slot < tables.drawables.size(); ++slot) {
                const void* drawable = tables.drawables[slot];
                const void* runner = slot < tables.runners.size() ? tables.runners[slot] : nullptr;
                if (!drawable && !runner) continue;
                *out << (taken++ ? ", " : "") << slot << ": ";
                entry(drawable);
                *out << " / ";
                entry(runner);
            }
            *out << "} (" << taken << " slots taken)";
        }
    };
    static Snapshot Tables() {
        return {std::vector<Drawable*>(drawables, drawables + tableSize),
                std::vector<HasRunOnce*>(runners, runners + tableSize)};
    }
};
