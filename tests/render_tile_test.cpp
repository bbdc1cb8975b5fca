// Tile arrays as drawn: every compression type of TILE and BITONAL TILE, the
// compressed data made in the test with the libraries the renderer decodes
// it with; the cell path and line progression directions; the image window;
// and hostile tiles refused within the budgets. Pictures of 200 by 100 VDC
// drawn 200 pixels wide: VDC (x, y) is pixel (x, 100 - y).
#include "format/enumerations.h"
#include "tests/support/render_testing.h"
#include "tests/support/tile_streams.h"

namespace cgmtest {
namespace {

namespace compression = cgmformat::tile_compression;

// As wide as the picture in VDC, so one pixel is one unit and cell centres can be worked out in
// whole numbers.
constexpr int kWidth = 200;
// Two checker blocks wide, so a tile holds both colours in every row, and one row of single-bit
// cells fills exactly one byte.
constexpr int kTileColumns = 8;
constexpr int kTileRows = 4;
// Used as cell values in the tiles and checked as kRed, kGreen and kBlue in the raster, so the
// tests rely on the picture not changing its colour table.
constexpr int kRedIndex = 2;  // of the default colour table
constexpr int kGreenIndex = 3;
constexpr int kBlueIndex = 4;
constexpr int kYellowIndex = 5;

// Two tiles of 8 by 4 cells of 10 VDC along the path, from (20, 80): the
// image spans x 20 to 180 and y 80 down to 40.
Data layout(int tilesAlongPath = 2, int columns = kTileColumns, int rows = kTileRows, int imageColumns = 16,
            int imageRows = kTileRows) {
    // The parameters are positional: corner, the two directions, tiles along the path and the
    // line, cells of a tile, cell size, first cell of the image and its size in cells. By default
    // 16 columns of 10 reach from x 20 to 180. Calls with fewer tiles may keep 16 image columns,
    // and the window is then wider than the tiles.
    return Data()
        .point(20, 80)
        .word(cgmformat::cell_path_direction::k0)
        .word(cgmformat::line_progression_direction::k270)
        .word(tilesAlongPath)
        .word(1)
        .word(columns)
        .word(rows)
        .real(10)
        .real(10)
        .word(0)
        .word(0)
        .word(imageColumns)
        .word(imageRows);
}

// Blocks of 4 by 2 cells, foreground and background in turn; column counts
// across both tiles.
bool checker(int column, int row) { return (column / 4 + row / 2) % 2 == 0; }

// A tile is exactly two blocks wide, so column 0 of tile 1 is column 8 of the image and has the
// colour of column 0. Both tiles therefore carry the same pattern.
bool cellOf(int tile, int column, int row) { return checker(tile * kTileColumns + column, row); }

// Values packed from the most significant bit on.
class BitWriter {
public:
    // Appends the lowest bits of the value, highest first: put(4, 16) on an empty writer gives 00
    // 04. At most 32 bits may be asked for, since a larger shift is undefined.
    BitWriter& put(uint32_t value, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            // A new byte starts as zero when the last one is full. This makes sure there is a last
            // byte to write to, and leaves unwritten bits zero.
            if (used_ % 8 == 0) bytes_.push_back(0);
            // The shift binds tighter than the mask, so one bit is picked first and then moved to
            // its place, bit 7 for the first of a byte.
            bytes_.back() |= static_cast<uint8_t>((value >> bit & 1) << (7 - used_ % 8));
            ++used_;
        }
        return *this;
    }
    // Adds zero bits up to the next multiple and nothing when already there. The argument must not
    // be zero, as it is a divisor.
    BitWriter& padTo(int bits) {
        while (used_ % static_cast<size_t>(bits) != 0) put(0, 1);
        return *this;
    }
    // A reference into the writer. The bytes of a temporary writer can be used within the same
    // expression but not kept beyond it.
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    // Bits written so far, not bytes. It also gives the next free position within the last byte.
    size_t used_ = 0;
};

// One bit a cell, 1 for the foreground, each row padded to padding bits.
Bytes tileBits(int tile, int padding = 8) {
    // The first two rows are 11110000, or F0, and the last two 0F. With a padding of 32 each row
    // grows to four bytes, F0 00 00 00.
    BitWriter bits;
    for (int row = 0; row < kTileRows; ++row) {
        for (int column = 0; column < kTileColumns; ++column) bits.put(cellOf(tile, column, row) ? 1 : 0, 1);
        // Paddings of 0 and 1 add nothing. Skipping them also keeps a zero from reaching padTo,
        // which divides by it.
        if (padding > 1) bits.padTo(padding);
    }
    return bits.bytes();
}

// Runs of a 16-bit count and a value of valueBits bits, 4 cells each.
Bytes tileRuns(int tile, int valueBits, uint32_t foreground, uint32_t background) {
    // A run is as long as a checker block, so it has one colour and ends within its row. With
    // 1-bit values a run takes 17 bits and the next starts in the middle of a byte: eight runs
    // make 136 bits, or 17 bytes. With 8-bit values they make 24 bytes.
    BitWriter bits;
    for (int row = 0; row < kTileRows; ++row) {
        for (int column = 0; column < kTileColumns; column += 4)
            bits.put(4, 16).put(cellOf(tile, column, row) ? foreground : background, valueBits);
    }
    return bits.bytes();
}

// One byte a cell: the colour index.
Bytes tileIndexes(int tile) {
    // Gives 32 bytes for the 8 by 4 cells, which fits the default precision of 8 bits in
    // colourTile.
    Bytes bytes;
    for (int row = 0; row < kTileRows; ++row) {
        for (int column = 0; column < kTileColumns; ++column)
            bytes.push_back(cellOf(tile, column, row) ? kRedIndex : kBlueIndex);
    }
    return bytes;
}

// Direct colours, row by row: red for the foreground and blue for the background, the colours the
// index versions select. Three channels serve the bitmap and JPEG, and four the PNG, with each
// cell opaque.
Bytes tilePixels(int tile, int channels) {
    Bytes bytes;
    for (int row = 0; row < kTileRows; ++row) {
        for (int column = 0; column < kTileColumns; ++column) {
            const bool red = cellOf(tile, column, row);
            bytes.insert(bytes.end(), {static_cast<uint8_t>(red ? 255 : 0), 0, static_cast<uint8_t>(red ? 0 : 255)});
            if (channels == 4) bytes.push_back(255);
        }
    }
    return bytes;
}

// The background colour is written before the foreground. Swapping the two bytes would turn the
// expected red and blue around in all the bitonal cases.
Data bitonalTile(int type, const Bytes& bitstream, int padding = 0) {
    return Data().word(type).word(padding).byte(kBlueIndex).byte(kRedIndex).string("").raw(bitstream);
}

// The precision is the number of bits of one cell colour: 8 for the one-byte indexes. The word
// before it is the row padding, left at zero.
Data colourTile(int type, const Bytes& bitstream, int precision = 8) {
    return Data().word(type).word(0).word(precision).string("").raw(bitstream);
}

// Codes the rows as tileBits packs them, one byte each with 1 for the foreground.
Bytes fax(int tile, bool t6, bool twoDimensional) {
    return faxStream(t6, twoDimensional, kTileColumns, kTileRows, tileBits(tile));
}

// One way of coding the two-tile image. The defaults describe the usual case, an indexed checker
// pattern, so most cases give just a name, an element and a function.
struct TileCase {
    const char* name;
    cgmformat::ElementCode code;
    // Makes the parameters of tile 0 or tile 1, called once for each in the order they are
    // written.
    std::function<Data(int tile)> tile;
    // Takes a column of the whole image, 0 to 15, not of a tile. It is replaced where the tiles do
    // not show the checker pattern.
    std::function<bool(int column, int row)> foreground = checker;
    // Makes the picture select colours directly, which a bitmap of RGB values needs to be read as
    // colours rather than indexes.
    bool directColour = false;
    // How far a pixel may be from the expected colour. JPEG is lossy and gets 48 instead.
    int tolerance = 8;
};

// Found by GoogleTest through the type's namespace, so it must stay in the same one. Failures then
// show the name and not the raw bytes of the case.
void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

Bytes tileArrayPicture(const TileCase& c) {
    MetafileBuilder builder;
    // The function adds to the picture descriptor. The colour selection mode belongs there and
    // must be set before the body begins.
    builder.beginPicture(0, 0, 200, 100, [&](MetafileBuilder& b) {
        if (c.directColour) b.add(element::kColourSelectionMode, Data().word(1));
    });
    builder.add(element::kBeginTileArray, layout());
    // Tiles carry no position of their own: their order in the array places them along the path,
    // tile 0 at the left.
    for (int tile = 0; tile < 2; ++tile) builder.add(c.code, c.tile(tile));
    builder.add(element::kEndTileArray);
    return builder.endPicture().finish();
}

class RenderTileCoding : public ::testing::TestWithParam<TileCase> {};

TEST_P(RenderTileCoding, EveryCellShowsItsColour) {
    const TileCase& c = GetParam();
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(tileArrayPicture(c), kWidth, &report);
    // A decoder that complains but still draws the right cells fails here.
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
    for (int row = 0; row < kTileRows; ++row) {
        for (int column = 0; column < 2 * kTileColumns; ++column) {
            const Rgb8 expected = c.foreground(column, row) ? kRed : kBlue;
            // Samples the centre of the cell, away from its edges. Cell (3, 2) has its centre at
            // VDC (55, 55), which is pixel (55, 45).
            const Rgb8 seen = pixel(raster, 25 + 10 * column, 100 - (75 - 10 * row));
            EXPECT_TRUE(near(seen, expected, c.tolerance)) << "cell " << column << ", " << row << ": " << seen;
        }
    }
    // Shows that the array stays within its bounds: x 10 is left of its edge at 20, and row 70 is
    // VDC 30, below its lower edge at 40.
    EXPECT_EQ(pixel(raster, 10, 50), kWhite);   // left of the array
    EXPECT_EQ(pixel(raster, 100, 70), kWhite);  // below it
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, RenderTileCoding,
    ::testing::ValuesIn(std::vector<TileCase>{
        {"null_background_then_null_foreground", element::kBitonalTile,
         [](int tile) {
             // A null tile has one colour and no bitstream. Tile 0 is all background and tile 1
             // all foreground, so the expected foreground starts at column 8. This case also shows
             // that the tiles are placed in order.
             return bitonalTile(tile == 0 ? compression::kNullBackground : compression::kNullForeground, {});
         },
         [](int column, int) { return column >= kTileColumns; }},
        {"t6", element::kBitonalTile, [](int tile) { return bitonalTile(compression::kT6, fax(tile, true, false)); }},
        {"t4_one_dimensional", element::kBitonalTile,
         [](int tile) { return bitonalTile(compression::kT4OneDimensional, fax(tile, false, false)); }},
        {"t4_two_dimensional", element::kBitonalTile,
         [](int tile) { return bitonalTile(compression::kT4TwoDimensional, fax(tile, false, true)); }},
        {"bitonal_bitmap", element::kBitonalTile,
         [](int tile) { return bitonalTile(compression::kBitmap, tileBits(tile, 0)); }},
        {"bitonal_bitmap_rows_padded_to_32_bits", element::kBitonalTile,
         [](int tile) { return bitonalTile(compression::kBitmap, tileBits(tile, 32), 32); }},
        {"bitonal_run_length", element::kBitonalTile,
         [](int tile) { return bitonalTile(compression::kRunLength, tileRuns(tile, 1, 1, 0)); }},
        {"bitonal_png", element::kBitonalTile,
         [](int tile) {
             // A bitonal tile takes its two colours from the element and not from the PNG, so the
             // image just says which cells are dark.
             Bytes rgba;
             for (int row = 0; row < kTileRows; ++row) {
                 for (int column = 0; column < kTileColumns; ++column) {
                     const uint8_t grey = cellOf(tile, column, row) ? 0 : 255;  // dark: the foreground
                     rgba.insert(rgba.end(), {grey, grey, grey, 255});
                 }
             }
             return bitonalTile(compression::kPng, pngImage(kTileColumns, kTileRows, rgba));
         }},
        {"indexed_bitmap", element::kTile,
         [](int tile) { return colourTile(compression::kBitmap, tileIndexes(tile)); }},
        {"indexed_run_length", element::kTile,
         [](int tile) { return colourTile(compression::kRunLength, tileRuns(tile, 8, kRedIndex, kBlueIndex)); }},
        {"indexed_lzw", element::kTile,
         [](int tile) { return colourTile(compression::kLzw, lzwStream(tileIndexes(tile))); }},
        {"direct_bitmap", element::kTile,
         [](int tile) { return colourTile(compression::kBitmap, tilePixels(tile, 3), 0); }, checker, true},
        {"baseline_jpeg", element::kTile,
         [](int tile) {
             // The compression spreads colour across the block edges, hence the wide tolerance
             // given after it. Red and blue are still far enough apart to be told from each other.
             return colourTile(compression::kBaselineJpeg, jpegImage(kTileColumns, kTileRows, tilePixels(tile, 3)));
         },
         checker, false, 48},
        {"png", element::kTile,
         [](int tile) {
             // Colours come straight from the image, so this works without changing the colour
             // selection mode.
             return colourTile(compression::kPng, pngImage(kTileColumns, kTileRows, tilePixels(tile, 4)));
         }},
    }),
    [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

// ---- geometry ----------------------------------------------------------------

struct DirectionCase {
    const char* name;
    // Quarter turns anticlockwise from the x axis: 0 to the right, 1 up, 2 to the left.
    int pathDirection;
    // 0 is 90 and 1 is 270 degrees, measured from the path and not from the x axis. With the path
    // at 180 degrees, 270 more gives 450, which is straight up, so cell (0, 1) lies above cell (0,
    // 0).
    int lineProgression;
    // The centres of cells (0, 0), (1, 0) and (0, 1) of a 2 by 2 tile of
    // 20 VDC cells at (100, 50).
    std::array<std::pair<int, int>, 3> centres;
};

void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class RenderTileDirections : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(RenderTileDirections, CellsRunAlongThePathAndRowsAlongTheLine) {
    const DirectionCase& c = GetParam();
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // A single tile, with an image window that covers it. The corner is in the middle of the
    // picture, so the tile has room whichever way it runs.
    builder.add(element::kBeginTileArray, Data()
                                              .point(100, 50)
                                              .word(c.pathDirection)
                                              .word(c.lineProgression)
                                              .word(1)
                                              .word(1)
                                              .word(2)
                                              .word(2)
                                              .real(20)
                                              .real(20)
                                              .word(0)
                                              .word(0)
                                              .word(2)
                                              .word(2));
    // The cells in the order (0, 0), (1, 0), (0, 1), (1, 1), each with its own colour, so that a
    // swapped or mirrored axis shows. The first three settle both directions, and the fourth is
    // not sampled.
    builder.add(element::kTile, colourTile(compression::kBitmap, {kRedIndex, kGreenIndex, kBlueIndex, kYellowIndex}));
    builder.add(element::kEndTileArray);
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth);
    const Rgb8 expected[] = {kRed, kGreen, kBlue};
    for (size_t i = 0; i < c.centres.size(); ++i) {
        const auto [x, y] = c.centres[i];
        // The table holds VDC positions with y up, and the raster counts rows down from 100.
        EXPECT_EQ(pixel(raster, x, 100 - y), expected[i]) << "cell " << i << " at " << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Tiles, RenderTileDirections,
                         ::testing::ValuesIn(std::vector<DirectionCase>{
                             {"path_0_line_90", 0, 0, {{{110, 60}, {130, 60}, {110, 80}}}},
                             {"path_0_line_270", 0, 1, {{{110, 40}, {130, 40}, {110, 20}}}},
                             {"path_90_line_90", 1, 0, {{{90, 60}, {90, 80}, {70, 60}}}},
                             {"path_180_line_270", 2, 1, {{{90, 60}, {70, 60}, {90, 80}}}},
                         }),
                         [](const ::testing::TestParamInfo<DirectionCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // free of spaces and signs.
                             return std::string(info.param.name);
                         });

TEST(RenderTiles, OnlyTheImageWindowIsDrawn) {
    // A grid of 2 tiles of 2 by 2 cells; the image is 2 cells from cell
    // (1, 1): the second row's middle cells.
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // The whole grid is four cells by two of 20 VDC, from x 20 to 100 and y 80 to 40. The corner
    // given is that of the grid, so the window hides cells without moving the others.
    Data grid = Data().point(20, 80).word(0).word(1).word(2).word(1).word(2).word(2).real(20).real(20);
    // The window starts at cell (1, 1) and is 2 cells by 5. The grid has just two rows, so one row
    // is left to draw.
    builder.add(element::kBeginTileArray, grid.word(1).word(1).word(2).word(5));
    // Red marks the cells outside the window. The last cell of this tile, blue, is cell (1, 1) of
    // the grid.
    builder.add(element::kTile, colourTile(compression::kBitmap, {kRedIndex, kRedIndex, kRedIndex, kBlueIndex}));
    // The third cell, green, begins this tile's second row and is cell (2, 1) of the grid, since
    // the tile starts at grid column 2.
    builder.add(element::kTile, colourTile(compression::kBitmap, {kRedIndex, kRedIndex, kGreenIndex, kRedIndex}));
    builder.add(element::kEndTileArray);
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth);
    EXPECT_EQ(pixel(raster, 50, 100 - 50), kBlue);   // cell (1, 1)
    EXPECT_EQ(pixel(raster, 70, 100 - 50), kGreen);  // cell (2, 1)
    // The centres of five red cells, above and beside the window. The first pair is spelled out so
    // that the type of the list can be deduced.
    for (const auto& [x, y] : {std::pair{30, 70}, {50, 70}, {30, 50}, {90, 50}, {70, 70}})
        EXPECT_EQ(pixel(raster, x, 100 - y), kWhite) << x << ", " << y;
}

TEST(RenderTiles, TransparentPngCellsShowWhatLiesBelow) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // Solid fill, needed for the rectangle to cover its inside and not be left hollow.
    builder.add(element::kInteriorStyle, Data().word(1));
    // Colour 3 is green, which appears in neither cell of the PNG.
    builder.add(element::kFillColour, Data().byte(3));
    builder.add(element::kRectangle, Data().point(0, 0).point(200, 100));
    // One tile of two cells in one row: x 20 to 40 and y 80 to 70.
    builder.add(element::kBeginTileArray, layout(1, 2, 1, 2, 1));
    // An opaque red cell, then a blue one with alpha 0. If alpha were ignored, the second would
    // show as blue instead of the green below it.
    builder.add(element::kTile, colourTile(compression::kPng, pngImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 0})));
    builder.add(element::kEndTileArray);
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth);
    EXPECT_EQ(pixel(raster, 25, 100 - 75), kRed);
    EXPECT_EQ(pixel(raster, 35, 100 - 75), kGreen);
}

