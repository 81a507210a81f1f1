// The paint, under Wine: the program's own PaintWorld, the very routine WM_PAINT
// runs, for a 1000 by 600 client area with no glyph and with 100 (a third of them
// Brimtos), timed beside its floor. The floor is the same sequence of platform calls
// with the same arguments, recorded from PaintWorld itself and replayed from arrays
// with nothing else around them; real / floor is what our own code costs.
//
// paint_bench [--rounds N] [--paints N] [--breakdown]: N rounds, each timing a batch
// of paints of each kind in turn; the median round counts. --breakdown also times
// every call of the floor on its own. Exits non-zero only if the replay does
// not reproduce the picture, or if PaintWorld made a call the recorder does not know:
// the floor would then not be the floor. Nothing about the times is checked.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/shell.h"
#include "bench/alloc_counter.h"
#include "bench/bench_world.h"
#include "tests/support/dib_section.h"
#include "world/world.h"

namespace {

constexpr LONG clientWidth = 1000;
constexpr LONG clientHeight = 600;

// ---- The recorded calls

enum class Op : std::uint8_t {
    CreateCompatibleDC,
    CreateCompatibleBitmap,
    SelectObject,
    GetSysColor,
    CreateSolidBrush,
    FillRect,
    DeleteObject,
    DeleteDC,
    BitBlt,
    GetStockObject,
    SetDCPenColor,
    SetDCBrushColor,
    Polygon,
    SetBkMode,
    TextOutW,
    MoveToEx,
    LineTo,
};

const char* const opNames[] = {
    "CreateCompatibleDC",
    "CreateCompatibleBitmap",
    "SelectObject",
    "GetSysColor",
    "CreateSolidBrush",
    "FillRect",
    "DeleteObject",
    "DeleteDC",
    "BitBlt",
    "GetStockObject",
    "SetDCPenColor",
    "SetDCBrushColor",
    "Polygon",
    "SetBkMode",
    "TextOutW",
    "MoveToEx",
    "LineTo",
};
constexpr int opCount = sizeof opNames / sizeof opNames[0];
static_assert(opCount == static_cast<int>(Op::LineTo) + 1, "a name for every call");

// One call: handles as indices into the replay's handle table, since the objects a
// replay creates are new ones; everything else as it was passed. result is the
// index the returned handle goes to, or -1.
struct Call {
    Op op;
    int result;
    int handle[2];
    int value[8];
    const POINT* points;  // into Tape::points
    const WCHAR* text;    // into Tape::text
    RECT rect;
};

struct Tape {
    std::vector<Call> calls;
    std::vector<void*> handles;  // the recorded values; the replay overwrites results
    std::vector<POINT> points;
    std::vector<WCHAR> text;
    // Offsets into points and text while recording, since the vectors still grow.
    std::vector<std::size_t> pointOffsets;
    std::vector<std::size_t> textOffsets;
};

Tape* recording = nullptr;

int HandleIndex(void* handle) {
    auto& handles = recording->handles;
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (handles[i] == handle) return static_cast<int>(i);
    handles.push_back(handle);
    return static_cast<int>(handles.size() - 1);
}

Call& Record(Op op) {
    Call call = {};
    call.op = op;
    call.result = -1;
    recording->calls.push_back(call);
    recording->pointOffsets.push_back(0);
    recording->textOffsets.push_back(0);
    return recording->calls.back();
}

template <typename Handle>
Handle RecordResult(Call& call, Handle result) {
    call.result = HandleIndex(reinterpret_cast<void*>(result));
    return result;
}

// ---- Recording stand-ins, put in the import table while PaintWorld is recorded

struct Originals {
    decltype(&::CreateCompatibleDC) createCompatibleDC;
    decltype(&::CreateCompatibleBitmap) createCompatibleBitmap;
    decltype(&::SelectObject) selectObject;
    decltype(&::GetSysColor) getSysColor;
    decltype(&::CreateSolidBrush) createSolidBrush;
    decltype(&::FillRect) fillRect;
    decltype(&::DeleteObject) deleteObject;
    decltype(&::DeleteDC) deleteDC;
    decltype(&::BitBlt) bitBlt;
    decltype(&::GetStockObject) getStockObject;
    decltype(&::SetDCPenColor) setDCPenColor;
    decltype(&::SetDCBrushColor) setDCBrushColor;
    decltype(&::Polygon) polygon;
    decltype(&::SetBkMode) setBkMode;
    decltype(&::TextOutW) textOutW;
    decltype(&::MoveToEx) moveToEx;
    decltype(&::LineTo) lineTo;
} originals;

HDC WINAPI RecordCreateCompatibleDC(HDC dc) {
    Call& call = Record(Op::CreateCompatibleDC);
    call.handle[0] = HandleIndex(dc);
    return RecordResult(call, originals.createCompatibleDC(dc));
}

HBITMAP WINAPI RecordCreateCompatibleBitmap(HDC dc, int width, int height) {
    Call& call = Record(Op::CreateCompatibleBitmap);
    call.handle[0] = HandleIndex(dc);
    call.value[0] = width;
    call.value[1] = height;
    return RecordResult(call, originals.createCompatibleBitmap(dc, width, height));
}

HGDIOBJ WINAPI RecordSelectObject(HDC dc, HGDIOBJ object) {
    Call& call = Record(Op::SelectObject);
    call.handle[0] = HandleIndex(dc);
    call.handle[1] = HandleIndex(object);
    return RecordResult(call, originals.selectObject(dc, object));
}

DWORD WINAPI RecordGetSysColor(int index) {
    Call& call = Record(Op::GetSysColor);
    call.value[0] = index;
    return originals.getSysColor(index);
}

HBRUSH WINAPI RecordCreateSolidBrush(COLORREF colour) {
    Call& call = Record(Op::CreateSolidBrush);
    call.value[0] = static_cast<int>(colour);
    return RecordResult(call, originals.createSolidBrush(colour));
}

int WINAPI RecordFillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Call& call = Record(Op::FillRect);
    call.handle[0] = HandleIndex(dc);
    call.handle[1] = HandleIndex(brush);
    call.rect = *rect;
    return originals.fillRect(dc, rect, brush);
}

