// libFuzzer target of the world tick: the input becomes a run of ticks with latches,
// click positions, extents and clock steps, and the world's own random draws; the
// tables are checked after every tick as the long run checks them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "tests/fuzz/tick_watch.h"
#include "tests/support/clear_input.h"
#include "world/world.h"

namespace {

// Ticks are read from the front of the input and the world's draws from the back, so
// that a change to the one does not shift the other.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), front_(0), back_(size) {}

    bool Empty() const { return front_ >= back_; }
    std::uint8_t Byte() { return front_ < back_ ? data_[front_++] : 0; }
    std::uint16_t Word() {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    std::uint32_t Long() {
        const std::uint32_t low = Word();
        return low | (static_cast<std::uint32_t>(Word()) << 16);
    }

    // 0 to 32767, as the generator gives them; once the input is used up, a fixed
    // sequence of its own.
    int Draw() {
        if (back_ >= front_ + 2) {
            back_ -= 2;
            return (data_[back_] | (data_[back_ + 1] << 8)) & 0x7fff;
        }
        spare_ = spare_ * 214013u + 2531011u;
        return static_cast<int>((spare_ >> 16) & 0x7fff);
    }

  private:
    const std::uint8_t* data_;
    std::size_t front_;
    std::size_t back_;
    std::uint32_t spare_ = 1;
};

Input* input = nullptr;

int DrawFromInput() {
    return input->Draw();
}

// What a tick's step byte asks for.
constexpr std::uint8_t stepLeft = 0x01;
constexpr std::uint8_t stepRight = 0x02;
constexpr std::uint8_t stepSpace = 0x04;
constexpr std::uint8_t stepEnter = 0x08;
constexpr std::uint8_t stepClickPosition = 0x10;  // two signed 16-bit words follow
constexpr std::uint8_t stepExtent = 0x20;         // two 16-bit words follow; 0 reads as 1
constexpr std::uint8_t stepMore = 0x40;           // a byte of stepRepeat and stepOddLatch follows
constexpr std::uint8_t stepLongClock = 0x80;      // a 32-bit clock step follows, else 4 ms units

// The byte after stepMore: the number of further ticks like this one, in fours (so that
// a few bytes can fill the world, the draws then coming from the spare sequence), and
// whether a latch gets a value other than 0 or 1.
constexpr std::uint8_t moreRepeatShift = 3;  // bits 3 to 7: 0 to 124 more ticks
constexpr int moreRepeatUnit = 4;
constexpr std::uint8_t moreOddLatch = 0x04;  // bits 0 and 1 say which; its value follows

constexpr int maxTicks = 300;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    input = &in;
    platform::randomOverride = &DrawFromInput;

    StartWorld();
    ClearInput();
    lastTickTime = in.Long();

    int tick = 0;
    while (tick < maxTicks && !in.Empty()) {
        const std::uint8_t step = in.Byte();
        const std::uint8_t more = (step & stepMore) ? in.Byte() : 0;
        std::int32_t x = clickX, y = clickY;
        if (step & stepClickPosition) {
            x = static_cast<std::int16_t>(in.Word());
            y = static_cast<std::int16_t>(in.Word());
        }
        if (step & stepExtent) {
            const std::uint16_t width = in.Word();
            const std::uint16_t height = in.Word();
            worldWidth = width ? width : 1;
            worldHeight = height ? height : 1;
        }
        std::uint8_t* latches[4] = {&leftClicked, &rightClicked, &spacePressed, &enterPressed};
        std::uint8_t* oddLatch = (more & moreOddLatch) ? latches[more & 3] : nullptr;
        const std::uint8_t oddValue = oddLatch ? in.Byte() : 0;
        const std::uint32_t clockStep = (step & stepLongClock) ? in.Long() : in.Byte() * 4u;

        for (int repeat = (more >> moreRepeatShift) * moreRepeatUnit;
             repeat >= 0 && tick < maxTicks; --repeat) {
            // As the window procedure sets them: the position first, then the latch.
            if (step & stepLeft) {
                clickX = x;
                clickY = y;
                leftClicked = 1;
            }
            if (step & stepRight) rightClicked = 1;
            if (step & stepSpace) spacePressed = 1;
            if (step & stepEnter) enterPressed = 1;
            if (oddLatch) *oddLatch = oddValue;
            lastTickTime += clockStep;

            WatchBeforeTick();
            UpdateWorld();
            const std::string problem = WatchAfterTick();
            if (!problem.empty()) {
                std::fprintf(stderr, "after tick %d (extent %u by %u, clock %u): %s\n", tick,
                             static_cast<unsigned>(worldWidth), static_cast<unsigned>(worldHeight),
                             static_cast<unsigned>(lastTickTime), problem.c_str());
                std::abort();
            }
            ++tick;
        }
    }

    ReleaseWorld();
    platform::randomOverride = nullptr;
    input = nullptr;
    return 0;
}
