// The world tick: the spawn and its draws, removal, run, reverse and scatter, and how
// they meet within one tick. Draws are scripted unless a test says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/world/tick_test_support.h"

namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

TEST(SpeedAndHeading, AreTheIntegerQuotientsOfTheDrawForEveryDraw) {
    int speedMismatches = 0;
    int headingMismatches = 0;
    for (int r = 0; r <= 32767; ++r) {
        const std::uint32_t speed = static_cast<std::uint32_t>(r * 50 / 32767);
        const std::uint32_t heading = static_cast<std::uint32_t>(r * 360 / 32767);
        if (SpeedFromDraw(r) != speed && ++speedMismatches <= 5)
            ADD_FAILURE() << "speed of draw " << r << ": " << SpeedFromDraw(r) << ", not " << speed;
        if (HeadingFromDraw(r) != heading && ++headingMismatches <= 5)
            ADD_FAILURE() << "heading of draw " << r << ": " << HeadingFromDraw(r) << ", not "
                          << heading;
    }
    EXPECT_EQ(speedMismatches, 0);
    EXPECT_EQ(headingMismatches, 0);
    // The ends of the ranges, named.
    EXPECT_EQ(SpeedFromDraw(655), 0u);
    EXPECT_EQ(SpeedFromDraw(656), 1u);
    EXPECT_EQ(SpeedFromDraw(32766), 49u);
    EXPECT_EQ(SpeedFromDraw(32767), 50u);
    EXPECT_EQ(HeadingFromDraw(32766), 359u);
    EXPECT_EQ(HeadingFromDraw(32767), 360u);
}

// ---- Spawn

struct KindCase {
    const char* kind;
    const std::type_info* type;
    std::int32_t clickX, clickY;
    std::vector<int> draws;  // in the order the tick takes them
    std::uint32_t speed, heading;
    Colour fill;
    Colour rays;  // a Brimto's only
};

class SpawnTest : public TickTest {};

