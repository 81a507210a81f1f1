// The GDI calls of the seam on the page's canvas. The device context keeps what GDI keeps
// in one (the selected pen and brush, the DC colours, the text colour, the background
// mode, the current position); the JavaScript below only draws, on the 2D context
// BeginCanvasPaint set up.
//
// The canvas costs most per call and per colour it parses, so the script sets a colour
// only when it changes, and strokes a run of lines in one pen as one path: it holds
// them until the next drawing of another kind or colour, or the end of the paint
// (EndCanvasPaint). Lines in one colour with no other drawing between come out the
// same either way, since the later simply goes over the earlier.
#ifdef __EMSCRIPTEN__

#include "platform/gdi_canvas.h"

#include <emscripten.h>

#include <cmath>
#include <cstddef>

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
EM_JS(void, CanvasBegin, (LONG * size), {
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
    if (canvas.width != storeWidth) canvas.width = storeWidth;
    if (canvas.height != storeHeight) canvas.height = storeHeight;
    var context = canvas.getContext("2d");
    context.setTransform(width ? storeWidth / width : 1, 0, 0, height ? storeHeight / height : 1, 0,
                         0);
    context.lineWidth = 1;
    context.lineCap = "butt";
    context.lineJoin = "miter";
    Module["canvasContext"] = context;
    // What the context's fill and stroke colours are now (a new canvas size starts a
    // new context state), and the colour of the lines held, -1 for none.
    Module["canvasFill"] = -1;
    Module["canvasStroke"] = -1;
    Module["canvasLines"] = -1;
    HEAP32[size >> 2] = width;
    HEAP32[(size >> 2) + 1] = height;
});

// The lines held, stroked: before any other drawing and at the end of the paint.
EM_JS(void, CanvasStrokeLines, (), {
    if (Module["canvasLines"] < 0) return;
    Module["canvasContext"].stroke();
    Module["canvasLines"] = -1;
});

EM_JS(void, CanvasFill, (int colour), {
    var context = Module["canvasContext"];
    context.save();
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.fillStyle = "#" + (0x1000000 + colour).toString(16).slice(1);
    context.fillRect(0, 0, context.canvas.width, context.canvas.height);
    context.restore();
});

// The path runs through the pixels' centres: filled, and then edged by a 1 px pen on the
// pixels of the outline itself, as GDI edges a polygon.
EM_JS(void, CanvasPolygon, (const POINT* points, int count, int fill, int edge), {
    var context = Module["canvasContext"];
    var at = points >> 2;
    context.beginPath();
    context.moveTo(HEAP32[at] + 0.5, HEAP32[at + 1] + 0.5);
    for (var i = 1; i < count; ++i)
        context.lineTo(HEAP32[at + 2 * i] + 0.5, HEAP32[at + 2 * i + 1] + 0.5);
    context.closePath();
    if (Module["canvasFill"] != fill) {
        context.fillStyle = "#" + (0x1000000 + fill).toString(16).slice(1);
        Module["canvasFill"] = fill;
    }
    context.fill("evenodd");
    if (Module["canvasStroke"] != edge) {
        context.strokeStyle = "#" + (0x1000000 + edge).toString(16).slice(1);
        Module["canvasStroke"] = edge;
    }
    context.stroke();
});

// The labels' own letters (labels_face.cpp, made by the build by
// tools/make_labels_face.py, which tells their bytes), read into outlines in CSS px from
// a letter's origin on the baseline, with their advances. A label is drawn as a path of
// its letters, not by the browser's text layout, whose hinting and rounding of advances
// differ between engines: its pixels are the same in every engine and on every machine.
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
    var labels = {};
    /* A label's letters as one path from its origin on the baseline, and its width. The
       face has every letter of the program's labels, as the build makes it. */
    function label(string) {
        if (string in labels) return labels[string];
        var path = new Path2D();
        var pen = 0;
        for (var c = 0; c < string.length; ++c) {
            var letter = letters[string[c]] || { advance: 0, points: [] };
            var p = letter.points;
            for (var i = 0; i < p.length; i += 3) {
                if (p[i] == 0) path.moveTo(pen + p[i + 1], p[i + 2]);
                else if (p[i] == 1) path.lineTo(pen + p[i + 1], p[i + 2]);
                else {
                    path.quadraticCurveTo(pen + p[i + 1], p[i + 2], pen + p[i + 4], p[i + 5]);
                    i += 3;
                }
            }
            pen += letter.advance;
        }
        return (labels[string] = { path: path, width: pen });
    }
    Module["canvasFace"] = { label: label, baseline: baseline, ascent: ascent, descent: descent };
});

