// The full fixture world of the tests and the benchmarks, built and emptied through the
// tick itself so that every glyph is made, registered and released as the program does
// it.
#pragma once

namespace fixture {

// The start-up extent (startWidth by startHeight), both tables empty, no latch set,
// the clock at a fixed start.
void ResetWorld();

// Advances the clock by one tick interval and runs one tick.
void Tick();

// A world of glyphs released by left clicks spread over the extent: every third one
// a Brimto, the other five kinds in turn. Every glyph has started moving on return.
void BuildWorld(int glyphs);

// Releases every glyph through the tick's right-click removal.
void ClearWorld();

int CountGlyphs();
int CountBrimtos();

}  // namespace fixture
