// Drives a running glimwax.exe for a long while and prints how it holds up. Runs
// under Wine beside the program, on the same display; bench/endurance starts both.
//
//   endurance_probe --seconds N [--every S] [--unix-pid PID] [--server-pid PID]
//              [--clock-ticks HZ] [--seed N]
//
// Finds the program's window, waits for its first frame, releases 100 glyphs by left
// clicks spread over the client area (a few more, which a full world ignores), then
// until N seconds have passed gives one random input every 2 to 4 seconds: Space,
// Enter, or a right click followed a tick later by a left click (one glyph out, one
// in). Input is posted to the window, as the other probes do, so it needs no focus.
// Every S seconds (default 10) a row:
//   time      seconds since the world was filled
//   rss       the resident set of the program's Wine process, VmRSS of
//             /proc/PID/status (only with --unix-pid)
//   wset      the working set the process's own counters give
//   private   its private bytes (PagefileUsage: Wine gives 0 for PrivateUsage)
//   gdi       the GDI objects it holds: GetGuiResources, or under Wine, where that
//             answers 0, the live entries of its GDI handle table, read from here
//   cpu       its user and system time over the row's interval, as a share of one
//             core, from /proc/PID/stat (only with --unix-pid; HZ default 100)
//   server    the same for the prefix's wineserver (only with --server-pid), which
//             answers every message poll of the frame loop
//   inputs    random inputs given so far
// At the end: the intervals between changes of the picture over 20 seconds (min,
// median, p95, max), whether the window still answers a message, and the exit code
// once the window is closed as its close box does. Exits 0 only if every step
// worked: the window answered and the program ended with exit code 0.
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/probe_actions.h"
#include "tests/support/command_line.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/main_window.h"
#include "tests/support/program_facts.h"
#include "tests/support/screen_copy.h"
#include "tests/support/stopwatch.h"
#include "tests/support/windows_path.h"

namespace {

constexpr DWORD timeoutMs = 20000;
constexpr int glyphs = tableSize;
constexpr double cadenceSeconds = 20.0;

// The Linux side of the program's Wine process, read through Wine's drive Z:.
struct UnixProcess {
    long pid = 0;
    long clockTicks = 100;

    // The process's file /proc/PID/`file`, opened for reading.
    FILE* OpenFile(const char* file, const wchar_t* mode) const {
        const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
        return _wfopen(WindowsPathOf(path.c_str()).c_str(), mode);
    }

    bool Open(const char* file, char* line, int size, const char* key) const {
        FILE* in = OpenFile(file, L"r");
        if (!in) return false;
        bool found = false;
        while (std::fgets(line, size, in))
            if (!key || std::strncmp(line, key, std::strlen(key)) == 0) {
                found = true;
                break;
            }
        std::fclose(in);
        return found;
    }

    // VmRSS in MiB, or -1.
    double ResidentMiB() const {
        char line[256];
        if (!pid || !Open("status", line, sizeof line, "VmRSS:")) return -1.0;
        return std::atof(line + 6) / 1024.0;
    }

    // utime + stime in seconds, or -1.
    double CpuSeconds() const {
        char line[1024];
        if (!pid || !Open("stat", line, sizeof line, nullptr)) return -1.0;
        // The command name may hold spaces; the fields after it start past its ')'.
        const char* rest = std::strrchr(line, ')');
        if (!rest) return -1.0;
        unsigned long long utime = 0, stime = 0;
        // State is field 3; utime and stime are fields 14 and 15.
        if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                        &stime) != 2)
            return -1.0;
        return static_cast<double>(utime + stime) / static_cast<double>(clockTicks);
    }

    // Whether PID is the program: its command line names glimwax.exe.
    bool IsGlimwax() const {
        FILE* in = OpenFile("cmdline", L"rb");
        if (!in) return false;
        char text[4096];
        size_t length = std::fread(text, 1, sizeof text - 1, in);
        std::fclose(in);
        for (size_t i = 0; i < length; ++i)
            if (text[i] == '\0') text[i] = ' ';
        text[length] = '\0';
        return std::strstr(text, "glimwax.exe") != nullptr;
    }
};

// The share of one core a process took since the last call; -1 for the first call
// or a figure that could not be read.
struct CpuMeter {
    UnixProcess process;
    double lastCpu = -1.0;
    double lastWall = 0.0;

    double Share() {
        double cpu = process.CpuSeconds();
        double wall = Seconds();
        double share = -1.0;
        if (cpu >= 0 && lastCpu >= 0 && wall > lastWall)
            share = (cpu - lastCpu) / (wall - lastWall) * 100.0;
        lastCpu = cpu;
        lastWall = wall;
        return share;
    }
};

