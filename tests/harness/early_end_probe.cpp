// A test program that ends before its end in each of the ways that leave an exit code
// of 0, or one Wine may report as 0, behind: tools/gtest-run must fail each. One way a
// run, chosen by --gtest_filter (see CMakeLists.txt); the others are never reached.
#include <cstdlib>

#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "gtest/gtest.h"

namespace {

// Deep enough to overflow any stack long before the depth comes back round to 0; the
// block keeps each frame, and the sum keeps the call from becoming a loop.
int Deeper(volatile int depth) {
    if (depth == 0) return 0;
    volatile char block[4096];
    block[depth % 4096] = static_cast<char>(depth);
    return Deeper(depth + 1) + block[(depth * 7) % 4096];
}

}  // namespace

TEST(Ends, First) {
    SUCCEED();
}

TEST(Ends, ByExitHalfWay) {
#ifdef _WIN32
    ExitProcess(0);
#else
    std::exit(0);
#endif
}

TEST(Ends, ByStackOverflow) {
    EXPECT_NE(Deeper(1), 0);
}

TEST(Ends, ByUnderscoreExit) {
    _exit(0);
}

TEST(Ends, ByFailedAssertion) {
    EXPECT_EQ(1 + 1, 3) << "planted";
}

TEST(Ends, Last) {
    SUCCEED();
}
