// What must hold of the world between ticks, checked by the tick's long run and its fuzzer.
// No GoogleTest here (the fuzzer has none): a check returns what is wrong, or an empty
// string when all is well.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "entities/name.h"
#include "world/world.h"

// Collects what is wrong; the stream is only made once there is something to say, so
// that a check of a sound world costs next to nothing.
class Problems {
  public:
    template <class T>
    Problems& operator<<(const T& value) {
        if (!out_) {
            out_ = std::make_unique<std::ostringstream>();
            out_->precision(17);
        }
        *out_ << value;
        return *this;
    }
    std::string str() const { return out_ ? out_->str() : std::string(); }

  private:
    std::unique_ptr<std::ostringstream> out_;
};

// Releases every glyph registered in either table, each once, through its Name, and
// empties both tables. Anything registered that is not a glyph is only unregistered.
inline void ReleaseRegisteredGlyphs() {
    std::vector<Name*> glyphs;
    for (int slot = 0; slot < tableSize; ++slot) {
        if (Name* glyph = dynamic_cast<Name*>(runners[slot])) glyphs.push_back(glyph);
        if (Name* glyph = dynamic_cast<Name*>(drawables[slot])) glyphs.push_back(glyph);
        runners[slot] = nullptr;
        drawables[slot] = nullptr;
    }
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    for (Name* glyph : glyphs) delete glyph;
}

// The registered glyphs in runner slot order; the tables are assumed sound.
inline std::vector<Name*> RegisteredGlyphs() {
    std::vector<Name*> glyphs;
    for (HasRunOnce* runner : runners)
        if (runner) glyphs.push_back(dynamic_cast<Name*>(runner));
    return glyphs;
}

// Both tables register the same glyphs, each in exactly one slot of each; every runner
// is the Moving side of a glyph and every drawable its Drawable side; the occupied slots
// of each table form one unbroken run from slot 0.
inline std::string CheckTables() {
    Problems problem;
    std::vector<const Name*> fromRunners;
    std::vector<const Name*> fromDrawables;
    for (int table = 0; table < 2; ++table) {
        bool emptySeen = false;
        for (int slot = 0; slot < tableSize; ++slot) {
            const bool occupied =
                table == 0 ? runners[slot] != nullptr : drawables[slot] != nullptr;
            if (!occupied) {
                emptySeen = true;
                continue;
            }
            const char* name = table == 0 ? "runners" : "drawables";
            if (emptySeen) problem << name << " slot " << slot << " occupied after an empty slot; ";
            if (table == 0) {
                const Name* glyph = dynamic_cast<const Name*>(runners[slot]);
                if (!glyph || static_cast<const HasRunOnce*>(glyph) != runners[slot])
                    problem << "runners slot " << slot << " is not a glyph's Moving side; ";
                else
                    fromRunners.push_back(glyph);
            } else {
                const Name* glyph = dynamic_cast<const Name*>(drawables[slot]);
                if (!glyph || static_cast<const Drawable*>(glyph) != drawables[slot])
                    problem << "drawables slot " << slot << " is not a glyph's Drawable side; ";
                else
                    fromDrawables.push_back(glyph);
            }
        }
    }
    std::sort(fromRunners.begin(), fromRunners.end());
    std::sort(fromDrawables.begin(), fromDrawables.end());
    if (std::adjacent_find(fromRunners.begin(), fromRunners.end()) != fromRunners.end())
        problem << "a glyph is in more than one runners slot; ";
    if (std::adjacent_find(fromDrawables.begin(), fromDrawables.end()) != fromDrawables.end())
        problem << "a glyph is in more than one drawables slot; ";
    if (fromRunners != fromDrawables) problem << "the tables register different glyphs; ";
    return problem.str();
}

// Watches one tick: BeforeTick remembers the world and the latches, AfterTick says what
// the tick did wrong. Besides the tables it checks that the latches that were 1 are
// cleared and the others untouched; that a left click added one glyph at the click
// position unless the world was full, and a right click took the newest away; that every
// glyph that was there before has run to the tick's clock and lies inside the extent;
// that no glyph changed its speed; and that reverse and scatter left no remainder.
class TickWatch {
  public:
    void BeforeTick() {
        before_.clear();
        for (Name* glyph : RegisteredGlyphs())
            before_.push_back({glyph, glyph->velocityY, glyph->velocityX});
        latches_[0] = leftClicked;
        latches_[1] = rightClicked;
        latches_[2] = spacePressed;
        latches_[3] = enterPressed;
        clickY_ = clickY;
        clickX_ = clickX;
    }