struct Memory {
    double workingSetMiB = -1.0;
    double privateMiB = -1.0;
};

Memory MemoryOf(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    Memory memory;
    if (GetProcessMemoryInfo(process, &counters, sizeof counters)) {
        memory.workingSetMiB = counters.WorkingSetSize / 1048576.0;
        memory.privateMiB = counters.PagefileUsage / 1048576.0;
    }
    return memory;
}

// "   -" for a figure that could not be read.
void PrintFigure(double value, const char* format) {
    if (value < 0)
        std::printf("%8s", "-");
    else
        std::printf(format, value);
}

class Endurance {
  public:
    Endurance(HWND window, HANDLE process, UnixProcess host, UnixProcess server, unsigned seed)
        : window_(window), process_(process), host_(host), random_(seed) {
        programCpu_.process = host;
        serverCpu_.process = server;
        GetClientRect(window, &client_);
    }

    void Header() const {
        std::printf("%8s%8s%8s%8s%8s%8s%8s%8s\n", "time", "rss", "wset", "private", "gdi", "cpu",
                    "server", "inputs");
        std::printf("%8s%8s%8s%8s%8s%8s%8s%8s\n", "(s)", "(MiB)", "(MiB)", "(MiB)", "(objs)",
                    "(%core)", "(%core)", "");
    }

    // One row: the figures now, CPU over the time since the last row.
    void PrintRow(double elapsed) {
        double rss = host_.ResidentMiB();
        double cpu = programCpu_.Share();
        double server = serverCpu_.Share();
        Memory memory = MemoryOf(process_);
        gdi_objects::Source source;
        long gdi = gdi_objects::Count(process_, &source);
        if (gdi >= 0) {
            if (firstGdi_ < 0) firstGdi_ = gdi;
            lastGdi_ = gdi;
            gdiSource_ = source;
        }
        if (rss >= 0) {
            if (firstRss_ < 0) firstRss_ = rss;
            lastRss_ = rss;
        }

        std::printf("%8.0f", elapsed);
        PrintFigure(rss, "%8.1f");
        PrintFigure(memory.workingSetMiB, "%8.1f");
        PrintFigure(memory.privateMiB, "%8.1f");
        PrintFigure(static_cast<double>(gdi), "%8.0f");
        PrintFigure(cpu, "%8.0f");
        PrintFigure(server, "%8.0f");
        std::printf("%8d\n", inputs_);
        std::fflush(stdout);
    }

    // One random input: Space, Enter, or a right click and a tick later a left click.
    void RandomInput() {
        int kind = std::uniform_int_distribution<int>(0, 2)(random_);
        if (kind < 2) {
            WPARAM key = kind == 0 ? VK_SPACE : VK_RETURN;
            PostMessageW(window_, WM_KEYDOWN, key, 1);
            PostMessageW(window_, WM_KEYUP, key, 0xC0000001);
        } else {
            int x = std::uniform_int_distribution<int>(0, std::max(0L, client_.right - 1))(random_);
            int y =
                std::uniform_int_distribution<int>(0, std::max(0L, client_.bottom - 1))(random_);
            probe::PostClick(window_, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, x, y);
            Sleep(program_facts::aTickAndAHalf);
            probe::PostClick(window_, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, x, y);
        }
        ++inputs_;
    }

    // Random inputs every 2 to 4 seconds and a row every `every` seconds, for `seconds`.
    void Run(double seconds, double every) {
        double start = Seconds();
        double nextRow = 0.0;
        double nextInput = NextInputDelay();
        for (;;) {
            double elapsed = Seconds() - start;
            if (elapsed >= nextRow) {
                PrintRow(elapsed);
                nextRow += every;
            }
            if (elapsed >= seconds) break;
            if (elapsed >= nextInput) {
                RandomInput();
                nextInput = elapsed + NextInputDelay();
            }
            if (WaitForSingleObject(process_, 50) == WAIT_OBJECT_0) {
                std::printf("the program ended during the run, after %.0f s\n", elapsed);
                ended_ = true;
                return;
            }
        }
    }

    void Summary() const {
        std::printf("gdi objects (%s): %ld at the start, %ld at the end\n",
                    gdi_objects::Name(gdiSource_), firstGdi_, lastGdi_);
        if (firstRss_ >= 0)
            std::printf("resident set: %.1f MiB at the start, %.1f MiB at the end\n", firstRss_,
                        lastRss_);
    }

    bool ended() const { return ended_; }

