// PNG images into cell array rows: palettes kept, grey and colour images
// widened, transparency on white; and image objects of a scene.
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "scene/png_image.h"
#include "scene/scene.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Describes one image to encode. Tests fill it as an aggregate in member order, so the members
// with defaults stay last, and a new member put between the first five would shift the values of
// every test.
struct PngPicture {
    uint32_t width;
    uint32_t height;
    uint8_t bitDepth;
    uint8_t colourType;
    Bytes pixels;  // rows packed as in the file, samples of 16 bits in host order
    // When empty, encode writes no palette chunk. At most 256 entries, the size of the array in
    // spng_plte that they are copied into.
    std::vector<spng_plte_entry> palette = {};
    // One alpha byte for each palette entry, counted from entry 0. It may be shorter than the
    // palette, and when empty no transparency chunk is written.
    Bytes paletteAlpha = {};
    bool interlaced = false;
};

// Builds the PNG in memory with libspng, so the tests need no image files from outside. A failed
// encode is reported by EXPECT_EQ but does not stop the calling test.
Bytes encode(const PngPicture& picture) {
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{picture.width,
                     picture.height,
                     picture.bitDepth,
                     picture.colourType,
                     0,
                     0,
                     static_cast<uint8_t>(picture.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE)};
    // The header has to be set first: libspng checks the palette against it, and the transparency
    // table against both.
    spng_set_ihdr(context, &header);
    if (!picture.palette.empty()) {
        spng_plte plte{};
        plte.n_entries = static_cast<uint32_t>(picture.palette.size());
        std::copy(picture.palette.begin(), picture.palette.end(), plte.entries);
        spng_set_plte(context, &plte);
    }
    if (!picture.paletteAlpha.empty()) {
        spng_trns trns{};
        trns.n_type3_entries = static_cast<uint32_t>(picture.paletteAlpha.size());
        std::copy(picture.paletteAlpha.begin(), picture.paletteAlpha.end(), trns.type3_alpha);
        spng_set_trns(context, &trns);
    }
    // A copy, so that the picture handed in stays const and can be encoded again.
    Bytes pixels = picture.pixels;
    // SPNG_FMT_PNG takes the pixels in the layout the header declares, without conversion. For an
    // interlaced picture the rows are still given top to bottom and the library splits them into
    // passes. The finalize flag writes the end chunk, which completes the buffer fetched below.
    const int status = spng_encode_image(context, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    EXPECT_EQ(status, 0) << spng_strerror(status);
    size_t size = 0;
    int error = 0;
    // With this call the buffer passes from the context to the caller. That is why it is copied
    // into a vector and then released with free, apart from spng_ctx_free.
    auto* png = static_cast<uint8_t*>(spng_get_png_buffer(context, &size, &error));
    Bytes file(png, png + size);
    std::free(png);
    spng_ctx_free(context);
    return file;
}

// A round trip: the picture is encoded by libspng and read back by the decoder under test.
// greyPalette chooses between indexes into a grey palette and plain RGB for grey images.
cgmscene::DecodedImage decode(const PngPicture& picture, bool greyPalette = true) {
    return cgmscene::decodePng(encode(picture), {greyPalette});
}

// Turns a refusal into text that can be compared. Only ImageError is caught, so an exception of
// another type leaves the function and fails the test. If nothing is thrown, the marker text shows
// up in the failed comparison.
std::string decodeError(const Bytes& file) {
    try {
        cgmscene::decodePng(file, {});
    } catch (const cgmscene::ImageError& error) {
        return error.what();
    }
    return "(no error)";
}

// The palette expected for grey images: 256 entries of three equal bytes, 768 bytes in all, so
// that index i has the colour (i, i, i).
Bytes greyRamp() {
    Bytes ramp;
    for (int i = 0; i < 256; ++i) ramp.insert(ramp.end(), 3, static_cast<uint8_t>(i));
    return ramp;
}

// Black, red, green and blue. The fourth number is no transparency: a PNG palette holds only red,
// green and blue, and alpha comes from the separate table in paletteAlpha.
const std::vector<spng_plte_entry> kFourColours = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};

struct PaletteDepthCase {
    uint8_t bits;
    uint32_t width;
    // Two packed rows one after the other, each padded to a whole byte. The test takes half of
    // this size as the row length.
    Bytes rows;
};

