// The shell's declarations: entry point, window procedure, About box.
#pragma once

#include "platform/platform.h"

// Where start-up opens the main window, and its outer size, in screen pixels.
constexpr int mainWindowX = 200;
constexpr int mainWindowY = 200;
constexpr int mainWindowWidth = 1016;
constexpr int mainWindowHeight = 659;

// Registers the main window's class under windowClassName, with WndProc, the
// program's icons and menu and the arrow cursor.
void RegisterMainWindowClass(HINSTANCE instance);

// Polls the queue and the clock until quitRequested is set, ticking the world and
// repainting mainWindow whenever a tick is due. Does not run at all once quit is set.
void RunFrameLoop(HACCEL accelerators);

// The main window's procedure: paints the world and latches mouse and keys.
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paints every occupied drawables slot over the window colour into target, through
// an off-screen bitmap of the client size, and takes the world extent from client.
void PaintWorld(HDC target, const RECT& client);

// The About box's dialog procedure, handed to DialogBoxParamW by the window procedure.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