  private:
    double NextInputDelay() { return std::uniform_real_distribution<double>(2.0, 4.0)(random_); }

    HWND window_;
    HANDLE process_;
    UnixProcess host_;
    std::mt19937 random_;
    RECT client_{};
    int inputs_ = 0;
    bool ended_ = false;
    CpuMeter programCpu_, serverCpu_;
    long firstGdi_ = -1, lastGdi_ = -1;
    double firstRss_ = -1.0, lastRss_ = -1.0;
    gdi_objects::Source gdiSource_ = gdi_objects::Source::none;
};

double Percentile(const std::vector<double>& sorted, double share) {
    std::size_t index =
        static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

// Copies the client area from the screen over and over for `seconds`, and prints
// the intervals between copies that differ from the one before. With glyphs moving
// every tick the picture changes every tick; the resolution is the time one copy
// takes, printed beside.
void Cadence(HWND window, double seconds) {
    const RECT area = ClientOnScreen(window);
    std::vector<std::uint32_t> last = CopyScreen(area);
    if (last.empty()) {
        std::printf("tick cadence: the client area is empty\n");
        return;
    }
    std::vector<double> changes;
    long copies = 0;
    double start = Seconds();
    double now = start;
    while (now - start < seconds) {
        std::vector<std::uint32_t> pixels = CopyScreen(area);
        now = Seconds();
        ++copies;
        if (pixels != last) {
            changes.push_back(now);
            last.swap(pixels);
        }
    }
    // The first change ends an interval that began before the sampling.
    std::vector<double> intervals;
    for (std::size_t i = 1; i < changes.size(); ++i)
        intervals.push_back((changes[i] - changes[i - 1]) * 1000.0);
    if (intervals.empty()) {
        std::printf("tick cadence: the picture did not change twice in %.0f s\n", seconds);
        return;
    }
    std::sort(intervals.begin(), intervals.end());
    std::printf(
        "tick cadence over %.0f s: %u intervals between picture changes, min %.1f ms, median "
        "%.1f ms, p95 %.1f ms, max %.1f ms (one screen copy: %.1f ms)\n",
        seconds, static_cast<unsigned>(intervals.size()), intervals.front(),
        Percentile(intervals, 0.5), Percentile(intervals, 0.95), intervals.back(),
        (now - start) * 1000.0 / static_cast<double>(copies));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    double seconds = static_cast<double>(NumberOption(argc, argv, L"--seconds", 0));
    double every = static_cast<double>(std::max(1L, NumberOption(argc, argv, L"--every", 10)));
    if (seconds <= 0) {
        std::printf(
            "usage: endurance_probe --seconds N [--every S] [--unix-pid PID] [--server-pid PID] "
            "[--clock-ticks HZ] [--seed N]\n");
        return 2;
    }
    UnixProcess host;
    host.pid = NumberOption(argc, argv, L"--unix-pid", 0);
    host.clockTicks = std::max(1L, NumberOption(argc, argv, L"--clock-ticks", 100));
    UnixProcess server = host;
    server.pid = NumberOption(argc, argv, L"--server-pid", 0);
    unsigned seed = static_cast<unsigned>(
        NumberOption(argc, argv, L"--seed", static_cast<long>(GetTickCount())));

    HWND window = probe::WaitForPaintedWindow(timeoutMs);
    if (!window) return 1;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE,
                    FALSE, processId);
    if (!process) {
        std::printf("cannot open the program's process (error %lu)\n", GetLastError());
        return 1;
    }
    if (host.pid && !host.IsGlimwax()) {
        std::printf("process %ld is not glimwax.exe: no rss or cpu figures\n", host.pid);
        host.pid = 0;
    }
    std::printf("endurance: %.0f s, a row every %.0f s, seed %u\n", seconds, every, seed);

    probe::ReleaseGlyphs(window, glyphs + 5);
    Endurance endurance(window, process, host, server, seed);
    endurance.Header();
    endurance.Run(seconds, every);
    endurance.Summary();
    if (endurance.ended()) {
        CloseHandle(process);
        return 1;
    }

    Cadence(window, cadenceSeconds);

    DWORD_PTR answer = 0;
    double asked = Seconds();
    bool answered =
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) != 0;
    if (answered)
        std::printf("answers a message: yes, in %.1f ms\n", (Seconds() - asked) * 1000.0);
    else
        std::printf("answers a message: NO (error %lu)\n", GetLastError());
    bool closed = probe::Close(window, process);
    CloseHandle(process);
    std::printf("verdict: %s\n",
                answered && closed ? "still answering, ended with exit code 0" : "FAILED");
    return answered && closed ? 0 : 1;
}
