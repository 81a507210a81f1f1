// The main window's procedure and the double-buffered paint of the world.
#include <cstdint>

#include "app/resource.h"
#include "app/shell.h"
#include "world/frame.h"
#include "world/world.h"

namespace {

void OnPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    PaintWorld(target, client);
    EndPaint(window, &paint);
}

// The position words are signed: left of or above the client area they are negative.
void LatchLeftClick(LPARAM position) {
    clickX = static_cast<std::int16_t>(LOWORD(position));
    clickY = static_cast<std::int16_t>(HIWORD(position));
    leftClicked = 1;
}

LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    // The low word is the command; menu and accelerators differ only in the high word.
    switch (LOWORD(wParam)) {
        case IDM_ABOUT:
            DialogBoxParamW(appInstance, MAKEINTRESOURCEW(IDD_ABOUTBOX), window, AboutDialogProc,
                            0);
            return 0;
        case IDM_EXIT:
            DestroyWindow(window);
            quitRequested = 1;
            return 0;
    }
    return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
}

}  // namespace

void PaintWorld(HDC target, const RECT& client) {
    LONG width = client.right - client.left;
    LONG height = client.bottom - client.top;

    // Drawn off screen and copied in one go, so the window never shows a half-drawn tick.
    HDC memory = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ keptBitmap = SelectObject(memory, bitmap);

    HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(memory, &client, background);
    DeleteObject(background);
    // The labels and outlines in the scheme's text colour, which goes with its window
    // colour: a dark scheme keeps them readable, and the default one keeps them black.
    SetTextColor(memory, GetSysColor(COLOR_WINDOWTEXT));

    DrawWorld(memory, width, height);

    BitBlt(target, client.left, client.top, width, height, memory, 0, 0, SRCCOPY);

    SelectObject(memory, keptBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            quitRequested = 1;
            return 0;
        case WM_PAINT: OnPaint(window); return 0;
        case WM_ERASEBKGND: return 1;  // the paint covers every pixel itself
        case WM_KEYDOWN: LatchKey(wParam); break;
        case WM_COMMAND: return OnCommand(window, wParam, lParam);
        case WM_LBUTTONDOWN: LatchLeftClick(lParam); return 0;
        case WM_RBUTTONDOWN: rightClicked = 1; return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