    std::string AfterTick() const {
        std::string tables = CheckTables();
        if (!tables.empty()) return tables;

        Problems problem;
        const std::uint8_t after[4] = {leftClicked, rightClicked, spacePressed, enterPressed};
        const char* latchNames[4] = {"leftClicked", "rightClicked", "spacePressed", "enterPressed"};
        for (int i = 0; i < 4; ++i) {
            const int expected = latches_[i] == 1 ? 0 : latches_[i];
            if (after[i] != expected)
                problem << latchNames[i] << " is " << int(after[i]) << ", not " << expected << "; ";
        }

        // The glyphs expected in slot order; null stands for the one a click adds.
        std::vector<const Name*> expected;
        for (const Seen& seen : before_) expected.push_back(seen.glyph);
        if (latches_[0] == 1 && expected.size() < tableSize) expected.push_back(nullptr);
        if (latches_[1] == 1 && !expected.empty()) expected.pop_back();

        const std::vector<Name*> glyphs = RegisteredGlyphs();
        if (glyphs.size() != expected.size()) {
            problem << glyphs.size() << " glyphs registered, not " << expected.size() << "; ";
            return problem.str();
        }
        const bool reversed = latches_[2] == 1;
        const bool scattered = latches_[3] == 1;
        for (std::size_t slot = 0; slot < glyphs.size(); ++slot) {
            const Name& glyph = *glyphs[slot];
            if (expected[slot] != nullptr && expected[slot] != glyphs[slot]) {
                problem << "slot " << slot << " holds the wrong glyph; ";
                continue;
            }
            if (!glyph.started || glyph.lastTime != lastTickTime)
                problem << "slot " << slot << " has not run to " << lastTickTime << "; ";
            const double speed =
                std::sqrt(glyph.velocityY * glyph.velocityY + glyph.velocityX * glyph.velocityX);
            if (expected[slot] == nullptr) {
                if (WasThere(glyphs[slot]))
                    problem << "slot " << slot << " should hold a new glyph; ";
                if (glyph.y != static_cast<std::uint32_t>(clickY_) ||
                    glyph.x != static_cast<std::uint32_t>(clickX_))
                    problem << "new glyph at (" << glyph.x << ", " << glyph.y
                            << "), not at the click; ";
                if (glyph.remainderY != 0.0 || glyph.remainderX != 0.0)
                    problem << "new glyph moved; ";
                if (!(speed <= 50.0 + 1e-9)) problem << "new glyph's speed is " << speed << "; ";
                continue;
            }
            // Glyphs that stay keep their order, so this one was before_[slot].
            const Seen* seen = &before_[slot];
            if (glyph.y >= worldHeight || glyph.x >= worldWidth)
                problem << "slot " << slot << " at (" << glyph.x << ", " << glyph.y << ") outside "
                        << worldWidth << " by " << worldHeight << "; ";
            const double speedBefore =
                std::sqrt(seen->velocityY * seen->velocityY + seen->velocityX * seen->velocityX);
            if (!(std::fabs(speed - speedBefore) <= 1e-9 * std::max(1.0, speedBefore)))
                problem << "slot " << slot << " changed speed from " << speedBefore << " to "
                        << speed << "; ";
            if (reversed && !scattered &&
                (glyph.velocityY != -seen->velocityY || glyph.velocityX != -seen->velocityX))
                problem << "slot " << slot << " not reversed; ";
            if (!reversed && !scattered &&
                (glyph.velocityY != seen->velocityY || glyph.velocityX != seen->velocityX))
                problem << "slot " << slot << " changed velocity; ";
            if ((reversed || scattered) && (glyph.remainderY != 0.0 || glyph.remainderX != 0.0))
                problem << "slot " << slot << " kept a remainder; ";
        }
        return problem.str();
    }

  private:
    struct Seen {
        const Name* glyph;
        double velocityY;
        double velocityX;
    };

    bool WasThere(const Name* glyph) const {
        for (const Seen& seen : before_)
            if (seen.glyph == glyph) return true;
        return false;
    }

    std::vector<Seen> before_;
    std::uint8_t latches_[4] = {};
    std::int32_t clickY_ = 0;
    std::int32_t clickX_ = 0;
};
