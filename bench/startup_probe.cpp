// Times glimwax.exe from process start to its first painted frame, and reads its
// memory counters with a full world. Runs under Wine beside the program, on a
// display, with the wineserver already up.
//
//   startup_probe PROGRAM [--runs N] [--glyphs N]
//       Starts PROGRAM (a Windows path, or a Linux one as the build names it) N times
//       (default 5). Each run: the clock starts right before CreateProcessW; the
//       window counts as shown once a visible top-level window of
//       the program's class belongs to the new process; the first frame counts as
//       painted once the middle pixel of its client area, read back from the screen,
//       shows the window colour. With --glyphs, the last run then releases that many
//       glyphs by left clicks, one per tick, and reads the process's memory counters.
//       Each run ends by closing the window, as the close box does.
//   startup_probe --attach [--glyphs N]
//       The same clicks and closing for a program that someone else started, so that
//       it can run under /usr/bin/time.
//
// Before its window appears the desktop behind it shows at that pixel, and a window
// that has not painted yet shows no window colour either: it erases nothing.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/probe_actions.h"
#include "tests/support/command_line.h"
#include "tests/support/main_window.h"
#include "tests/support/screen_copy.h"
#include "tests/support/stopwatch.h"
#include "tests/support/windows_path.h"

namespace {

using probe::ClientMiddleOnScreen;
using probe::ReleaseGlyphs;
using probe::ScreenPixel;

constexpr DWORD timeoutMs = 20000;

// The share of client pixels that are not the window colour, as the screen shows them.
double InkedShare(HWND window) {
    const std::vector<std::uint32_t> pixels = CopyScreen(ClientOnScreen(window));
    if (pixels.empty()) return 0.0;
    const std::uint32_t backgroundPixel = PixelOf(GetSysColor(COLOR_WINDOW));
    long inked = 0;
    for (std::uint32_t pixel : pixels) inked += pixel != backgroundPixel;
    return static_cast<double>(inked) / static_cast<double>(pixels.size());
}

void PrintMemory(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) {
        std::printf("memory counters: not available (error %lu)\n", GetLastError());
        return;
    }
    std::printf("peak working set: %.1f MiB\n", counters.PeakWorkingSetSize / 1048576.0);
    std::printf("working set: %.1f MiB\n", counters.WorkingSetSize / 1048576.0);
    std::printf("peak private bytes: %.1f MiB\n", counters.PeakPagefileUsage / 1048576.0);
    std::printf("private bytes: %.1f MiB\n", counters.PagefileUsage / 1048576.0);
}

struct Timing {
    double windowMs;
    double frameMs;
    COLORREF firstSeen;  // at the middle pixel once the window was shown
    int samples;         // reads of that pixel until it showed the window colour
};

// One run: start, wait for the window and its first frame, then optionally fill the
// world and read its counters, then close.
bool Run(const wchar_t* program, int glyphs, Timing& timing) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<wchar_t> commandLine(program, program + std::wcslen(program) + 1);

    double start = Seconds();
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::printf("cannot start the program (error %lu)\n", GetLastError());
        return false;
    }
    HWND window = nullptr;
    bool painted = false;
    COLORREF windowColour = GetSysColor(COLOR_WINDOW);
    while (Seconds() - start < timeoutMs / 1000.0) {
        if (!window) {
            window = MainWindowOf(process.dwProcessId);
            if (window) timing.windowMs = (Seconds() - start) * 1000.0;
        }
        if (window) {
            COLORREF seen = ScreenPixel(ClientMiddleOnScreen(window));
            if (timing.samples++ == 0) timing.firstSeen = seen;
            if (seen == windowColour) {
                timing.frameMs = (Seconds() - start) * 1000.0;
                painted = true;
                break;
            }
        }
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    }
    if (!painted) std::printf("no painted frame within %lu ms\n", timeoutMs);

    if (painted && glyphs > 0) {
        std::printf("memory at the first frame:\n");
        PrintMemory(process.hProcess);
        ReleaseGlyphs(window, glyphs);
        std::printf("memory with %d glyphs released (%.1f%% of the client inked):\n", glyphs,
                    InkedShare(window) * 100.0);
        PrintMemory(process.hProcess);
    }
    bool closed = probe::Close(window, process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return painted && closed;
}

int Attach(int glyphs) {
    HWND window = probe::WaitForPaintedWindow(timeoutMs);
    if (!window) return 1;
    ReleaseGlyphs(window, glyphs);
    std::printf("%d glyphs released (%.1f%% of the client inked)\n", glyphs,
                InkedShare(window) * 100.0);
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int glyphs = static_cast<int>(std::max(0L, NumberOption(argc, argv, L"--glyphs", 0)));
    if (argc >= 2 && std::wcscmp(argv[1], L"--attach") == 0) return Attach(glyphs);
    if (argc < 2 || argv[1][0] == L'-') {
        std::printf(
            "usage: startup_probe PROGRAM [--runs N] [--glyphs N] | --attach [--glyphs N]\n");
        return 2;
    }
    int runs = static_cast<int>(std::max(1L, NumberOption(argc, argv, L"--runs", 5)));
    const std::wstring program = WindowsPathOf(argv[1]);

    std::vector<double> frames;
    bool ok = true;
    for (int run = 0; run < runs; ++run) {
        Timing timing = {};
        bool done = Run(program.c_str(), run == runs - 1 ? glyphs : 0, timing);
        std::printf(
            "run %d: window shown after %.1f ms, first frame painted after %.1f ms "
            "(middle pixel first %06lX, %d reads)\n",
            run + 1, timing.windowMs, timing.frameMs, static_cast<unsigned long>(timing.firstSeen),
            timing.samples);
        if (done) frames.push_back(timing.frameMs);
        ok = ok && done;
    }
    if (frames.empty()) return 1;
    std::sort(frames.begin(), frames.end());
    std::printf("start-up to first frame: median %.1f ms, min %.1f ms, max %.1f ms over %u runs\n",
                frames[frames.size() / 2], frames.front(), frames.back(),
                static_cast<unsigned>(frames.size()));
    std::printf("target (reported, not asserted): under 300 ms: %s\n",
                frames[frames.size() / 2] < 300.0 ? "met" : "MISSED");
    return ok ? 0 : 1;
}
