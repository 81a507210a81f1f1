// The page's paint: the Windows paint of the world, on the canvas.
#include "platform/gdi_canvas.h"
#include "web/shell.h"
#include "world/frame.h"

void PaintCanvas(bool always) {
    // Drawn straight onto the canvas: the browser shows it only once the script that
    // draws has returned, so no half-drawn tick is ever seen and no off-screen copy is
    // needed.
    LONG width = 0;
    LONG height = 0;
    HDC dc = platform::BeginCanvasPaint(width, height);
    // What the Windows paint fills with, GetSysColor(COLOR_WINDOW).
    platform::FillCanvas(dc, platform::WindowColour());
    // And its pair for the labels and outlines, SetTextColor(GetSysColor(COLOR_WINDOWTEXT)).
    SetTextColor(dc, platform::WindowTextColour());

    DrawWorld(dc, width, height);
    platform::EndCanvasPaint(dc, always);
}