BOOL WINAPI RecordDeleteObject(HGDIOBJ object) {
    Call& call = Record(Op::DeleteObject);
    call.handle[0] = HandleIndex(object);
    return originals.deleteObject(object);
}

BOOL WINAPI RecordDeleteDC(HDC dc) {
    Call& call = Record(Op::DeleteDC);
    call.handle[0] = HandleIndex(dc);
    return originals.deleteDC(dc);
}

BOOL WINAPI RecordBitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                         int sourceY, DWORD operation) {
    Call& call = Record(Op::BitBlt);
    call.handle[0] = HandleIndex(target);
    call.handle[1] = HandleIndex(source);
    int values[] = {x, y, width, height, sourceX, sourceY, static_cast<int>(operation)};
    std::copy(std::begin(values), std::end(values), call.value);
    return originals.bitBlt(target, x, y, width, height, source, sourceX, sourceY, operation);
}

HGDIOBJ WINAPI RecordGetStockObject(int index) {
    Call& call = Record(Op::GetStockObject);
    call.value[0] = index;
    return RecordResult(call, originals.getStockObject(index));
}

COLORREF WINAPI RecordSetDCPenColor(HDC dc, COLORREF colour) {
    Call& call = Record(Op::SetDCPenColor);
    call.handle[0] = HandleIndex(dc);
    call.value[0] = static_cast<int>(colour);
    return originals.setDCPenColor(dc, colour);
}

COLORREF WINAPI RecordSetDCBrushColor(HDC dc, COLORREF colour) {
    Call& call = Record(Op::SetDCBrushColor);
    call.handle[0] = HandleIndex(dc);
    call.value[0] = static_cast<int>(colour);
    return originals.setDCBrushColor(dc, colour);
}

BOOL WINAPI RecordPolygon(HDC dc, const POINT* points, int count) {
    Call& call = Record(Op::Polygon);
    call.handle[0] = HandleIndex(dc);
    call.value[0] = count;
    recording->pointOffsets.back() = recording->points.size();
    recording->points.insert(recording->points.end(), points, points + count);
    return originals.polygon(dc, points, count);
}

int WINAPI RecordSetBkMode(HDC dc, int mode) {
    Call& call = Record(Op::SetBkMode);
    call.handle[0] = HandleIndex(dc);
    call.value[0] = mode;
    return originals.setBkMode(dc, mode);
}

BOOL WINAPI RecordTextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    Call& call = Record(Op::TextOutW);
    call.handle[0] = HandleIndex(dc);
    call.value[0] = x;
    call.value[1] = y;
    call.value[2] = length;
    recording->textOffsets.back() = recording->text.size();
    recording->text.insert(recording->text.end(), text, text + length);
    return originals.textOutW(dc, x, y, text, length);
}

