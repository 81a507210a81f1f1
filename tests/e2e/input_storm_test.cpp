// Hundreds of random clicks and key presses; afterwards the program still paints,
// holds at most 100 glyphs and ends with exit code 0.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/e2e/glyphs.h"
#include "tests/e2e/harness.h"
#include "tests/support/program_facts.h"

namespace e2e {
namespace {

using InputStorm = GlimwaxTest;

TEST_F(InputStorm, RandomInputLeavesAWorkingProgramWithAtMostOneHundredGlyphs) {
    ASSERT_TRUE(app.Activate());
    // The input is drawn from the seed: the same seed gives the same clicks and keys
    // in the same order, though not between the same ticks.
    unsigned seed = GetTickCount();
    if (!stormSeed.empty()) {
        char* end = nullptr;
        const unsigned long long given = strtoull(stormSeed.c_str(), &end, 10);
        const bool digits = stormSeed[0] >= '0' && stormSeed[0] <= '9' && *end == '\0';
        ASSERT_TRUE(digits && given <= 0xffffffffULL)
            << "the storm seed \"" << stormSeed << "\" is not a number from 0 to 4294967295";
        seed = static_cast<unsigned>(given);
    }
    printf("input storm seed %u%s; repeat its input with GLIMWAX_STORM_SEED=%u (for example "
           "GLIMWAX_STORM_SEED=%u ctest --preset windows -L e2e) or the driver's --storm-seed=%u\n",
           seed, stormSeed.empty() ? ", from the clock" : ", as given", seed, seed, seed);
    fflush(stdout);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (GLIMWAX_STORM_SEED=" << seed << ")");
    std::mt19937 random(seed);
    RECT client;
    GetClientRect(app.window(), &client);
    auto anywhere = [&] {
        return app.ToScreen({std::uniform_int_distribution<LONG>(0, client.right - 1)(random),
                             std::uniform_int_distribution<LONG>(0, client.bottom - 1)(random)});
    };

    // A storm: bursts of mixed input, most of them between two ticks.
    const WORD otherKeys[] = {'A', 'Z', VK_LEFT, VK_TAB, VK_F5, '1'};
    int leftClicks = 0;
    for (int event = 0; event < 300;) {
        std::vector<INPUT> burst;
        const int size = std::uniform_int_distribution<int>(1, 5)(random);
        for (int i = 0; i < size; ++i, ++event) {
            const int kind = std::uniform_int_distribution<int>(0, 99)(random);
            if (kind < 55) {
                const POINT at = anywhere();
                burst.push_back(MouseMove(at));
                burst.push_back(MouseButton(Button::left, true, at));
                burst.push_back(MouseButton(Button::left, false, at));
                ++leftClicks;
            } else if (kind < 70) {
                const POINT at = anywhere();
                burst.push_back(MouseButton(Button::right, true, at));
                burst.push_back(MouseButton(Button::right, false, at));
            } else {
                const WORD key = kind < 80 ? VK_SPACE : kind < 90 ? VK_RETURN : otherKeys[kind % 6];
                burst.push_back(Key(key, true));
                burst.push_back(Key(key, false));
            }
        }
        Send(burst);
        Pause(std::uniform_int_distribution<DWORD>(0, 40)(random));
    }
    // Then clicks a tick apart: more than enough to fill the world.
    for (int i = 0; i < tableSize + 10; ++i, ++leftClicks) {
        Click(anywhere());
        Pause(program_facts::aTickAndAHalf);
    }
    printf("input storm: %d left clicks in all\n", leftClicks);
    ASSERT_TRUE(app.Running()) << "glimwax.exe ended during the storm";
    ASSERT_GT(Foreground(app.CaptureClient(), app.Background()), 0) << "no glyph shows";

    // Each right click removes at most one glyph, one per tick: if 100 of them, a
    // tick apart, leave the world empty, it held no more than 100.
    for (int i = 0; i < tableSize; ++i) {
        Click(app.ToScreen({client.right / 2, client.bottom / 2}), Button::right);
        Pause(2 * tickInterval);
        if (i == tableSize - 2) {
            EXPECT_GT(Foreground(app.CaptureClient(), app.Background()), 0)
                << "99 right clicks emptied the world: it never reached 100 glyphs";
        }
    }
    EXPECT_TRUE(WaitForEmpty(2000)) << "glyphs remain after 100 right clicks";

    // Still painting, still taking clicks, and it ends as it should.
    EXPECT_TRUE(Release({500, 300}));
    ExpectExitByTheMenu();
}

}  // namespace
}  // namespace e2e