class PalettePng : public testing::TestWithParam<PaletteDepthCase> {};

TEST_P(PalettePng, KeepsIndexesAndPalette) {
    const PaletteDepthCase& c = GetParam();
    // A 1-bit image has room for two palette entries only.
    const size_t entries = c.bits == 1 ? 2 : 4;
    const std::vector<spng_plte_entry> palette(kFourColours.begin(), kFourColours.begin() + entries);
    const cgmscene::DecodedImage image = decode({c.width, 2, c.bits, SPNG_COLOR_TYPE_INDEXED, c.rows, palette});
    EXPECT_EQ(image.bitsPerPixel, c.bits);
    EXPECT_EQ(image.columns, static_cast<int32_t>(c.width));
    EXPECT_EQ(image.rows.rows, 2);
    EXPECT_EQ(image.rows.rowBytes, static_cast<int32_t>(c.rows.size() / 2));
    EXPECT_EQ(image.rows.bytes, c.rows);
    // The first four colours again as flat RGB triples, the form DecodedImage uses. With 1 bit
    // only the first 6 bytes are compared, otherwise all 12.
    const Bytes fourColours{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    EXPECT_EQ(image.palette, Bytes(fourColours.begin(), fourColours.begin() + 3 * entries));
}

// Rows end on byte boundaries: 10 pixels of 1 bit take 2 bytes with 6 bits of padding, and 3
// pixels of 4 bits take 2 bytes with the low half of the second unused. Depth 2 is absent because
// its rows do not come back unchanged; the next test covers it.
INSTANTIATE_TEST_SUITE_P(Depths, PalettePng,
                         testing::Values(PaletteDepthCase{1, 10, {0xA5, 0x40, 0x0F, 0xC0}},
                                         PaletteDepthCase{4, 3, {0x01, 0x20, 0x32, 0x10}},
                                         PaletteDepthCase{8, 3, {0, 1, 2, 3, 2, 1}}));

TEST(PalettePng, TwoBitsWidenToFour) {
    // Indexes 0 1 2 3 3 2 in each row.
    const cgmscene::DecodedImage image =
        decode({6, 2, 2, SPNG_COLOR_TYPE_INDEXED, {0x1B, 0xE0, 0x1B, 0xE0}, kFourColours});
    EXPECT_EQ(image.bitsPerPixel, 4);
    EXPECT_EQ(image.rows.rowBytes, 3);
    EXPECT_EQ(image.rows.bytes, (Bytes{0x01, 0x23, 0x32, 0x01, 0x23, 0x32}));
}

TEST(PalettePng, TransparentEntriesLieOnWhite) {
    // Entry 0 has alpha 0 and turns wholly white. Entry 1 is red with alpha 128: red stays 255,
    // while green and blue become 255 * 127 / 255 = 127. The indexes are not touched, only the
    // palette is.
    const cgmscene::DecodedImage image = decode({2, 1, 8, SPNG_COLOR_TYPE_INDEXED, {0, 1}, kFourColours, {0, 128}});
    EXPECT_EQ(Bytes(image.palette.begin(), image.palette.begin() + 6), (Bytes{255, 255, 255, 255, 127, 127}));
    EXPECT_EQ(Bytes(image.palette.begin() + 6, image.palette.end()), (Bytes{0, 255, 0, 0, 0, 255}))
        << "entries past the alpha table are opaque";
}

// Interlacing may change only the order of pixels in the file, so both forms have to decode to the
// same bytes. At 10 x 9 pixels the image is larger than the 8 x 8 tile of Adam7, so a second tile
// is begun in both directions.
TEST(PalettePng, InterlacedGivesTheSameRows) {
    Bytes rows;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 5; ++x) rows.push_back(static_cast<uint8_t>((x + y) % 4 << 4 | (x * y) % 4));
    PngPicture plain{10, 9, 4, SPNG_COLOR_TYPE_INDEXED, rows, kFourColours};
    PngPicture interlaced = plain;
    interlaced.interlaced = true;
    EXPECT_EQ(decode(interlaced).rows.bytes, decode(plain).rows.bytes);
}

