// No input waiting for the next tick: how each test, long run, fuzz input and benchmark
// world starts, and how the tests leave the world for the next one.
#pragma once

#include "world/world.h"

// The four latches down and the click position back at the client's origin.
inline void ClearInput() {
    leftClicked = 0;
    rightClicked = 0;
    spacePressed = 0;
    enterPressed = 0;
    clickX = 0;
    clickY = 0;
}
