// The GDI calls of the seam on the page's canvas. The device context keeps what GDI keeps
// in one (the selected pen and brush, the DC colours, the text colour, the background
// mode, the current position). The calls of a paint only note what they draw, in words in the wasm's
// memory; EndCanvasPaint hands those to the JavaScript below, which draws them on the
// 2D context BeginCanvasPaint set up, in one call: the canvas costs most per call into
// it and per colour it parses, and a crossing from wasm into script for each drawing
// cost as much again. A paint whose words are the last one's draws nothing.
#ifdef __EMSCRIPTEN__

#include "platform/gdi_canvas.h"

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

struct GdiObjectTag {
    bool isPen;
    COLORREF colour;  // what a stock pen or brush draws with; unused for the DC ones
};

struct DeviceContextTag {
    HGDIOBJ pen;
    HGDIOBJ brush;
    COLORREF penColour;    // the DC pen's
    COLORREF brushColour;  // the DC brush's
    COLORREF textColour;
    int backgroundMode;
    POINT position;
};

namespace {

GdiObjectTag whiteBrush{false, RGB(255, 255, 255)};
GdiObjectTag blackPen{true, RGB(0, 0, 0)};
GdiObjectTag dcBrush{false, 0};
GdiObjectTag dcPen{true, 0};

// The one canvas has one device context, made new at every paint.
DeviceContextTag canvasDc;

// A new DC's text background colour: the seam has no call that changes it.
constexpr COLORREF textBackground = RGB(255, 255, 255);

// 0xRRGGBB, the order a CSS colour names them in.
int CssColour(COLORREF colour) {
    return static_cast<int>(((colour & 0xffu) << 16) | (colour & 0xff00u) |
                            ((colour >> 16) & 0xffu));
}

COLORREF PenColour(const DeviceContextTag& dc) {
    return dc.pen == &dcPen ? dc.penColour : dc.pen->colour;
}

COLORREF BrushColour(const DeviceContextTag& dc) {
    return dc.brush == &dcBrush ? dc.brushColour : dc.brush->colour;
}

}  // namespace

// Bodies of EM_JS pass through the C preprocessor: double quotes only, and every
// statement ends in a semicolon, since the lines are joined.
EM_JS(int, CanvasBegin, (LONG * size), {
    var canvas = Module["canvas"];
    var ratio = window.devicePixelRatio || 1;
    // A new ratio, seen here where the browser sends no event for it: the page drops the
    // device size it had and lays the canvas out again before it is measured.
    if (Module["paintedRatio"] != ratio) {
        Module["paintedRatio"] = ratio;
        if (Module["ratioChanged"]) Module["ratioChanged"]();
    }
    var width = canvas.clientWidth;
    var height = canvas.clientHeight;
    // The device pixels the canvas covers, where the page knows them: a store of that
    // size is shown pixel for pixel, where one rounded from CSS pixels may be resampled.
    var device = Module["deviceSize"];
    var box = canvas.getBoundingClientRect();
    var storeWidth = device ? device[0] : Math.round(box.width * ratio);
    var storeHeight = device ? device[1] : Math.round(box.height * ratio);
    var fresh = !Module["canvasContext"];
    if (canvas.width != storeWidth) {
        canvas.width = storeWidth;
        fresh = true;
    }
    if (canvas.height != storeHeight) {
        canvas.height = storeHeight;
        fresh = true;
    }
    var scaleX = width ? storeWidth / width : 1;
    var scaleY = height ? storeHeight / height : 1;
    var paint = Module["canvasPaint"];
    // A new store starts a new context state: set once, not at every paint.
    if (fresh || paint.scaleX != scaleX || paint.scaleY != scaleY || paint.ratio != ratio) {
        var context = canvas.getContext("2d", Module["canvasMode"]);
        context.setTransform(scaleX, 0, 0, scaleY, 0, 0);
        context.lineWidth = 1;
        context.lineCap = "butt";
        context.lineJoin = "miter";
        Module["canvasContext"] = context;
        paint.scaleX = scaleX;
        paint.scaleY = scaleY;
        paint.ratio = ratio;
        paint.fill = -1;
        paint.stroke = -1;
        fresh = true;
    }
    HEAP32[size >> 2] = width;
    HEAP32[(size >> 2) + 1] = height;
    return fresh ? 1 : 0;
});

