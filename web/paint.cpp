// The page's paint: the Windows paint of the world, on the canvas.
#include <cstdint>

#include "platform/gdi_canvas.h"
#include "web/shell.h"
#include "world/world.h"

void PaintCanvas() {
    // Drawn straight onto the canvas: the browser shows it only once the script that
    // draws has returned, so no half-drawn tick is ever seen and no off-screen copy is
    // needed.
    LONG width = 0;
    LONG height = 0;
    HDC dc = platform::BeginCanvasPaint(width, height);
    // What the Windows paint fills with, GetSysColor(COLOR_WINDOW).
    platform::FillCanvas(dc, platform::WindowColour());

    // Motion divides by the extent, so a canvas of no size leaves that side as it was.
    if (height > 0) worldHeight = static_cast<std::uint32_t>(height);
    if (width > 0) worldWidth = static_cast<std::uint32_t>(width);

    // Later slots draw over earlier ones.
    for (Drawable* drawable : drawables)
        if (drawable) drawable->Draw(dc);
    platform::EndCanvasPaint(dc);
}
