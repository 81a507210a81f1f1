// A path as the build names it, made into one Windows opens: build trees on Linux are
// reached under Wine through drive Z:.
#pragma once

#include <string>

inline std::wstring WindowsPathOf(const char* built) {
    std::wstring path;
    if (built[0] == '/') path = L"Z:";
    for (const char* c = built; *c != '\0'; ++c) {
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    return path;
}
