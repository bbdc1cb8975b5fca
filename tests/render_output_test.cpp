// The three output formats and their sizes, the options, and the render
// command of the tool. The SVG and PDF checks use xmllint and pdftoppm and
// skip when those tools are missing.
#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "reader/input_file.h"
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

namespace fs = std::filesystem;

// A red rectangle over the left half of a 200 by 100 picture.
Bytes halfRed() {
    // Index 0 is the white that shows in the right half and index 2 the red of the fill; the PDF
    // test samples both halves.
    PluginPicture picture;
    picture.palette(0, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}});
    picture.fill(1, index(2));
    picture.rectangle(0, 0, 100, 100);
    return picture.finish();
}

// Tests that write files do so in a folder of their own, removed after
// them; the tests may run at once in several processes.
class RenderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id separates test processes running at once, and the suite and test names
        // separate tests within one process.
        folder_ = fs::path(::testing::TempDir()) /
                  ("cgmtarget-render-" + std::to_string(getpid()) + "-" + test->test_suite_name() + "." + test->name());
        fs::create_directories(folder_);
    }
    // Runs after a failed ASSERT or a skip in the test body too, so such tests leave no folder
    // behind.
    void TearDown() override { fs::remove_all(folder_); }
    fs::path scratch(const std::string& name) const { return folder_ / name; }

private:
    fs::path folder_;
};

void writeFile(const fs::path& path, const Bytes& bytes) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so a tool
    // started right afterwards sees the complete file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Keeps the bytes unchanged, zeros included, so it serves for PNG files as well as for SVG and
// stderr text.
std::string readText(const fs::path& path) {
    std::vector<uint8_t> bytes;
    cgmread::readWholeFile(path, bytes);  // nothing read reads as no text
    return std::string(bytes.begin(), bytes.end());
}

// The shell's own lookup decides: command -v exits with 0 when it finds the name. The name goes
// into the command unquoted, so it must be a plain word.
bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    // system returns a wait status, not the exit code, so the code has to be unpacked. A command
    // ended by a signal gives -1, which cannot be mistaken for an exit code, as those run from 0
    // to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RenderFormats, NamesAndExtensions) {
    using cgmrender::OutputFormat;
    // Letter case does not matter, and an unknown name gives no format instead of a default.
    EXPECT_EQ(cgmrender::formatFromName("png"), OutputFormat::Png);
    EXPECT_EQ(cgmrender::formatFromName("SVG"), OutputFormat::Svg);
    EXPECT_EQ(cgmrender::formatFromName("Pdf"), OutputFormat::Pdf);
    EXPECT_EQ(cgmrender::formatFromName("jpeg"), std::nullopt);
    EXPECT_EQ(cgmrender::formatFromPath("out/picture.PNG"), OutputFormat::Png);
    EXPECT_EQ(cgmrender::formatFromPath("a.b/picture.svg"), OutputFormat::Svg);
    // Only the last component of the path counts: the dot in the folder name must not be taken for
    // an extension.
    EXPECT_EQ(cgmrender::formatFromPath("a.pdf/picture"), std::nullopt);
    EXPECT_EQ(cgmrender::formatFromPath("picture"), std::nullopt);
}

// Encodes to memory, lets cairo decode the result and compares it with a separate raster of the
// same width. PNG is lossless, so not a single pixel may differ.
TEST(RenderFormats, PngHoldsTheRasterPixels) {
    const Bytes metafile = halfRed();
    cgmrender::RenderOptions options;
    options.width = 120;
    std::vector<uint8_t> png;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToBytes(metafile, cgmrender::OutputFormat::Png, options, png, report)) << report.error;
    // Guards the next line, which reads the first eight bytes, the PNG signature.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    // The reading position for the callback below. cairo asks for the data in pieces, and at moves
    // on by the length of each.
    struct Reader {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } reader{&png, 0};
    // The callback has to convert to a plain C function pointer, so the lambda captures nothing
    // and reaches its state through closure.
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            // cairo expects exactly the length it asked for. A request past the end is answered
            // with an error, which then shows in the surface's status.
            if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
    const cgmrender::Raster raster = renderRaster(metafile, 120);
    ASSERT_EQ(cairo_image_surface_get_width(decoded), raster.width);
    ASSERT_EQ(cairo_image_surface_get_height(decoded), raster.height);
    const unsigned char* data = cairo_image_surface_get_data(decoded);
    const int stride = cairo_image_surface_get_stride(decoded);
    int different = 0;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            uint32_t value = 0;
            std::memcpy(&value, data + y * stride + 4 * x, 4);
            // Compares the whole 32-bit value, top byte included, with no tolerance.
            different += value != raster.at(x, y) ? 1 : 0;
        }
    }
    // data points into memory owned by the surface, so the surface may go only after the last
    // pixel is read.
    cairo_surface_destroy(decoded);
    EXPECT_EQ(different, 0);
}