TEST(RenderTiles, TilesIntoPdfAndSvgAsOneImage) {
    const TileCase png{"png", element::kTile, [](int tile) {
                           return colourTile(compression::kPng, pngImage(kTileColumns, kTileRows, tilePixels(tile, 4)));
                       }};
    // Both formats take the same metafile and are searched for their own mark of an embedded
    // image.
    for (cgmrender::OutputFormat format : {cgmrender::OutputFormat::Svg, cgmrender::OutputFormat::Pdf}) {
        std::vector<uint8_t> document;
        cgmrender::RenderReport report;
        ASSERT_TRUE(cgmrender::renderToBytes(tileArrayPicture(png), format, {}, document, report)) << report.error;
        EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
        // The two tiles are one image, so that no seam can show between them.
        const std::string text(document.begin(), document.end());
        const std::string image = format == cgmrender::OutputFormat::Svg ? "<image" : "/Subtype /Image";
        size_t images = 0;
        // Counts every hit, so a document with one image for each tile gives 2 and fails.
        for (size_t at = text.find(image); at != std::string::npos; at = text.find(image, at + 1)) ++images;
        EXPECT_EQ(images, 1u) << (format == cgmrender::OutputFormat::Svg ? "SVG" : "PDF");
    }
}

TEST(RenderTiles, AnImageTooLargeToKeepWholeIsDrawnTileByTile) {
    // Five tiles of 2048 by 2048 cells along the path: 20971520 cells, more
    // than one image of cells holds. Null tiles, foreground and background
    // in turn, each 40 VDC wide.
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // Each tile is 2048 cells of 40/2048 VDC, so 40 by 40, and five of them fill the width of 200.
    // They reach down from y 100 to 60.
    builder.add(element::kBeginTileArray, Data()
                                              .point(0, 100)
                                              .word(0)
                                              .word(1)
                                              .word(5)
                                              .word(1)
                                              .word(2048)
                                              .word(2048)
                                              .real(40.0 / 2048)
                                              .real(40.0 / 2048)
                                              .word(0)
                                              .word(0)
                                              .word(5 * 2048)
                                              .word(2048));
    for (int tile = 0; tile < 5; ++tile) {
        // Null tiles need no data, so the test is about the size of the array and not about
        // decoding. Each tile holds 4194304 cells.
        builder.add(element::kBitonalTile,
                    bitonalTile(tile % 2 == 0 ? compression::kNullForeground : compression::kNullBackground, {}));
    }
    builder.add(element::kEndTileArray);
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth, &report);
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
    // The samples are the middles of the tiles, at x 20, 60, 100, 140 and 180, so a missing or
    // misplaced tile shows as white or as the wrong colour.
    for (int tile = 0; tile < 5; ++tile)
        EXPECT_EQ(pixel(raster, 40 * tile + 20, 20), tile % 2 == 0 ? kRed : kBlue) << "tile " << tile;
    // Pixel row 80 is VDC 20, below the array.
    EXPECT_EQ(pixel(raster, 100, 80), kWhite);
}

