// What every picture starts from (METAFILE DEFAULTS REPLACEMENT) and the
// real size of metric pictures.
#include <cstdio>
#include <string>

#include "format/enumerations.h"
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

// A metafile whose descriptor replaces defaults, then pictures of a solid
// rectangle over the middle of a 200 by 100 extent.
Bytes replacedDefaults(const Data& replacement, int pictures = 1) {
    MetafileBuilder builder;
    builder.add(element::kMetafileDefaultsReplacement, replacement);
    for (int i = 0; i < pictures; ++i) {
        builder.beginPicture(0, 0, 200, 100);
        builder.add(element::kRectangle, Data().point(50, 25).point(150, 75));
        builder.endPicture();
    }
    return builder.finish();
}

const Data kGreenSolidFill = Data()
                                 .element(element::kInteriorStyle, Data().word(1))
                                 .element(element::kColourTable, Data().byte(3).rgb(0, 255, 0))
                                 .element(element::kFillColour, Data().byte(3));

TEST(RenderDefaults, ReplacedAttributesAndColoursStartEveryPicture) {
    const Bytes metafile = replacedDefaults(kGreenSolidFill, 2);
    for (const int picture : {1, 2}) {
        cgmrender::RenderReport report;
        const cgmrender::Raster raster = renderRaster(metafile, 200, &report, picture);
        EXPECT_EQ(pixel(raster, 100, 50), kGreen) << picture;
        EXPECT_EQ(pixel(raster, 10, 10), kWhite) << picture;
        EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
    }
}

TEST(RenderDefaults, APictureStillChangesWhatWasReplaced) {
    MetafileBuilder builder;
    builder.add(element::kMetafileDefaultsReplacement, kGreenSolidFill);
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kFillColour, Data().byte(2));  // red in the default table
    builder.add(element::kRectangle, Data().point(50, 25).point(150, 75));
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), 200);
    EXPECT_EQ(pixel(raster, 100, 50), kRed);
}

// The replaced VDC INTEGER PRECISION reads the picture's coordinates: a
// 32-bit VDC EXTENT and rectangle.
TEST(RenderDefaults, ReplacedPrecisionReadsThePicture) {
    MetafileBuilder builder;
    builder.add(element::kMetafileDefaultsReplacement, Data()
                                                           .element(element::kVdcIntegerPrecision, Data().word(32))
                                                           .element(element::kInteriorStyle, Data().word(1)));
    builder.add(element::kBeginPicture, Data().string("wide"));
    builder.add(element::kVdcExtent, Data().word(0).word(0).word(0).word(0).word(0).word(200).word(0).word(100));
    builder.add(element::kBeginPictureBody);
    builder.add(element::kRectangle, Data().word(0).word(50).word(0).word(25).word(0).word(150).word(0).word(75));
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), 200, &report);
    EXPECT_EQ(raster.height, 100);
    EXPECT_EQ(pixel(raster, 100, 50), kBlack);
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
}

// A replaced VDC EXTENT is the page of a picture that gives none.
TEST(RenderDefaults, ReplacedExtentMakesThePage) {
    MetafileBuilder builder;
    builder.add(element::kMetafileDefaultsReplacement,
                Data().element(element::kVdcExtent, Data().point(0, 0).point(300, 100)));
    builder.add(element::kBeginPicture, Data().string("no extent"));
    builder.add(element::kBeginPictureBody);
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), 300);
    EXPECT_EQ(raster.height, 100);
}

// A metric default gives way to a picture's own abstract SCALING MODE.
TEST(RenderDefaults, APicturesScalingModeOverridesTheReplacedOne) {
    for (const bool abstractPicture : {false, true}) {
        MetafileBuilder builder;
        builder.add(element::kMetafileDefaultsReplacement,
                    Data().element(element::kScalingMode, Data().word(cgmformat::scaling_mode::kMetric).floating(0.5)));
        builder.beginPicture(0, 0, 100, 50, [&](MetafileBuilder& b) {
            if (abstractPicture)
                b.add(element::kScalingMode, Data().word(cgmformat::scaling_mode::kAbstract).floating(0));
        });
        cgmrender::RenderOptions options;
        options.dpi = 72;
        cgmrender::Raster raster;
        cgmrender::RenderReport report;
        ASSERT_TRUE(cgmrender::renderToRaster(builder.endPicture().finish(), options, raster, report)) << report.error;
        // 50 mm is 142 points; an abstract page is 576 points wide.
        EXPECT_EQ(raster.width, abstractPicture ? 576 : 142) << abstractPicture;
    }
}

// ---- real size -------------------------------------------------------------

// 100 by 50 VDC units of 0.5 mm, as a 32-bit float factor.
Bytes metricPicture() {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 100, 50, [](MetafileBuilder& b) {
        b.add(element::kScalingMode, Data().word(cgmformat::scaling_mode::kMetric).floating(0.5));
    });
    return builder.endPicture().finish();
}

// The PDF page in points: 50 by 25 mm is 141.73 by 70.87 points.
TEST(RenderRealSize, PdfPageIsTheMetricSize) {
    std::vector<uint8_t> pdf;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToBytes(metricPicture(), cgmrender::OutputFormat::Pdf, {}, pdf, report))
        << report.error;
    const std::string text(pdf.begin(), pdf.end());
    const size_t box = text.find("/MediaBox [ 0 0 ");
    ASSERT_NE(box, std::string::npos);
    double width = 0, height = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + box, "/MediaBox [ 0 0 %lf %lf ]", &width, &height), 2);
    EXPECT_NEAR(width, 50 * 72 / 25.4, 0.01);
    EXPECT_NEAR(height, 25 * 72 / 25.4, 0.01);
}

// At 254 dots to the inch a millimetre is 10 pixels, whatever the VDC.
TEST(RenderRealSize, PngAtDpiIsTheMetricSize) {
    cgmrender::RenderOptions options;
    options.dpi = 254;
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToRaster(metricPicture(), options, raster, report)) << report.error;
    EXPECT_EQ(raster.width, 500);
    EXPECT_EQ(raster.height, 250);
}

}  // namespace
}  // namespace cgmtest