TEST_F(SpawnTest, EachKindWithItsPositionMotionColoursAndDraws) {
    const KindCase cases[] = {
        {"Wembra", &typeid(Wembra), 321, 123, {0, 0, 0, 257, 32767, 128}, 0, 0, {1, 255, 128}, {}},
        {"Vunsel",
         &typeid(Vunsel),
         0,
         599,
         {32767, 8192, 32767, 10, 20, 30},
         50,
         90,
         {10, 20, 30},
         {}},
        {"Strovi",
         &typeid(Strovi),
         999,
         0,
         {656, 16384, 2, 511, 512, 767},
         1,
         180,
         {255, 0, 255},
         {}},
        {"Gorple", &typeid(Gorple), 40, 30, {16384, 24576, 9, 7, 8, 9}, 25, 270, {7, 8, 9}, {}},
        // A draw of 32767 gives heading 360, which the glyph takes as 0.
        {"Toskel",
         &typeid(Toskel),
         5,
         6,
         {6554, 32767, 16, 100, 200, 300},
         10,
         360,
         {100, 200, 44},
         {}},
        // The fan's three draws come between the kind and the fill colour.
        {"Brimto",
         &typeid(Brimto),
         500,
         300,
         {13107, 4096, 5, 300, 511, 256, 1000, 2000, 3000},
         20,
         45,
         {232, 208, 184},
         {44, 255, 0}},
        // A click left of and above the client area is stored as the unsigned value.
        {"Wembra left of the window",
         &typeid(Wembra),
         -7,
         -3,
         {0, 0, 6, 1, 2, 3},
         0,
         0,
         {1, 2, 3},
         {}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        ReleaseRegisteredGlyphs();
        ScriptedRandom script(c.draws);
        clickX = c.clickX;
        clickY = c.clickY;
        leftClicked = 1;
        Tick();

        EXPECT_EQ(script.taken(), c.draws.size());
        EXPECT_EQ(leftClicked, 0);
        ASSERT_NE(runners[0], nullptr);
        EXPECT_EQ(runners[1], nullptr);
        EXPECT_EQ(drawables[1], nullptr);
        Name* glyph = dynamic_cast<Name*>(runners[0]);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(typeid(*glyph), *c.type);
        EXPECT_EQ(drawables[0], static_cast<Drawable*>(glyph));
        EXPECT_EQ(runners[0], static_cast<HasRunOnce*>(static_cast<Moving*>(glyph)));

        EXPECT_EQ(glyph->x, static_cast<std::uint32_t>(c.clickX));
        EXPECT_EQ(glyph->y, static_cast<std::uint32_t>(c.clickY));
        EXPECT_NEAR(glyph->velocityY, -(c.speed * std::cos(c.heading * degree)), 1e-6);
        EXPECT_NEAR(glyph->velocityX, c.speed * std::sin(c.heading * degree), 1e-6);
        // Its first run in this tick only recorded the clock.
        EXPECT_TRUE(glyph->started);
        EXPECT_EQ(glyph->lastTime, lastTickTime);
        EXPECT_EQ(glyph->remainderY, 0.0);
        EXPECT_EQ(glyph->remainderX, 0.0);

        EXPECT_EQ(glyph->fillColour.red, c.fill.red);
        EXPECT_EQ(glyph->fillColour.green, c.fill.green);
        EXPECT_EQ(glyph->fillColour.blue, c.fill.blue);
        if (Brimto* brimto = dynamic_cast<Brimto*>(glyph)) {
            EXPECT_EQ(brimto->rays.rayColour.red, c.rays.red);
            EXPECT_EQ(brimto->rays.rayColour.green, c.rays.green);
            EXPECT_EQ(brimto->rays.rayColour.blue, c.rays.blue);
        }
    }
}

TEST_F(SpawnTest, TheKindIsTheThirdDrawModuloSix) {
    const std::type_info* kinds[6] = {&typeid(Wembra), &typeid(Vunsel), &typeid(Strovi),
                                      &typeid(Gorple), &typeid(Toskel), &typeid(Brimto)};
    for (int r : {0, 1, 2, 3, 4, 5, 6, 11, 32762, 32763, 32764, 32765, 32766, 32767}) {
        SCOPED_TRACE(r);
        ReleaseRegisteredGlyphs();
        Name* glyph = SpawnOne(1, 1, 0, 0, r);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(typeid(*glyph), *kinds[r % 6]);
    }
}

// With the generator itself, unscripted: the C runtime's under Wine.
TEST_F(SpawnTest, TakesItsDrawsFromTheGeneratorInOrder) {
    ASSERT_EQ(platform::randomOverride, nullptr);
    bool sawBrimto = false;
    bool sawOther = false;
    for (unsigned seed = 1; seed < 200 && !(sawBrimto && sawOther); ++seed) {
        SCOPED_TRACE(seed);
        std::vector<int> sequence(10);
#ifdef _WIN32
        // The sequence the real C runtime gives for this seed, straight from it.
        std::srand(seed);
        for (int& value : sequence) value = std::rand();
#else
        platform::srand(seed);
        for (int& value : sequence) value = platform::rand();
#endif
        const bool brimto = sequence[2] % 6 == 5;
        if ((brimto && sawBrimto) || (!brimto && sawOther)) continue;
        (brimto ? sawBrimto : sawOther) = true;

        ReleaseRegisteredGlyphs();
        platform::srand(seed);
        clickX = 17;
        clickY = 19;
        leftClicked = 1;
        Tick();
        Name* glyph = dynamic_cast<Name*>(runners[0]);
        ASSERT_NE(glyph, nullptr);
        const int fill = brimto ? 6 : 3;
        EXPECT_EQ(glyph->fillColour.red, sequence[fill] % 256);
        EXPECT_EQ(glyph->fillColour.green, sequence[fill + 1] % 256);
        EXPECT_EQ(glyph->fillColour.blue, sequence[fill + 2] % 256);
        if (brimto) {
            Brimto* b = dynamic_cast<Brimto*>(glyph);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->rays.rayColour.red, sequence[3] % 256);
            EXPECT_EQ(b->rays.rayColour.blue, sequence[5] % 256);
        }
        const double speed = SpeedFromDraw(sequence[0]);
        const double angle = HeadingFromDraw(sequence[1]) * degree;
        EXPECT_NEAR(glyph->velocityY, -speed * std::cos(angle), 1e-6);
        EXPECT_NEAR(glyph->velocityX, speed * std::sin(angle), 1e-6);
        // Six draws, nine for a Brimto, and not one more.
        EXPECT_EQ(platform::rand(), sequence[fill + 3]);
    }
    EXPECT_TRUE(sawBrimto);
    EXPECT_TRUE(sawOther);
}

