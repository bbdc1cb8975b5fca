// Cell arrays as drawn: images written by the plug-in at every bit depth,
// corners P, Q and R placing, mirroring and skewing the cells, bands that
// join without a seam, and run-length cells. Pictures of 200 by 100 VDC
// drawn 200 pixels wide: VDC (x, y) is pixel (x, 100 - y).
#include "reader/decoder.h"
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

constexpr int kWidth = 200;
constexpr Rgb8 kYellow{255, 255, 0};

Rgb8 at(const cgmrender::Raster& raster, double x, double y) {
    return pixel(raster, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(100 - y)));
}

size_t cellArrayCount(const Bytes& metafile) {
    size_t count = 0;
    for (const cgmread::Element& element : cgmread::decodeAll(metafile))
        count += element.is(cgmformat::element::kCellArray) ? 1 : 0;
    return count;
}

// A 2 by 2 image: the row bytes for the plug-in and the colours that the
// four cells must show (top left, top right, bottom left, bottom right).
struct DepthCase {
    const char* name;
    ImageRows rows;
    std::array<Rgb8, 4> cells;
};

class RenderImageDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(RenderImageDepth, CellsLandInTheirQuartersOfTheImage) {
    const DepthCase& c = GetParam();
    PluginPicture picture;
    picture.palette(0, {{255, 255, 255}, {0, 0, 0}});
    // First row from P (40, 80) to R (120, 80); the last ends at Q (120, 20).
    picture.image(c.rows, 40, 80, 120, 80, 20);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    EXPECT_EQ(at(raster, 60, 65), c.cells[0]);
    EXPECT_EQ(at(raster, 100, 65), c.cells[1]);
    EXPECT_EQ(at(raster, 60, 35), c.cells[2]);
    EXPECT_EQ(at(raster, 100, 35), c.cells[3]);
    const Box image = boundsOf(raster, notColour(kWhite, 0));
    EXPECT_EQ(image.left, 40);
    EXPECT_EQ(image.right, 119);
    EXPECT_EQ(image.top, 20);
    EXPECT_EQ(image.bottom, 79);
}

ImageRows rowsOf(int32_t bits, std::vector<Bytes> rows, std::vector<std::array<uint8_t, 3>> palette) {
    ImageRows image;
    image.columns = 2;
    image.bitsPerPixel = bits;
    image.rows = std::move(rows);
    image.palette = std::move(palette);
    return image;
}

const std::vector<std::array<uint8_t, 3>> kFourColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

INSTANTIATE_TEST_SUITE_P(
    BitDepths, RenderImageDepth,
    ::testing::Values(
        DepthCase{"OneBit", rowsOf(1, {{0x40}, {0x80}}, {{255, 0, 0}, {0, 0, 255}}), {kRed, kBlue, kBlue, kRed}},
        DepthCase{"FourBits", rowsOf(4, {{0x01}, {0x23}}, kFourColours), {kRed, kGreen, kBlue, kYellow}},
        DepthCase{"EightBits", rowsOf(8, {{3, 2}, {1, 0}}, kFourColours), {kYellow, kBlue, kGreen, kRed}},
        DepthCase{"TwentyFourBits",
                  rowsOf(24, {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 0}}, {}),
                  {kRed, kGreen, kBlue, kYellow}}),
    [](const auto& info) { return std::string(info.param.name); });

// A CELL ARRAY of 8-bit colour indexes, packed, rows padded to even lengths.
Data cellArray(CgmPoint p, CgmPoint q, CgmPoint r, int columns, const std::vector<Bytes>& rows) {
    Data data;
    data.point(p.x, p.y).point(q.x, q.y).point(r.x, r.y);
    data.word(columns).word(static_cast<int>(rows.size())).word(8).word(1);
    for (const Bytes& row : rows) {
        data.raw(row);
        if (row.size() % 2 != 0) data.byte(0);
    }
    return data;
}

Bytes pictureWithCells(const std::vector<Data>& cellArrays) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kColourTable, Data().byte(2).rgb(255, 0, 0).rgb(0, 255, 0).rgb(0, 0, 255));
    for (const Data& cells : cellArrays) builder.add(element::kCellArray, cells);
    return builder.endPicture().finish();
}

