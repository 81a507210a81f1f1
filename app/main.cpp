// Start-up and the frame loop of glimwax.exe.
#include <time.h>

#include <cstdint>

#include "app/resource.h"
#include "app/shell.h"
#include "entities/name.h"
#include "world/frame.h"
#include "world/world.h"

void RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass;
    windowClass.cbSize = sizeof windowClass;
    // A new width or height invalidates the whole client area: the picture is
    // always drawn whole, and the extent follows the client size.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_GLIMWAX));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDC_GLIMWAX);
    windowClass.lpszClassName = windowClassName;
    windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_SMALL));
    RegisterClassExW(&windowClass);
}

namespace {

// One axis of FitWithin: [start, start + length) moved into [low, high), then cut to it.
void FitSpan(LONG& start, LONG& length, LONG low, LONG high) {
    if (start + length > high) start = high - length;
    if (start < low) start = low;
    if (start + length > high) length = high - start;
}

}  // namespace

RECT FitWithin(const RECT& asked, const RECT& work) {
    if (IsRectEmpty(&work)) return asked;
    LONG x = asked.left, width = asked.right - asked.left;
    LONG y = asked.top, height = asked.bottom - asked.top;
    FitSpan(x, width, work.left, work.right);
    FitSpan(y, height, work.top, work.bottom);
    return {x, y, x + width, y + height};
}

RECT MainWindowRect() {
    const RECT asked = {mainWindowX, mainWindowY, mainWindowX + mainWindowWidth,
                        mainWindowY + mainWindowHeight};
    MONITORINFO monitor;
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromRect(&asked, MONITOR_DEFAULTTONEAREST), &monitor)) return asked;
    return FitWithin(asked, monitor.rcWork);
}

void RunFrameLoop(HACCEL accelerators) {
    if (quitRequested) return;
    MSG message;
    for (;;) {
        // Poll, never wait: the world has to keep moving while the queue is empty.
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // Only the window procedure ends the program; a WM_QUIT alone does not.
        if (quitRequested) return;

        if (RunDueTick(platform::GetTickCount())) {
            InvalidateRect(mainWindow, nullptr, TRUE);
            UpdateWindow(mainWindow);
        }
        if (quitRequested) return;
    }
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, PWSTR commandLine, int show) {
    (void)previousInstance;
    (void)commandLine;

    platform::srand(static_cast<unsigned>(static_cast<std::uint32_t>(_time64(nullptr))));
    StartWorld();
    BuildOutlines();
    LoadStringW(instance, IDS_APP_TITLE, windowTitle, textBufferLength);
    LoadStringW(instance, IDC_GLIMWAX, windowClassName, textBufferLength);
    RegisterMainWindowClass(instance);
    appInstance = instance;

    const RECT place = MainWindowRect();
    HWND window = CreateWindowExW(0, windowClassName, windowTitle, WS_OVERLAPPEDWINDOW, place.left,
                                  place.top, place.right - place.left, place.bottom - place.top,
                                  nullptr, nullptr, instance, nullptr);
    if (!window) return 0;
    ShowWindow(window, show);
    UpdateWindow(window);
    mainWindow = window;

    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_GLIMWAX));
    RunFrameLoop(accelerators);
    return 0;
}