TEST_F(RenderFiles, SvgIsWellFormedXml) {
    if (!haveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    std::vector<uint8_t> svg;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToBytes(halfRed(), cgmrender::OutputFormat::Svg, {}, svg, report)) << report.error;
    const fs::path path = scratch("half-red.svg");
    writeFile(path, svg);
    // xmllint exits with 0 when the document parses. That alone would accept any XML, so the next
    // check also looks for the svg element.
    EXPECT_EQ(run("xmllint --noout '" + path.string() + "'"), 0);
    EXPECT_NE(readText(path).find("<svg"), std::string::npos);
}

// A binary PPM as pdftoppm writes it.
struct Ppm {
    int width = 0, height = 0;
    std::string pixels;
    Rgb8 at(int x, int y) const {
        // Three bytes a pixel, row after row from the top: on a page 576 wide, pixel (100, 144)
        // starts at 3 * (144 * 576 + 100) = 249132. The casts come first so that the product is
        // not computed in int.
        const size_t i = 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
        // char may be signed; without the cast a channel of 255 would come out as -1.
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
};

Ppm readPpm(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Ppm ppm;
    file >> magic >> ppm.width >> ppm.height >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow pixel bytes that happen to look like whitespace, which is also why the pixels are
    // fetched with read and not with >>.
    file.get();
    ppm.pixels.resize(3 * static_cast<size_t>(ppm.width) * static_cast<size_t>(ppm.height));
    file.read(ppm.pixels.data(), static_cast<std::streamsize>(ppm.pixels.size()));
    // A wrong magic, a broken header or too few pixel bytes gives an empty Ppm. Its width of 0
    // then fails the callers' size check before a pixel is sampled.
    return magic == "P6" && file ? ppm : Ppm{};
}

// The metafile rendered to PDF and back to pixels by pdftoppm at 72 dpi;
// empty when either step failed.
Ppm pdfPage(const Bytes& metafile, const fs::path& pdfPath, const fs::path& prefix) {
    std::vector<uint8_t> pdf;
    cgmrender::RenderReport report;
    // ASSERT_TRUE needs a function returning void, so the failure is recorded by hand and an empty
    // page returned.
    if (!cgmrender::renderToBytes(metafile, cgmrender::OutputFormat::Pdf, {}, pdf, report)) {
        ADD_FAILURE() << report.error;
        return {};
    }
    writeFile(pdfPath, pdf);
    // With -singlefile the output is named prefix.ppm, without a page number, which is the name
    // read next. At 72 dpi one pixel is one point.
    if (run("pdftoppm -r 72 -singlefile '" + pdfPath.string() + "' '" + prefix.string() + "'") != 0) return {};
    return readPpm(prefix.string() + ".ppm");
}

TEST_F(RenderFiles, PdfOpensWithPdftoppmAndShowsThePicture) {
    if (!haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
    const Ppm page = pdfPage(halfRed(), scratch("half-red.pdf"), scratch("half-red-page"));
    // The page is the abstract picture's 8 by 4 inches.
    ASSERT_EQ(page.width, 576);
    ASSERT_EQ(page.height, 288);
    // The edge between the halves is at x = 288. Both samples lie 188 pixels from it, out of reach
    // of antialiasing.
    EXPECT_TRUE(near(page.at(100, 144), kRed));
    EXPECT_TRUE(near(page.at(476, 144), kWhite));
}

// A pattern of red and blue cells 20 VDC square from the origin: the
// pattern surface is kept in the PDF and repeated there.
Bytes redBluePattern() {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // The table is filled from index 2: red is 2 and blue is 3, the two indexes that the pattern's
    // cells name.
    builder.add(element::kColourTable, Data().byte(2).rgb(255, 0, 0).rgb(0, 0, 255));
    builder.add(element::kPatternTable, Data().word(1).word(2).word(1).word(0).byte(2).byte(3));
    // The height vector is (0, 20) and the width vector (20, 0). They span the whole pattern, so
    // each of its two cells is 10 units wide and 20 high.
    builder.add(element::kPatternSize, Data().word(0).word(20).word(20).word(0));
    builder.add(element::kInteriorStyle, Data().word(2));
    builder.add(element::kRectangle, Data().point(0, 0).point(200, 100));
    return builder.endPicture().finish();
}

TEST_F(RenderFiles, PdfRepeatsAPattern) {
    if (!haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
    const Ppm page = pdfPage(redBluePattern(), scratch("pattern.pdf"), scratch("pattern-page"));
    ASSERT_EQ(page.width, 576);
    // 2.88 points a VDC unit: cells 28.8 points wide, red then blue.
    EXPECT_TRUE(near(page.at(14, 144), kRed)) << page.at(14, 144);
    // The samples sit in the middle of the cells 0 to 28.8, 28.8 to 57.6 and 57.6 to 86.4. The
    // third is the first cell of the next repeat, so it is red only if the pattern really repeats.
    EXPECT_TRUE(near(page.at(43, 144), kBlue)) << page.at(43, 144);
    EXPECT_TRUE(near(page.at(72, 144), kRed)) << page.at(72, 144);
}

// A width of 0 leaves the size to dpi and the page. descriptor adds elements to the metafile
// descriptor and stays empty where the default scaling is wanted.
struct SizeCase {
    const char* name;
    std::function<void(MetafileBuilder&)> descriptor;
    int width;
    double dpi;
    int expectedWidth, expectedHeight;
    bool fitDefaultSide = false;
};

class RenderSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RenderSize, RasterSizeFromWidthDpiAndScaling) {
    const SizeCase& c = GetParam();
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100, c.descriptor);
    cgmrender::RenderOptions options;
    options.width = c.width;
    options.dpi = c.dpi;
    options.fitDefaultSide = c.fitDefaultSide;
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToRaster(builder.endPicture().finish(), options, raster, report)) << report.error;
    EXPECT_EQ(raster.width, c.expectedWidth);
    EXPECT_EQ(raster.height, c.expectedHeight);
}