TEST(RenderImageCorners, ParallelogramOfPQR) {
    const cgmrender::Raster raster =
        renderRaster(pictureWithCells({cellArray({20, 20}, {120, 90}, {100, 40}, 1, {{2}})}), kWidth);
    // P + a (R - P) + b (Q - R) for a and b between 0 and 1 is inside.
    auto cellPoint = [](double a, double b) { return std::pair{20 + a * 80 + b * 20, 20 + a * 20 + b * 50}; };
    for (const auto& [a, b] : std::vector<std::pair<double, double>>{{0.5, 0.5}, {0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}}) {
        const auto [x, y] = cellPoint(a, b);
        EXPECT_EQ(at(raster, x, y), kRed) << a << ", " << b;
    }
    for (const auto& [a, b] :
         std::vector<std::pair<double, double>>{{-0.1, 0.5}, {1.1, 0.5}, {0.5, -0.15}, {0.5, 1.1}}) {
        const auto [x, y] = cellPoint(a, b);
        EXPECT_EQ(at(raster, x, y), kWhite) << a << ", " << b;
    }
}

TEST(RenderImageCorners, FirstRowRunsFromPToR) {
    // Right to left: the first cell is at the right.
    const cgmrender::Raster mirrored =
        renderRaster(pictureWithCells({cellArray({160, 80}, {40, 20}, {40, 80}, 2, {{2, 4}})}), kWidth);
    EXPECT_EQ(at(mirrored, 130, 50), kRed);
    EXPECT_EQ(at(mirrored, 70, 50), kBlue);
    // Bottom up: the first row is at the bottom.
    const cgmrender::Raster upward =
        renderRaster(pictureWithCells({cellArray({40, 20}, {120, 80}, {120, 20}, 1, {{2}, {4}})}), kWidth);
    EXPECT_EQ(at(upward, 80, 35), kRed);
    EXPECT_EQ(at(upward, 80, 65), kBlue);
}

TEST(RenderImageCorners, RunLengthCells) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kColourTable, Data().byte(2).rgb(255, 0, 0).rgb(0, 255, 0).rgb(0, 0, 255));
    // Four cells: a run of three red, a run of one blue.
    Data cells;
    cells.point(0, 100).point(200, 0).point(200, 100).word(4).word(1).word(8).word(0);
    cells.word(3).byte(2).word(1).byte(4);
    builder.add(element::kCellArray, cells);
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth);
    EXPECT_EQ(at(raster, 140, 50), kRed);
    EXPECT_EQ(at(raster, 160, 50), kBlue);
}

// A 24-bit image of rows rows, 100 columns, in blue, with the top half
// red, placed between y = top and y = bottom.
ImageRows halves(int32_t rows) {
    ImageRows image;
    image.columns = 100;
    image.bitsPerPixel = 24;
    for (int32_t i = 0; i < rows; ++i) {
        Bytes row;
        for (int x = 0; x < 100; ++x) {
            const bool top = i < rows / 2;
            row.insert(row.end(), {static_cast<uint8_t>(top ? 255 : 0), 0, static_cast<uint8_t>(top ? 0 : 255)});
        }
        image.rows.push_back(row);
    }
    return image;
}

struct BandCase {
    const char* name;
    int32_t rows;
    int32_t top;     // y of P and R
    int32_t bottom;  // y of Q
};

class RenderImageBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(RenderImageBands, BandsJoinWithoutSeams) {
    const BandCase& c = GetParam();
    PluginPicture picture;
    picture.image(halves(c.rows), 50, c.top, 150, c.top, c.bottom);
    const Bytes metafile = picture.finish();
    ASSERT_GT(cellArrayCount(metafile), 2u);  // the plug-in split the image
    const cgmrender::Raster raster = renderRaster(metafile, kWidth);
    const Box inside{50, 100 - c.top, 149, 99 - c.bottom};
    EXPECT_EQ(countPixels(raster, inside, [](const Rgb8& p) { return p == kRed || p == kBlue; }),
              inside.width() * inside.height());
    const Box red = boundsOf(raster, isColour(kRed, 0));
    const Box blue = boundsOf(raster, isColour(kBlue, 0));
    EXPECT_EQ(red.top, inside.top);
    EXPECT_EQ(blue.bottom, inside.bottom);
    EXPECT_EQ(red.bottom + 1, blue.top);
    EXPECT_NEAR(red.bottom + 1, (inside.top + inside.bottom + 1) / 2.0, 1);
    // At a scale where band edges fall inside pixels, no lighter row shows.
    const cgmrender::Raster scaled = renderRaster(metafile, 173);
    const double s = 173.0 / 200;
    const Box within{static_cast<int>(50 * s) + 2, static_cast<int>((100 - c.top) * s) + 2,
                     static_cast<int>(150 * s) - 2, static_cast<int>((100 - c.bottom) * s) - 2};
    EXPECT_EQ(countPixels(scaled, within, [](const Rgb8& p) { return p.g > 0; }), 0);
}

