// A failed allocation ends the program silently: the probe (allocation_failure_probe.cpp), a GUI
// program with the program's allocation functions, is started for each request and
// watched until it ends. Every top-level and message-only window that belongs to it
// is noted; a message box from the C runtime would be one. The watch itself is checked
// by a probe that shows a window before its allocation fails. Exit code 7 would say
// that the probe ended through abort() (allocation_failure_probe.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "tests/support/windows_path.h"

namespace {

struct Watch {
    DWORD process = 0;
    std::set<std::wstring> windows;  // "class 'title'"
};

void Note(HWND window, Watch& watch) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != watch.process) return;
    wchar_t className[128] = {}, title[128] = {};
    GetClassNameW(window, className, 128);
    GetWindowTextW(window, title, 128);
    watch.windows.insert(std::wstring(className) + L" '" + title + L"'");
}

BOOL CALLBACK NoteTopLevel(HWND window, LPARAM context) {
    Note(window, *reinterpret_cast<Watch*>(context));
    return TRUE;
}

void NoteWindowsOf(Watch& watch) {
    EnumWindows(NoteTopLevel, reinterpret_cast<LPARAM>(&watch));
    for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
        Note(window, watch);
    }
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

struct Outcome {
    bool ended = false;
    DWORD exitCode = 0;
    std::set<std::wstring> windows;
};

// Runs the probe with one request, noting its windows every few milliseconds until it
// ends. Once a window is seen, `seen` is set, so that a probe waiting for it goes on.
// A probe that shows a window while none is expected, or that has not ended after a
// minute, is ended here.
Outcome RunProbe(const std::wstring& request, bool windowExpected) {
    Outcome outcome;
    const std::wstring eventName =
        L"Local\\GlimwaxAllocationProbe" + std::to_wstring(GetCurrentProcessId());
    HANDLE seen = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    EXPECT_NE(seen, nullptr);
    std::wstring commandLine =
        L"\"" + WindowsPathOf(PROBE_PATH) + L"\" \"" + request + L"\" \"" + eventName + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start the probe, error " << GetLastError();
        CloseHandle(seen);
        return outcome;
    }
    Watch watch;
    watch.process = process.dwProcessId;
    const DWORD start = GetTickCount();
    for (;;) {
        NoteWindowsOf(watch);
        if (!watch.windows.empty()) {
            SetEvent(seen);
            if (!windowExpected) break;
        }
        if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0) {
            outcome.ended = true;
            break;
        }
        if (GetTickCount() - start > 60000) break;
    }
    if (!outcome.ended) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 10000);
    }
    GetExitCodeProcess(process.hProcess, &outcome.exitCode);
    outcome.windows = watch.windows;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(seen);
    return outcome;
}

TEST(AllocationFailure, EndsTheProgramWithExitCodeThreeAndNoWindow) {
    const struct {
        const wchar_t* request;
        DWORD exitCode;
        bool window;
    } cases[] = {
        {L"new", 3, false},
        {L"new[]", 3, false},
        {L"aligned new", 3, false},
        // Only the requests that must be met end the program.
        {L"nothrow", 0, false},
        // The watch sees the probe's windows: this one it must see.
        {L"window, then new", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.request));
        const Outcome outcome = RunProbe(c.request, c.window);
        std::string windows;
        for (const std::wstring& w : outcome.windows) windows += " " + Narrow(w);
        EXPECT_TRUE(outcome.ended) << "the probe did not end by itself; its windows:" << windows;
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(!outcome.windows.empty(), c.window) << "windows:" << windows;
    }
}

}  // namespace