TEST(GreyPng, BecomesIndexesIntoAGreyPalette) {
    const cgmscene::DecodedImage image = decode({3, 1, 8, SPNG_COLOR_TYPE_GRAYSCALE, {0, 128, 255}});
    EXPECT_EQ(image.bitsPerPixel, 8);
    EXPECT_EQ(image.rows.bytes, (Bytes{0, 128, 255}));
    EXPECT_EQ(image.palette, greyRamp());
}

TEST(GreyPng, OrRgbWhenAsked) {
    // With greyPalette false each grey sample is repeated for red, green and blue, so a row of 2
    // pixels takes 6 bytes and there is no palette.
    const cgmscene::DecodedImage image = decode({2, 1, 8, SPNG_COLOR_TYPE_GRAYSCALE, {7, 200}}, false);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.rows.rowBytes, 6);
    EXPECT_EQ(image.rows.bytes, (Bytes{7, 7, 7, 200, 200, 200}));
    EXPECT_TRUE(image.palette.empty());
}

TEST(GreyPng, OneBitSpreadsToTheWholeRange) {
    // 0x50 is 0101 and four bits of padding. A set bit means full white at this depth, so it has
    // to become 255, not 1, to pick the right entry of the grey ramp.
    const cgmscene::DecodedImage image = decode({4, 1, 1, SPNG_COLOR_TYPE_GRAYSCALE, {0x50}});
    EXPECT_EQ(image.rows.bytes, (Bytes{0, 255, 0, 255}));
}

TEST(GreyPng, AlphaLiesOnWhite) {
    // The samples are pairs of grey and alpha. Grey 100 with alpha 0 vanishes into the white, and
    // grey 0 with alpha 255 stays black.
    const cgmscene::DecodedImage image = decode({2, 1, 8, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, {100, 0, 0, 255}});
    EXPECT_EQ(image.rows.bytes, (Bytes{255, 0}));
}

TEST(ColourPng, RgbStaysRgb) {
    const Bytes pixels{1, 2, 3, 250, 251, 252};
    const cgmscene::DecodedImage image = decode({2, 1, 8, SPNG_COLOR_TYPE_TRUECOLOR, pixels});
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.rows.bytes, pixels);
}

TEST(ColourPng, AlphaLiesOnWhite) {
    const cgmscene::DecodedImage image =
        decode({3, 1, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, {0, 0, 0, 0, 255, 0, 0, 128, 10, 20, 30, 255}});
    EXPECT_EQ(image.rows.bytes, (Bytes{255, 255, 255, 255, 127, 127, 10, 20, 30}));
}

TEST(ColourPng, SixteenBitsBecomeEight) {
    // Both bytes of each sample are equal, so the expected result is the same on machines of
    // either byte order. 0x8080 is 128 * 257 and so becomes 128.
    const uint16_t samples[] = {0xFFFF, 0x0000, 0x8080};
    Bytes pixels(sizeof samples);
    std::memcpy(pixels.data(), samples, sizeof samples);
    const cgmscene::DecodedImage image = decode({1, 1, 16, SPNG_COLOR_TYPE_TRUECOLOR, pixels});
    EXPECT_EQ(image.rows.bytes, (Bytes{255, 0, 128}));
}

TEST(BrokenPng, SaysWhy) {
    Bytes file = encode({2, 2, 8, SPNG_COLOR_TYPE_GRAYSCALE, {1, 2, 3, 4}});
    EXPECT_EQ(decodeError(Bytes{'G', 'I', 'F', '8', '9', 'a'}),
              "not a PNG file: it does not start with the PNG signature");
    // Guards the erase below, which would be undefined on a file shorter than 20 bytes.
    ASSERT_GT(file.size(), 40u);
    // The end chunk takes 12 bytes, so cutting 20 also removes the last 8 bytes of the chunk
    // before it, the image data. Only the start of the message is checked, not the detail that
    // follows it.
    file.erase(file.end() - 20, file.end());
    EXPECT_NE(decodeError(file).find("decoding the PNG: "), std::string::npos) << decodeError(file);
}

