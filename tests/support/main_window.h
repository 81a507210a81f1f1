// Finding glimwax.exe's main window from another program and where its client area
// lies on the screen: the e2e driver and the probes, which watch the program from
// beside it.
#pragma once

#include <windows.h>

#include <vector>

#include "tests/support/visible_windows.h"

// The visible main window of the process, or of any process if processId is 0; null if
// none shows.
inline HWND MainWindowOf(DWORD processId) {
    const std::vector<HWND> shown = VisibleWindowsOf(processId, L"GLIMWAX");
    return shown.empty() ? nullptr : shown.front();
}

// The window's client area in screen coordinates.
inline RECT ClientOnScreen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}
