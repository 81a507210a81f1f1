// Finding glyphs in a picture of the client area. A glyph is a black-edged polygon
// whose outline spans exactly 21 by 21 pixels around its position, with its label's
// ink starting one pixel to the right of it; the fill and the fan vary from glyph to
// glyph, the black edge does not.
#pragma once

#include <windows.h>

#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// Counts of pure black pixels over any rectangle, in constant time.
class InkMap {
  public:
    explicit InkMap(const Frame& frame);
    // Black pixels in [left, right] x [top, bottom], clipped to the frame.
    int Count(int left, int top, int right, int bottom) const;
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    int width_, height_;
    std::vector<int> sums_;  // (width + 1) x (height + 1) prefix sums
};

// True if a whole glyph outline is drawn around `at`, alone.
bool IsGlyphAt(const InkMap& ink, POINT at);
// Positions of every glyph drawn whole and apart from others.
std::vector<POINT> FindGlyphs(const Frame& frame);
// A dark pixel: the text of a label or a menu, whatever colour lies behind it.
bool IsInk(uint32_t pixel);
// Dark pixels where the first letters of the label of a glyph at `at` lie.
int LabelInk(const Frame& frame, POINT at);

// Pixels that differ between two frames of the same size (all of them if not).
int Differences(const Frame& a, const Frame& b);
// Pixels that are not `background`.
int Foreground(const Frame& frame, uint32_t background);

double Distance(POINT a, POINT b);
// A move of `delta` pixels along an axis of `extent` whose edges wrap around, taken
// the shorter way round: in [-extent / 2, extent / 2].
LONG ShorterWayRound(LONG delta, LONG extent);
// Distance on a world of `width` by `height` whose edges wrap around.
double WrappedDistance(POINT a, POINT b, int width, int height);

}  // namespace e2e