INSTANTIATE_TEST_SUITE_P(Bands, RenderImageBands,
                         ::testing::Values(BandCase{"EvenSteps", 90, 95, 5}, BandCase{"TruncatedSteps", 70, 90, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderImageCorners, NeighbouringCellArraysThatDoNotJoinStillMeet) {
    const cgmrender::Raster raster =
        renderRaster(pictureWithCells({cellArray({0, 90}, {200, 50}, {200, 90}, 2, {{2, 2}}),
                                       cellArray({0, 50}, {200, 10}, {200, 50}, 3, {{4, 4, 4}})}),
                     kWidth);
    EXPECT_EQ(countPixels(raster, {0, 10, 199, 49}, isColour(kRed, 0)), 200 * 40);
    EXPECT_EQ(countPixels(raster, {0, 50, 199, 89}, isColour(kBlue, 0)), 200 * 40);
}

TEST(RenderImageColours, ImageColoursStayAfterTheTableIsRestored) {
    PluginPicture picture;
    picture.palette(0, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}});
    ImageRows image = rowsOf(8, {{0, 0}}, {{255, 255, 0}, {0, 255, 255}});
    picture.image(image, 0, 100, 100, 100, 0);
    picture.fill(1, index(2));
    picture.rectangle(120, 20, 180, 80);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    EXPECT_EQ(at(raster, 50, 50), kYellow);
    EXPECT_EQ(at(raster, 150, 50), kRed);
    EXPECT_EQ(at(raster, 190, 90), kWhite);
}

TEST(RenderImageBudget, CellArraysBeyondThePicturesBudgetAreNotDrawn) {
    const Bytes metafile = pictureWithCells({cellArray({0, 100}, {60, 0}, {60, 100}, 2, {{2, 2}}),
                                             cellArray({70, 100}, {130, 0}, {130, 100}, 2, {{3, 3}}),
                                             cellArray({140, 100}, {200, 0}, {200, 100}, 2, {{4, 4}})});
    cgmrender::RenderOptions options;
    options.width = kWidth;
    options.budgets.cells = 5;
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToRaster(metafile, options, raster, report)) << report.error;
    EXPECT_EQ(at(raster, 30, 50), kRed);
    EXPECT_EQ(at(raster, 100, 50), kGreen);
    EXPECT_EQ(at(raster, 170, 50), kWhite);
    EXPECT_EQ(
        joined(report.warnings).find("CELL ARRAY: the picture's budget of 5 cells is spent; its 2 cells are not drawn"),
        joined(report.warnings).find("CELL ARRAY"))
        << joined(report.warnings);
}

// A noisy image of far more cells than a small part of the page shows: PDF
// and SVG keep it at the cells per inch they draw, not at every cell.
TEST(RenderImageBudget, VectorOutputKeepsNoMoreCellsThanThePageShows) {
    constexpr int kColumns = 2000;
    constexpr int kRows = 1000;
    std::vector<Bytes> rows(kRows, Bytes(kColumns));
    uint32_t noise = 12345;
    for (Bytes& row : rows) {
        for (uint8_t& cell : row) {
            noise = noise * 1103515245u + 12345u;
            cell = static_cast<uint8_t>(2 + (noise >> 16) % 3);
        }
    }
    const Bytes metafile = pictureWithCells({cellArray({0, 10}, {20, 0}, {20, 10}, kColumns, rows)});
    for (const cgmrender::OutputFormat format : {cgmrender::OutputFormat::Pdf, cgmrender::OutputFormat::Svg}) {
        std::vector<uint8_t> document;
        cgmrender::RenderReport report;
        ASSERT_TRUE(cgmrender::renderToBytes(metafile, format, {}, document, report)) << report.error;
        EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
        // 20 of 200 VDC on a page 8 inches wide: 0.8 inches, 240 cells across.
        EXPECT_LT(document.size(), size_t{300} << 10);
    }
}

}  // namespace
}  // namespace cgmtest