// A PNG of a header alone, for the limits that the header decides.
Bytes headerOnlyPng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType) {
    // The CRC-32 that PNG uses, computed bit by bit. The subtraction makes a mask of all ones when
    // the low bit is set and zero otherwise, so the polynomial is applied only when a 1 is shifted
    // out.
    const auto crc = [](const Bytes& bytes, size_t from) {
        uint32_t value = 0xFFFFFFFFu;
        for (size_t i = from; i < bytes.size(); ++i) {
            value ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
        }
        return ~value;
    };
    // PNG stores its integers with the high byte first, whatever the machine does.
    const auto putWord = [](Bytes& bytes, uint32_t word) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
    };
    Bytes file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The data length of the header chunk: two words of 4 bytes and five single bytes.
    putWord(file, 13);
    // The checksum covers the chunk's type and data but not its length, so it starts from here.
    const size_t chunk = file.size();
    file.insert(file.end(), {'I', 'H', 'D', 'R'});
    putWord(file, width);
    putWord(file, height);
    file.insert(file.end(), {bitDepth, colourType, 0, 0, 0});
    putWord(file, crc(file, chunk));
    return file;
}

TEST(BrokenPng, TooLargeDecodedSaysHowLarge) {
    // 32767 x 2049 RGB pixels decode to 32767 * 2049 * 4 bytes, a little more
    // than 256 MiB.
    EXPECT_EQ(decodeError(headerOnlyPng(32767, 2049, 8, SPNG_COLOR_TYPE_TRUECOLOR)),
              "the image needs 257 MiB decoded, more than the 256 MiB this tool holds for one image");
}

TEST(BrokenPng, TooWideForACellArray) {
    // 40000 pixels of 1 bit pack into 5000 bytes, far below the memory limit, so it is the width
    // alone that is refused.
    const Bytes file = encode({40000, 1, 1, SPNG_COLOR_TYPE_GRAYSCALE, Bytes(5000, 0)});
    EXPECT_EQ(decodeError(file), "the image is 40000 x 1 pixels; a cell array holds at most 32767 in each direction");
}

// ---- image objects ------------------------------------------------------------

std::string imageFolder() {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "scene_png_test";
    std::filesystem::create_directories(folder);
    return folder.string();
}

// The image argument is pasted in as raw JSON, so it has to be a complete JSON object. File names
// in it are looked up in imageFolder.
std::unique_ptr<cgmscene::Scene> sceneWithImage(const std::string& image) {
    const std::string text = R"({"picture": {"frame": [0, 0, 100, 100]}, "objects": [{"image": )" + image + "}]}";
    return cgmscene::parseScene(text, "image.json", imageFolder(), {});
}

// Reads an image through its callback, one row a call, and checks that each row reports 0 and the
// call after the last reports -1. The record is taken by value, so fetchRow gets the address of
// this copy's parameters and not of those in the scene.
Bytes fetchAll(cgmscene::ObjectRecord record) {
    ImageParams& image = record.params.image;
    Bytes stream(static_cast<size_t>(image.rows * image.rowBytes));
    for (int32_t k = 0; k < image.rows; ++k)
        EXPECT_EQ(image.fetchRow(&image, stream.data() + static_cast<size_t>(k * image.rowBytes)), 0);
    // Room for one more row, so that a callback which wrongly delivered one would not write past
    // the end of stream.
    Bytes spare(static_cast<size_t>(image.rowBytes));
    EXPECT_EQ(image.fetchRow(&image, spare.data()), -1) << "no row past the last";
    return stream;
}