// The labels' own letters (labels_face.cpp, made by the build by
// tools/make_labels_face.py, which tells their bytes), read into outlines in CSS px from
// a letter's origin on the baseline, with their advances. A label is its letters' path,
// not the browser's text layout, whose hinting and rounding of advances differ between
// engines: its pixels are the same in every engine and on every machine. Each label is
// filled once into an image of its own (the atlas), at the device pixels of the ratio
// and in the text colour it is drawn in, and drawn from there at whole device pixels:
// filling the outlines at every paint costs several times as much. The atlas is made
// anew for another ratio or colour, and after the canvases' contexts were lost.
EM_JS(void, CanvasLoadFace, (const unsigned char* face, int size, int baseline, double ascent,
                             double descent), {
    var letters = {};
    for (var at = face, end = face + size; at < end;) {
        var count = HEAPU8[at + 3];
        var points = [];
        var x = 0;
        var y = 0;
        for (var i = 0; i < count; ++i) {
            x = (x + HEAPU8[at + 4 + count + i]) & 255;
            y = (y + HEAPU8[at + 4 + 2 * count + i]) & 255;
            points.push(HEAPU8[at + 4 + i], (x - 16) / 16, (y - 160) / 16);
        }
        letters[String.fromCharCode(HEAPU8[at])] = {
            advance: (HEAPU8[at + 1] | HEAPU8[at + 2] << 8) / 1024, points: points };
        at += 4 + 3 * count;
    }
    /* A label's letters as one path from its origin on the baseline, its width and the
       box its points lie in. The face has every letter of the program's labels, as the
       build makes it. */
    function outline(string) {
        var path = new Path2D();
        var pen = 0;
        var box = [1 / 0, 1 / 0, -1 / 0, -1 / 0];
        for (var c = 0; c < string.length; ++c) {
            var letter = letters[string[c]] || { advance: 0, points: [] };
            var p = letter.points;
            for (var i = 0; i < p.length; i += 3) {
                box[0] = Math.min(box[0], pen + p[i + 1]);
                box[1] = Math.min(box[1], p[i + 2]);
                box[2] = Math.max(box[2], pen + p[i + 1]);
                box[3] = Math.max(box[3], p[i + 2]);
                if (p[i] == 0) path.moveTo(pen + p[i + 1], p[i + 2]);
                else if (p[i] == 1) path.lineTo(pen + p[i + 1], p[i + 2]);
                else path.quadraticCurveTo(pen + p[i + 1], p[i + 2], pen + p[i + 4], p[i + 5]);
            }
            pen += letter.advance;
        }
        return { path: path, width: pen, box: box };
    }
    var outlines = {};
    function shape(string) {
        return outlines[string] || (outlines[string] = outline(string));
    }
    var atlas = { key: "", labels: {} };
    /* The label's image at this ratio in this colour: a canvas holding its ink with the
       label's origin on a device pixel's corner, (-left, -top) in it, or null for a label
       with no ink. */
    function image(string, ratio, colour) {
        var key = ratio + " " + colour;
        if (atlas.key != key) atlas = { key: key, labels: {} };
        if (string in atlas.labels) return atlas.labels[string];
        var ink = shape(string);
        var box = ink.box;
        var made = null;
        if (box[0] <= box[2]) {
            var left = Math.floor(box[0] * ratio) - 1;
            var top = Math.floor(box[1] * ratio) - 1;
            var canvas = document.createElement("canvas");
            canvas.width = Math.ceil(box[2] * ratio) + 1 - left;
            canvas.height = Math.ceil(box[3] * ratio) + 1 - top;
            var context = canvas.getContext("2d", Module["canvasMode"]);
            context.setTransform(ratio, 0, 0, ratio, -left, -top);
            context.fillStyle = Module["canvasColour"](colour);
            context.fill(ink.path);
            made = { canvas: canvas, left: left, top: top };
        }
        return (atlas.labels[string] = made);
    }
    function drop() {
        atlas = { key: "", labels: {} };
    }
    Module["canvas"].addEventListener("contextlost", drop);
    Module["canvas"].addEventListener("contextrestored", drop);
    Module["canvasFace"] = {
        outline: shape, image: image, baseline: baseline, ascent: ascent, descent: descent };
    var colours = {};
    /* 0xRRGGBB as a CSS colour, each made once. */
    Module["canvasColour"] = function (colour) {
        return colours[colour] || (colours[colour] = "#" + (0x1000000 + colour).toString(16).slice(1));
    };
    Module["canvasPaint"] = { fill: -1, stroke: -1 };
    /* Every canvas in memory, rasterised by the processor: WebKitGTK's other mode draws
       through OpenGL, which with no GPU is a software rasteriser several times slower
       than its own, and whose page process crashed when a paint drew its labels' images
       under load. The other engines paint as fast either way (docs/performance.md). */
    if (!Module["canvasMode"]) Module["canvasMode"] = { willReadFrequently: true };
});