TEST_F(SpawnTest, AFullWorldBuildsTheGlyphTakesItsDrawsAndReleasesIt) {
    FillWorld(tableSize);
    ASSERT_EQ(RegisteredGlyphs().size(), 100u);
    const Snapshot before = Tables();
    ASSERT_TRUE(NothingLeaked());

    for (int kindDraw : {4, 5}) {
        SCOPED_TRACE(kindDraw == 5 ? "Brimto" : "Toskel");
        std::vector<int> draws{32767, 0, kindDraw, 1, 2, 3};
        if (kindDraw == 5) draws.insert(draws.end(), {4, 5, 6});
        ScriptedRandom script(draws);
        leftClicked = 1;
        Tick();
        EXPECT_EQ(script.taken(), draws.size());
        EXPECT_EQ(leftClicked, 0);
        EXPECT_EQ(Tables(), before);
        // The tick released the glyph it could not place.
        EXPECT_TRUE(NothingLeaked());
        // The run went on for all hundred.
        for (int slot = 0; slot < tableSize; ++slot) {
            SCOPED_TRACE("slot " + std::to_string(slot));
            const Name* glyph = dynamic_cast<const Name*>(runners[slot]);
            ASSERT_NE(glyph, nullptr);
            EXPECT_EQ(glyph->lastTime, lastTickTime);
        }
    }
}

// A runner with no drawable side: it stands in for runners that disagree with drawables.
struct BareRunner : HasRunOnce {};

TEST_F(SpawnTest, RunnersFullAfterTheDrawableSlotWasTakenTakesItBack) {
    BareRunner bare[tableSize];
    for (int slot = 0; slot < tableSize; ++slot) runners[slot] = &bare[slot];
    const Snapshot before = Tables();

    ScriptedRandom script{100, 200, 5, 1, 2, 3, 4, 5, 6};
    leftClicked = 1;
    Tick();

    EXPECT_EQ(script.taken(), 9u);
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(NothingLeaked());
    for (auto& slot : runners) slot = nullptr;
}

TEST_F(SpawnTest, ANewGlyphStandsInItsFirstTickAndMovesInItsSecond) {
    // Speed 50, heading 90: to the right, 5 pixels per 100 ms (and a drift downwards of
    // about 2e-9 pixels, which the row does not show).
    Name* glyph = SpawnOne(200, 100, 32767, 8192);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->y, 100u);
    EXPECT_EQ(glyph->x, 200u);
    Tick(100);
    EXPECT_EQ(glyph->y, 100u);
    EXPECT_EQ(glyph->x, 205u);
}

TEST_F(SpawnTest, TheLastClickPositionIsUsedAndTwoClicksMakeOneGlyph) {
    ScriptedRandom script{0, 0, 0, 0, 0, 0};
    clickX = 10;
    clickY = 20;
    leftClicked = 1;
    clickX = 30;
    clickY = 40;
    leftClicked = 1;
    Tick();
    EXPECT_EQ(script.taken(), 6u);
    ASSERT_EQ(RegisteredGlyphs().size(), 1u);
    EXPECT_EQ(RegisteredGlyphs()[0]->x, 30u);
    EXPECT_EQ(RegisteredGlyphs()[0]->y, 40u);
}

// ---- Removal

class RemovalTest : public TickTest {};

TEST_F(RemovalTest, TakesTheHighestRunnerAndFindsItsDrawableBySearch) {
    // Registered by hand with the drawables in the opposite order, so that only a
    // search finds the right one.
    Name* first = new Toskel(1, 1, 0);
    Name* second = new Gorple(2, 2, 0);
    Name* third = new Brimto(3, 3, 0);
    runners[0] = static_cast<Moving*>(first);
    runners[1] = static_cast<Moving*>(second);
    runners[2] = static_cast<Moving*>(third);
    drawables[0] = third;
    drawables[1] = second;
    drawables[2] = first;

    ScriptedRandom script{};
    rightClicked = 1;
    Tick();

    EXPECT_EQ(rightClicked, 0);
    EXPECT_EQ(script.taken(), 0u);
    EXPECT_EQ(runners[2], nullptr);
    EXPECT_EQ(drawables[0], nullptr);
    EXPECT_EQ(runners[0], static_cast<HasRunOnce*>(static_cast<Moving*>(first)));
    EXPECT_EQ(runners[1], static_cast<HasRunOnce*>(static_cast<Moving*>(second)));
    EXPECT_EQ(drawables[1], static_cast<Drawable*>(second));
    EXPECT_EQ(drawables[2], static_cast<Drawable*>(first));
    EXPECT_TRUE(NothingLeaked());  // the Brimto, fan and all, was released

    // Put the tables back into one run for the teardown.
    drawables[0] = drawables[2];
    drawables[2] = nullptr;
}

