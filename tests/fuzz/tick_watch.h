// The tick's checks, as the fuzz target calls them (tests/support/world_invariant.h).
#pragma once

#include <string>

void WatchBeforeTick();
std::string WatchAfterTick();  // empty when all is well
void ReleaseWorld();
