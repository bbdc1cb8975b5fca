// Colours as drawn: colour tables in index mode, the plug-in's grey-slot RGB
// mode, direct colour under the colour value extent and precision, and the
// background.
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

// Each case builds a metafile in memory, renders it 200 pixels wide and compares single pixels
// with the colours its elements should give. Where a case paints one rectangle over the centre,
// middle() reads the fill and corner() the page around it. Attributes act on the primitives that
// follow them, so the colours are set before the rectangle is added.
constexpr int kWidth = 200;

// A solid rectangle over the middle of a 200 by 100 picture.
void solidRectangle(MetafileBuilder& builder, const Data& fillColour) {
    // The caller encodes fillColour to suit the selection mode and precision in force: one byte
    // for an index by default, a word at 16-bit index precision, three components in direct mode.
    // A mismatch would make the reader misread the element.
    builder.add(element::kInteriorStyle, Data().word(1));
    builder.add(element::kFillColour, fillColour);
    builder.add(element::kRectangle, Data().point(50, 25).point(150, 75));
}

// The rectangle of solidRectangle is symmetric about this pixel, so the probe does not depend on
// which way y runs.
Rgb8 middle(const cgmrender::Raster& raster) { return pixel(raster, 100, 50); }
Rgb8 corner(const cgmrender::Raster& raster) { return pixel(raster, 2, 2); }

TEST(RenderColour, IndexModeTakesThePaletteEntry) {
    PluginPicture picture;
    picture.palette(0, {{255, 255, 255}, {0, 0, 0}, {10, 20, 30}, {200, 100, 50}});
    picture.fill(1, index(3));
    picture.rectangle(50, 25, 150, 75);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    EXPECT_EQ(middle(raster), (Rgb8{200, 100, 50}));
    EXPECT_EQ(corner(raster), kWhite);
}

TEST(RenderColour, ATableChangeAffectsOnlyLaterPrimitives) {
    PluginPicture picture;
    picture.palette(0, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}});
    picture.fill(1, index(2));
    picture.rectangle(10, 10, 90, 90);
    // Only entry 2 is replaced and no new fill colour is set. The second rectangle therefore turns
    // blue through the index still in force, while the one already drawn has to stay red.
    picture.palette(2, {{0, 0, 255}});
    picture.rectangle(110, 10, 190, 90);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    EXPECT_EQ(pixel(raster, 50, 50), kRed);
    EXPECT_EQ(pixel(raster, 150, 50), kBlue);
}

TEST(RenderColour, GreySlotModeDrawsTheExactColours) {
    // Red and the grey of red's level share a slot: each is drawn as it was
    // when its primitive came.
    PluginPicture picture({0, 0, 200, 100}, 4);
    picture.fill(1, rgb(255, 0, 0));
    picture.rectangle(10, 10, 60, 90);
    // Red weighs about 0.299 in the usual luma sum, and 0.299 x 255 is about 76, which gives this
    // grey the same level as the red above.
    picture.fill(1, rgb(76, 76, 76));
    picture.rectangle(70, 10, 120, 90);
    picture.fill(1, rgb(12, 200, 99));
    picture.rectangle(130, 10, 190, 90);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    EXPECT_EQ(pixel(raster, 35, 50), kRed);
    EXPECT_EQ(pixel(raster, 95, 50), (Rgb8{76, 76, 76}));
    EXPECT_EQ(pixel(raster, 160, 50), (Rgb8{12, 200, 99}));
    EXPECT_EQ(corner(raster), kWhite);
}

TEST(RenderColour, DefaultTableHasBlackForegroundAndPrimaries) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    solidRectangle(builder, Data().byte(1));
    builder.add(element::kRectangle, Data().point(0, 0).point(20, 20));  // fill colour 1
    builder.add(element::kFillColour, Data().byte(4));
    builder.add(element::kRectangle, Data().point(180, 80).point(200, 100));
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth);
    EXPECT_EQ(middle(raster), kBlack);
    // Pixel row 10 is VDC y = 90, inside the last rectangle, since y runs up in VDC and down in
    // the raster.
    EXPECT_EQ(pixel(raster, 190, 10), kBlue);
}

struct DirectCase {
    const char* name;
    std::function<void(MetafileBuilder&)> descriptor;  // metafile descriptor elements
    Data colour;
    Rgb8 expected;
};