TEST_F(RemovalTest, RemovesOnlyTheNewestOfMany) {
    FillWorld(5);
    std::vector<Name*> glyphs = RegisteredGlyphs();
    rightClicked = 1;
    Tick();
    glyphs.pop_back();
    EXPECT_EQ(RegisteredGlyphs(), glyphs);
    EXPECT_EQ(drawables[4], nullptr);
    EXPECT_EQ(drawables[3], static_cast<Drawable*>(glyphs[3]));
    EXPECT_TRUE(NothingLeaked());
}

TEST_F(RemovalTest, OnAnEmptyWorldOnlyClearsTheLatch) {
    ScriptedRandom script{};
    rightClicked = 1;
    Tick();
    EXPECT_EQ(rightClicked, 0);
    EXPECT_EQ(script.taken(), 0u);
    const Snapshot empty{std::vector<Drawable*>(tableSize), std::vector<HasRunOnce*>(tableSize)};
    EXPECT_EQ(Tables(), empty);
}

TEST_F(RemovalTest, ARunnerWithoutItsDrawableIsUnregisteredButNotReleased) {
    Name* glyph = new Wembra(1, 1, 0);
    runners[0] = static_cast<Moving*>(glyph);
    rightClicked = 1;
    Tick();
    EXPECT_EQ(runners[0], nullptr);
    // Still ours to release: a release by the tick would make this a double free.
    EXPECT_EQ(glyph->y, 1u);
    delete glyph;
}

// ---- Run, and the order of the phases

// A glyph that notes each run: who ran, with which clock, and what the latches and its
// own velocity were at that moment. It also moves the world clock on, which must not
// reach the runners after it in the same tick.
struct Visit {
    int id;
    std::uint32_t now;
    std::uint8_t latches[4];
    double velocityY;
};

class Probe : public Name {
  public:
    Probe(int id, std::vector<Visit>* visits, std::uint32_t packedMotion = 0)
        : Name(300, 300, packedMotion, outlineTables[0].pixels, outlineTables[0].vertexCount,
               outlineTables[0].label),
          id(id),
          visits(visits) {}
    void RunOnce(std::uint32_t now) override {
        visits->push_back(
            {id, now, {leftClicked, rightClicked, spacePressed, enterPressed}, velocityY});
        lastTickTime += 7;
        Moving::RunOnce(now);
    }
    int id;
    std::vector<Visit>* visits;
};

class RunTest : public TickTest {
  protected:
    static void Register(Name* glyph) {
        int slot = 0;
        while (runners[slot]) ++slot;
        runners[slot] = static_cast<Moving*>(glyph);
        drawables[slot] = glyph;
    }
};

TEST_F(RunTest, EveryRunnerRunsInSlotOrderWithOneClockValue) {
    std::vector<Visit> visits;
    for (int id = 0; id < 4; ++id) Register(new Probe(id, &visits));
    lastTickTime = 0xFFFFFFF0u;
    UpdateWorld();
    ASSERT_EQ(visits.size(), 4u);
    for (int id = 0; id < 4; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(visits[id].id, id);
        EXPECT_EQ(visits[id].now, 0xFFFFFFF0u);
    }
}

TEST_F(RunTest, EachLatchIsClearedAtTheStartOfItsOwnPhase) {
    std::vector<Visit> visits;
    // Heading 180, speed 10: velocityY 10 until Space reverses it.
    Register(new Probe(0, &visits, (180u << 16) | 10u));
    FillWorld(2);  // one more, so the right click has something newer to remove
    visits.clear();

    ScriptedRandom script{0, 0, 0, 0, 0, 0, 0, 0};  // spawn, then one scatter draw each
    leftClicked = 1;
    rightClicked = 1;
    spacePressed = 1;
    enterPressed = 1;
    Tick();

    // During the run the spawn and the removal are done; reverse and scatter are not.
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].latches[0], 0);
    EXPECT_EQ(visits[0].latches[1], 0);
    EXPECT_EQ(visits[0].latches[2], 1);
    EXPECT_EQ(visits[0].latches[3], 1);
    EXPECT_NEAR(visits[0].velocityY, 10.0, 1e-9);
    EXPECT_EQ(script.taken(), 8u);
    EXPECT_EQ(RegisteredGlyphs().size(), 2u);
}

