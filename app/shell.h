// The shell's declarations: entry point, window procedure, About box.
#pragma once

#include "platform/platform.h"

// Where start-up opens the main window, and its outer size, in screen pixels.
constexpr int mainWindowX = 200;
constexpr int mainWindowY = 200;
constexpr int mainWindowWidth = 1016;
constexpr int mainWindowHeight = 659;

// The rectangle asked for, kept within work where it does not fit: moved up and left (or
// down and right, should it start before work) as far as it must, and only where it is
// larger than work, then cut to it. An empty work area keeps it as asked.
RECT FitWithin(const RECT& asked, const RECT& work);

// Where start-up opens the main window: the rectangle above, fitted within the work area
// of the monitor it would open on, so that no part of it, its sizing frame among them,
// lies off the screen or under a taskbar. Where it fits, it stays exactly as it is.
RECT MainWindowRect();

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
