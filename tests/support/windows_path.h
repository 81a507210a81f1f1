// A path as the build or a script on Linux names it, made into one Windows opens:
// build trees on Linux are reached under Wine through drive Z:. The one conversion the
// test programs and probes use; the scripts that start them pass Linux paths.
#pragma once

#include <string>

inline std::wstring WindowsPathOf(const std::wstring& unixPath) {
    std::wstring path;
    if (!unixPath.empty() && unixPath[0] == L'/') path = L"Z:";
    for (const wchar_t c : unixPath) path += c == L'/' ? L'\\' : c;
    return path;
}

// A path the build wrote into the program, one byte a character.
inline std::wstring WindowsPathOf(const char* built) {
    std::wstring wide;
    for (const char* c = built; *c != '\0'; ++c)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return WindowsPathOf(wide);
}