// ---- hostile tiles -----------------------------------------------------------

struct HostileTileCase {
    const char* name;
    // Adds all the elements between the beginning and the end of the picture, so a case may leave
    // out BEGIN TILE ARRAY or END TILE ARRAY.
    std::function<void(MetafileBuilder&)> body;
    // Searched for in all the warnings joined together, so further warnings do no harm. A change
    // of wording in the renderer must be followed here.
    const char* warning;  // a part of the warning expected
};

void PrintTo(const HostileTileCase& c, std::ostream* os) { *os << c.name; }

class RenderHostileTiles : public ::testing::TestWithParam<HostileTileCase> {};

TEST_P(RenderHostileTiles, RefusedWithAWarningWithinBudget) {
    const HostileTileCase& c = GetParam();
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    c.body(builder);
    cgmrender::RenderReport report;
    // The raster is not looked at: the renderer must come back with an image and a warning,
    // whatever it has drawn.
    renderRaster(builder.endPicture().finish(), kWidth, &report);
    EXPECT_NE(joined(report.warnings).find(c.warning), std::string::npos) << joined(report.warnings);
}

// Puts one tile in an array made for one tile of 8 by 4 cells. A case that needs another layout or
// number of tiles writes its elements itself.
void oneTile(MetafileBuilder& builder, cgmformat::ElementCode code, const Data& tile) {
    builder.add(element::kBeginTileArray, layout(1));
    builder.add(code, tile);
    builder.add(element::kEndTileArray);
}