BOOL WINAPI RecordMoveToEx(HDC dc, int x, int y, POINT* previous) {
    Call& call = Record(Op::MoveToEx);
    call.handle[0] = HandleIndex(dc);
    call.value[0] = x;
    call.value[1] = y;
    // The paint never asks for the previous position; a replay could not give it back.
    call.value[2] = previous != nullptr;
    return originals.moveToEx(dc, x, y, previous);
}

BOOL WINAPI RecordLineTo(HDC dc, int x, int y) {
    Call& call = Record(Op::LineTo);
    call.handle[0] = HandleIndex(dc);
    call.value[0] = x;
    call.value[1] = y;
    return originals.lineTo(dc, x, y);
}

// ---- Do-nothing stand-ins: PaintWorld with these in the import table costs only
// our own code (and a call each), which is what real minus floor should come to.

HGDIOBJ const idleHandle = reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x1000));

HDC WINAPI IdleCreateCompatibleDC(HDC) {
    return static_cast<HDC>(idleHandle);
}
HBITMAP WINAPI IdleCreateCompatibleBitmap(HDC, int, int) {
    return static_cast<HBITMAP>(idleHandle);
}
HGDIOBJ WINAPI IdleSelectObject(HDC, HGDIOBJ) {
    return idleHandle;
}
DWORD WINAPI IdleGetSysColor(int) {
    return 0;
}
HBRUSH WINAPI IdleCreateSolidBrush(COLORREF) {
    return static_cast<HBRUSH>(idleHandle);
}
int WINAPI IdleFillRect(HDC, const RECT*, HBRUSH) {
    return 1;
}
BOOL WINAPI IdleDeleteObject(HGDIOBJ) {
    return TRUE;
}
BOOL WINAPI IdleDeleteDC(HDC) {
    return TRUE;
}
BOOL WINAPI IdleBitBlt(HDC, int, int, int, int, HDC, int, int, DWORD) {
    return TRUE;
}
HGDIOBJ WINAPI IdleGetStockObject(int) {
    return idleHandle;
}
COLORREF WINAPI IdleSetDCColor(HDC, COLORREF) {
    return 0;
}
BOOL WINAPI IdlePolygon(HDC, const POINT*, int) {
    return TRUE;
}
int WINAPI IdleSetBkMode(HDC, int) {
    return OPAQUE;
}
BOOL WINAPI IdleTextOutW(HDC, int, int, LPCWSTR, int) {
    return TRUE;
}
BOOL WINAPI IdleMoveToEx(HDC, int, int, POINT*) {
    return TRUE;
}
BOOL WINAPI IdleLineTo(HDC, int, int) {
    return TRUE;
}

// ---- The import table of this program

// Every GDI and USER import of the program, so that a call the recorder does not
// know is caught rather than silently left out of the floor.
struct ImportSlot {
    char name[64];
    void** slot;
    void* original;
    void* recorder;  // a known call's recorder, or a trap
    void* idle;      // a known call's do-nothing stand-in, or the original
};

std::vector<ImportSlot> imports;

struct Known {
    const char* name;
    void* recorder;
    void** original;
    void* idle;
};

