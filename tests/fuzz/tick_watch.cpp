// The checks of the fuzz target, built without the fuzzer's coverage: their own
// comparisons would only teach it about the checker, and slow every run.
#include "tests/fuzz/tick_watch.h"

#include "tests/support/world_invariant.h"

namespace {
TickWatch watch;
}

void WatchBeforeTick() {
    watch.BeforeTick();
}

std::string WatchAfterTick() {
    return watch.AfterTick();
}

void ReleaseWorld() {
    ReleaseRegisteredGlyphs();
}