TEST_F(RunTest, AGlyphRemovedInATickDoesNotRunInIt) {
    std::vector<Visit> visits;
    Register(new Probe(0, &visits));
    Register(new Probe(1, &visits));
    rightClicked = 1;
    Tick();
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].id, 0);
}

// A latch acts only when it holds exactly 1; any other value skips its phase and stays.
TEST_F(RunTest, ALatchOtherThanOneSkipsItsPhase) {
    FillWorld(2);
    std::uint8_t* latches[4] = {&leftClicked, &rightClicked, &spacePressed, &enterPressed};
    const char* names[4] = {"leftClicked", "rightClicked", "spacePressed", "enterPressed"};
    for (int which = 0; which < 4; ++which) {
        for (std::uint8_t value : {2, 255}) {
            SCOPED_TRACE(std::string(names[which]) + " = " + std::to_string(value));
            const std::vector<Name*> glyphs = RegisteredGlyphs();
            const double velocityY = glyphs[1]->velocityY;
            ScriptedRandom script{};
            *latches[which] = value;
            Tick();
            EXPECT_EQ(*latches[which], value);
            EXPECT_EQ(script.taken(), 0u);
            EXPECT_EQ(RegisteredGlyphs(), glyphs);
            EXPECT_EQ(glyphs[1]->velocityY, velocityY);
            *latches[which] = 0;
        }
    }
}

// ---- Reverse and scatter

class ReverseScatterTest : public TickTest {};

TEST_F(ReverseScatterTest, ReverseNegatesEveryVelocityAndDropsTheRemainders) {
    FillWorld(3);
    Tick(37);  // leaves sub-pixel remainders behind
    struct Before {
        double vy, vx;
        std::uint32_t y, x;
    };
    std::vector<Before> before;
    for (Name* glyph : RegisteredGlyphs())
        before.push_back({glyph->velocityY, glyph->velocityX, glyph->y, glyph->x});
    ASSERT_NE(RegisteredGlyphs()[2]->remainderX, 0.0);

    spacePressed = 1;
    spacePressed = 1;  // a second press before the tick adds nothing
    Tick(0);
    EXPECT_EQ(spacePressed, 0);
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        Name* glyph = RegisteredGlyphs()[i];
        EXPECT_EQ(glyph->velocityY, -before[i].vy);
        EXPECT_EQ(glyph->velocityX, -before[i].vx);
        EXPECT_EQ(glyph->remainderY, 0.0);
        EXPECT_EQ(glyph->remainderX, 0.0);
        EXPECT_EQ(glyph->y, before[i].y);
        EXPECT_EQ(glyph->x, before[i].x);
    }
    // Once only: the next tick leaves the velocities as they are.
    Tick();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(RegisteredGlyphs()[i]->velocityY, -before[i].vy) << i;
}

TEST_F(ReverseScatterTest, ScatterDrawsOncePerGlyphInSlotOrderAndKeepsTheSpeed) {
    // Speeds 50, 25 and 10.
    SpawnOne(100, 100, 32767, 1000);
    SpawnOne(200, 200, 16384, 2000);
    SpawnOne(300, 300, 6554, 3000);
    const std::vector<Name*> glyphs = RegisteredGlyphs();
    const std::uint32_t lastTimes = glyphs[0]->lastTime;
    std::uint32_t xs[3];
    for (int i = 0; i < 3; ++i) xs[i] = glyphs[i]->x;

    // Headings 0, 90 and 180, in slot order.
    ScriptedRandom script{0, 8192, 16384};
    enterPressed = 1;
    Tick(0);
    EXPECT_EQ(script.taken(), 3u);
    EXPECT_EQ(enterPressed, 0);
    const double speeds[3] = {50, 25, 10};
    const double headings[3] = {0, 90, 180};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(glyphs[i]->velocityY, -speeds[i] * std::cos(headings[i] * degree), 1e-6);
        EXPECT_NEAR(glyphs[i]->velocityX, speeds[i] * std::sin(headings[i] * degree), 1e-6);
        EXPECT_EQ(glyphs[i]->remainderY, 0.0);
        EXPECT_EQ(glyphs[i]->remainderX, 0.0);
        EXPECT_EQ(glyphs[i]->x, xs[i]);
        EXPECT_EQ(glyphs[i]->lastTime, lastTimes);
    }
}