// Takes a copy, so the caller's stream stays whole. The start of the result is still a valid
// stream, and the decoder meets the fault after it has begun.
Bytes halfOf(Bytes bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, RenderHostileTiles,
    ::testing::ValuesIn(std::vector<HostileTileCase>{
        {"tile_declared_huge",
         [](MetafileBuilder& b) {
             // 32767 by 32767 is more than a thousand million cells, refused from the declared
             // size. The null tile after it has no data, so nothing but the declaration asks for
             // the memory.
             b.add(element::kBeginTileArray, layout(1, 32767, 32767, 4, 4));
             b.add(element::kBitonalTile, bitonalTile(compression::kNullForeground, {}));
         },
         "BEGIN TILE ARRAY: tiles of 32767 by 32767 cells are larger than 16777216 cells"},
        {"t6_truncated",
         [](MetafileBuilder& b) {
             oneTile(b, element::kBitonalTile, bitonalTile(compression::kT6, halfOf(fax(0, true, false))));
         },
         "BITONAL TILE: its T.6 data"},
        {"t4_garbage",
         [](MetafileBuilder& b) {
             // Forty bytes of one bits, not made by an encoder, unlike the cut stream before it.
             oneTile(b, element::kBitonalTile, bitonalTile(compression::kT4TwoDimensional, Bytes(40, 0xFF)));
         },
         "BITONAL TILE: its T.4 two-dimensional data"},
        {"png_larger_than_its_tile",
         [](MetafileBuilder& b) {
             // A complete image of 400 by 400 RGBA pixels, 640000 bytes, for a tile of 32 cells.
             // It is refused for its size, with the same warning as broken data.
             oneTile(b, element::kTile, colourTile(compression::kPng, pngImage(400, 400, Bytes(640000, 0))));
         },
         "TILE: its PNG data cannot be decoded"},
        {"png_truncated",
         [](MetafileBuilder& b) {
             oneTile(b, element::kTile,
                     colourTile(compression::kPng, halfOf(pngImage(kTileColumns, kTileRows, tilePixels(0, 4)))));
         },
         "TILE: its PNG data cannot be decoded"},
        {"jpeg_of_another_size",
         [](MetafileBuilder& b) {
             // A valid JPEG too, of 64 by 64 RGB pixels. Unlike the PNG, its warning names both
             // sizes.
             oneTile(b, element::kTile, colourTile(compression::kBaselineJpeg, jpegImage(64, 64, Bytes(64 * 64 * 3))));
         },
         "the image is 64 by 64, the tile 8 by 4"},
        {"jpeg_garbage",
         [](MetafileBuilder& b) { oneTile(b, element::kTile, colourTile(compression::kBaselineJpeg, Bytes(30, 7))); },
         "TILE: its JPEG data cannot be decoded"},
        {"lzw_bomb_cut_at_its_tile",
         [](MetafileBuilder& b) {
             b.add(element::kBeginTileArray, layout(1));
             // Unpacks to 4194304 cells where the tile has 32. The tile still takes up the one
             // place of the array, which is why the next tile is refused as one too many.
             b.add(element::kTile, colourTile(compression::kLzw, lzwStream(Bytes(1 << 22, kRedIndex))));
             b.add(element::kTile, colourTile(compression::kBitmap, Bytes(32, kRedIndex)));  // one too many
             b.add(element::kEndTileArray);
         },
         "more tiles than the tile array holds"},
        {"lzw_truncated",
         [](MetafileBuilder& b) {
             // The first half of a good stream: its codes can be read, but they end before the 32
             // cells are complete.
             oneTile(b, element::kTile, colourTile(compression::kLzw, halfOf(lzwStream(tileIndexes(0)))));
         },
         "TILE: its LZW data"},
        {"bitmap_too_short",
         [](MetafileBuilder& b) { oneTile(b, element::kTile, colourTile(compression::kBitmap, Bytes(31, kRedIndex))); },
         "31 bytes of cells are too few for 4 rows of 8 cells (32 bytes)"},
        {"run_past_its_row",
         [](MetafileBuilder& b) {
             // A row has 8 cells and the run asks for 9. Runs may not carry over into the next
             // row, although the tile would have room for the ninth cell.
             oneTile(b, element::kTile,
                     colourTile(compression::kRunLength, BitWriter().put(9, 16).put(kRedIndex, 8).bytes()));
         },
         "a run of 9 cells does not fit row 0"},
        {"unknown_compression", [](MetafileBuilder& b) { oneTile(b, element::kTile, colourTile(42, {})); },
         "compression type 42"},
        {"fax_in_a_colour_tile",
         [](MetafileBuilder& b) { oneTile(b, element::kTile, colourTile(compression::kT6, {})); },
         "compression type 2 (T.6) is for bitonal tiles"},
        {"bad_cell_colour_precision",
         [](MetafileBuilder& b) { oneTile(b, element::kTile, colourTile(compression::kBitmap, {}, 3)); },
         "cell colour precision 3"},
        {"tile_outside_an_array",
         [](MetafileBuilder& b) { b.add(element::kTile, colourTile(compression::kBitmap, Bytes(32, kRedIndex))); },
         "TILE: outside a tile array"},
        {"array_left_open",
         [](MetafileBuilder& b) {
             // There is no END TILE ARRAY, so the end of the picture comes while the array is
             // open. The tile already received is still drawn, as the warning says.
             b.add(element::kBeginTileArray, layout(1));
             b.add(element::kTile, colourTile(compression::kBitmap, Bytes(32, kRedIndex)));
         },
         "the picture ends before END TILE ARRAY; drawn"},
    }),
    [](const ::testing::TestParamInfo<HostileTileCase>& info) { return std::string(info.param.name); });