// One paint's drawing, as the calls of the paint left it in words (see Record below),
// drawn in one go. The context's colours are set only when they change; a run of lines
// in one colour is one path, stroked before the next drawing of another kind or colour
// and at the end: lines in one colour with no other drawing between come out the same
// either way, since the later simply goes over the earlier.
EM_JS(void, CanvasDraw, (const int* words, int count), {
    var context = Module["canvasContext"];
    var paint = Module["canvasPaint"];
    var face = Module["canvasFace"];
    var colour = Module["canvasColour"];
    var lines = -1;
    var w = HEAP32;
    for (var at = words >> 2, end = at + count; at < end;) {
        var op = w[at];
        if (op == 3) {
            /* A line: GDI lights its pixels from its start up to, not including, its
               end; a 1 px stroke through their centres, from the near edge of the first
               to the near edge of the end pixel along it, covers those same pixels. */
            var c = w[at + 5];
            if (lines != c) {
                if (lines >= 0) context.stroke();
                context.beginPath();
                lines = c;
                if (paint.stroke != c) context.strokeStyle = colour(paint.stroke = c);
            }
            var fromX = w[at + 1], fromY = w[at + 2], toX = w[at + 3], toY = w[at + 4];
            var steps = Math.max(Math.abs(toX - fromX), Math.abs(toY - fromY));
            var backX = 0.5 - 0.5 * (toX - fromX) / steps;
            var backY = 0.5 - 0.5 * (toY - fromY) / steps;
            context.moveTo(fromX + backX, fromY + backY);
            context.lineTo(toX + backX, toY + backY);
            at += 6;
            continue;
        }
        if (lines >= 0) {
            context.stroke();
            lines = -1;
        }
        if (op == 1) {
            /* A polygon: its path through the pixels' centres, filled, and then edged by
               a 1 px pen on the pixels of the outline itself, as GDI edges a polygon. */
            var n = w[at + 1], fill = w[at + 2], edge = w[at + 3];
            var p = at + 4;
            context.beginPath();
            context.moveTo(w[p] + 0.5, w[p + 1] + 0.5);
            for (var i = 1; i < n; ++i) context.lineTo(w[p + 2 * i] + 0.5, w[p + 2 * i + 1] + 0.5);
            context.closePath();
            if (paint.fill != fill) context.fillStyle = colour(paint.fill = fill);
            context.fill("evenodd");
            if (paint.stroke != edge) context.strokeStyle = colour(paint.stroke = edge);
            context.stroke();
            at = p + 2 * n;
        } else if (op == 2) {
            /* A label, its top-left corner at (x, y) as TextOutW puts it. */
            var x = w[at + 1], y = w[at + 2], background = w[at + 3], ink = w[at + 4], length = w[at + 5];
            var string = String.fromCharCode.apply(null, HEAPU16.subarray((at + 6) * 2, (at + 6) * 2 + length));
            var baseline = y + face.baseline;
            if (background >= 0) {
                context.fillStyle = colour(paint.fill = background);
                context.fillRect(x, baseline - face.ascent, face.outline(string).width, face.ascent + face.descent);
            }
            var label = face.image(string, paint.ratio, ink);
            if (label) {
                /* At whole device pixels, where its image is the label's own pixels. */
                var scaled = paint.scaleX != 1 || paint.scaleY != 1;
                if (scaled) context.setTransform(1, 0, 0, 1, 0, 0);
                context.drawImage(label.canvas, Math.round(x * paint.scaleX) + label.left,
                                  Math.round(baseline * paint.scaleY) + label.top);
                if (scaled) context.setTransform(paint.scaleX, 0, 0, paint.scaleY, 0, 0);
            }
            at += 6 + ((length + 1) >> 1);
        } else {
            /* The whole canvas in one colour. */
            var whole = paint.scaleX != 1 || paint.scaleY != 1;
            if (whole) context.setTransform(1, 0, 0, 1, 0, 0);
            context.fillStyle = colour(paint.fill = w[at + 1]);
            context.fillRect(0, 0, context.canvas.width, context.canvas.height);
            if (whole) context.setTransform(paint.scaleX, 0, 0, paint.scaleY, 0, 0);
            at += 2;
        }
    }
    if (lines >= 0) context.stroke();
});

