// The example scenes of examples/, converted through the plug-in and
// rendered: each draws without a warning, and a few pixels and boxes that
// the scene determines come out as it says.
#include <filesystem>

#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "scene/scene.h"
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 400;

// Mostly ink: lines a pixel or so wide cover their pixels only in part.
bool dark(const Rgb8& c) { return c.r < 160 && c.g < 160 && c.b < 160; }

Bytes convertExample(const std::string& name, CgmFrame& frame) {
    const auto scene =
        cgmscene::loadScene((fs::path(CGMTARGET_SOURCE_DIR) / "examples" / (name + ".json")).string(), {});
    frame = scene->picture.frame;
    cgmhost::ReferenceHost host;
    cgmhost::MemorySink sink;
    const cgmscene::EntryPoints plugin{startTrgCGM, putCGMobject, shutDownCGMtrg};
    const cgmscene::ConversionResult result = cgmscene::convertScene(*scene, plugin, host, &sink.sink);
    EXPECT_TRUE(result.done) << result.failure;
    return sink.bytes;
}

// An example rendered kWidth pixels wide, with scene coordinates for its
// probes.
class RenderedExample {
public:
    explicit RenderedExample(const std::string& name, int width = kWidth) {
        const Bytes metafile = convertExample(name, frame_);
        raster_ = renderRaster(metafile, width, &report_);
        scale_ = static_cast<double>(width) / (frame_.x2 - frame_.x1);
    }
    const cgmrender::RenderReport& report() const { return report_; }
    const cgmrender::Raster& raster() const { return raster_; }

    Rgb8 at(double x, double y) const {
        const auto [px, py] = device(x, y);
        return pixel(raster_, px, py);
    }
    // The pixel box of a scene rectangle, shrunk by inset pixels.
    Box box(double x1, double y1, double x2, double y2, int inset = 0) const {
        const auto [left, bottom] = device(x1, y1);
        const auto [right, top] = device(x2, y2);
        return {left + inset, top + inset, right - 1 - inset, bottom - 1 - inset};
    }

private:
    std::pair<int, int> device(double x, double y) const {
        return {static_cast<int>(std::floor((x - frame_.x1) * scale_)),
                static_cast<int>(std::floor((frame_.y2 - y) * scale_))};
    }
    CgmFrame frame_{};
    cgmrender::Raster raster_;
    cgmrender::RenderReport report_;
    double scale_ = 1;
};

Rgb8 hex(uint32_t value) {
    return {static_cast<int>(value >> 16), static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF)};
}