Known knownCalls[] = {
    {"CreateCompatibleDC", reinterpret_cast<void*>(&RecordCreateCompatibleDC),
     reinterpret_cast<void**>(&originals.createCompatibleDC),
     reinterpret_cast<void*>(&IdleCreateCompatibleDC)},
    {"CreateCompatibleBitmap", reinterpret_cast<void*>(&RecordCreateCompatibleBitmap),
     reinterpret_cast<void**>(&originals.createCompatibleBitmap),
     reinterpret_cast<void*>(&IdleCreateCompatibleBitmap)},
    {"SelectObject", reinterpret_cast<void*>(&RecordSelectObject),
     reinterpret_cast<void**>(&originals.selectObject), reinterpret_cast<void*>(&IdleSelectObject)},
    {"GetSysColor", reinterpret_cast<void*>(&RecordGetSysColor),
     reinterpret_cast<void**>(&originals.getSysColor), reinterpret_cast<void*>(&IdleGetSysColor)},
    {"CreateSolidBrush", reinterpret_cast<void*>(&RecordCreateSolidBrush),
     reinterpret_cast<void**>(&originals.createSolidBrush),
     reinterpret_cast<void*>(&IdleCreateSolidBrush)},
    {"FillRect", reinterpret_cast<void*>(&RecordFillRect),
     reinterpret_cast<void**>(&originals.fillRect), reinterpret_cast<void*>(&IdleFillRect)},
    {"DeleteObject", reinterpret_cast<void*>(&RecordDeleteObject),
     reinterpret_cast<void**>(&originals.deleteObject), reinterpret_cast<void*>(&IdleDeleteObject)},
    {"DeleteDC", reinterpret_cast<void*>(&RecordDeleteDC),
     reinterpret_cast<void**>(&originals.deleteDC), reinterpret_cast<void*>(&IdleDeleteDC)},
    {"BitBlt", reinterpret_cast<void*>(&RecordBitBlt), reinterpret_cast<void**>(&originals.bitBlt),
     reinterpret_cast<void*>(&IdleBitBlt)},
    {"GetStockObject", reinterpret_cast<void*>(&RecordGetStockObject),
     reinterpret_cast<void**>(&originals.getStockObject),
     reinterpret_cast<void*>(&IdleGetStockObject)},
    {"SetDCPenColor", reinterpret_cast<void*>(&RecordSetDCPenColor),
     reinterpret_cast<void**>(&originals.setDCPenColor), reinterpret_cast<void*>(&IdleSetDCColor)},
    {"SetDCBrushColor", reinterpret_cast<void*>(&RecordSetDCBrushColor),
     reinterpret_cast<void**>(&originals.setDCBrushColor),
     reinterpret_cast<void*>(&IdleSetDCColor)},
    {"Polygon", reinterpret_cast<void*>(&RecordPolygon),
     reinterpret_cast<void**>(&originals.polygon), reinterpret_cast<void*>(&IdlePolygon)},
    {"SetBkMode", reinterpret_cast<void*>(&RecordSetBkMode),
     reinterpret_cast<void**>(&originals.setBkMode), reinterpret_cast<void*>(&IdleSetBkMode)},
    {"TextOutW", reinterpret_cast<void*>(&RecordTextOutW),
     reinterpret_cast<void**>(&originals.textOutW), reinterpret_cast<void*>(&IdleTextOutW)},
    {"MoveToEx", reinterpret_cast<void*>(&RecordMoveToEx),
     reinterpret_cast<void**>(&originals.moveToEx), reinterpret_cast<void*>(&IdleMoveToEx)},
    {"LineTo", reinterpret_cast<void*>(&RecordLineTo), reinterpret_cast<void**>(&originals.lineTo),
     reinterpret_cast<void*>(&IdleLineTo)},
};

// A trap for an import the recorder does not know: notes that it was called, then
// jumps on to the real function with the arguments untouched. Machine code, since
// it must forward a call of any signature.
void* MakeTrap(void* original) {
    // Layout: code, then the original's address, then the flag byte.
    unsigned char* block = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, 64, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (!block) return nullptr;
    unsigned char* code = block;
    void** target = reinterpret_cast<void**>(block + 32);
    unsigned char* flag = block + 48;
    *target = original;
    *flag = 0;
#if defined(_M_X64) || defined(__x86_64__)
    // mov byte ptr [rip+flag], 1; jmp qword ptr [rip+target]
    std::int32_t flagOffset = static_cast<std::int32_t>(flag - (code + 7));
    code[0] = 0xC6;
    code[1] = 0x05;
    std::memcpy(code + 2, &flagOffset, 4);
    code[6] = 1;
    std::int32_t targetOffset =
        static_cast<std::int32_t>(reinterpret_cast<unsigned char*>(target) - (code + 13));
    code[7] = 0xFF;
    code[8] = 0x25;
    std::memcpy(code + 9, &targetOffset, 4);
#else
    // mov byte ptr [flag], 1; jmp dword ptr [target]
    std::uint32_t flagAddress = reinterpret_cast<std::uintptr_t>(flag);
    std::uint32_t targetAddress = reinterpret_cast<std::uintptr_t>(target);
    code[0] = 0xC6;
    code[1] = 0x05;
    std::memcpy(code + 2, &flagAddress, 4);
    code[6] = 1;
    code[7] = 0xFF;
    code[8] = 0x25;
    std::memcpy(code + 9, &targetAddress, 4);
#endif
    FlushInstructionCache(GetCurrentProcess(), block, 64);
    return block;
}

