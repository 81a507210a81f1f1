// Finding a program's windows from outside its window procedure: the main window, its
// drop-down menus and its About box are all top-level windows of its process.
#pragma once

#include <windows.h>

#include <vector>

namespace visible_windows_detail {

struct Search {
    DWORD processId;
    const wchar_t* className;
    std::vector<HWND> found;
};

inline BOOL CALLBACK Collect(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (search->processId != 0 && owner != search->processId) return TRUE;
    if (search->className) {
        wchar_t name[64] = {};
        // Class names are matched as Windows matches them, whatever the case.
        if (!GetClassNameW(window, name, 64) || lstrcmpiW(name, search->className) != 0)
            return TRUE;
    }
    if (IsWindowVisible(window)) search->found.push_back(window);
    return TRUE;
}

}  // namespace visible_windows_detail

// The visible top-level windows of process `processId` (0: of every process) with the
// class `className` (null: of any class), topmost first.
inline std::vector<HWND> VisibleWindowsOf(DWORD processId, const wchar_t* className = nullptr) {
    visible_windows_detail::Search search{processId, className, {}};
    EnumWindows(visible_windows_detail::Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
