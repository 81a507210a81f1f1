// The nine GDI calls on the page's canvas. The device context keeps what GDI keeps in
// one (the selected pen and brush, the DC colours, the background mode, the current
// position); the JavaScript below only draws, on the 2D context BeginCanvasPaint set up.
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

// A new DC's text colour and background colour: the seam has no call that changes them.
constexpr COLORREF textColour = RGB(0, 0, 0);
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
    context.font = Module["canvasFont"] || "11px Arial, Liberation Sans, sans-serif";
    context.textBaseline = Module["canvasFont"] ? "alphabetic" : "top";
    // Letters where their outlines put them, unhinted: the same pixels whatever hinting
    // the machine's font settings ask for.
    context.textRendering = "geometricPrecision";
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

using FaceReady = void (*)();

// The labels' own face, from the page (labels_face.cpp, made by the build), registered
// with the page's fonts before the first paint; then ready() runs. At its size (em, in
// CSS px) its capitals are exactly `capitals` px tall and start 3 px below the text's
// top, as the Windows program's do, on a baseline on a pixel's edge: they cover whole
// rows, whatever an engine's hinting would do. Letters the face lacks come from the
// fonts after it. Without the face (no FontFace, or data the browser refuses) the labels
// are drawn as before it, from the text's top in the first of those fonts the machine
// has, and the page runs all the same.
EM_JS(void, CanvasLoadFace, (const unsigned char* face, int size, double em, int capitals,
                             FaceReady ready), {
    var done = false;
    var guard = 0;
    function start(font, baseline) {
        if (done) return;
        done = true;
        clearTimeout(guard);
        Module["canvasFont"] = font;
        Module["canvasBaseline"] = baseline;
        wasmTable.get(ready)();
    }
    try {
        var labels = new FontFace("Glimwax Labels", HEAPU8.slice(face, face + size));
        document.fonts.add(labels);
        /* Parsing bytes asks nothing of the network; should a browser never settle it,
           the page starts without the face. */
        guard = setTimeout(function () { start(null, 0); }, 3000);
        labels.load().then(
            function () {
                start(em + "px Glimwax Labels, Arial, Liberation Sans, sans-serif", 3 + capitals);
            },
            function () { start(null, 0); });
    } catch (error) {
        start(null, 0);
    }
});

EM_JS(void, CanvasText, (int x, int y, const WCHAR* text, int length, int background, int colour), {
    var context = Module["canvasContext"];
    var string = String.fromCharCode.apply(null, HEAPU16.subarray(text >> 1, (text >> 1) + length));
    var baseline = y + (Module["canvasBaseline"] || 0);
    if (background >= 0) {
        var metrics = context.measureText(string);
        context.fillStyle = "#" + (0x1000000 + background).toString(16).slice(1);
        context.fillRect(x, baseline - metrics.fontBoundingBoxAscent, metrics.width,
                         metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent);
        Module["canvasFill"] = background;
    }
    if (Module["canvasFill"] != colour) {
        context.fillStyle = "#" + (0x1000000 + colour).toString(16).slice(1);
        Module["canvasFill"] = colour;
    }
    context.fillText(string, x, baseline);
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

namespace platform {

// tools/make_labels_face.py writes them into the build tree.
extern const unsigned char labelsFace[];
extern const std::size_t labelsFaceSize;
extern const double labelsFaceEm;
extern const int labelsFaceCapitals;

void LoadCanvasFace(void (*ready)()) {
    CanvasLoadFace(labelsFace, static_cast<int>(labelsFaceSize), labelsFaceEm, labelsFaceCapitals,
                   ready);
}

COLORREF WindowColour() {
    const unsigned colour = static_cast<unsigned>(CanvasWindowColour());
    return RGB((colour >> 16) & 0xffu, (colour >> 8) & 0xffu, colour & 0xffu);
}

HDC BeginCanvasPaint(LONG& width, LONG& height) {
    canvasDc =
        DeviceContextTag{&blackPen, &whiteBrush, RGB(0, 0, 0), RGB(255, 255, 255), OPAQUE, {0, 0}};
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
    CanvasText(x, y, text, length, background, CssColour(textColour));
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