// The text's top-left corner at (x, y), as TextOutW puts it.
EM_JS(void, CanvasText, (int x, int y, const WCHAR* text, int length, int background, int colour), {
    var context = Module["canvasContext"];
    var face = Module["canvasFace"];
    var string = String.fromCharCode.apply(null, HEAPU16.subarray(text >> 1, (text >> 1) + length));
    var label = face.label(string);
    var baseline = y + face.baseline;
    if (background >= 0) {
        context.fillStyle = "#" + (0x1000000 + background).toString(16).slice(1);
        context.fillRect(x, baseline - face.ascent, label.width, face.ascent + face.descent);
        Module["canvasFill"] = background;
    }
    if (Module["canvasFill"] != colour) {
        context.fillStyle = "#" + (0x1000000 + colour).toString(16).slice(1);
        Module["canvasFill"] = colour;
    }
    context.translate(x, baseline);
    context.fill(label.path);
    context.translate(-x, -baseline);
});

// Held with the lines before it while they are in the same colour.
EM_JS(void, CanvasLine, (double fromX, double fromY, double toX, double toY, int colour), {
    var context = Module["canvasContext"];
    if (Module["canvasLines"] != colour) {
        if (Module["canvasLines"] >= 0) context.stroke();
        context.beginPath();
        Module["canvasLines"] = colour;
        if (Module["canvasStroke"] != colour) {
            context.strokeStyle = "#" + (0x1000000 + colour).toString(16).slice(1);
            Module["canvasStroke"] = colour;
        }
    }
    context.moveTo(fromX, fromY);
    context.lineTo(toX, toY);
});

EM_JS(int, CanvasWindowColour, (), {
    var colour = Module["windowColour"];
    return colour === undefined ? 0xffffff : colour;
});

EM_JS(int, CanvasWindowTextColour, (), {
    var colour = Module["windowTextColour"];
    return colour === undefined ? 0 : colour;
});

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

COLORREF WindowColour() {
    const unsigned colour = static_cast<unsigned>(CanvasWindowColour());
    return RGB((colour >> 16) & 0xffu, (colour >> 8) & 0xffu, colour & 0xffu);
}

COLORREF WindowTextColour() {
    const unsigned colour = static_cast<unsigned>(CanvasWindowTextColour());
    return RGB((colour >> 16) & 0xffu, (colour >> 8) & 0xffu, colour & 0xffu);
}

HDC BeginCanvasPaint(LONG& width, LONG& height) {
    canvasDc = DeviceContextTag{&blackPen,    &whiteBrush, RGB(0, 0, 0), RGB(255, 255, 255),
                                RGB(0, 0, 0), OPAQUE,      {0, 0}};
    LONG size[2];
    CanvasBegin(size);
    width = size[0];
    height = size[1];
    return &canvasDc;
}

void FillCanvas(HDC dc, COLORREF colour) {
    (void)dc;
    CanvasStrokeLines();
    CanvasFill(CssColour(colour));
}

void EndCanvasPaint(HDC dc) {
    (void)dc;
    CanvasStrokeLines();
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
    CanvasStrokeLines();
    CanvasPolygon(points, count, CssColour(BrushColour(*dc)), CssColour(PenColour(*dc)));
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

// (x, y) is the top-left corner of the text, as TextOutW's default alignment has it.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    if (length < 0) return 0;
    if (length == 0) return 1;
    int background = dc->backgroundMode == OPAQUE ? CssColour(textBackground) : -1;
    CanvasStrokeLines();
    CanvasText(x, y, text, length, background, CssColour(dc->textColour));
    return 1;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    if (previous) *previous = dc->position;
    dc->position = {x, y};
    return 1;
}

// GDI lights the pixels of a line from its start up to, not including, its end. A 1 px
// stroke through their centres across the line, from the near edge of the first to the
// near edge of the end pixel along it, covers those same pixels.
BOOL LineTo(HDC dc, int x, int y) {
    const double fromX = dc->position.x, fromY = dc->position.y;
    dc->position = {x, y};
    const double steps = std::fmax(std::fabs(x - fromX), std::fabs(y - fromY));
    if (steps == 0) return 1;
    const double backX = 0.5 - 0.5 * (x - fromX) / steps;
    const double backY = 0.5 - 0.5 * (y - fromY) / steps;
    CanvasLine(fromX + backX, fromY + backY, x + backX, y + backY, CssColour(PenColour(*dc)));
    return 1;
}

#endif