// The default page is 8 inches wide, so 96 dpi gives 768 pixels. A width of 333 wins over dpi, and
// its height of 166.5 rounds to 167. The huge page's 15118 pixels are below the limit of 16384, so
// its reduction to 4096 comes from fitDefaultSide.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RenderSize,
    ::testing::Values(SizeCase{"DefaultDpi", {}, 0, 96, 768, 384}, SizeCase{"Dpi72", {}, 0, 72, 576, 288},
                      SizeCase{"Width", {}, 333, 96, 333, 167},
                      // Metric: half a millimetre per VDC unit, a page of 100 by 50 mm.
                      SizeCase{"Metric",
                               [](MetafileBuilder& b) { b.add(element::kScalingMode, Data().word(1).floating(0.5)); },
                               0, 254, 1000, 500},
                      SizeCase{"DefaultFitLeavesSmallPages", {}, 0, 96, 768, 384, true},
                      // 20 mm per unit: a page of 4 by 2 metres, 15118 pixels wide at 96 dpi.
                      SizeCase{"DefaultFitsHugePages",
                               [](MetafileBuilder& b) { b.add(element::kScalingMode, Data().word(1).floating(20)); }, 0,
                               96, 4096, 2048, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The options are reset before each new case, so that a refusal can only come from the one value
// set there.
TEST(RenderOptions, OutOfRangeOptionsAreRefused) {
    const Bytes metafile = halfRed();
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    cgmrender::RenderOptions options;
    options.picture = 0;
    EXPECT_FALSE(cgmrender::renderToRaster(metafile, options, raster, report));
    EXPECT_EQ(report.error, "pictures are counted from 1");
    options = {};
    // 8 inches at 100000 dpi would be 800000 pixels.
    options.dpi = 100000;
    EXPECT_FALSE(cgmrender::renderToRaster(metafile, options, raster, report));
    EXPECT_EQ(report.error, "the raster would be larger than 16384 pixels on a side");
    options = {};
    options.dpi = 0;
    EXPECT_FALSE(cgmrender::renderToRaster(metafile, options, raster, report));
    options = {};
    options.width = 20000;
    EXPECT_FALSE(cgmrender::renderToRaster(metafile, options, raster, report));
}

TEST_F(RenderFiles, RenderToPngWritesTheFile) {
    const fs::path path = scratch("preview.png");
    // Makes sure that the file read below was written by this call.
    fs::remove(path);
    std::vector<std::string> warnings;
    cgmrender::RenderOptions options;
    options.width = 50;
    ASSERT_TRUE(cgmrender::renderToPng(halfRed(), path.string(), options, warnings)) << joined(warnings);
    EXPECT_TRUE(warnings.empty());
    // The first byte of a PNG is not a letter; the three after it spell PNG.
    EXPECT_EQ(readText(path).substr(1, 3), "PNG");
    EXPECT_FALSE(cgmrender::renderToPng(halfRed(), "/nonexistent-directory/preview.png", options, warnings));
    ASSERT_FALSE(warnings.empty());
    // rfind with position 0 matches only at the start, so this checks that the last warning begins
    // with the reason and the path.
    EXPECT_EQ(warnings.back().rfind("cannot write /nonexistent-directory/preview.png", 0), 0u) << warnings.back();
}

#ifdef CGMTARGET_TOOL
class RenderCommand : public RenderFiles {
protected:
    // Runs the tool's render command; returns its exit code and its stderr.
    int renderCommand(const std::string& arguments, std::string& errors) const {
        const fs::path stderrFile = scratch("stderr.txt");
        // The arguments pass through the shell, so callers quote their paths. The redirection
        // empties stderr.txt on each call, so errors holds the output of this run only.
        const int code =
            run(std::string("'") + CGMTARGET_TOOL + "' render " + arguments + " 2>'" + stderrFile.string() + "'");
        errors = readText(stderrFile);
        return code;
    }
};

TEST_F(RenderCommand, DrawsAndWritesEachFormat) {
    const fs::path input = scratch("command.cgm");
    writeFile(input, halfRed());
    std::string errors;
    // No --format is given here: the extension alone has to select the format. The file without an
    // extension further down needs the option.
    for (const char* name : {"out.png", "out.svg", "out.pdf"}) {
        const fs::path output = scratch(name);
        fs::remove(output);
        EXPECT_EQ(renderCommand("'" + input.string() + "' -o '" + output.string() + "'", errors), 0) << errors;
        EXPECT_TRUE(errors.empty()) << errors;
        EXPECT_GT(fs::file_size(output), 100u) << name;
    }
    const fs::path chosen = scratch("no-extension");
    EXPECT_EQ(renderCommand("'" + input.string() + "' -o '" + chosen.string() + "' --format png --width 40", errors), 0)
        << errors;
    EXPECT_EQ(readText(chosen).substr(1, 3), "PNG");
}

TEST_F(RenderCommand, WarnsWithOffsetsAndStillSucceeds) {
    Bytes damaged = halfRed();
    // Cuts off the last five bytes, so the metafile ends too early. The tool must still draw it,
    // exit with 0 and name the input and an offset on stderr.
    damaged.resize(damaged.size() - 5);
    const fs::path input = scratch("damaged.cgm");
    writeFile(input, damaged);
    std::string errors;
    EXPECT_EQ(renderCommand("'" + input.string() + "' -o '" + scratch("damaged.png").string() + "'", errors), 0);
    EXPECT_NE(errors.find(input.string() + ": offset "), std::string::npos) << errors;
}

// Exit code 1 stands for input that cannot be read or lacks the wanted picture, 2 for arguments
// that are refused, and 3 for output that cannot be written.
TEST_F(RenderCommand, ExitCodes) {
    const fs::path input = scratch("codes.cgm");
    writeFile(input, halfRed());
    const fs::path empty = scratch("empty.cgm");
    writeFile(empty, {});
    const std::string in = "'" + input.string() + "'";
    std::string errors;
    EXPECT_EQ(renderCommand("'" + empty.string() + "' -o '" + scratch("x.png").string() + "'", errors), 1);
    EXPECT_NE(errors.find("the metafile holds no picture"), std::string::npos) << errors;
    EXPECT_EQ(renderCommand(in + " -o '" + scratch("x.png").string() + "' --picture 2", errors), 1);
    EXPECT_EQ(renderCommand("/nonexistent.cgm -o '" + scratch("x.png").string() + "'", errors), 1);
    EXPECT_EQ(renderCommand(in + " -o '" + scratch("x.gif").string() + "'", errors), 2);
    EXPECT_NE(errors.find("cannot tell the format"), std::string::npos) << errors;
    // A width in pixels is refused for SVG, and the next call shows that --width and --dpi exclude
    // each other even for PNG.
    EXPECT_EQ(renderCommand(in + " -o '" + scratch("x.svg").string() + "' --width 50", errors), 2);
    EXPECT_EQ(renderCommand(in + " -o '" + scratch("x.png").string() + "' --width 50 --dpi 10", errors), 2);
    EXPECT_EQ(renderCommand(in + " -o '" + scratch("x.png").string() + "' --format tiff", errors), 2);
    EXPECT_EQ(renderCommand(in + " -o /nonexistent-directory/x.png", errors), 3);
}
#endif

}  // namespace
}  // namespace cgmtest
