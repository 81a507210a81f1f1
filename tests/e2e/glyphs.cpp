/*
 * Turns a captured frame into glyph positions and pixel counts. FindGlyphs builds one table of
 * prefix sums over the black pixels, then tries every centre far enough from the edges with
 * IsGlyphAt, whose rectangle counts cost the same whatever their size. The remaining functions
 * need no table: they count or compare pixels directly, or measure distances on a plane that may
 * wrap at its edges.
 */
#include "tests/e2e/glyphs.h"

#include <algorithm>
#include <cmath>

namespace e2e {

InkMap::InkMap(const Frame& frame)
    : width_(frame.width),
      height_(frame.height),
      sums_(static_cast<size_t>(frame.width + 1) * (frame.height + 1), 0) {
    // Entry (x + 1, y + 1) counts the black pixels in columns 0 to x and rows 0 to y. The extra
    // first row and column stay 0, so neither this loop nor Count needs a special case at the
    // edge.
    const int stride = width_ + 1;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            sums_[(y + 1) * stride + x + 1] = (frame.At(x, y) == 0 ? 1 : 0) +
                                              sums_[y * stride + x + 1] +
                                              sums_[(y + 1) * stride + x] - sums_[y * stride + x];
}

int InkMap::Count(int left, int top, int right, int bottom) const {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_ - 1);
    bottom = std::min(bottom, height_ - 1);
    // A rectangle wholly outside the frame counts as 0. IsGlyphAt relies on this: at x = 10 the
    // column x - 11 is -1, so a glyph flush with the edge still passes.
    if (left > right || top > bottom) return 0;
    const int stride = width_ + 1;
    return sums_[(bottom + 1) * stride + right + 1] - sums_[top * stride + right + 1] -
           sums_[(bottom + 1) * stride + left] + sums_[top * stride + left];
}

bool IsGlyphAt(const InkMap& ink, POINT at) {
    const int x = at.x, y = at.y;
    if (x < 10 || y < 10 || x + 10 >= ink.width() || y + 10 >= ink.height()) return false;
    // The outline touches all four sides of its 21 by 21 box...
    if (ink.Count(x - 10, y - 10, x - 10, y + 10) == 0) return false;
    if (ink.Count(x + 10, y - 10, x + 10, y + 10) == 0) return false;
    if (ink.Count(x - 10, y - 10, x + 10, y - 10) == 0) return false;
    if (ink.Count(x - 10, y + 10, x + 10, y + 10) == 0) return false;
    // ...and nothing black lies just outside it, except the label from row y down.
    if (ink.Count(x - 11, y - 11, x - 11, y + 11) != 0) return false;
    if (ink.Count(x - 11, y - 11, x + 11, y - 11) != 0) return false;
    // This row stops at x + 10 and the next column at y - 1, which leaves the label's corner out
    // of the test.
    if (ink.Count(x - 11, y + 11, x + 10, y + 11) != 0) return false;
    if (ink.Count(x + 11, y - 11, x + 11, y - 1) != 0) return false;
    return true;
}

std::vector<POINT> FindGlyphs(const Frame& frame) {
    const InkMap ink(frame);
    std::vector<POINT> found;
    for (int y = 10; y + 10 < frame.height; ++y)
        for (int x = 10; x + 10 < frame.width; ++x)
            if (IsGlyphAt(ink, {x, y})) found.push_back({x, y});
    return found;
}

bool IsInk(uint32_t pixel) {
    const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    return red + green + blue < 3 * 96;
}

int LabelInk(const Frame& frame, POINT at) {
    // The first letter lies within 30 pixels of the position, closer than any spoke
    // of a fan, so only the label can put ink there.
    int dark = 0;
    for (int y = at.y; y <= at.y + 16; ++y)
        for (int x = at.x + 11; x <= at.x + 19; ++x)
            if (frame.Contains(x, y) && IsInk(frame.At(x, y))) ++dark;
    return dark;
}

int Differences(const Frame& a, const Frame& b) {
    if (a.width != b.width || a.height != b.height)
        return std::max(a.width * a.height, b.width * b.height);
    int different = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i]) ++different;
    return different;
}

int Foreground(const Frame& frame, uint32_t background) {
    return static_cast<int>(std::count_if(frame.pixels.begin(), frame.pixels.end(),
                                          [=](uint32_t pixel) { return pixel != background; }));
}

double Distance(POINT a, POINT b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

LONG ShorterWayRound(LONG delta, LONG extent) {
    // The remainder keeps the sign of `delta`, so both ends need folding. With an extent of 100,
    // 70 becomes -30 and -70 becomes 30. `extent` must not be 0.
    delta %= extent;
    if (delta > extent / 2) delta -= extent;
    if (delta < -extent / 2) delta += extent;
    return delta;
}

double WrappedDistance(POINT a, POINT b, int width, int height) {
    int dx = std::abs(a.x - b.x) % width, dy = std::abs(a.y - b.y) % height;
    dx = std::min(dx, width - dx);
    dy = std::min(dy, height - dy);
    return std::hypot(dx, dy);
}

}  // namespace e2e
