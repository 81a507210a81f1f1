// The clock the benchmarks and probes time with: the performance counter, in seconds
// from an arbitrary start. Windows only.
#pragma once

#include <windows.h>

inline double Seconds() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}
