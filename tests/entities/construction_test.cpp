#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "entities/name.h"
#include "tests/entities/glyph_test_support.h"
#include "tests/support/scripted_random.h"

namespace {

// One way of building each kind, with what it must look like afterwards.
struct KindCase {
    const char* kind;
    std::function<Name*(std::uint32_t y, std::uint32_t x, std::uint32_t packedMotion)> make;
    int tableIndex;
};

const std::vector<KindCase>& Kinds() {
    static const std::vector<KindCase> kinds = {
        {"Toskel", NewZeroed<Toskel>, 0}, {"Brimto", NewZeroed<Brimto>, 1},
        {"Vunsel", NewZeroed<Vunsel>, 2}, {"Gorple", NewZeroed<Gorple>, 3},
        {"Wembra", NewZeroed<Wembra>, 4}, {"Strovi", NewZeroed<Strovi>, 5},
    };
    return kinds;
}

class Construction : public ::testing::Test {
  protected:
    void SetUp() override { BuildOutlines(); }
    // A Brimto takes three draws for its ray colour; the others must take none.
    ScriptedRandom script{7, 8, 9};
};

TEST_F(Construction, EveryKindStartsAtRestOnItsOwnOutline) {
    for (const KindCase& kind : Kinds()) {
        SCOPED_TRACE(kind.kind);
        std::size_t drawsBefore = script.taken();
        for (int i = 0; i < 3; ++i) script.Append(i);
        Name* glyph = kind.make(123, 456, Packed(0, 0));
        const OutlineTable& table = outlineTables[kind.tableIndex];

        EXPECT_EQ(123u, glyph->y);  // y is the first argument
        EXPECT_EQ(456u, glyph->x);
        EXPECT_EQ(0.0, glyph->remainderY);
        EXPECT_EQ(0.0, glyph->remainderX);
        EXPECT_FALSE(glyph->started);
        EXPECT_EQ(table.pixels, glyph->outline);
        EXPECT_EQ(table.vertexCount, glyph->vertexCount);
        EXPECT_EQ(table.label, glyph->label);
        EXPECT_EQ(0, glyph->fillColour.red);
        EXPECT_EQ(0, glyph->fillColour.green);
        EXPECT_EQ(0, glyph->fillColour.blue);

        auto* brimto = dynamic_cast<Brimto*>(glyph);
        if (brimto) {
            EXPECT_EQ(3u, script.taken() - drawsBefore);
            EXPECT_EQ(&brimto->rays, brimto->chainedDrawable);
            EXPECT_EQ(&brimto->rays, brimto->chainedRunner);
            EXPECT_EQ(&brimto->y, brimto->rays.ownerY);
            EXPECT_EQ(&brimto->x, brimto->rays.ownerX);
            EXPECT_EQ(0.0, brimto->rays.phase);
            EXPECT_EQ(0.0, brimto->rays.lastStepTime);
        } else {
            EXPECT_EQ(0u, script.taken() - drawsBefore);
            EXPECT_EQ(nullptr, glyph->chainedDrawable);
            EXPECT_EQ(nullptr, glyph->chainedRunner);
        }
        delete glyph;
    }
}

// The constructor must not lean on the zero fill for anything but the clock field
// that the first RunOnce sets anyway.
TEST_F(Construction, SetsEveryFieldButTheClockInDirtyStorage) {
    alignas(Brimto) unsigned char storage[sizeof(Brimto)];
    std::memset(storage, 0xA5, sizeof storage);
    auto* glyph = new (storage) Brimto(1, 2, Packed(90, 0));
    EXPECT_EQ(0.0, glyph->velocityY);
    EXPECT_EQ(0.0, glyph->velocityX);
    EXPECT_EQ(0.0, glyph->remainderY);
    EXPECT_EQ(0.0, glyph->remainderX);
    EXPECT_FALSE(glyph->started);
    EXPECT_EQ(0, glyph->fillColour.red + glyph->fillColour.green + glyph->fillColour.blue);
    EXPECT_EQ(0.0, glyph->rays.phase);
    EXPECT_EQ(0.0, glyph->rays.lastStepTime);
    EXPECT_EQ(7, glyph->rays.rayColour.red);
    glyph->~Brimto();
}

TEST_F(Construction, RayColourTakesThreeDrawsRedGreenBlue) {
    ScriptedRandom colours{300, 513, 32767};
    std::unique_ptr<Brimto> glyph(NewZeroed<Brimto>(0, 0, 0));
    EXPECT_EQ(3u, colours.taken());
    EXPECT_EQ(300 % 256, glyph->rays.rayColour.red);
    EXPECT_EQ(513 % 256, glyph->rays.rayColour.green);
    EXPECT_EQ(32767 % 256, glyph->rays.rayColour.blue);
}

struct MotionCase {
    const char* name;
    std::uint32_t packedMotion;
    double velocityY;
    double velocityX;
};

// Exact values: the angle is h * 3.141592654 / 180, so 90 and 180 degrees leave a
// tiny cross term instead of 0.
const MotionCase motionCases[] = {
    {"heading 0, speed 50: straight up", Packed(0, 50), -50.0, 0.0},
    {"heading 90, speed 50: right, a hair downwards", Packed(90, 50), 0x1.605d711b19140p-27, 50.0},
    {"heading 180, speed 10: straight down", Packed(180, 10), 10.0, -0x1.19e45a7c14100p-28},
    {"heading 270, speed 25: left", Packed(270, 25), -0x1.084614d452cf1p-26, -25.0},
    {"heading 360 is heading 0", Packed(360, 50), -50.0, 0.0},
    {"heading 375 is heading 15", Packed(375, 50), -0x1.825ecdfafe216p+5, 0x1.9e1c47e83e8bfp+3},
    {"heading 65535 is heading 15", Packed(65535, 50), -0x1.825ecdfafe216p+5, 0x1.9e1c47e83e8bfp+3},
    {"speed 0 stays put", Packed(90, 0), 0.0, 0.0},
    {"speed 255, the most eight bits hold", Packed(180, 255), 255.0, -0x1.c143f035bff99p-24},
    {"bits 8 to 15 are ignored", Packed(90, 50) | 0xff00u, 0x1.605d711b19140p-27, 50.0},
    {"bit 8 alone is ignored", Packed(0, 50) | 0x100u, -50.0, 0.0},
};

// The cross term a hair off a right angle is the cosine of a number within 5e-10 of
// pi/2. The 32-bit Windows runtime reduces such an argument with the x87 unit's
// 64-bit pi and gets only about 30 of its bits right; everywhere else it is exact.
void ExpectVelocity(double expected, double actual) {
#ifdef _WIN32
    if (expected != 0.0 && std::fabs(expected) < 1e-6) {
        EXPECT_NEAR(expected, actual, std::fabs(expected) * 1e-8);
        return;
    }
#endif
    EXPECT_EQ(expected, actual);
}

TEST_F(Construction, VelocityFromPackedHeadingAndSpeed) {
    for (const MotionCase& c : motionCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Name> glyph(NewZeroed<Strovi>(10, 20, c.packedMotion));
        ExpectVelocity(c.velocityY, glyph->velocityY);
        ExpectVelocity(c.velocityX, glyph->velocityX);
    }
}

// The tick reaches every side of a registered glyph from its runner side, and
// releases it through its Name.
TEST_F(Construction, SidesOfOneGlyphFindEachOtherAndReleaseWhole) {
    for (const KindCase& kind : Kinds()) {
        SCOPED_TRACE(kind.kind);
        for (int i = 0; i < 3; ++i) script.Append(i);
        Name* glyph = kind.make(5, 6, Packed(45, 20));
        HasRunOnce* runner = static_cast<Moving*>(glyph);
        Drawable* drawable = glyph;
        EXPECT_EQ(drawable, dynamic_cast<Drawable*>(runner));
        EXPECT_EQ(static_cast<Moving*>(glyph), dynamic_cast<Moving*>(runner));
        EXPECT_EQ(glyph, dynamic_cast<Name*>(runner));
        EXPECT_EQ(glyph, dynamic_cast<Name*>(drawable));
        // Under AddressSanitizer a partial release shows as a leak or a size mismatch.
        delete dynamic_cast<Name*>(runner);
    }
}

// The fan is reached through the glyph: the glyph's first run only starts its own
// clock, the second starts the fan's, and the fan steps 500 ms after that.
TEST_F(Construction, BrimtoTurnsItsFanThroughItsOwnRun) {
    std::unique_ptr<Brimto> glyph(NewZeroed<Brimto>(100, 100, Packed(90, 0)));
    glyph->RunOnce(1000);
    EXPECT_EQ(0.0, glyph->rays.lastStepTime);
    glyph->RunOnce(1100);
    EXPECT_EQ(1100.0, glyph->rays.lastStepTime);
    glyph->RunOnce(1599);
    EXPECT_EQ(0.0, glyph->rays.phase);
    glyph->RunOnce(1600);
    EXPECT_EQ(0.09827477042468104, glyph->rays.phase);
    EXPECT_EQ(1600.0, glyph->rays.lastStepTime);
}

}  // namespace
