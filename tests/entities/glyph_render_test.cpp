// Every kind drawn through real GDI into a 32-bit DIB section and read back: fill
// inside, black on the edge, background outside and in the notches, the label's ink
// from x + 11 on, and a Brimto's spokes between radius 30 and 120.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "entities/name.h"
#include "tests/support/bmp_file.h"
#include "tests/support/dib_section.h"
#include "tests/support/scripted_random.h"

namespace {

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb& other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

constexpr int width = 1000;
constexpr int height = 300;
constexpr Rgb background = {200, 220, 240};
constexpr Rgb black = {0, 0, 0};
constexpr Rgb white = {255, 255, 255};
constexpr Rgb rayColour = {0, 160, 0};

struct Offset {
    int dx, dy;
};

// Which pixels of a kind must show what, GDI's and both pictures' rows of the table the
// browser's tests read too.
struct Probe {
    const char* kind;
    const char* what;      // inside, edge or outside
    const char* pictures;  // both, gdi or canvas
    std::vector<Offset> offsets;
};

const std::vector<Probe>& Probes() {
    static const std::vector<Probe> probes = {
#define GLYPH_PROBES(kind, what, pictures, ...) {#kind, #what, #pictures, {__VA_ARGS__}},
#include "tests/support/glyph_probes.inc"
#undef GLYPH_PROBES
    };
    return probes;
}

std::vector<Offset> ProbesOf(const std::string& kind, const std::string& what) {
    std::vector<Offset> offsets;
    for (const Probe& probe : Probes()) {
        if (kind != probe.kind || what != probe.what || std::string(probe.pictures) == "canvas")
            continue;
        offsets.insert(offsets.end(), probe.offsets.begin(), probe.offsets.end());
    }
    return offsets;
}

// Where each kind is drawn, in what colour, and which of its pixels must show what.
struct KindLayout {
    const char* kind;
    std::uint32_t x, y;
    Rgb fill;
    std::vector<Offset> inside;   // fill colour
    std::vector<Offset> edge;     // black
    std::vector<Offset> outside;  // background, notches included
};

const std::vector<KindLayout>& Layouts() {
    static const std::vector<KindLayout> layouts = [] {
        struct Place {
            const char* kind;
            std::uint32_t x, y;
            Rgb fill;
        };
        const Place places[] = {
            {"Toskel", 40, 60, {230, 40, 40}},   {"Brimto", 850, 150, {250, 200, 20}},
            {"Vunsel", 180, 60, {40, 90, 230}},  {"Gorple", 320, 60, {160, 60, 200}},
            {"Wembra", 460, 60, {240, 130, 30}}, {"Strovi", 600, 60, {30, 180, 200}},
        };
        std::vector<KindLayout> all;
        for (const Place& place : places) {
            all.push_back({place.kind, place.x, place.y, place.fill, ProbesOf(place.kind, "inside"),
                           ProbesOf(place.kind, "edge"), ProbesOf(place.kind, "outside")});
        }
        return all;
    }();
    return layouts;
}

std::unique_ptr<Name> Make(const std::string& kind, std::uint32_t y, std::uint32_t x) {
    if (kind == "Toskel") return std::make_unique<Toskel>(y, x, 0);
    if (kind == "Brimto") return std::make_unique<Brimto>(y, x, 0);
    if (kind == "Vunsel") return std::make_unique<Vunsel>(y, x, 0);
    if (kind == "Gorple") return std::make_unique<Gorple>(y, x, 0);
    if (kind == "Wembra") return std::make_unique<Wembra>(y, x, 0);
    return std::make_unique<Strovi>(y, x, 0);
}

// A top-down 32-bit DIB section selected into a memory device context, as the
// paint's off-screen context: default font, text colour and alignment.
class Canvas {
  public:
    Canvas() {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateTopDownDib(dc_, width, height, &bits_);
        if (dc_ && bitmap_) previous_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas() {
        if (previous_) SelectObject(dc_, previous_);
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const { return dc_ && bitmap_ && bits_ && previous_; }
    HDC dc() const { return dc_; }

    void Clear(Rgb colour) {
        GdiFlush();
        const std::uint32_t pixel = PixelOf(RGB(colour.red, colour.green, colour.blue));
        for (int i = 0; i < width * height; ++i) bits_[i] = pixel;
    }
    Rgb At(int x, int y) const {
        GdiFlush();
        std::uint32_t value = bits_[y * width + x];
        return {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                static_cast<int>(value & 0xff)};
    }
    std::vector<std::uint32_t> Snapshot() const {
        GdiFlush();
        return std::vector<std::uint32_t>(bits_, bits_ + width * height);
    }

  private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// The folder that takes the pictures of failed tests, from GLIMWAX_ARTIFACTS (CTest
// sets it); empty if none is given.
std::string ArtifactFolder() {
    const char* folder = std::getenv("GLIMWAX_ARTIFACTS");
    return folder ? folder : "";
}

// GLIMWAX_KEEP_PICTURES=1 keeps the picture of every test, passed or failed.
bool KeepEveryPicture() {
    const char* keep = std::getenv("GLIMWAX_KEEP_PICTURES");
    return keep && std::string(keep) == "1";
}

class GlyphRendering : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(canvas.ok()) << "no DIB section";
        BuildOutlines();
    }

    // The canvas as the test left it, for a failed test or when asked. Where it
    // cannot be written is said, but is no failure of the drawing.
    void TearDown() override {
        const std::string folder = ArtifactFolder();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string path = folder + "/" + test->name() + ".bmp";
        if (!canvas.ok() || !(HasFailure() || KeepEveryPicture())) {
            if (!folder.empty()) DeleteFileA(path.c_str());  // from an earlier run
            return;
        }
        if (folder.empty()) {
            printf("set GLIMWAX_ARTIFACTS to a folder to keep the picture of this test\n");
            return;
        }
        CreateDirectoryA(folder.c_str(), nullptr);  // it may be there already
        if (WriteBmp(path, width, height, canvas.Snapshot().data()))
            printf("picture: %s\n", path.c_str());
        else
            printf("could not write the picture %s\n", path.c_str());
    }

    // All six kinds, with or without their labels, on a fresh background.
    std::vector<std::uint32_t> DrawAll(bool labels) {
        canvas.Clear(background);
        for (const KindLayout& layout : Layouts()) {
            ScriptedRandom colours{rayColour.red, rayColour.green, rayColour.blue};
            std::unique_ptr<Name> glyph = Make(layout.kind, layout.y, layout.x);
            glyph->fillColour = {static_cast<std::uint8_t>(layout.fill.red),
                                 static_cast<std::uint8_t>(layout.fill.green),
                                 static_cast<std::uint8_t>(layout.fill.blue)};
            if (!labels) glyph->label = nullptr;
            glyph->Draw(canvas.dc());
        }
        return canvas.Snapshot();
    }

    Canvas canvas;
};

TEST_F(GlyphRendering, FillInsideBlackEdgeBackgroundOutside) {
    DrawAll(true);
    for (const KindLayout& layout : Layouts()) {
        SCOPED_TRACE(layout.kind);
        auto check = [&](const std::vector<Offset>& offsets, Rgb expected, const char* what) {
            for (const Offset& o : offsets) {
                SCOPED_TRACE(std::string(what) + " at offset (" + std::to_string(o.dx) + ", " +
                             std::to_string(o.dy) + ")");
                EXPECT_EQ(expected, canvas.At(layout.x + o.dx, layout.y + o.dy));
            }
        };
        // A kind misspelt in the table would leave its probes out.
        ASSERT_FALSE(layout.inside.empty() || layout.edge.empty() || layout.outside.empty());
        check(layout.inside, layout.fill, "inside");
        check(layout.edge, black, "edge");
        check(layout.outside, background, "outside");
    }
}

// The label is what the text adds to the picture: ink from x + 11 on, none left of
// it, and no background painted behind it.
TEST_F(GlyphRendering, LabelInkStartsElevenPixelsRightOfThePosition) {
    std::vector<std::uint32_t> withLabels = DrawAll(true);
    std::vector<std::uint32_t> without = DrawAll(false);
    for (const KindLayout& layout : Layouts()) {
        SCOPED_TRACE(layout.kind);
        const int x = static_cast<int>(layout.x), y = static_cast<int>(layout.y);
        int left = width, top = height, inked = 0, white = 0;
        for (int row = y - 20; row < y + 40; ++row) {
            for (int column = x - 30; column < x + 110; ++column) {
                std::uint32_t value = withLabels[row * width + column];
                if (value == without[row * width + column]) continue;
                ++inked;
                if (value == 0xffffffu || value == 0xffffffffu) ++white;
                if (column < left) left = column;
                if (row < top) top = row;
            }
        }
        EXPECT_GT(inked, 20) << "no label drawn";
        EXPECT_GE(left, x + 11) << "ink left of x + 11";
        EXPECT_LE(left, x + 14) << "label starts too far right";
        EXPECT_GE(top, y) << "ink above the position";
        EXPECT_EQ(0, white) << "the label painted its background";
    }
}

// The fan of the Brimto: spokes in the ray colour along all sixteen directions from
// radius 30 to 120, and nothing of it inside 30 or beyond 120.
TEST_F(GlyphRendering, BrimtoSpokesRunFromRadius30To120) {
    DrawAll(true);
    const KindLayout& brimto = Layouts()[1];
    const double ox = brimto.x, oy = brimto.y;

    int rayPixels = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            if (!(canvas.At(column, row) == rayColour)) continue;
            ++rayPixels;
            double distance = std::hypot(column - ox, row - oy);
            if (distance < 29.0 || distance > 121.0) {
                ADD_FAILURE() << "ray colour at (" << column << ", " << row << "), radius "
                              << distance;
                return;
            }
        }
    }
    EXPECT_GT(rayPixels, 16 * 60);  // a diagonal 90 px spoke covers 64 pixels