TEST(RenderExamples, EveryExampleDrawsWithoutWarnings) {
    for (const auto& entry : fs::directory_iterator(fs::path(CGMTARGET_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".json") continue;
        const RenderedExample example(entry.path().stem().string());
        EXPECT_TRUE(example.report().warnings.empty()) << entry.path() << "\n" << joined(example.report().warnings);
        EXPECT_GT(countPixels(example.raster(), wholeRaster(example.raster()), notColour(kWhite)), 1000)
            << entry.path();
    }
}

TEST(RenderExamples, BarChart) {
    const RenderedExample chart("bar-chart");
    // Each bar: its hatch colour and the background inside, a black edge.
    const std::pair<Box, Rgb8> bars[] = {{chart.box(140, 80, 250, 300, 3), hex(0x1f5fbf)},
                                         {chart.box(300, 80, 410, 410, 3), hex(0xe07020)},
                                         {chart.box(460, 80, 570, 360, 3), hex(0x2f9f4f)},
                                         {chart.box(620, 80, 730, 460, 3), hex(0xc02030)}};
    for (const auto& [bar, colour] : bars) {
        EXPECT_GT(countPixels(chart.raster(), bar, isColour(colour, 60)), bar.width() * bar.height() / 20) << bar;
        EXPECT_GT(countPixels(chart.raster(), bar, isColour(kWhite)), bar.width() * bar.height() / 6) << bar;
    }
    EXPECT_TRUE(dark(chart.at(140, 200))) << chart.at(140, 200);
    // The axes, three units wide.
    EXPECT_TRUE(dark(chart.at(100, 300))) << chart.at(100, 300);
    EXPECT_TRUE(dark(chart.at(400, 80))) << chart.at(400, 80);
    // The title, centred on x = 420 above the plot.
    const Box title = boundsIn(chart.raster(), chart.box(0, 520, 800, 600), notColour(kWhite, 100));
    EXPECT_NEAR((title.left + title.right) / 2.0, 420 * kWidth / 800.0, 3);
    EXPECT_GT(title.width(), 100);
    EXPECT_EQ(chart.at(790, 590), kWhite);
}

TEST(RenderExamples, TechnicalDrawing) {
    const RenderedExample drawing("technical-drawing", 1000);  // one pixel a unit
    // The plate: a hollow outline with a heavy black edge.
    EXPECT_EQ(drawing.at(100, 300), kBlack);
    EXPECT_EQ(drawing.at(330, 450), kBlack);
    EXPECT_EQ(drawing.at(350, 400), kWhite);
    // A hole: its edge black, its middle (crossed by centre lines) not filled.
    EXPECT_TRUE(dark(drawing.at(180, 212))) << drawing.at(180, 212);
    EXPECT_EQ(drawing.at(170, 220), kWhite);
    // The slot's right end: a half circle of radius 30 about (450, 300).
    EXPECT_TRUE(dark(drawing.at(479.5, 305))) << drawing.at(479.5, 305);
    EXPECT_EQ(drawing.at(486, 305), kWhite);
    // The hatched D below the centre of the arc's circle.
    EXPECT_GT(countPixels(drawing.raster(), drawing.box(340, 184, 360, 198), isColour(hex(0x808080), 90)), 0);
    // The title block's edge.
    EXPECT_EQ(drawing.at(700, 80), kBlack);
}

TEST(RenderExamples, Photo) {
    const RenderedExample photo("photo");
    // The photo fills (32, 80)-(608, 464): sky at the top, water below. (The
    // stamp over its upper right corner has white corners of its own.)
    const Box image = photo.box(32, 80, 540, 464, 2);
    EXPECT_EQ(countPixels(photo.raster(), image, isColour(kWhite, 2)), 0);
    const Rgb8 sky = photo.at(100, 450);
    EXPECT_GT(sky.b, sky.r + 40) << sky;
    // The frame around it, two units wide.
    EXPECT_TRUE(dark(photo.at(30, 300))) << photo.at(30, 300);
    // The stamp in the upper right corner: red around yellow.
    const Rgb8 stamp = photo.at(576, 416);
    EXPECT_GT(stamp.r, 150) << stamp;
    // The scale bar: black and white cells.
    const Box bar = photo.box(32, 56, 160, 68, 1);
    EXPECT_GT(countPixels(photo.raster(), bar, isColour(kBlack)), bar.width() * bar.height() / 4);
    EXPECT_GT(countPixels(photo.raster(), bar, isColour(kWhite)), bar.width() * bar.height() / 4);
}

TEST(RenderExamples, RgbColours) {
    const RenderedExample chart("rgb-colours");
    // The legend's swatches, in the scene's exact RGB colours.
    const std::pair<double, uint32_t> swatches[] = {
        {450, 0xe6194b}, {410, 0x3cb44b}, {370, 0x4363d8}, {330, 0xf58231}, {290, 0x911eb4}};
    for (const auto& [y, colour] : swatches) EXPECT_EQ(chart.at(515, y), hex(colour)) << y;
    // The grey base line of the line chart.
    const Rgb8 base = chart.at(630, 80);
    EXPECT_TRUE(base.r == base.g && base.g == base.b && base.r < 230) << base;
    EXPECT_EQ(chart.at(790, 590), kWhite);
}

}  // namespace
}  // namespace cgmtest