bool TrapWasCalled(void* trap) {
    return static_cast<unsigned char*>(trap)[48] != 0;
}

void ResetTrap(void* trap) {
    static_cast<unsigned char*>(trap)[48] = 0;
}

bool IsDrawingLibrary(const char* name) {
    return _stricmp(name, "gdi32.dll") == 0 || _stricmp(name, "user32.dll") == 0;
}

// Finds every GDI and USER import of this program and makes its recorder or trap.
bool FindImports() {
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    for (; library->Name; ++library) {
        if (!IsDrawingLibrary(reinterpret_cast<const char*>(base + library->Name))) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            ImportSlot import = {};
            std::snprintf(import.name, sizeof import.name, "%s",
                          reinterpret_cast<const char*>(byName->Name));
            import.slot = reinterpret_cast<void**>(&slots->u1.Function);
            import.original = *import.slot;
            for (Known& known : knownCalls) {
                if (std::strcmp(known.name, import.name) == 0) {
                    import.recorder = known.recorder;
                    import.idle = known.idle;
                    *known.original = import.original;
                }
            }
            if (!import.recorder) import.recorder = MakeTrap(import.original);
            if (!import.idle) import.idle = import.original;
            if (!import.recorder) return false;
            imports.push_back(import);
        }
    }
    for (Known& known : knownCalls) {
        if (!*known.original) {
            std::printf("paint_bench: %s is not imported by this program\n", known.name);
            return false;
        }
    }
    return true;
}

enum class Imports { real, recording, idle };

void PatchImports(Imports mode) {
    for (ImportSlot& import : imports) {
        DWORD protection;
        VirtualProtect(import.slot, sizeof(void*), PAGE_READWRITE, &protection);
        *import.slot = mode == Imports::recording ? import.recorder
                       : mode == Imports::idle    ? import.idle
                                                  : import.original;
        VirtualProtect(import.slot, sizeof(void*), protection, &protection);
    }
    FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
}

// Records one PaintWorld into target; false if it called anything the recorder
// does not know.
bool RecordPaint(HDC target, const RECT& client, Tape& tape) {
    tape = Tape();
    recording = &tape;
    HandleIndex(target);
    for (ImportSlot& import : imports) {
        bool known = false;
        for (Known& k : knownCalls) known = known || import.recorder == k.recorder;
        if (!known) ResetTrap(import.recorder);
    }
    PatchImports(Imports::recording);
    PaintWorld(target, client);
    PatchImports(Imports::real);
    recording = nullptr;

    for (std::size_t i = 0; i < tape.calls.size(); ++i) {
        tape.calls[i].points = tape.points.data() + tape.pointOffsets[i];
        tape.calls[i].text = tape.text.data() + tape.textOffsets[i];
    }
    bool complete = true;
    for (const Call& call : tape.calls) {
        if (call.op == Op::MoveToEx && call.value[2]) {
            std::printf("paint_bench: PaintWorld asked MoveToEx for the previous position\n");
            complete = false;
        }
    }
    for (ImportSlot& import : imports) {
        bool known = false;
        for (Known& k : knownCalls) known = known || import.recorder == k.recorder;
        if (!known && TrapWasCalled(import.recorder)) {
            std::printf("paint_bench: PaintWorld called %s, which the recorder does not know\n",
                        import.name);
            complete = false;
        }
    }
    return complete;
}

// ---- The floor: the recorded calls, replayed

double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::vector<void*> replayHandles;