    // Along each spoke the line passes within a pixel of the exact direction.
    double angle = 0.0;
    for (int spoke = 0; spoke < 16; ++spoke, angle += 0.3927) {
        for (double radius : {32.0, 60.0, 90.0, 118.0}) {
            SCOPED_TRACE("spoke " + std::to_string(spoke) + " at radius " + std::to_string(radius));
            int cx = static_cast<int>(std::lround(ox + radius * std::cos(angle)));
            int cy = static_cast<int>(std::lround(oy + radius * std::sin(angle)));
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = canvas.At(cx + dx, cy + dy) == rayColour;
            EXPECT_TRUE(found);
        }
    }
}

// A glyph at (5, 5) reaches past the top-left corner; the device clips it and
// nothing appears at the opposite edges.
TEST_F(GlyphRendering, OutlinePastTheCornerIsClippedNotWrapped) {
    canvas.Clear(background);
    Strovi glyph(5, 5, 0);
    glyph.fillColour = {230, 40, 40};
    glyph.label = nullptr;
    glyph.Draw(canvas.dc());
    EXPECT_EQ((Rgb{230, 40, 40}), canvas.At(0, 0));
    EXPECT_EQ((Rgb{230, 40, 40}), canvas.At(0, 5));
    EXPECT_EQ(black, canvas.At(15, 0));  // the right edge, x + 10
    EXPECT_EQ(background, canvas.At(16, 0));
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("pixel " + std::to_string(i) + " along the far edges");
        EXPECT_EQ(background, canvas.At(width - 1 - i, i));
        EXPECT_EQ(background, canvas.At(i, height - 1));
        EXPECT_EQ(background, canvas.At(width - 1, i));
    }
}

}  // namespace
