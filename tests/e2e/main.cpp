// The end-to-end driver: runs inside the same Wine prefix and on the same desktop as
// the program it tests. Paths may be Linux paths, as the build names them.
//   glimwax_e2e --glimwax=<path of glimwax.exe> [--artifacts=<folder>] [--storm-seed=N]
//               [--window=LEFT,TOP,WIDTHxHEIGHT] [gtest flags]
// --window: where the main window must open on this desktop (WindowPlacement); without
// it, the program's own rectangle.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "tests/e2e/harness.h"
#include "tests/support/windows_path.h"

namespace {

std::wstring Widen(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    return wide;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* seed = getenv("GLIMWAX_STORM_SEED")) e2e::stormSeed = seed;
    for (int i = 1; i < argc; ++i) {
        const char* glimwax = "--glimwax=";
        const char* artifacts = "--artifacts=";
        const char* seed = "--storm-seed=";
        const char* window = "--window=";
        if (strncmp(argv[i], glimwax, strlen(glimwax)) == 0)
            e2e::glimwaxPath = WindowsPathOf(Widen(argv[i] + strlen(glimwax)));
        else if (strncmp(argv[i], artifacts, strlen(artifacts)) == 0)
            e2e::artifactDir = WindowsPathOf(Widen(argv[i] + strlen(artifacts)));
        else if (strncmp(argv[i], seed, strlen(seed)) == 0)
            e2e::stormSeed = argv[i] + strlen(seed);
        else if (strncmp(argv[i], window, strlen(window)) == 0) {
            long left, top, width, height;
            if (sscanf(argv[i] + strlen(window), "%ld,%ld,%ldx%ld", &left, &top, &width, &height) !=
                4) {
                fprintf(stderr, "glimwax_e2e: --window=LEFT,TOP,WIDTHxHEIGHT, not %s\n", argv[i]);
                return 2;
            }
            e2e::expectedWindow = {left, top, left + width, top + height};
        }
    }
    if (e2e::glimwaxPath.empty()) {
        fprintf(stderr,
                "usage: glimwax_e2e --glimwax=PATH [--artifacts=FOLDER] [--storm-seed=N] "
                "[--window=LEFT,TOP,WIDTHxHEIGHT] [gtest flags]\n");
        return 2;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new e2e::ScreenAtFirstFailure);
    return RUN_ALL_TESTS();
}
