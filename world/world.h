// The world state: program-wide variables shared by the shell and the entities,
// read and written in place on the program's one thread, and the per-tick rule.
#pragma once

#include <cstdint>

#include "entities/interfaces.h"
#include "entities/moving.h"  // worldWidth, worldHeight: the extent motion wraps at
#include "platform/platform.h"

constexpr int tableSize = 100;

// The two registration tables; null is an empty slot and there is no count.
// drawables holds each glyph's Drawable side, runners its Moving side; together
// they own the registered glyphs.
extern Drawable* drawables[tableSize];
extern HasRunOnce* runners[tableSize];

// Input latches: the window procedure stores 1, the tick clears them as it acts.
extern std::uint8_t leftClicked;
extern std::uint8_t rightClicked;
extern std::uint8_t spacePressed;
extern std::uint8_t enterPressed;

// Client position of the last left click.
extern std::int32_t clickX;
extern std::int32_t clickY;

// Set once the window is destroyed; the frame loop ends on it.
extern std::uint8_t quitRequested;

// The tick count at the last tick, or at static initialisation until the first.
extern std::uint32_t lastTickTime;

// The shell's handles and text buffers.
constexpr int textBufferLength = 100;
extern HWND mainWindow;
extern HINSTANCE appInstance;
extern WCHAR windowTitle[textBufferLength];
extern WCHAR windowClassName[textBufferLength];

// The extent start-up gives the world, until the first paint takes the client area's.
constexpr std::uint32_t startWidth = 1000;
constexpr std::uint32_t startHeight = 600;

// The world's part of start-up: extent startWidth by startHeight and both tables emptied.
void StartWorld();

// One tick: release, remove, run, reverse and scatter, each on its latch.
void UpdateWorld();

// The highest speed a glyph is released with, in pixels per second.
constexpr float topSpeed = 50.0f;

// A new glyph's speed (pixels per second) and a heading (whole degrees) from one random
// draw of 0 to 32767: its share of topSpeed or 360, in single precision, truncated. For
// every draw this is the integer quotient of r * 50 (or r * 360) by 32767.
std::uint32_t SpeedFromDraw(int r);
std::uint32_t HeadingFromDraw(int r);
