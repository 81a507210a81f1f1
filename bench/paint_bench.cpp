// The paint, under Wine: the program's own PaintWorld, the very routine WM_PAINT runs,
// for a 1000 by 600 client area with no glyph and with 100 (a third of them Brimtos).
// Each world is painted twice over: for real, through GDI, and with every platform call
// of the paint pointed at a stand-in that does nothing. The second is our own code
// alone; its share of the first is what our code adds to a paint, the rest is GDI's.
//
// paint_bench [--rounds N] [--paints N]: N rounds, each timing a batch of real paints
// and a batch of stand-in paints; the median round counts. No time is checked. Exits
// non-zero if a stand-in paint reached GDI, which would count GDI's time as ours.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "app/shell.h"
#include "bench/alloc_counter.h"
#include "tests/support/command_line.h"
#include "tests/support/dib_section.h"
#include "tests/support/fixture_world.h"
#include "tests/support/stopwatch.h"
#include "world/world.h"

namespace {

// The extent the program starts with, the one the fixture world spreads its glyphs over.
constexpr LONG clientWidth = startWidth;
constexpr LONG clientHeight = startHeight;

// ---- The stand-ins: each counts its call and answers success or a made-up handle.

std::size_t standInCalls = 0;

// Not a handle GDI ever gave out.
const HDC madeUpHandle = reinterpret_cast<HDC>(std::uintptr_t{0x1000});

template <typename Result, typename... Args>
Result WINAPI DoNothing(Args...) {
    ++standInCalls;
    if constexpr (std::is_pointer_v<Result>)
        return reinterpret_cast<Result>(madeUpHandle);
    else
        return Result{1};
}

struct StandIn {
    const char* name;
    void* real;
    void* nothing;
    void** slot;  // where this program's import table holds the real call
};

template <typename Result, typename... Args>
StandIn StandInFor(const char* name, Result(WINAPI* real)(Args...)) {
    return {name, reinterpret_cast<void*>(real),
            reinterpret_cast<void*>(&DoNothing<Result, Args...>), nullptr};
}

// Every platform call of the paint: PaintWorld's own, then those of the glyphs' Draw.
// A call missing here runs for real, on made-up handles only (the stand-in paint's
// target is one too): most GDI calls refuse them and set the thread's last error,
// which fails the run; any other adds its time to ours, never hides any of it.
StandIn standIns[] = {
    StandInFor("CreateCompatibleDC", &CreateCompatibleDC),
    StandInFor("CreateCompatibleBitmap", &CreateCompatibleBitmap),
    StandInFor("SelectObject", &SelectObject),
    StandInFor("GetSysColor", &GetSysColor),
    StandInFor("CreateSolidBrush", &CreateSolidBrush),
    StandInFor("FillRect", &FillRect),
    StandInFor("DeleteObject", &DeleteObject),
    StandInFor("BitBlt", &BitBlt),
    StandInFor("DeleteDC", &DeleteDC),
    StandInFor("GetStockObject", &GetStockObject),
    StandInFor("SetDCPenColor", &SetDCPenColor),
    StandInFor("SetDCBrushColor", &SetDCBrushColor),
    StandInFor("Polygon", &Polygon),
    StandInFor("SetBkMode", &SetBkMode),
    StandInFor("SetTextColor", &SetTextColor),
    StandInFor("GetTextColor", &GetTextColor),
    StandInFor("TextOutW", &TextOutW),
    StandInFor("MoveToEx", &MoveToEx),
    StandInFor("LineTo", &LineTo),
};

// The paint reaches GDI through this program's import address table, the table that
// the addresses above were read from: find the slot of each call.
bool FindSlots() {
    auto* base = reinterpret_cast<std::uint8_t*>(GetModuleHandleW(nullptr));
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& table = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
    void** first = reinterpret_cast<void**>(base + table.VirtualAddress);
    void** last = first + table.Size / sizeof(void*);
    for (StandIn& standIn : standIns) {
        standIn.slot = std::find(first, last, standIn.real);
        if (standIn.slot == last) {
            std::printf("paint_bench: %s is not in the import table\n", standIn.name);
            return false;
        }
    }
    return true;
}

void PointSlots(bool atStandIns) {
    for (StandIn& standIn : standIns) {
        DWORD protection;
        VirtualProtect(standIn.slot, sizeof(void*), PAGE_READWRITE, &protection);
        *standIn.slot = atStandIns ? standIn.nothing : standIn.real;
        VirtualProtect(standIn.slot, sizeof(void*), protection, &protection);
    }
}

// ---- Timing

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

struct Figures {
    double realSeconds;  // per paint, medians
    double ownSeconds;
    std::size_t calls;           // platform calls per paint
    double allocationsPerPaint;  // operator new in a real paint; GDI's own storage aside
    bool reachedGdi;
};

Figures Measure(HDC target, int rounds, int paints) {
    const RECT client = {0, 0, clientWidth, clientHeight};
    std::vector<double> real, own;
    std::size_t allocations = 0;
    Figures figures = {};
    for (int round = 0; round < rounds; ++round) {
        std::size_t allocated = bench::CurrentAllocationCounts().allocations;
        double start = Seconds();
        for (int i = 0; i < paints; ++i) PaintWorld(target, client);
        GdiFlush();
        double stop = Seconds();
        allocations += bench::CurrentAllocationCounts().allocations - allocated;
        real.push_back((stop - start) / paints);

        // Our own code alone.
        PointSlots(true);
        standInCalls = 0;
        SetLastError(0);
        start = Seconds();
        for (int i = 0; i < paints; ++i) PaintWorld(madeUpHandle, client);
        own.push_back((Seconds() - start) / paints);
        figures.reachedGdi = figures.reachedGdi || GetLastError() != 0;
        PointSlots(false);
        figures.calls = standInCalls / paints;
    }
    figures.realSeconds = Median(real);
    figures.ownSeconds = Median(own);
    figures.allocationsPerPaint = static_cast<double>(allocations) / (rounds * paints);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = static_cast<int>(std::max(1L, NumberOption(argc, argv, "--rounds", 21)));
    int paints = static_cast<int>(std::max(1L, NumberOption(argc, argv, "--paints", 20)));
    if (!FindSlots()) return 1;

    // The target: a memory device context holding a 32-bit DIB section, no display.
    HDC target = CreateCompatibleDC(nullptr);
    std::uint32_t* pixels = nullptr;
    HBITMAP bitmap = CreateTopDownDib(target, clientWidth, clientHeight, &pixels);
    if (!bitmap) {
        std::printf("paint_bench: no bitmap for the target\n");
        return 1;
    }
    HGDIOBJ keptBitmap = SelectObject(target, bitmap);

    std::printf("PaintWorld, %ldx%ld client area, %d rounds of %d paints, median round\n",
                static_cast<long>(clientWidth), static_cast<long>(clientHeight), rounds, paints);
    std::printf("%-28s %6s %10s %10s %10s %8s\n", "world", "calls", "real us", "own us",
                "own share", "allocs");
    bool ok = true;
    double worstShare = 0.0;
    for (int glyphs : {0, 100}) {
        fixture::BuildWorld(glyphs);
        char label[64];
        std::snprintf(label, sizeof label, "%s (%d glyphs, %d Brimto)", glyphs ? "full" : "empty",
                      fixture::CountGlyphs(), fixture::CountBrimtos());
        Figures figures = Measure(target, rounds, paints);
        fixture::ClearWorld();
        if (figures.reachedGdi) {
            std::printf(
                "paint_bench: %s: a stand-in paint reached GDI; a platform call of "
                "the paint has no stand-in\n",
                label);
            ok = false;
            continue;
        }
        double share = figures.ownSeconds / figures.realSeconds;
        worstShare = std::max(worstShare, share);
        std::printf("%-28s %6u %10.2f %10.2f %8.2f %% %8.2f\n", label,
                    static_cast<unsigned>(figures.calls), figures.realSeconds * 1e6,
                    figures.ownSeconds * 1e6, share * 100.0, figures.allocationsPerPaint);
    }
    SelectObject(target, keptBitmap);
    DeleteObject(bitmap);
    DeleteDC(target);

    std::printf(
        "\nreal: PaintWorld through GDI; own: the same paint with every platform call a\n"
        "do-nothing stand-in, i.e. our own code; allocs: operator new calls per real paint.\n"
        "Target (reported, not asserted): own share at most 10 %%: %s\n",
        worstShare <= 0.10 ? "met" : "MISSED");
    return ok ? 0 : 1;
}
