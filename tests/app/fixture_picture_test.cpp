// The fixture world of the picture comparison painted by the program's own paint through
// real GDI, checked here and kept as a .bmp, with the world it shows as a .json beside
// it, for the browser test, which paints the same world on a canvas and compares the two
// (tests/browser/picture.test.mjs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell.h"
#include "entities/name.h"
#include "tests/support/bmp_file.h"
#include "tests/support/paint_surface.h"
#include "tests/support/picture_world.h"
#include "tests/support/windows_path.h"
#include "world/world.h"

namespace {

constexpr int width = picture_world::pictureWidth;
constexpr int height = picture_world::pictureHeight;

struct Offset {
    int dx, dy;
};

// A pixel well inside each kind's outline, away from its edges and notches.
Offset InsideOf(const Name* glyph) {
    if (dynamic_cast<const Toskel*>(glyph)) return {0, 4};
    if (dynamic_cast<const Brimto*>(glyph)) return {0, 0};
    if (dynamic_cast<const Strovi*>(glyph)) return {0, -4};
    return {-8, 0};  // Vunsel, Gorple, Wembra: the full-height left bar
}

std::uint32_t PixelOfColour(Colour colour) {
    return PixelOf(RGB(colour.red, colour.green, colour.blue));
}

class FixturePicture : public ::testing::Test, protected PaintSurface {
  protected:
    FixturePicture() : PaintSurface(width, height) {}

    void SetUp() override {
        picture_world::BuildWorld();
        ASSERT_TRUE(Ready()) << "no DIB section";
        Paint({0, 0, width, height});
    }
    void TearDown() override { picture_world::ReleaseWorld(); }
};

// Every registered glyph shows its fill inside its outline, at the position the world
// gives it; the fan's spokes lie between radius 30 and 120 of the Brimto; and the
// picture is kept where the browser test looks for it.
TEST_F(FixturePicture, ShowsEveryGlyphAndIsKeptForTheBrowser) {
    int glyphs = 0;
    const Brimto* brimto = nullptr;
    for (Drawable* drawable : drawables) {
        const Name* glyph = dynamic_cast<const Name*>(drawable);
        if (!glyph) continue;
        ++glyphs;
        if (!brimto) brimto = dynamic_cast<const Brimto*>(glyph);
        const Offset inside = InsideOf(glyph);
        const int x = static_cast<int>(glyph->x) + inside.dx;
        const int y = static_cast<int>(glyph->y) + inside.dy;
        SCOPED_TRACE(testing::Message() << "glyph at (" << glyph->x << ", " << glyph->y << ")");
        ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height);
        EXPECT_EQ(At(x, y), PixelOfColour(glyph->fillColour));
    }
    EXPECT_EQ(glyphs, 10);
    ASSERT_NE(brimto, nullptr);

    int rayPixels = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (At(x, y) != PixelOfColour(picture_world::rayColour)) continue;
            ++rayPixels;
            const double radius = std::hypot(x - double(brimto->x), y - double(brimto->y));
            ASSERT_TRUE(radius > 29.0 && radius < 121.0)
                << "ray colour at (" << x << ", " << y << "), radius " << radius;
        }
    }
    EXPECT_GT(rayPixels, 16 * 60);

    const char* keep = std::getenv("GLIMWAX_FIXTURE_PICTURE");
    ASSERT_NE(keep, nullptr) << "GLIMWAX_FIXTURE_PICTURE names no file to keep the picture in";
    std::vector<std::uint32_t> picture(pixels, pixels + width * height);
    const std::wstring path = WindowsPathOf(keep);
    ASSERT_TRUE(WriteBmp(path, width, height, picture.data())) << "could not write " << keep;
    std::FILE* written = _wfopen(path.c_str(), L"rb");
    ASSERT_NE(written, nullptr);
    std::fseek(written, 0, SEEK_END);
    const long size = std::ftell(written);
    std::fclose(written);
    EXPECT_EQ(size, 54L + 4L * width * height);

    // Beside it, the world it shows, so that the browser test knows the picture is of
    // the world it builds itself.
    std::wstring worldPath = path.substr(0, path.size() - 4) + L".json";
    std::FILE* world = _wfopen(worldPath.c_str(), L"wb");
    ASSERT_NE(world, nullptr);
    const std::string description = picture_world::DescribeWorld();
    EXPECT_EQ(std::fwrite(description.data(), 1, description.size(), world), description.size());
    EXPECT_EQ(std::fclose(world), 0);
}

}  // namespace
