// Golden images: small pictures written by the plug-in, rendered and
// compared with the PNGs in tests/data/render-goldens. A pixel differs when
// one of its channels is off by more than kChannelTolerance; a picture
// passes while at most kDifferingBudget of its pixels differ, which absorbs
// small changes in cairo's antialiasing. The pictures hold no text, whose
// look depends on the fonts installed.
//
// After a deliberate change, regenerate the goldens with
//   cmake --build build --target update-render-goldens
// and look at the new images before committing them.
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

constexpr int kGoldenWidth = 240;
constexpr int kChannelTolerance = 24;
// The share becomes a whole number of pixels for each picture: about 216 for one drawn at 240 by
// 180, about 144 for one at 240 by 120.
constexpr double kDifferingBudget = 0.005;

// checker takes its colours from entry 1 onwards and the loops below count up from index 1 or 2,
// so moving an entry changes the pictures and makes their goldens stale.
const std::vector<std::array<uint8_t, 3>> kPalette = {{255, 255, 255}, {0, 0, 0},      {220, 30, 30},  {20, 150, 60},
                                                      {30, 60, 200},   {240, 190, 20}, {140, 40, 160}, {20, 170, 190}};

Bytes primitives() {
    PluginPicture picture({0, 0, 400, 300});
    picture.palette(0, kPalette);
    picture.fill(1, index(2), 1, index(1), 3);
    picture.rectangle(20, 200, 120, 280);
    picture.fill(1, index(3));
    picture.polygon({{150, 200}, {250, 200}, {200, 285}});
    picture.fill(1, index(4), 1, index(1), 2);
    picture.circle(320, 240, 40);
    picture.fill(2, index(6));
    picture.ellipse({80, 110}, {130, 130}, {70, 140});
    picture.fill(1, index(5), 1, index(1), 2);
    // The two closed arcs differ only in the flag and the centre. With a radius of 40 and centres
    // 90 units apart, neither covers the other.
    picture.closedArc(1, false, {200, 100}, {40, 0}, {0, 40}, 40);
    picture.closedArc(1, true, {290, 100}, {40, 0}, {0, 40}, 40);
    picture.closedEllipticalArc(false, {350, 60}, {390, 60}, {350, 80}, {0, 1}, {1, -1});
    picture.line(1, 3, index(4));
    picture.arc(0, {20, 20}, {60, 60}, {100, 20});
    picture.ellipticalArc({160, 30}, {200, 30}, {170, 50}, {1, 0}, {-1, -1});
    const int32_t types[] = {1, 2, 3, 4, 5};
    // Line i runs from (220, 10 + 10i) to (390, 20 + 10i). The five lines are parallel and 10
    // units apart, so the line types do not run into each other.
    for (int i = 0; i < 5; ++i) {
        picture.line(types[i], 2, index(static_cast<uint8_t>(1 + i)));
        picture.polyline({{220, 10 + 10 * i}, {390, 20 + 10 * i}});
    }
    const int32_t markers[] = {0, 2056, 2058, 2064, 2057};
    for (int i = 0; i < 5; ++i) {
        picture.marker(markers[i], 12, index(static_cast<uint8_t>(1 + i)));
        picture.polymarker({{30 + 25 * i, 170}, {30 + 25 * i, 150}});
    }
    return picture.finish();
}

Bytes fills() {
    PluginPicture picture({0, 0, 400, 200});
    picture.palette(0, kPalette);
    const int32_t hatches[] = {7, 8, 9, 10, 11, 12};
    // Rectangles 55 units wide, one every 65 units: the first spans x 10 to 65, the last 335 to
    // 390, which still fits the 400 wide extent. The colours run from index 2 to 7, the last
    // palette entry.
    for (int i = 0; i < 6; ++i) {
        picture.fill(hatches[i], index(static_cast<uint8_t>(2 + i % 6)), 1, index(1), 1);
        picture.rectangle(10 + 65 * i, 110, 65 + 65 * i, 190);
    }
    picture.fill(2, index(2), 0);
    picture.circle(50, 50, 35);
    picture.fill(0, index(2), 1, index(4), 4, 2);
    picture.circle(140, 50, 35);
    picture.fill(1, index(6), 1, index(1), 3, 3);
    picture.rectangle(200, 20, 280, 80);
    picture.fill(10, index(3), 1, index(5), 2, 4);
    // A concave outline: the vertex (345, 40) cuts a notch into the side at y = 80, so a fill that
    // covered the convex hull would differ from the golden.
    picture.polygon({{300, 20}, {390, 20}, {390, 80}, {345, 40}, {300, 80}});
    return picture.finish();
}

ImageRows gradient(int32_t columns, int32_t rows) {
    ImageRows image;
    image.columns = columns;
    image.bitsPerPixel = 24;
    for (int32_t y = 0; y < rows; ++y) {
        Bytes row;
        for (int32_t x = 0; x < columns; ++x) {
            // Integer division keeps the ramp below 255: with 120 columns the last one gets 255 *
            // 119 / 120 = 252. Red follows the column and green the row, so swapped or mirrored
            // axes change the picture.
            row.push_back(static_cast<uint8_t>(255 * x / columns));
            row.push_back(static_cast<uint8_t>(255 * y / rows));
            row.push_back(static_cast<uint8_t>(128));
        }
        image.rows.push_back(row);
    }
    return image;
}

