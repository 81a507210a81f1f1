// A Windows GUI program like glimwax.exe, with its allocation functions, that makes one
// allocation fail the way the program's own would end it. The command line names the
// request:
//   new, new[], aligned new   the request cannot be met: the program must end here,
//                             with exit code 3 and no window;
//   nothrow                   the same request with std::nothrow: null, and exit code 0;
//   window, then new          first a visible top-level window, kept until the event
//                             named by the second argument is set, then the failing new.
// Exit code 1: the failing request returned. Exit code 7: the program ended through
// abort(), which on Windows may show a message box; Wine's shows none, so the probe
// catches abort's signal itself.
#include <windows.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

namespace {

// Larger than the address space a program gets, on either architecture.
volatile std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
void* volatile kept = nullptr;

extern "C" void EndedThroughAbort(int) {
    std::_Exit(7);
}

void ShowAWindowUntilSeen(const wchar_t* eventName) {
    HWND window = CreateWindowExW(0, L"Static", L"probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) ExitProcess(4);
    HANDLE seen = OpenEventW(SYNCHRONIZE, FALSE, eventName);
    if (seen == nullptr) ExitProcess(5);
    // Serve the window while the watcher looks for it.
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &seen, FALSE, 30000, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) break;
        if (woken != WAIT_OBJECT_0 + 1) ExitProcess(6);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::signal(SIGABRT, EndedThroughAbort);
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::wstring request = count > 1 ? arguments[1] : L"";
    if (request == L"new") {
        kept = ::operator new(huge);
    } else if (request == L"new[]") {
        kept = ::operator new[](huge);
    } else if (request == L"aligned new") {
        kept = ::operator new(huge, std::align_val_t{64});
    } else if (request == L"nothrow") {
        return ::operator new(huge, std::nothrow) == nullptr ? 0 : 1;
    } else if (request == L"window, then new" && count > 2) {
        ShowAWindowUntilSeen(arguments[2]);
        kept = ::operator new(huge);
    } else {
        return 2;
    }
    return 1;
}