inline void ReplayCall(const Call& c, void** h) {
    const int* v = c.value;
    switch (c.op) {
        case Op::CreateCompatibleDC:
            h[c.result] = CreateCompatibleDC(static_cast<HDC>(h[c.handle[0]]));
            break;
        case Op::CreateCompatibleBitmap:
            h[c.result] = CreateCompatibleBitmap(static_cast<HDC>(h[c.handle[0]]), v[0], v[1]);
            break;
        case Op::SelectObject:
            h[c.result] = SelectObject(static_cast<HDC>(h[c.handle[0]]), h[c.handle[1]]);
            break;
        case Op::GetSysColor: GetSysColor(v[0]); break;
        case Op::CreateSolidBrush:
            h[c.result] = CreateSolidBrush(static_cast<COLORREF>(v[0]));
            break;
        case Op::FillRect:
            FillRect(static_cast<HDC>(h[c.handle[0]]), &c.rect,
                     static_cast<HBRUSH>(h[c.handle[1]]));
            break;
        case Op::DeleteObject: DeleteObject(h[c.handle[0]]); break;
        case Op::DeleteDC: DeleteDC(static_cast<HDC>(h[c.handle[0]])); break;
        case Op::BitBlt:
            BitBlt(static_cast<HDC>(h[c.handle[0]]), v[0], v[1], v[2], v[3],
                   static_cast<HDC>(h[c.handle[1]]), v[4], v[5], static_cast<DWORD>(v[6]));
            break;
        case Op::GetStockObject: h[c.result] = GetStockObject(v[0]); break;
        case Op::SetDCPenColor:
            SetDCPenColor(static_cast<HDC>(h[c.handle[0]]), static_cast<COLORREF>(v[0]));
            break;
        case Op::SetDCBrushColor:
            SetDCBrushColor(static_cast<HDC>(h[c.handle[0]]), static_cast<COLORREF>(v[0]));
            break;
        case Op::Polygon: Polygon(static_cast<HDC>(h[c.handle[0]]), c.points, v[0]); break;
        case Op::SetBkMode: SetBkMode(static_cast<HDC>(h[c.handle[0]]), v[0]); break;
        case Op::TextOutW:
            TextOutW(static_cast<HDC>(h[c.handle[0]]), v[0], v[1], c.text, v[2]);
            break;
        case Op::MoveToEx: MoveToEx(static_cast<HDC>(h[c.handle[0]]), v[0], v[1], nullptr); break;
        case Op::LineTo: LineTo(static_cast<HDC>(h[c.handle[0]]), v[0], v[1]); break;
    }
}

void Replay(const Tape& tape) {
    void** h = replayHandles.data();
    for (const Call& c : tape.calls) ReplayCall(c, h);
}

// Where the floor's time goes: every call of one replay timed on its own, added up by
// kind. The clock reads cost a little each, so the sum is a little above the floor.
void PrintBreakdown(const Tape& tape, int replays) {
    double seconds[opCount] = {};
    int calls[opCount] = {};
    void** h = replayHandles.data();
    for (int r = 0; r < replays; ++r) {
        for (const Call& c : tape.calls) {
            double start = Now();
            ReplayCall(c, h);
            if (c.op == Op::BitBlt) GdiFlush();
            seconds[static_cast<int>(c.op)] += Now() - start;
            calls[static_cast<int>(c.op)] += 1;
        }
    }
    std::printf("  %-24s %8s %12s %12s\n", "call", "per paint", "us per call", "us per paint");
    for (int op = 0; op < opCount; ++op) {
        if (!calls[op]) continue;
        std::printf("  %-24s %8d %12.3f %12.2f\n", opNames[op], calls[op] / replays,
                    seconds[op] * 1e6 / calls[op], seconds[op] * 1e6 / replays);
    }
}

void PrepareReplay(const Tape& tape) {
    // Handles first seen as arguments (the target) keep their recorded values; the
    // others are overwritten by the replay's own results before they are used.
    replayHandles = tape.handles;
}

// ---- The target: a 1000 by 600 bitmap of the screen's format, read back directly

struct Target {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ kept;
    std::uint32_t* pixels;
};

Target MakeTarget() {
    Target target = {};
    target.dc = CreateCompatibleDC(nullptr);
    target.bitmap = CreateTopDownDib(target.dc, clientWidth, clientHeight, &target.pixels);
    target.kept = SelectObject(target.dc, target.bitmap);
    return target;
}

void FreeTarget(Target& target) {
    SelectObject(target.dc, target.kept);
    DeleteObject(target.bitmap);
    DeleteDC(target.dc);
}

std::vector<std::uint32_t> Snapshot(const Target& target) {
    GdiFlush();
    return std::vector<std::uint32_t>(target.pixels, target.pixels + clientWidth * clientHeight);
}

void Scribble(const Target& target) {
    GdiFlush();
    std::fill(target.pixels, target.pixels + clientWidth * clientHeight, 0x00123456u);
}

// ---- Timing

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

struct Result {
    double realSeconds;   // per paint
    double floorSeconds;  // per paint
    double ownSeconds;    // per paint, every platform call a do-nothing stand-in
    std::size_t calls;
    double allocationsPerPaint;
};