// Cell (x, y) gets colour (x + y) modulo colours, which makes diagonal stripes. colours may be at
// most 7, the palette entries after the first, and must fit in bits: no more than 2 for 1-bit
// cells.
ImageRows checker(int32_t bits, int32_t columns, int32_t rows, size_t colours) {
    ImageRows image;
    image.columns = columns;
    image.bitsPerPixel = bits;
    image.palette.assign(kPalette.begin() + 1, kPalette.begin() + 1 + static_cast<std::ptrdiff_t>(colours));
    // Rounds up to whole bytes: 8 cells of 4 bits take 4 bytes, and 8 cells of 1 bit take 1.
    const int32_t rowBytes = (columns * bits + 7) / 8;
    for (int32_t y = 0; y < rows; ++y) {
        Bytes row(static_cast<size_t>(rowBytes), 0);
        for (int32_t x = 0; x < columns; ++x) {
            const auto value = static_cast<uint32_t>((x + y) % static_cast<int32_t>(colours));
            const int32_t bit = x * bits;
            // The first cell goes into the highest bits. With 4 bits, cell 0 is shifted by 4 and
            // cell 1 by 0, sharing byte 0. This holds only when bits divides 8, so that no cell
            // crosses a byte, and the OR relies on the row starting as zeros.
            row[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
        }
        image.rows.push_back(row);
    }
    return image;
}

Bytes images() {
    PluginPicture picture({0, 0, 400, 200});
    picture.palette(0, kPalette);
    picture.image(checker(1, 8, 8, 2), 10, 190, 90, 190, 110);
    picture.image(checker(4, 8, 8, 7), 110, 190, 190, 190, 110);
    picture.image(checker(8, 8, 8, 5), 210, 190, 290, 190, 110);
    // Mirrored: the first row runs right to left.
    picture.image(checker(8, 6, 3, 3), 390, 190, 310, 190, 110);
    // Wide enough that the plug-in writes it in several bands.
    picture.image(gradient(120, 90), 10, 100, 390, 100, 10);
    return picture.finish();
}

// The name is both the golden's file name and the test's suffix, so it must be unique and made of
// characters that GoogleTest accepts. Renaming a case means renaming its PNG.
struct GoldenCase {
    const char* name;
    std::function<Bytes()> picture;
};

class RenderGolden : public ::testing::TestWithParam<GoldenCase> {};

std::filesystem::path goldenPath(const std::string& name) {
    return std::filesystem::path(CGMTARGET_TEST_DATA) / "render-goldens" / (name + ".png");
}

// Lets a unique_ptr own the surface, which frees it also when a failed ASSERT leaves the test
// early.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

TEST_P(RenderGolden, MatchesTheGoldenImage) {
    const GoldenCase& c = GetParam();
    const Bytes metafile = c.picture();
    cgmrender::RenderOptions options;
    options.width = kGoldenWidth;
    // The variable only has to exist; even an empty value counts. In this mode the golden is
    // overwritten and nothing is compared, so the test passes whenever the file can be written.
    if (std::getenv("CGMTARGET_UPDATE_GOLDENS") != nullptr) {
        std::vector<std::string> warnings;
        ASSERT_TRUE(cgmrender::renderToPng(metafile, goldenPath(c.name).string(), options, warnings))
            << joined(warnings);
        return;
    }
    const cgmrender::Raster actual = renderRaster(metafile, kGoldenWidth);
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> golden(
        cairo_image_surface_create_from_png(goldenPath(c.name).c_str()));
    // cairo reports an unreadable file through the status of the surface it returns, not with a
    // null pointer, so this check must come before the size and the pixels are used.
    ASSERT_EQ(cairo_surface_status(golden.get()), CAIRO_STATUS_SUCCESS) << "cannot read " << goldenPath(c.name);
    // Equal sizes are a precondition of the loops below, which index the golden with the bounds of
    // the new rendering.
    ASSERT_EQ(cairo_image_surface_get_width(golden.get()), actual.width);
    ASSERT_EQ(cairo_image_surface_get_height(golden.get()), actual.height);
    const unsigned char* data = cairo_image_surface_get_data(golden.get());
    const int stride = cairo_image_surface_get_stride(golden.get());
    int differing = 0;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            uint32_t value = 0;
            // The stride counts bytes and may exceed 4 * width. cairo stores a pixel as a 32-bit
            // number in native byte order, so copying it whole and shifting gives the right
            // channels on either kind of machine.
            std::memcpy(&value, data + y * stride + 4 * x, sizeof value);
            const Rgb8 expected{static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                                static_cast<int>(value & 0xFF)};
            differing += near(pixel(actual, x, y), expected, kChannelTolerance) ? 0 : 1;
        }
    }
    const int budget = static_cast<int>(kDifferingBudget * actual.width * actual.height);
    // The picture is rendered again as a PNG, to be viewed beside the golden. The result of that
    // call is not needed, as the test fails in either case.
    if (differing > budget) {
        const std::filesystem::path rendered =
            std::filesystem::path(::testing::TempDir()) / (std::string(c.name) + ".png");
        std::vector<std::string> warnings;
        cgmrender::renderToPng(metafile, rendered.string(), options, warnings);
        ADD_FAILURE() << differing << " pixels differ from " << goldenPath(c.name) << " (budget " << budget
                      << "); this rendering is in " << rendered;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, RenderGolden,
                         ::testing::Values(GoldenCase{"primitives", primitives}, GoldenCase{"fills", fills},
                                           GoldenCase{"images", images}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cgmtest
