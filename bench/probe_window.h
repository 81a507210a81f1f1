// What the probes that drive glimwax.exe from beside it share: the clock, finding
// the program's main window and its client area on the screen, releasing glyphs by
// clicks and closing the window as its close box does.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "tests/support/visible_windows.h"

namespace probe {

// The number after `name` on the command line, or `fallback` if it is not there.
inline long Option(int argc, wchar_t** argv, const wchar_t* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::wcscmp(argv[i], name) == 0) return _wtol(argv[i + 1]);
    return fallback;
}

inline double Seconds() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The visible main window of the process, or of any process if processId is 0.
inline HWND MainWindowOf(DWORD processId) {
    const std::vector<HWND> shown = VisibleWindowsOf(processId, L"GLIMWAX");
    return shown.empty() ? nullptr : shown.front();
}

// The window's client area in screen coordinates.
inline RECT ClientOnScreen(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

inline POINT ClientMiddleOnScreen(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    POINT middle = {(client.right - client.left) / 2, (client.bottom - client.top) / 2};
    ClientToScreen(window, &middle);
    return middle;
}

inline COLORREF ScreenPixel(POINT at) {
    HDC screen = GetDC(nullptr);
    COLORREF colour = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

// The main window of a program someone else started, once it shows its first frame:
// the window colour at the middle of its client area. Null if there is none within
// timeoutMs.
inline HWND WaitForPaintedWindow(DWORD timeoutMs) {
    HWND window = nullptr;
    double start = Seconds();
    while (!window && Seconds() - start < timeoutMs / 1000.0) {
        window = MainWindowOf(0);
        if (!window) Sleep(10);
    }
    if (!window) {
        std::printf("no Glimwax window within %lu ms\n", timeoutMs);
        return nullptr;
    }
    COLORREF windowColour = GetSysColor(COLOR_WINDOW);
    while (ScreenPixel(ClientMiddleOnScreen(window)) != windowColour &&
           Seconds() - start < timeoutMs / 1000.0)
        Sleep(1);
    return window;
}

inline void PostClick(HWND window, UINT down, UINT up, WPARAM buttons, int x, int y) {
    PostMessageW(window, down, buttons, MAKELPARAM(x, y));
    PostMessageW(window, up, 0, MAKELPARAM(x, y));
}

// One left click per tick: the frame loop ticks every 100 ms, and clicks between
// two ticks count once.
inline void ReleaseGlyphs(HWND window, int glyphs) {
    RECT client;
    GetClientRect(window, &client);
    for (int i = 0; i < glyphs; ++i) {
        int x = 20 + (i * 97) % std::max(1L, client.right - 40);
        int y = 20 + (i * 53) % std::max(1L, client.bottom - 40);
        PostClick(window, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, x, y);
        Sleep(150);
    }
    Sleep(300);
}

// Closes the window as its close box does and waits for the process to end; true
// if it ended with exit code 0.
inline bool Close(HWND window, HANDLE process) {
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    if (!process) return true;
    if (WaitForSingleObject(process, 10000) == WAIT_OBJECT_0) {
        DWORD code = 1;
        GetExitCodeProcess(process, &code);
        std::printf("exit code: %lu\n", code);
        return code == 0;
    }
    std::printf("the program did not end; terminated\n");
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    return false;
}

}  // namespace probe
