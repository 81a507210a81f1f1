/*
 * Builds the outline tables and compares each with the expected one at the same index: kind,
 * label, vertex count, then point by point, so both lists must keep the same order.
 */
#include <gtest/gtest.h>

#include <string>

#include "entities/name.h"
#include "tests/entities/glyph_test_support.h"

namespace {

// Narrows each character up to the terminating null, which is exact only for ASCII text.
std::string Text(LPCWSTR text) {
    std::string ascii;
    for (; *text; ++text) ascii += static_cast<char>(*text);
    return ascii;
}

TEST(BuildOutlines, GivesEveryKindItsPixelOutline) {
    BuildOutlines();
    const auto& expected = ExpectedOutlines();
    ASSERT_EQ(expected.size(), std::size(outlineTables));
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const OutlineTable& table = outlineTables[k];
        SCOPED_TRACE(table.kind);
        EXPECT_STREQ(expected[k].kind, table.kind);
        EXPECT_EQ(expected[k].kind, Text(table.label));
        // Fatal on a mismatch, because the loop below indexes both point lists by this count.
        ASSERT_EQ(static_cast<int>(expected[k].pixels.size()), table.vertexCount);
        for (int i = 0; i < table.vertexCount; ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            EXPECT_EQ(expected[k].pixels[i].x, table.pixels[i].x);
            EXPECT_EQ(expected[k].pixels[i].y, table.pixels[i].y);
        }
    }
}

}  // namespace
