// The GDI calls of platform.h drawn on the page's canvas (Module.canvas) with its 2D
// context, for the browser build: the page's paint takes a device context from here
// instead of from a memory bitmap.
#pragma once

#ifdef __EMSCRIPTEN__

#include "platform/platform.h"

namespace platform {

// Gives the page the letters the labels are drawn with, then calls ready: the program's
// first paint goes there.
void LoadCanvasFace(void (*ready)());

// Sizes the canvas's backing store to the device pixels it covers (as the page last saw
// them, else its CSS size times devicePixelRatio) and returns a
// device context for it that draws in CSS pixels, with a new device context's defaults:
// black pen, white brush, DC pen colour black, DC brush colour white, black text on an
// opaque background. width and height receive the canvas's CSS size, either of which
// may be 0. Each call starts the context afresh, as a new memory DC does.
HDC BeginCanvasPaint(LONG& width, LONG& height);

// The system's window colour as the page has it: white in the default theme (as under
// Wine), the forced colours' window colour when those are on.
COLORREF WindowColour();

// The system's text colour as the page has it, the pair of WindowColour: black in the
// default theme, the forced colours' text colour when those are on.
COLORREF WindowTextColour();

// Fills the whole canvas with colour.
void FillCanvas(HDC dc, COLORREF colour);

// Ends a paint: draws on the canvas what the paint's calls drew into dc, unless always
// is false and that is what the canvas shows already (the last paint's drawing, on the
// same store at the same scale).
void EndCanvasPaint(HDC dc, bool always);

}  // namespace platform

#endif