TEST(ImageObject, FromAPngFile) {
    const Bytes png = encode({4, 3, 4, SPNG_COLOR_TYPE_INDEXED, {0x01, 0x23, 0x12, 0x30, 0x23, 0x01}, kFourColours});
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the scene is parsed.
    std::ofstream(imageFolder() + "/four.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Position is the lower left corner and size extends it: x runs from 10 to 50 and y from 20 to
    // 50, which gives the corners checked below.
    const auto scene = sceneWithImage(R"({"file": "four.png", "position": [10, 20], "size": [40, 30]})");
    const cgmscene::ObjectRecord& record = scene->objects[0].record;
    const ImageParams& image = record.params.image;
    EXPECT_EQ(record.header.type, OBJ_IMAGE);
    EXPECT_EQ(image.columns, 4);
    EXPECT_EQ(image.rows, 3);
    EXPECT_EQ(image.bitsPerPixel, 4);
    EXPECT_EQ(image.rowBytes, 2);
    EXPECT_EQ(image.rowOrder, 1);
    ASSERT_NE(image.colours, nullptr);
    EXPECT_EQ(image.colours->count, 4);
    // The first row along the top edge: P top left, R top right, Q bottom right.
    EXPECT_EQ((std::vector<int32_t>{image.pX, image.pY, image.rX, image.rY, image.qY}),
              (std::vector<int32_t>{10, 50, 50, 50, 20}));
    EXPECT_EQ(fetchAll(record), (Bytes{0x01, 0x23, 0x12, 0x30, 0x23, 0x01}));
    EXPECT_EQ(scene->progressUnits(), 2 + 2 * 3);
}

TEST(ImageObject, InlineRowsInEveryOrder) {
    // Eight one-byte rows 0..7, handed out as each row order asks.
    const std::string rows = R"("columns": 1, "bitsPerPixel": 8, "palette": ["#000000"],
        "hex": ["00", "01", "02", "03", "04", "05", "06", "07"])";
    // The order is JSON text, so names carry their own quotes and 9 is a bare number. Interlaced
    // sends every eighth row from 0, every eighth from 4, every fourth from 2, then every second
    // from 1. The number 9 gives the same stream as top-down.
    const std::pair<const char*, Bytes> orders[] = {
        {R"("bottom-up")", {7, 6, 5, 4, 3, 2, 1, 0}},
        {R"("top-down")", {0, 1, 2, 3, 4, 5, 6, 7}},
        {R"("interlaced")", {0, 4, 2, 6, 1, 3, 5, 7}},
        {"9", {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& [order, stream] : orders) {
        const auto scene = sceneWithImage("{" + rows + R"(, "rowOrder": )" + order + "}");
        EXPECT_EQ(fetchAll(scene->objects[0].record), stream) << order;
    }
}

TEST(ImageObject, Base64RowsOf24Bits) {
    // Each string is one row: 8 base64 characters carry 6 bytes, two pixels of 3 bytes. Direct
    // colour needs no palette, so colours is null.
    const auto scene = sceneWithImage(R"({"columns": 2, "bitsPerPixel": 24, "base64": ["AQIDBAUG", "BwgJCgsM"],
        "corners": {"p": [0, 10], "r": [20, 10], "qY": 0}})");
    const cgmscene::ObjectRecord& record = scene->objects[0].record;
    EXPECT_EQ(record.params.image.colours, nullptr);
    EXPECT_EQ(record.params.image.rowBytes, 6);
    EXPECT_EQ(fetchAll(record), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// The plug-in takes rows of exactly their cells: the padding is dropped.
TEST(ImageObject, RowBytesMayPadARow) {
    // Three cells of 1 bit fit in one byte, so of the 2 bytes given the a0 is kept and the ff is
    // dropped.
    const auto scene = sceneWithImage(
        R"({"columns": 3, "bitsPerPixel": 1, "rowBytes": 2, "palette": ["#000000", "#ffffff"], "hex": ["a0 ff"]})");
    EXPECT_EQ(scene->objects[0].record.params.image.rowBytes, 1);
    EXPECT_EQ(fetchAll(scene->objects[0].record), (Bytes{0xA0}));
}

TEST(ImageObject, PaddedRowsAreWrittenByThePlugin) {
    // Two cells of 8 bits use 2 of the 4 bytes in each row; the aaaa, bbbb and cccc are padding
    // that must not appear among the cells. Three rows show that the step from row to row still
    // counts the padding.
    const auto scene = sceneWithImage(R"({"columns": 2, "bitsPerPixel": 8, "rowBytes": 4, "palette": ["#000000"],
        "hex": ["0102 aaaa", "0304 bbbb", "0506 cccc"]})");
    cgmhost::ReferenceHost host;
    cgmhost::MemorySink sink;
    const cgmscene::ConversionResult result =
        cgmscene::convertScene(*scene, {startTrgCGM, putCGMobject, shutDownCGMtrg}, host, &sink.sink);
    EXPECT_TRUE(result.done) << result.failure;
    // The conversion has already read the rows once. Fetching them again has to start at the first
    // row.
    EXPECT_EQ(fetchAll(scene->objects[0].record), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(ImageObject, BrokenPngNamesTheFile) {
    std::ofstream(imageFolder() + "/broken.png") << "not a picture";
    try {
        sceneWithImage(R"({"file": "broken.png"})");
        FAIL() << "no error";
    } catch (const cgmscene::SceneError& error) {
        // The scene error puts the place in the JSON and the full path before the decoder's own
        // message, which is the same text BrokenPng expects.
        EXPECT_EQ(std::string(error.what()), "image.json: objects[0].image.file: \"" + imageFolder() +
                                                 "/broken.png\": not a PNG file: it does not start with the PNG "
                                                 "signature");
    }
}

void writeFourColourPng() {
    const Bytes png = encode({4, 3, 4, SPNG_COLOR_TYPE_INDEXED, {0x01, 0x23, 0x12, 0x30, 0x23, 0x01}, kFourColours});
    std::ofstream(imageFolder() + "/four.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// Like sceneWithImage, but with one object for each image text, in the given order, and with read
// options to set limits.
std::unique_ptr<cgmscene::Scene> sceneWithImages(const std::vector<std::string>& images,
                                                 const cgmscene::ReadOptions& options = {}) {
    std::string objects;
    for (const std::string& image : images) objects += (objects.empty() ? "" : ", ") + ("{\"image\": " + image + "}");
    const std::string text = R"({"picture": {"frame": [0, 0, 100, 100]}, "objects": [)" + objects + "]}";
    return cgmscene::parseScene(text, "image.json", imageFolder(), options);
}

TEST(ImageObject, APngNamedTwiceIsDecodedOnce) {
    writeFourColourPng();
    // The two names are spelled differently but lead to the same file, so sharing must not depend
    // on the text of the name.
    const auto scene = sceneWithImages({R"({"file": "four.png"})", R"({"file": "./four.png", "position": [50, 50]})"});
    const cgmscene::ObjectRecord& first = scene->objects[0].record;
    const cgmscene::ObjectRecord& second = scene->objects[1].record;
    EXPECT_EQ(first.rows, second.rows);
    // Compares pointers, so it holds only if both objects use one palette. The position, checked
    // next, still belongs to each object.
    EXPECT_EQ(first.params.image.colours, second.params.image.colours);
    EXPECT_EQ(second.params.image.pX, 50);
    EXPECT_EQ(fetchAll(second), (Bytes{0x01, 0x23, 0x12, 0x30, 0x23, 0x01}));
}

TEST(ImageObject, ImagesBeyondTheScenesBudgetAreRefused) {
    writeFourColourPng();
    cgmscene::ReadOptions options;
    // One image fits, 6 of 10 bytes, but two come to 12. The same file named twice counts twice,
    // although its decoded rows are shared, because the budget measures what is sent.
    options.imageBudget = 10;  // the image is 6 bytes of rows
    EXPECT_NO_THROW(sceneWithImages({R"({"file": "four.png"})"}, options));
    try {
        sceneWithImages({R"({"file": "four.png"})", R"({"file": "four.png"})"}, options);
        FAIL() << "no error";
    } catch (const cgmscene::SceneError& error) {
        EXPECT_NE(std::string(error.what())
                      .find("objects[1].image.file: the scene's images come to 12 bytes with this one, more than "
                            "the 10 bytes this tool sends for one scene"),
                  std::string::npos)
            << error.what();
    }
}

TEST(ImageObject, TheBudgetCountsDirectColourCellsAsWritten) {
    writeFourColourPng();
    cgmscene::ReadOptions options;
    // As indexes the image takes 6 bytes and fits. With directColourCells set, its 4 x 3 cells
    // count 3 bytes each, 36 in all, and the same image is refused.
    options.imageBudget = 30;  // 6 bytes of rows, 12 cells of 3 bytes each when written in direct colour
    EXPECT_NO_THROW(sceneWithImages({R"({"file": "four.png"})"}, options));
    options.directColourCells = true;
    try {
        sceneWithImages({R"({"file": "four.png"})"}, options);
        FAIL() << "no error";
    } catch (const cgmscene::SceneError& error) {
        EXPECT_NE(std::string(error.what()).find("the scene's images come to 36 bytes with this one"),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
