// The browser shell's declarations: the paint that every tick and every new size of the
// page ask for.
#pragma once

// Paints every occupied drawables slot over the window colour onto the page's canvas,
// and takes the world extent from the canvas's size in CSS pixels, unless a side is 0.
// With always false, a paint that would draw what the canvas shows already draws
// nothing.
void PaintCanvas(bool always = true);
