// What the probes do to a glimwax.exe that runs beside them: wait for its first frame,
// release glyphs by clicks posted to its window, and close it as its close box does.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/main_window.h"
#include "tests/support/program_facts.h"
#include "tests/support/stopwatch.h"

namespace probe {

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

// Left clicks spread over the client area, each in a tick of its own: clicks between
// two ticks count once.
inline void ReleaseGlyphs(HWND window, int glyphs) {
    RECT client;
    GetClientRect(window, &client);
    for (int i = 0; i < glyphs; ++i) {
        int x = 20 + (i * 97) % std::max(1L, client.right - 40);
        int y = 20 + (i * 53) % std::max(1L, client.bottom - 40);
        PostClick(window, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, x, y);
        Sleep(program_facts::aTickAndAHalf);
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
