#include "world/world.h"

Drawable* drawables[tableSize] = {};
HasRunOnce* runners[tableSize] = {};

std::uint8_t leftClicked = 0;
std::uint8_t rightClicked = 0;
std::uint8_t spacePressed = 0;
std::uint8_t enterPressed = 0;

std::int32_t clickX = 0;
std::int32_t clickY = 0;

std::uint8_t quitRequested = 0;

// Stored before the entry point runs, so the first tick comes 100 ms after start.
std::uint32_t lastTickTime = platform::GetTickCount();

HWND mainWindow = nullptr;
HINSTANCE appInstance = nullptr;
WCHAR windowTitle[textBufferLength] = {};
WCHAR windowClassName[textBufferLength] = {};

void StartWorld() {
    worldHeight = startHeight;
    for (auto& slot : drawables) slot = nullptr;
    worldWidth = startWidth;
    for (auto& slot : runners) slot = nullptr;
}
