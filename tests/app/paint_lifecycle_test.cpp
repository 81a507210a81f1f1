// The paint's GDI objects held to Windows' rules, where Wine forgives: the real
// PaintWorld, the glyphs' and the fans' drawing inside it, with every GDI call of this
// program recorded and checked as it is made (tests/support/gdi_lifecycle.h). Wine
// quietly defers deleting a bitmap still selected into a DC until the DC goes, so no
// count of objects moves; Windows refuses that deletion, and the bitmap leaks at every
// paint. The record sees the call itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell.h"
#include "tests/support/dib_section.h"
#include "tests/support/fixture_world.h"
#include "tests/support/gdi_lifecycle.h"
#include "tests/support/paint_target.h"
#include "world/world.h"

namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += "\n  " + line;
    return all;
}

class PaintLifecycle : public PaintTarget {};

TEST_F(PaintLifecycle, EveryObjectOfThePaintIsDeletedOnceUnselectedAndNothingElse) {
    constexpr int paints = 3;
    for (const PaintCase& c : paintCases) {
        SCOPED_TRACE(c.name);
        fixture::BuildWorld(c.glyphs);
        std::vector<std::string> faults;
        int made = 0;
        {
            gdi_lifecycle::Recorder record;
            ASSERT_EQ(record.Unrecorded(), std::vector<std::string>{})
                << "GDI calls that the record would not see";
            // Ticks between the paints move the glyphs and step the fans.
            for (int i = 0; i < paints; ++i) {
                fixture::Tick();
                PaintWorld(target, c.client);
            }
            faults = record.Finish();
            made = record.MadeCount();
        }
        EXPECT_TRUE(faults.empty()) << Lines(faults);
        // Its memory DC, bitmap and brush: the record saw the paint.
        EXPECT_EQ(made, 3 * paints);
        fixture::ClearWorld();
    }
}

// Small paints with one fault each, through the same record: each fault is named,
// though Wine lets every one of them pass.
HGDIOBJ leftOver = nullptr;

TEST_F(PaintLifecycle, TheRecordNamesEachFault) {
    struct Case {
        const char* name;
        void (*paint)(HDC target);
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {"a bitmap deleted while selected, then its DC",
         [](HDC target) {
             HDC memory = CreateCompatibleDC(target);
             HBITMAP bitmap = CreateCompatibleBitmap(target, 8, 8);
             SelectObject(memory, bitmap);
             DeleteObject(bitmap);
             DeleteDC(memory);
         },
         {"call 4: DeleteObject of the bitmap of CreateCompatibleBitmap #2 while it is selected "
          "into the DC of CreateCompatibleDC #1: Windows refuses it and the bitmap leaks",
          "call 5: DeleteDC of the DC of CreateCompatibleDC #1 while it holds the bitmap of "
          "CreateCompatibleBitmap #2, not the bitmap it started with"}},
        {"a brush deleted twice",
         [](HDC target) {
             HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
             RECT all = {0, 0, 4, 4};
             FillRect(target, &all, brush);
             DeleteObject(brush);
             DeleteObject(brush);
         },
         {"call 4: DeleteObject of the brush of CreateSolidBrush #1 a second time"}},
        {"a stock object deleted",
         [](HDC) { DeleteObject(GetStockObject(DC_PEN)); },
         {"call 1: DeleteObject of stock object 19, which was not made here"}},
        {"a brush never deleted",
         [](HDC) { leftOver = CreateSolidBrush(RGB(4, 5, 6)); },
         {"call 2: the brush of CreateSolidBrush #1 is never deleted"}},
        {"the DC handed over left holding a deleted brush",
         [](HDC target) {
             HBRUSH brush = CreateSolidBrush(RGB(7, 8, 9));
             SelectObject(target, brush);
             DeleteObject(brush);
         },
         {"call 3: DeleteObject of the brush of CreateSolidBrush #1 while it is selected into "
          "the DC handed over (#1): Windows refuses it and the brush leaks",
          "call 4: the DC handed over (#1) ends holding the brush of CreateSolidBrush #1 in "
          "place of its brush"}},
        {"a DC used after its deletion",
         [](HDC target) {
             HDC memory = CreateCompatibleDC(target);
             DeleteDC(memory);
             BitBlt(target, 0, 0, 4, 4, memory, 0, 0, SRCCOPY);
         },
         {"call 3: BitBlt uses the DC of CreateCompatibleDC #1 after its DeleteDC"}},
    };
    const HGDIOBJ targetBrush = GetCurrentObject(target, OBJ_BRUSH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> faults;
        {
            gdi_lifecycle::Recorder record;
            c.paint(target);
            faults = record.Finish();
        }
        EXPECT_EQ(faults, c.faults) << Lines(faults);
        SelectObject(target, targetBrush);
        if (leftOver) DeleteObject(leftOver);
        leftOver = nullptr;
    }
}

}  // namespace