TEST(RenderTiles, DecodedTilesCountAgainstThePictureCellBudget) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // Two tiles of 8 by 4, so 64 cells in all against the budget of 40 set below.
    builder.add(element::kBeginTileArray, layout());
    for (int tile = 0; tile < 2; ++tile)
        builder.add(element::kTile, colourTile(compression::kBitmap, tileIndexes(tile)));
    builder.add(element::kEndTileArray);
    cgmrender::RenderOptions options;
    options.width = kWidth;
    // The first tile takes 32 cells and leaves 8. The second needs 32 and is refused whole; the 8
    // cells left are not used for a part of it.
    options.budgets.cells = 40;
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    // Spending the budget is no failure: the rendering succeeds and the report carries a warning.
    ASSERT_TRUE(cgmrender::renderToRaster(builder.endPicture().finish(), options, raster, report));
    EXPECT_NE(
        joined(report.warnings).find("TILE: the picture's budget of 40 cells is spent; its 32 cells are not drawn"),
        std::string::npos)
        << joined(report.warnings);
    EXPECT_EQ(pixel(raster, 25, 100 - 75), kRed);     // the first tile
    // The first cell of the second tile, column 8 of the image. It would be red if drawn, so white
    // shows that the tile was left out.
    EXPECT_EQ(pixel(raster, 105, 100 - 75), kWhite);  // the second is not drawn
}

}  // namespace
}  // namespace cgmtest