// The page's window colour (text 0) or text colour (text 1), 0xRRGGBB.
EM_JS(int, CanvasSystemColour, (int text), {
    var colour = Module[text ? "windowTextColour" : "windowColour"];
    return colour === undefined ? (text ? 0 : 0xffffff) : colour;
});

namespace {

// A paint's drawing, in words for the script to draw in one go: each drawing an op code
// and its values. Kept from one paint to the next, so that a paint that would draw the
// same as the last draws nothing.
enum Op : std::int32_t { fillOp = 0, polygonOp = 1, textOp = 2, lineOp = 3 };
constexpr int capacity = 1 << 15;
std::int32_t words[capacity];
int used = 0;
std::int32_t drawn[capacity];
int drawnCount = -1;  // none: the next paint draws
bool overflowed = false;

// Room for count more words, the words so far drawn first when they are too many: such a
// paint is not kept to compare with the next.
std::int32_t* Room(int count) {
    if (used + count > capacity) {
        CanvasDraw(words, used);
        used = 0;
        overflowed = true;
        if (count > capacity) return nullptr;
    }
    std::int32_t* at = words + used;
    used += count;
    return at;
}

}  // namespace

namespace platform {

// tools/make_labels_face.py writes them into the build tree.
extern const unsigned char labelsFace[];
extern const std::size_t labelsFaceSize;
extern const int labelsFaceCapitals;
extern const double labelsFaceAscent;
extern const double labelsFaceDescent;

// The capitals start 3 px below the text's top, as the Windows program's do, and end on
// the baseline, on a pixel's edge: they cover whole rows.
void LoadCanvasFace(void (*ready)()) {
    CanvasLoadFace(labelsFace, static_cast<int>(labelsFaceSize), 3 + labelsFaceCapitals,
                   labelsFaceAscent, labelsFaceDescent);
    ready();
}

namespace {

COLORREF SystemColour(bool text) {
    const unsigned colour = static_cast<unsigned>(CanvasSystemColour(text ? 1 : 0));
    return RGB((colour >> 16) & 0xffu, (colour >> 8) & 0xffu, colour & 0xffu);
}

}  // namespace

COLORREF WindowColour() {
    return SystemColour(false);
}

COLORREF WindowTextColour() {
    return SystemColour(true);
}

HDC BeginCanvasPaint(LONG& width, LONG& height) {
    canvasDc = DeviceContextTag{&blackPen,    &whiteBrush, RGB(0, 0, 0), RGB(255, 255, 255),
                                RGB(0, 0, 0), OPAQUE,      {0, 0}};
    LONG size[2];
    // A new store or scale holds nothing of the last paint.
    if (CanvasBegin(size)) drawnCount = -1;
    width = size[0];
    height = size[1];
    used = 0;
    overflowed = false;
    return &canvasDc;
}

void FillCanvas(HDC dc, COLORREF colour) {
    (void)dc;
    if (std::int32_t* at = Room(2)) {
        at[0] = fillOp;
        at[1] = CssColour(colour);
    }
}

void EndCanvasPaint(HDC dc, bool always) {
    (void)dc;
    const bool same = !overflowed && used == drawnCount &&
                      std::memcmp(words, drawn, sizeof words[0] * static_cast<std::size_t>(used)) == 0;
    if (same && !always) return;
    CanvasDraw(words, used);
    if (overflowed) {
        drawnCount = -1;
    } else {
        std::memcpy(drawn, words, sizeof words[0] * static_cast<std::size_t>(used));
        drawnCount = used;
    }
}

}  // namespace platform

