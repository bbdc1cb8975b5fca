// Metafiles written by other programs (tests/data/samples, with their
// licences): each renders to PNG, SVG and PDF without a warning, and the
// conformance-suite picture matches the reference drawing made of it by
// another reader.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "scene/png_image.h"
#include "tests/support/render_testing.h"
#include "tests/support/test_files.h"

namespace cgmtest {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(CGMTARGET_TEST_DATA) / "samples";

std::vector<std::string> sampleNames() {
    std::vector<std::string> names;
    for (const char* folder : {"ata", "clipart", "nist", "s1000d"}) {
        for (const fs::path& file : metafilesIn(kSamples / folder))
            names.push_back(std::string(folder) + "/" + file.filename().string());
    }
    return names;
}

class RenderSample : public ::testing::TestWithParam<std::string> {};

TEST_P(RenderSample, DrawsWithoutWarningsInEveryFormat) {
    const std::string& sample = GetParam();
    const Bytes metafile = readTestFile(kSamples / sample);
    for (const cgmrender::OutputFormat format :
         {cgmrender::OutputFormat::Png, cgmrender::OutputFormat::Svg, cgmrender::OutputFormat::Pdf}) {
        cgmrender::RenderOptions options;
        options.width = 256;
        std::vector<uint8_t> output;
        cgmrender::RenderReport report;
        ASSERT_TRUE(cgmrender::renderToBytes(metafile, format, options, output, report)) << report.error;
        EXPECT_FALSE(output.empty());
        for (const std::string& warning : report.warnings) ADD_FAILURE() << sample << ": " << warning;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, RenderSample, ::testing::ValuesIn(sampleNames()), [](const auto& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

TEST(RenderSamples, EveryFolderHasItsSamples) { EXPECT_EQ(sampleNames().size(), 22u); }

// ---- the conformance-suite picture against its reference drawing ----------

// A picture's pixels, from the renderer or from a PNG file.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb8> pixels;
    const Rgb8& at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

Picture pictureOf(const cgmrender::Raster& raster) {
    Picture picture{raster.width, raster.height, {}};
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) picture.pixels.push_back(pixel(raster, x, y));
    }
    return picture;
}

Picture pictureOf(const cgmscene::DecodedImage& image) {
    Picture picture{image.columns, image.rows.rows, {}};
    for (size_t at = 0; at + 2 < image.rows.bytes.size(); at += 3)
        picture.pixels.push_back({image.rows.bytes[at], image.rows.bytes[at + 1], image.rows.bytes[at + 2]});
    return picture;
}

// Anti-aliased edges and light greys pass.
bool similar(const Rgb8& a, const Rgb8& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 96;
}

// A pixel is matched when the other picture has nearly its colour within
// two pixels of it: the two readers place edges up to a pixel or so apart.
bool matched(const Picture& picture, const Picture& other, int x, int y) {
    constexpr int kReach = 2;
    for (int dy = -kReach; dy <= kReach; ++dy) {
        for (int dx = -kReach; dx <= kReach; ++dx) {
            const int ox = x + dx;
            const int oy = y + dy;
            if (ox < 0 || oy < 0 || ox >= other.width || oy >= other.height) continue;
            if (similar(picture.at(x, y), other.at(ox, oy))) return true;
        }
    }
    return false;
}

// The share of pixels of either picture that the other does not match.
double differingShare(const Picture& a, const Picture& b) {
    size_t differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!matched(a, b, x, y) || !matched(b, a, x, y)) ++differing;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(a.width) * a.height);
}

// allelm01.cgm is 100 mm square (1000 VDC units of 0.1 mm); the reference
// drawing is 377 pixels square, 96 dots to the inch, so the picture drawn
// at its real size has the reference's size. The share of differing pixels
// (1.2% today) comes from the texts: the reference draws them in another
// font, fits the RESTRICTED TEXT "TEXT" into its box (taller and narrower
// than its character height) and draws the small final "T" in a serif
// face; and from the open circle, which the reference draws in a light
// grey. The fills, the other edges and arcs, the lines, the colours and the
// pattern cells land on the same pixels, within the two-pixel reach.
TEST(RenderSamples, ConformancePictureMatchesItsReferenceDrawing) {
    const cgmscene::DecodedImage reference =
        cgmscene::decodePng(readTestFile(kSamples / "nist" / "allelm01.png"), {false});
    ASSERT_EQ(reference.bitsPerPixel, 24);
    ASSERT_EQ(reference.columns, 377);
    cgmrender::RenderOptions options;
    options.width = reference.columns;
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToRaster(readTestFile(kSamples / "nist" / "allelm01.cgm"), options, raster, report))
        << report.error;
    ASSERT_EQ(raster.height, reference.rows.rows);
    const double share = differingShare(pictureOf(reference), pictureOf(raster));
    RecordProperty("differingShare", std::to_string(share));
    EXPECT_LT(share, 0.015);
}

}  // namespace
}  // namespace cgmtest