TEST_F(ReverseScatterTest, ScatterOnAnEmptyWorldDrawsNothing) {
    ScriptedRandom script{};
    enterPressed = 1;
    Tick();
    EXPECT_EQ(enterPressed, 0);
    EXPECT_EQ(script.taken(), 0u);
}

TEST_F(ReverseScatterTest, AScatterDrawOf32767GivesTheUnreducedAngle) {
    Name* glyph = SpawnOne(100, 100, 32767, 8192);  // speed 50, heading 90
    ScriptedRandom script{32767};
    enterPressed = 1;
    Tick(0);
    // 360 * 3.141592654 / 180 lies about 8.2e-10 past a full turn; reduced to 0 degrees
    // the sine would be exactly 0.
    EXPECT_GT(glyph->velocityX, 0.0);
    EXPECT_NEAR(glyph->velocityX, 50 * 8.2041371e-10, 50 * 1e-16);
    EXPECT_DOUBLE_EQ(glyph->velocityY, -50.0);
}

TEST_F(ReverseScatterTest, SpaceAndEnterTogetherGiveTheScatterAlone) {
    // The same glyph twice, once scattered alone, once reversed first.
    double result[2][2];
    for (int withSpace = 0; withSpace < 2; ++withSpace) {
        SCOPED_TRACE(withSpace ? "Space and Enter" : "Enter");
        ReleaseRegisteredGlyphs();
        Name* glyph = SpawnOne(100, 100, 20000, 5000);
        ScriptedRandom script{12345};
        spacePressed = withSpace ? 1 : 0;
        enterPressed = 1;
        Tick(0);
        EXPECT_EQ(script.taken(), 1u);
        result[withSpace][0] = glyph->velocityY;
        result[withSpace][1] = glyph->velocityX;
    }
    EXPECT_EQ(result[1][0], result[0][0]);
    EXPECT_EQ(result[1][1], result[0][1]);
}

TEST_F(ReverseScatterTest, AGlyphAtRestStaysAtRest) {
    Name* glyph = SpawnOne(100, 100, 0, 8192);
    ScriptedRandom script{20000};
    spacePressed = 1;
    enterPressed = 1;
    Tick();
    EXPECT_EQ(glyph->velocityY, 0.0);
    EXPECT_EQ(glyph->velocityX, 0.0);
    Tick(60000);
    EXPECT_EQ(glyph->y, 100u);
    EXPECT_EQ(glyph->x, 100u);
}

TEST_F(ReverseScatterTest, ReverseTakesEffectFromTheNextTick) {
    Name* glyph = SpawnOne(100, 100, 32767, 16384);  // 5 pixels down per 100 ms
    spacePressed = 1;
    Tick(100);
    EXPECT_EQ(glyph->y, 105u);  // this tick still ran the old way
    Tick(100);
    EXPECT_EQ(glyph->y, 100u);
}

// ---- Left and right click together

class ClickTogetherTest : public TickTest {};

TEST_F(ClickTogetherTest, TheNewGlyphIsRemovedAtOnceAndTheWorldStaysAsItWas) {
    for (int existing : {0, 3}) {
        SCOPED_TRACE(std::to_string(existing) + " glyphs before");
        ReleaseRegisteredGlyphs();
        FillWorld(existing);
        const Snapshot before = Tables();
        ScriptedRandom script{32767, 100, 5, 1, 2, 3, 4, 5, 6};
        leftClicked = 1;
        rightClicked = 1;
        Tick();
        EXPECT_EQ(script.taken(), 9u);
        EXPECT_EQ(leftClicked, 0);
        EXPECT_EQ(rightClicked, 0);
        EXPECT_EQ(Tables(), before);
        EXPECT_TRUE(NothingLeaked());
    }
}

TEST_F(ClickTogetherTest, OnAFullWorldTheClickIsRefusedAndTheNewestRemoved) {
    FillWorld(tableSize);
    std::vector<Name*> glyphs = RegisteredGlyphs();
    ScriptedRandom script{1, 2, 3, 4, 5, 6};
    leftClicked = 1;
    rightClicked = 1;
    Tick();
    EXPECT_EQ(script.taken(), 6u);
    glyphs.pop_back();
    EXPECT_EQ(RegisteredGlyphs(), glyphs);
    EXPECT_EQ(drawables[99], nullptr);
    EXPECT_TRUE(NothingLeaked());
}

}  // namespace