class RenderDirectColour : public ::testing::TestWithParam<DirectCase> {};

TEST_P(RenderDirectColour, ComponentsThroughPrecisionAndExtent) {
    const DirectCase& c = GetParam();
    MetafileBuilder builder;
    // Precision and extent belong to the metafile descriptor, so they go in before the picture
    // begins. A case without any leaves the function empty, and calling an empty std::function
    // would throw.
    if (c.descriptor) c.descriptor(builder);
    builder.beginPicture(0, 0, 200, 100,
                         [](MetafileBuilder& b) { b.add(element::kColourSelectionMode, Data().word(1)); });
    solidRectangle(builder, c.colour);
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth);
    EXPECT_EQ(middle(raster), c.expected);
}

// In the 16-bit case 0x8080 is 32896, and 32896 / 65535 x 255 is exactly 128.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderDirectColour,
    ::testing::Values(DirectCase{"EightBits", {}, Data().rgb(255, 128, 0), {255, 128, 0}},
                      DirectCase{"SixteenBits",
                                 [](MetafileBuilder& b) { b.add(element::kColourPrecision, Data().word(16)); },
                                 Data().word(0xFFFF).word(0).word(0x8080),
                                 {255, 0, 128}},
                      DirectCase{"ValueExtent",
                                 [](MetafileBuilder& b) {
                                     // Half of the extent, 50 of 100, is 127.5 on the 0 to 255
                                     // scale and is expected as 128.
                                     b.add(element::kColourValueExtent, Data().rgb(0, 0, 0).rgb(100, 100, 100));
                                 },
                                 Data().rgb(50, 100, 0),
                                 {128, 255, 0}},
                      DirectCase{"ValuesBeyondTheExtentAreClamped",
                                 [](MetafileBuilder& b) {
                                     // The extent runs from 10 to 110: 0 lies below it and gives
                                     // 0, 200 lies above it and gives 255, and (60 - 10) / 100 is
                                     // one half, so 128.
                                     b.add(element::kColourValueExtent, Data().rgb(10, 10, 10).rgb(110, 110, 110));
                                 },
                                 Data().rgb(0, 200, 60),
                                 {0, 255, 128}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderColour, BackgroundColourFillsThePage) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100,
                         [](MetafileBuilder& b) { b.add(element::kBackgroundColour, Data().rgb(0, 0, 128)); });
    solidRectangle(builder, Data().byte(2));
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth);
    EXPECT_EQ(corner(raster), (Rgb8{0, 0, 128}));
    EXPECT_EQ(middle(raster), kRed);
}

TEST(RenderColour, AnIndexOutsideTheTableIsBlackWithAWarning) {
    MetafileBuilder builder;
    builder.add(element::kColourIndexPrecision, Data().word(16));
    // Index 300 needs more than 8 bits and stays below the declared maximum of 400, so what the
    // case tests is an entry that nothing has defined.
    builder.add(element::kMaximumColourIndex, Data().word(400));
    builder.beginPicture(0, 0, 200, 100);
    solidRectangle(builder, Data().word(300));
    const Bytes metafile = builder.endPicture().finish();
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(metafile, kWidth, &report);
    EXPECT_EQ(middle(raster), kBlack);
    ASSERT_EQ(report.warnings.size(), 1u) << joined(report.warnings);
    EXPECT_NE(report.warnings[0].find("colour index 300 is not in the colour table"), std::string::npos);
    // A search from position 0 with rfind can match only at the very start, so this checks the
    // prefix of the warning.
    EXPECT_EQ(report.warnings[0].rfind("offset ", 0), 0u);
}

TEST(RenderColour, LargeTablesAtSixteenBitIndexes) {
    MetafileBuilder builder;
    builder.add(element::kColourIndexPrecision, Data().word(16));
    builder.add(element::kMaximumColourIndex, Data().word(1000));
    builder.beginPicture(0, 0, 200, 100);
    // The table's starting index is written at the index precision too, hence a word here and not
    // a byte.
    builder.add(element::kColourTable, Data().word(900).rgb(0, 255, 0));
    solidRectangle(builder, Data().word(900));
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth, &report);
    EXPECT_EQ(middle(raster), kGreen);
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
}

}  // namespace
}  // namespace cgmtest