// Records the paint of the present world, checks that the replay draws the very
// same picture, then times both.
bool Measure(const Target& target, int rounds, int paints, Tape& tape, Result& result) {
    RECT client = {0, 0, clientWidth, clientHeight};
    Scribble(target);
    if (!RecordPaint(target.dc, client, tape)) return false;
    std::vector<std::uint32_t> painted = Snapshot(target);

    PrepareReplay(tape);
    Scribble(target);
    Replay(tape);
    if (Snapshot(target) != painted) {
        std::printf("paint_bench: the replay drew another picture than PaintWorld\n");
        return false;
    }

    std::vector<double> real, floor;
    real.reserve(rounds);
    floor.reserve(rounds);
    std::size_t allocations = 0;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so neither always runs on a warmed-up heap.
        for (int half = 0; half < 2; ++half) {
            bool paintReal = (round + half) % 2 == 0;
            auto before = bench::CurrentAllocationCounts();
            double start = Now();
            if (paintReal) {
                for (int i = 0; i < paints; ++i) PaintWorld(target.dc, client);
            } else {
                for (int i = 0; i < paints; ++i) Replay(tape);
            }
            GdiFlush();
            double stop = Now();
            if (paintReal)
                allocations += bench::CurrentAllocationCounts().allocations - before.allocations;
            (paintReal ? real : floor).push_back((stop - start) / paints);
        }
    }
    std::vector<double> own;
    own.reserve(rounds);
    PatchImports(Imports::idle);
    for (int round = 0; round < rounds; ++round) {
        double start = Now();
        for (int i = 0; i < paints; ++i) PaintWorld(target.dc, client);
        own.push_back((Now() - start) / paints);
    }
    PatchImports(Imports::real);

    result.ownSeconds = Median(own);
    result.realSeconds = Median(real);
    result.floorSeconds = Median(floor);
    result.calls = tape.calls.size();
    // Calls of operator new in our own code; GDI's own storage is not counted.
    result.allocationsPerPaint =
        static_cast<double>(allocations) / (static_cast<double>(rounds) * paints);
    return true;
}

int ParseCount(int argc, char** argv, const char* option, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], option) == 0) return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = ParseCount(argc, argv, "--rounds", 21);
    int paints = ParseCount(argc, argv, "--paints", 20);
    bool breakdown = false;
    for (int i = 1; i < argc; ++i)
        breakdown = breakdown || std::strcmp(argv[i], "--breakdown") == 0;
    if (!FindImports()) return 1;

    Target target = MakeTarget();
    if (!target.pixels) {
        std::printf("paint_bench: no bitmap for the target\n");
        return 1;
    }

    std::printf("PaintWorld, %ldx%ld client area, %d rounds of %d paints, median round\n",
                static_cast<long>(clientWidth), static_cast<long>(clientHeight), rounds, paints);
    std::printf("%-28s %6s %10s %10s %10s %10s %8s\n", "world", "calls", "real us", "floor us",
                "real/floor", "own us", "allocs");
    struct Case {
        const char* name;
        int glyphs;
        double ratio;
    } cases[] = {{"empty", 0, 0.0}, {"full", 100, 0.0}};
    bool ok = true;
    for (Case& c : cases) {
        bench::BuildWorld(c.glyphs);
        char label[64];
        std::snprintf(label, sizeof label, "%s (%d glyphs, %d Brimto)", c.name,
                      bench::CountGlyphs(), bench::CountBrimtos());
        Result result = {};
        Tape tape;
        if (!Measure(target, rounds, paints, tape, result)) {
            ok = false;
            bench::ClearWorld();
            continue;
        }
        c.ratio = result.realSeconds / result.floorSeconds;
        std::printf("%-28s %6u %10.2f %10.2f %10.3f %10.2f %8.2f\n", label,
                    static_cast<unsigned>(result.calls), result.realSeconds * 1e6,
                    result.floorSeconds * 1e6, c.ratio, result.ownSeconds * 1e6,
                    result.allocationsPerPaint);
        if (breakdown) PrintBreakdown(tape, paints);
        bench::ClearWorld();
    }
    FreeTarget(target);

    std::printf(
        "\nown us: PaintWorld with every platform call a do-nothing stand-in, i.e. our\n"
        "own code around the calls; allocs: operator new calls per real paint.\n");
    std::printf("Target (reported, not asserted): real/floor at most 1.10\n");
    for (const Case& c : cases) {
        if (c.ratio == 0.0) continue;
        std::printf("  %-6s %.3f: %s\n", c.name, c.ratio, c.ratio <= 1.10 ? "met" : "MISSED");
    }
    return ok ? 0 : 1;
}