HGDIOBJ GetStockObject(int index) {
    switch (index) {
        case WHITE_BRUSH: return &whiteBrush;
        case BLACK_PEN: return &blackPen;
        case DC_BRUSH: return &dcBrush;
        case DC_PEN: return &dcPen;
    }
    return nullptr;  // a stock object the program never uses
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!object) return nullptr;
    HGDIOBJ& slot = object->isPen ? dc->pen : dc->brush;
    HGDIOBJ previous = slot;
    slot = object;
    return previous;
}

COLORREF SetDCPenColor(HDC dc, COLORREF colour) {
    COLORREF previous = dc->penColour;
    dc->penColour = colour;
    return previous;
}

COLORREF SetDCBrushColor(HDC dc, COLORREF colour) {
    COLORREF previous = dc->brushColour;
    dc->brushColour = colour;
    return previous;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    if (count < 2) return 0;
    std::int32_t* at = Room(4 + 2 * count);
    if (!at) return 0;
    at[0] = polygonOp;
    at[1] = count;
    at[2] = CssColour(BrushColour(*dc));
    at[3] = CssColour(PenColour(*dc));
    for (int i = 0; i < count; ++i) {
        at[4 + 2 * i] = points[i].x;
        at[5 + 2 * i] = points[i].y;
    }
    return 1;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    COLORREF previous = dc->textColour;
    dc->textColour = colour;
    return previous;
}

COLORREF GetTextColor(HDC dc) {
    return dc->textColour;
}

int SetBkMode(HDC dc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

// (x, y) is the top-left corner of the text, as TextOutW's default alignment has it. The
// text goes with the words, two characters a word: the paint compares what it draws.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    if (length < 0) return 0;
    if (length == 0) return 1;
    int background = dc->backgroundMode == OPAQUE ? CssColour(textBackground) : -1;
    std::int32_t* at = Room(6 + (length + 1) / 2);
    if (!at) return 0;
    at[0] = textOp;
    at[1] = x;
    at[2] = y;
    at[3] = background;
    at[4] = CssColour(dc->textColour);
    at[5] = length;
    at[6 + (length - 1) / 2] = 0;
    std::memcpy(at + 6, text, sizeof text[0] * static_cast<std::size_t>(length));
    return 1;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    if (previous) *previous = dc->position;
    dc->position = {x, y};
    return 1;
}

BOOL LineTo(HDC dc, int x, int y) {
    const POINT from = dc->position;
    dc->position = {x, y};
    if (from.x == x && from.y == y) return 1;
    std::int32_t* at = Room(6);
    if (!at) return 0;
    at[0] = lineOp;
    at[1] = from.x;
    at[2] = from.y;
    at[3] = x;
    at[4] = y;
    at[5] = CssColour(PenColour(*dc));
    return 1;
}

#endif
