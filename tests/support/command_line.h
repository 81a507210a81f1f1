// The one reader of a number on a command line, for the benchmarks' and probes'
// options of the form `--name N`, from main's or wmain's arguments.
#pragma once

#include <cstdlib>
#include <cwchar>
#include <string_view>

// The number after `name`, or `fallback` if `name` is not there or ends the line; what
// is not a number reads as 0.
template <typename Char>
long NumberOption(int argc, Char** argv, const Char* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::basic_string_view<Char>(argv[i]) != name) continue;
        if constexpr (sizeof(Char) == sizeof(char))
            return std::strtol(argv[i + 1], nullptr, 10);
        else
            return std::wcstol(argv[i + 1], nullptr, 10);
    }
    return fallback;
}
