// Drawing call sequences, read from the recording GDI stand-ins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entities/name.h"
#include "entities/ray_fan.h"
#include "platform/gdi_log.h"
#include "tests/entities/glyph_test_support.h"
#include "tests/support/scripted_random.h"

namespace {

using Log = std::vector<std::string>;

// The sixteen spokes of a fan at x 100, y 100 with phase 0, from inner to outer end.
// Spokes 4, 8 and 12 are a hair past their right angles, and truncation toward zero
// turns 129.99... into 129 and -19.99... into -19.
const Log spokesAt100Phase0 = {
    "MoveToEx(dc1, 130, 100, null)", "LineTo(dc1, 220, 100)",  // spoke 0
    "MoveToEx(dc1, 127, 111, null)", "LineTo(dc1, 210, 145)",
    "MoveToEx(dc1, 121, 121, null)", "LineTo(dc1, 184, 184)",
    "MoveToEx(dc1, 111, 127, null)", "LineTo(dc1, 145, 210)",
    "MoveToEx(dc1, 99, 129, null)",  "LineTo(dc1, 99, 219)",  // spoke 4
    "MoveToEx(dc1, 88, 127, null)",  "LineTo(dc1, 54, 210)",
    "MoveToEx(dc1, 78, 121, null)",  "LineTo(dc1, 15, 184)",
    "MoveToEx(dc1, 72, 111, null)",  "LineTo(dc1, -10, 145)",
    "MoveToEx(dc1, 70, 99, null)",   "LineTo(dc1, -19, 99)",  // spoke 8
    "MoveToEx(dc1, 72, 88, null)",   "LineTo(dc1, -10, 54)",
    "MoveToEx(dc1, 78, 78, null)",   "LineTo(dc1, 15, 15)",
    "MoveToEx(dc1, 88, 72, null)",   "LineTo(dc1, 54, -10)",
    "MoveToEx(dc1, 100, 70, null)",  "LineTo(dc1, 100, -19)",  // spoke 12
    "MoveToEx(dc1, 111, 72, null)",  "LineTo(dc1, 145, -10)",
    "MoveToEx(dc1, 121, 78, null)",  "LineTo(dc1, 184, 15)",
    "MoveToEx(dc1, 127, 88, null)",  "LineTo(dc1, 210, 54)",
};

std::string PolygonLine(const std::vector<POINT>& outline, int x, int y) {
    std::string line = "Polygon(dc1, " + std::to_string(outline.size()) + ", [";
    for (std::size_t i = 0; i < outline.size(); ++i) {
        if (i) line += ' ';
        line +=
            "(" + std::to_string(outline[i].x + x) + "," + std::to_string(outline[i].y + y) + ")";
    }
    return line + "])";
}

Log Concat(Log head, const Log& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

int Count(const Log& log, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : log) n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

class Drawing : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildOutlines();
        platform::gdiLog.clear();
    }
    // A test may set the extent motion wraps at; the next one gets it back whatever
    // happened.
    void TearDown() override {
        platform::gdiLog.clear();
        worldWidth = savedWidth;
        worldHeight = savedHeight;
    }

    const std::uint32_t savedWidth = worldWidth, savedHeight = worldHeight;

    HDC dc = platform::FakeDeviceContext(1);
};

TEST_F(Drawing, NameDrawsFilledOutlineEdgedInTheTextColourThenLabel) {
    std::unique_ptr<Name> glyph(NewZeroed<Toskel>(50, 40, Packed(90, 30)));
    glyph->fillColour = {0x12, 0x34, 0x56};
    glyph->Draw(dc);
    const Log expected = {
        "GetStockObject(19)",
        "SelectObject(dc1, stock19)",
        "GetStockObject(18)",
        "SelectObject(dc1, stock18)",
        "SetDCBrushColor(dc1, 563412)",
        "GetTextColor(dc1)",
        "SetDCPenColor(dc1, 000000)",
        "Polygon(dc1, 7, [(30,60) (40,40) (50,60) (46,60) (45,56) (35,56) (34,60)])",
        "SetBkMode(dc1, 1)",
        "TextOutW(dc1, 51, 50, \"Toskel\", 6)",
    };
    EXPECT_EQ(expected, platform::gdiLog);
}

// Near the top-left corner the outline reaches negative coordinates; nothing wraps.
TEST_F(Drawing, EveryKindDrawsItsOutlineAndLabelAtItsPosition) {
    const auto& outlines = ExpectedOutlines();
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(outlines[k].kind);
        Name glyph(5, 5, 0, outlineTables[k].pixels, outlineTables[k].vertexCount,
                   outlineTables[k].label);
        platform::gdiLog.clear();
        glyph.Draw(dc);
        ASSERT_EQ(10u, platform::gdiLog.size());
        EXPECT_EQ(PolygonLine(outlines[k].pixels, 5, 5), platform::gdiLog[7]);
        EXPECT_EQ("TextOutW(dc1, 16, 5, \"" + std::string(outlines[k].kind) + "\", 6)",
                  platform::gdiLog[9]);
    }
}

// A dark scheme's paint sets a light text colour: the outline takes it, as the label
// does from the same device context; the fill and the fan keep their own colours, and
// the glyph leaves the text colour as it found it.
TEST_F(Drawing, OutlinesFollowTheDeviceContextsTextColour) {
    struct Case {
        const char* name;
        COLORREF text;
        const char* pen;
    };
    const Case cases[] = {
        {"white text", RGB(255, 255, 255), "SetDCPenColor(dc1, FFFFFF)"},
        {"yellow text", RGB(255, 255, 0), "SetDCPenColor(dc1, 00FFFF)"},
        {"black text", RGB(0, 0, 0), "SetDCPenColor(dc1, 000000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRandom colours{300, 513, 32767};  // ray colour (44, 1, 255)
        std::unique_ptr<Brimto> glyph(NewZeroed<Brimto>(100, 100, Packed(0, 0)));
        glyph->fillColour = {0xff, 0x80, 0x00};
        SetTextColor(dc, c.text);
        platform::gdiLog.clear();
        glyph->Draw(dc);
        ASSERT_GE(platform::gdiLog.size(), 13u);
        EXPECT_EQ("SetDCBrushColor(dc1, 0080FF)", platform::gdiLog[4]);
        EXPECT_EQ(c.pen, platform::gdiLog[6]);
        EXPECT_EQ("SetDCPenColor(dc1, FF012C)", platform::gdiLog[12]) << "the fan's own colour";
        EXPECT_EQ(0, Count(platform::gdiLog, "SetTextColor"));
        EXPECT_EQ(c.text, GetTextColor(dc));
    }
}

// Records the call so the order against the glyph's own calls shows in the log.
struct RecordingDrawable : Drawable {
    void Draw(HDC) override { platform::gdiLog.push_back("chained"); }
};

TEST_F(Drawing, NoLabelNoTextAndTheChainedDrawableLast) {
    std::unique_ptr<Name> glyph(NewZeroed<Gorple>(20, 30, 0));
    RecordingDrawable chained;
    glyph->label = nullptr;
    glyph->chainedDrawable = &chained;
    glyph->Draw(dc);
    EXPECT_EQ(0, Count(platform::gdiLog, "SetBkMode"));
    EXPECT_EQ(0, Count(platform::gdiLog, "TextOutW"));
    ASSERT_FALSE(platform::gdiLog.empty());
    EXPECT_EQ("chained", platform::gdiLog.back());
    EXPECT_EQ(1, Count(platform::gdiLog, "Polygon(dc1, 12,"));
}

TEST_F(Drawing, BrimtoDrawsOutlineLabelThenSixteenSpokesInItsColour) {
    ScriptedRandom colours{300, 513, 32767};  // ray colour (44, 1, 255)
    std::unique_ptr<Brimto> glyph(NewZeroed<Brimto>(100, 100, Packed(0, 0)));
    glyph->fillColour = {0xff, 0x80, 0x00};
    glyph->Draw(dc);
    const Log expected = Concat(
        {
            "GetStockObject(19)",
            "SelectObject(dc1, stock19)",
            "GetStockObject(18)",
            "SelectObject(dc1, stock18)",
            "SetDCBrushColor(dc1, 0080FF)",
            "GetTextColor(dc1)",
            "SetDCPenColor(dc1, 000000)",
            "Polygon(dc1, 6, [(90,90) (100,90) (110,95) (110,105) (100,110) (90,110)])",
            "SetBkMode(dc1, 1)",
            "TextOutW(dc1, 111, 100, \"Brimto\", 6)",
            "GetStockObject(19)",
            "SelectObject(dc1, stock19)",
            "SetDCPenColor(dc1, FF012C)",
        },
        spokesAt100Phase0);
    EXPECT_EQ(expected, platform::gdiLog);
}

TEST_F(Drawing, FanSpokesRunFromRadius30To120) {
    std::uint32_t y = 100, x = 100;
    Rays fan(&y, &x);
    fan.rayColour = {1, 2, 3};
    fan.Draw(dc);
    const Log expected =
        Concat({"GetStockObject(19)", "SelectObject(dc1, stock19)", "SetDCPenColor(dc1, 030201)"},
               spokesAt100Phase0);
    EXPECT_EQ(expected, platform::gdiLog);
}

// At every one of the eight phases the accumulated angle stops after sixteen spokes.
TEST_F(Drawing, FanDrawsSixteenSpokesAtEveryPhase) {
    std::uint32_t y = 300, x = 400;
    Rays fan(&y, &x);
    std::uint32_t now = 1000;
    fan.RunOnce(now);
    for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE("phase " + std::to_string(fan.phase));
        platform::gdiLog.clear();
        fan.Draw(dc);
        EXPECT_EQ(16, Count(platform::gdiLog, "MoveToEx"));
        EXPECT_EQ(16, Count(platform::gdiLog, "LineTo"));
        now += 500;
        fan.RunOnce(now);
    }
    EXPECT_EQ(0.0, fan.phase);
}

// The fan reads its owner's position at every draw, also right after a wrap.
TEST_F(Drawing, SpokesFollowTheOwnerAsItMoves) {
    worldWidth = 1000;
    worldHeight = 600;
    ScriptedRandom colours{0, 0, 0};
    std::unique_ptr<Brimto> glyph(NewZeroed<Brimto>(300, 995, Packed(90, 50)));
    glyph->RunOnce(1000);
    glyph->RunOnce(1200);  // 10 px to the right: past the edge to x 5
    ASSERT_EQ(5u, glyph->x);
    glyph->Draw(dc);
    EXPECT_EQ(1, Count(platform::gdiLog, "MoveToEx(dc1, 35, 300, null)"));
    EXPECT_EQ(1, Count(platform::gdiLog, "LineTo(dc1, 125, 300)"));
    // Spoke 8 reaches beyond the left edge and stays there.
    EXPECT_EQ(1, Count(platform::gdiLog, "LineTo(dc1, -114, 299)"));
}

}  // namespace
