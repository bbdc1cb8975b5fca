// The renderer's later elements, built element by element and looked at
// pixel by pixel: defined line types and hatches, patterns, transparency,
// caps, joins and mitres, splines and conic arcs, closed figures and
// restricted text. Pictures of 200 by 100 VDC drawn 200 pixels wide put
// one VDC unit on one pixel, y up: VDC (x, y) is pixel (x, 100 - y).
#include <cmath>
#include <functional>

#include "format/enumerations.h"
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

// Each case hands picture() a callback that adds its elements between a shared opening and the end
// of the picture; the result is rendered and probed in VDC through at() or inkNear(), or measured
// by the bounds of its ink. The tables of strokes, fills and figures share the RenderStroke
// fixture, while curves and restricted text have fixtures of their own. Definitions and attributes
// have to be added before the primitive that uses them, which fixes the order inside each
// callback.
constexpr int kWidth = 200;
constexpr int kRedIndex = 2;
constexpr int kBlueIndex = 4;

// Taking the floor picks the pixel that holds the point: y = 84.5 gives 15.5 and so row 15. A
// probe needs y above 0, because y = 0 would ask for row 100, one past the last.
Rgb8 at(const cgmrender::Raster& raster, double x, double y) {
    return pixel(raster, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(100 - y)));
}

using Body = std::function<void(MetafileBuilder&)>;

// A place in VDC.
struct Spot {
    double x, y;
};

// A picture of 200 by 100 VDC with red at 2 and blue at 4, widths in VDC.
Bytes picture(const Body& body) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100, [](MetafileBuilder& descriptor) {
        // Mode 0 is absolute, which makes a width a VDC integer, so redLine can write it as a
        // word. In the scaled mode the same element would hold a real factor.
        descriptor.add(element::kLineWidthSpecificationMode, Data().word(0));
        descriptor.add(element::kEdgeWidthSpecificationMode, Data().word(0));
    });
    // The table starts at index 2 and fills three entries, which puts green at 3 between the two
    // named indexes. The transparent cell case uses that 3.
    builder.add(element::kColourTable, Data().byte(kRedIndex).rgb(255, 0, 0).rgb(0, 255, 0).rgb(0, 0, 255));
    body(builder);
    return builder.endPicture().finish();
}

void redLine(MetafileBuilder& builder, int width) {
    builder.add(element::kLineColour, Data().byte(kRedIndex));
    builder.add(element::kLineWidth, Data().word(width));
}

void redFill(MetafileBuilder& builder, int style) {
    // Styles used here are 1 for solid, 2 for pattern, 3 for hatch and 4 for empty.
    builder.add(element::kInteriorStyle, Data().word(style));
    builder.add(element::kFillColour, Data().byte(kRedIndex));
}

// ---- strokes ---------------------------------------------------------------

struct StrokeCase {
    const char* name;
    Body body;
    // Colours are compared through near(), with a tolerance, so a probe need not match to the last
    // level.
    std::vector<std::pair<Spot, Rgb8>> probes;
};

class RenderStroke : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(RenderStroke, ProbesShowTheStroke) {
    const cgmrender::Raster raster = renderRaster(picture(GetParam().body), kWidth);
    for (const auto& [where, colour] : GetParam().probes)
        EXPECT_TRUE(near(at(raster, where.x, where.y), colour))
            << where.x << "," << where.y << ": " << at(raster, where.x, where.y);
}

// A line of type -3 across the middle: 40 VDC cycles, half dash, half gap.
void definedDashLine(MetafileBuilder& builder) {
    // The cycle of 40 is shared out in the ratio 1 to 1, so dashes cover x from 0 to 20 and 40 to
    // 60, with gaps between. The probes at 10, 30, 50 and 70 sit in the middle of each.
    builder.add(element::kLineAndEdgeTypeDefinition, Data().word(-3).word(40).word(1).word(1));
    redLine(builder, 4);
    builder.add(element::kLineType, Data().word(-3));
    builder.add(element::kPolyline, Data().point(0, 50).point(200, 50));
}

// A wedge whose apex at (100, 80) has a mitre 1.25 line widths long.
void wedge(MetafileBuilder& builder, int join) {
    redLine(builder, 10);
    builder.add(element::kLineJoin, Data().word(join));
    // Each side falls 60 over 80, so the sine of half the apex angle is 0.8 and the mitre is 1 /
    // 0.8 = 1.25 widths long. At width 10 its tip reaches y = 80 + 6.25 = 86.25, while a bevel
    // cuts the corner off at y = 84. The probe at 84.5 lies between the two and tells them apart.
    builder.add(element::kPolyline, Data().point(20, 20).point(100, 80).point(180, 20));
}

const StrokeCase kStrokeCases[] = {
    {"DefinedDashes", definedDashLine, {{{10, 50}, kRed}, {{30, 50}, kWhite}, {{50, 50}, kRed}, {{70, 50}, kWhite}}},
    {"OpaqueGapsTakeTheAuxiliaryColour",
     [](MetafileBuilder& builder) {
         // Transparency 0 makes gaps opaque. Both attributes come before definedDashLine, which
         // adds the polyline they must act on.
         builder.add(element::kTransparency, Data().word(0));
         builder.add(element::kAuxiliaryColour, Data().byte(kBlueIndex));
         definedDashLine(builder);
     },
     {{{10, 50}, kRed}, {{30, 50}, kBlue}, {{70, 50}, kBlue}}},
    {"EdgesUseTheDefinitionToo",
     [](MetafileBuilder& builder) {
         builder.add(element::kLineAndEdgeTypeDefinition, Data().word(-2).word(40).word(1).word(1));
         // The empty interior leaves just the edge to draw. The probes expect its dashes to be
         // counted from the corner (0, 20) along the bottom side, 20 on and 20 off.
         builder.add(element::kInteriorStyle, Data().word(4));
         builder.add(element::kEdgeVisibility, Data().word(1));
         builder.add(element::kEdgeColour, Data().byte(kRedIndex));
         builder.add(element::kEdgeWidth, Data().word(4));
         builder.add(element::kEdgeType, Data().word(-2));
         builder.add(element::kRectangle, Data().point(0, 20).point(200, 80));
     },
     {{{10, 20}, kRed}, {{30, 20}, kWhite}, {{50, 20}, kRed}}},
    {"MitreWithinTheLimit", [](MetafileBuilder& builder) { wedge(builder, 2); }, {{{100, 84.5}, kRed}}},
    {"MitreBeyondTheLimitIsBevelled",
     [](MetafileBuilder& builder) {
         // A limit of 1 is below the wedge's ratio of 1.25, so the mitre has to give way to a
         // bevel.
         builder.add(element::kMitreLimit, Data().real(1));
         wedge(builder, 2);
     },
     {{{100, 84.5}, kWhite}, {{100, 80}, kRed}}},
    {"RoundCapReachesPastTheEnd",
     [](MetafileBuilder& builder) {
         redLine(builder, 10);
         // Cap 3 is round and reaches half the width, 5 VDC, past the end at x = 150, so the probe
         // at 153 is inked. With the butt cap, 2, of the next case the same probe is blank.
         builder.add(element::kLineCap, Data().word(3).word(1));
         builder.add(element::kPolyline, Data().point(20, 50).point(150, 50));
     },
     {{{153, 50}, kRed}}},
    {"ButtCapEndsAtTheEnd",
     [](MetafileBuilder& builder) {
         redLine(builder, 10);
         builder.add(element::kLineCap, Data().word(2).word(1));
         builder.add(element::kPolyline, Data().point(20, 50).point(150, 50));
     },
     {{{153, 50}, kWhite}, {{147, 50}, kRed}}},
};

// GoogleTest makes the test name from this string, so names must be unique within a table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, RenderStroke, ::testing::ValuesIn(kStrokeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- fills -----------------------------------------------------------------

// A 2 by 2 pattern, red and blue on the diagonals, in a box of 20 VDC from
// the fill reference point.
void checkerPattern(MetafileBuilder& builder) {
    // After the index and the 2 by 2 size, the 0 keeps the picture's own index precision, so each
    // colour is one byte. The colours run row by row from the top: red, blue, then blue, red.
    builder.add(
        element::kPatternTable,
        Data().word(1).word(2).word(2).word(0).byte(kRedIndex).byte(kBlueIndex).byte(kBlueIndex).byte(kRedIndex));
    // The height vector (0, 20) comes first, then the width vector (20, 0), so a cell is 10 VDC
    // square. The probe (35, 55) falls at (15, 15) within its tile and is blue like that cell.
    builder.add(element::kPatternSize, Data().word(0).word(20).word(20).word(0));
    builder.add(element::kFillReferencePoint, Data().point(0, 0));
    builder.add(element::kInteriorStyle, Data().word(2));
    builder.add(element::kPatternIndex, Data().word(1));
    builder.add(element::kRectangle, Data().point(0, 0).point(200, 100));
}

// Horizontal hatch lines 10 VDC apart, of hatch index -1.
void definedHatch(MetafileBuilder& builder) {
    // After index -1 come style 0 for one set of parallel lines, the direction vectors (1, 0) and
    // (0, 1), the cycle of 10, and a single line with its gap width and line type.
    builder.add(element::kHatchStyleDefinition,
                Data().word(-1).word(0).word(1).word(0).word(0).word(1).word(10).word(1).word(1).word(1));
    redFill(builder, 3);
    builder.add(element::kHatchIndex, Data().word(-1));
    builder.add(element::kRectangle, Data().point(0, 0).point(200, 100));
}

// The white hatch probes look only at gaps and would pass on a page with no hatch at all;
// DefinedHatchDrawsALineEachCycle checks that the lines are there.
const StrokeCase kFillCases[] = {
    {"PatternCellsFromTheReferencePoint",
     checkerPattern,
     {{{5, 15}, kRed}, {{15, 15}, kBlue}, {{5, 5}, kBlue}, {{15, 5}, kRed}, {{25, 15}, kRed}, {{35, 55}, kBlue}}},
    {"DefinedHatchLeavesItsGaps", definedHatch, {{{100, 95}, kWhite}, {{100, 45}, kWhite}, {{100, 15}, kWhite}}},
    {"OpaqueHatchGapsTakeTheAuxiliaryColour",
     [](MetafileBuilder& builder) {
         builder.add(element::kTransparency, Data().word(0));
         builder.add(element::kAuxiliaryColour, Data().byte(kBlueIndex));
         definedHatch(builder);
     },
     {{{100, 95}, kBlue}, {{100, 45}, kBlue}}},
    {"TransparentCellsShowWhatLiesBelow",
     [](MetafileBuilder& builder) {
         redFill(builder, 1);
         builder.add(element::kRectangle, Data().point(0, 0).point(200, 100));
         builder.add(element::kTransparentCellColour, Data().word(1).byte(3));
         // The corners make cells run from left to right, so blue covers x from 0 to 100 and index
         // 3 the rest. Index 3 was just declared transparent, so the red rectangle drawn earlier
         // shows there instead of green.
         builder.add(element::kCellArray, Data()
                                              .point(0, 100)
                                              .point(200, 0)
                                              .point(200, 100)
                                              .word(2)
                                              .word(1)
                                              .word(8)
                                              .word(1)
                                              .byte(kBlueIndex)
                                              .byte(3));
     },
     {{{50, 50}, kBlue}, {{150, 50}, kRed}}},
};

INSTANTIATE_TEST_SUITE_P(Fills, RenderStroke, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderFill, DefinedHatchDrawsALineEachCycle) {
    const cgmrender::Raster raster = renderRaster(picture(definedHatch), kWidth);
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < raster.height; ++y) {
        // A line may touch several rows, so only the step from blank to ink is counted. The
        // tolerance of 40 keeps faint antialiasing from counting as ink.
        const bool ink = !near(pixel(raster, 100, y), kWhite, 40);
        if (ink && !inLine) ++lines;
        inLine = ink;
    }
    // A height of 100 at a cycle of 10 gives ten lines; one either way allows for lines on the
    // page's edges.
    EXPECT_GE(lines, 9);
    EXPECT_LE(lines, 11);
}

// ---- curves ----------------------------------------------------------------

// The quadratic curve from (20, 10) to (180, 10) whose tangents meet at
// (100, 90): it passes (100, 50). As a NURB with a middle weight of 3 it
// passes (100, 70) instead.
Data quadraticSpline(bool rational, double middleWeight) {
    Data data;
    // Order 3 and three control points call for 3 + 3 = 6 knots. Tripled end knots make the curve
    // start and end on its outer points.
    data.word(3).word(3).point(20, 10).point(100, 90).point(180, 10);
    for (const double knot : {0, 0, 0, 1, 1, 1}) data.real(knot);
    data.real(0).real(1);
    // At the midpoint the points weigh 1/4, 1/2 and 1/4, so y = 2.5 + 45 + 2.5 = 50. A middle
    // weight of 3 gives (2.5 + 135 + 2.5) / 2 = 70. Without rational the weight is ignored.
    if (rational) data.real(1).real(middleWeight).real(1);
    return data;
}

struct CurveCase {
    const char* name;
    cgmformat::ElementCode code;
    Data data;
    std::vector<Spot> inked;
    // No ink may lie even in the pixels next to these spots, so they must keep clear of the
    // stroke's width.
    std::vector<Spot> blank;
};

class RenderCurve : public ::testing::TestWithParam<CurveCase> {};

bool inkNear(const cgmrender::Raster& raster, const Spot& point) {
    const int x = static_cast<int>(std::floor(point.x));
    const int y = static_cast<int>(std::floor(100 - point.y));
    // Looking at the neighbouring pixels as well allows for rounding and for a curve that passes
    // between pixel centres.
    return countPixels(raster, {x - 1, y - 1, x + 1, y + 1}, notColour(kWhite, 60)) > 0;
}

TEST_P(RenderCurve, PassesWhereItShould) {
    const CurveCase& curve = GetParam();
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(picture([&](MetafileBuilder& builder) {
                                                      redLine(builder, 2);
                                                      builder.add(curve.code, curve.data);
                                                  }),
                                                  kWidth, &report);
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
    for (const Spot& point : curve.inked) EXPECT_TRUE(inkNear(raster, point)) << point.x << "," << point.y;
    for (const Spot& point : curve.blank) EXPECT_FALSE(inkNear(raster, point)) << point.x << "," << point.y;
}

// Equal weights cancel out, so that case follows the plain spline, while the weight of 3 swaps the
// inked and blank spots. The parabola gives its tangent intersection first, then start and end,
// and is the same quadratic curve. The hyperbola's ends have cosh s = 1 / sqrt(1 - 1/4) = 1.155,
// which puts them at x = 100 + 23.1 and y = 50 ± 11.5.
const CurveCase kCurveCases[] = {
    {"NonUniformBSpline",
     element::kNonUniformBSpline,
     quadraticSpline(false, 1),
     {{21, 11}, {100, 50}, {179, 11}},
     {{100, 70}, {100, 30}}},
    {"RationalWithEqualWeights",
     element::kNonUniformRationalBSpline,
     quadraticSpline(true, 1),
     {{100, 50}},
     {{100, 70}}},
    {"RationalPulledByItsWeight",
     element::kNonUniformRationalBSpline,
     quadraticSpline(true, 3),
     {{100, 70}},
     {{100, 50}}},
    {"ParabolicArc",
     element::kParabolicArc,
     Data().point(100, 90).point(20, 10).point(180, 10),
     {{100, 50}, {21, 11}},
     {{100, 70}}},
    // x = 100 + 20 cosh s, y = 50 + 20 sinh s, from s = atanh(-1/2) to atanh(1/2).
    {"HyperbolicArc",
     element::kHyperbolicArc,
     Data().point(100, 50).point(120, 50).point(100, 70).word(20).word(-10).word(20).word(10),
     {{120, 50}, {123.1, 61.5}, {123.1, 38.5}},
     {{110, 50}, {130, 75}}},
};

INSTANTIATE_TEST_SUITE_P(Curves, RenderCurve, ::testing::ValuesIn(kCurveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A spline of 200 000 control points costs a bounded number of samples.
TEST(RenderCurveBudget, LongSplineIsDrawn) {
    constexpr int kPoints = 200000;
    MetafileBuilder builder;
    // The count of 200000 does not fit a 16-bit integer. The precision belongs to the metafile
    // descriptor, so this case builds its own metafile and does not use picture().
    builder.add(element::kIntegerPrecision, Data().word(32));
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kColourTable, Data().byte(kRedIndex).rgb(255, 0, 0));
    builder.add(element::kLineColour, Data().byte(kRedIndex));
    Data spline;
    // Integers now take two words each: order 4 is 0 and 4, and 200000 is 3 x 65536 + 3392.
    spline.word(0).word(4).word(kPoints >> 16).word(kPoints & 0xFFFF);
    for (int i = 0; i < kPoints; ++i) spline.point(10 + (i % 180), 50 + (i % 2) * 20);
    // There is one knot for each point plus four for the order. Dividing by 8 keeps the last at
    // 200003 / 8 = 25000.375; undivided it would pass the limit of 32768.
    for (int i = 0; i < kPoints + 4; ++i) spline.real(i / 8.0);  // within the range of 16.16 fixed point
    spline.real(0).real((kPoints + 3) / 8.0);
    builder.add(element::kNonUniformBSpline, spline);
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth, &report);
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
    EXPECT_GT(countPixels(raster, wholeRaster(raster), isColour(kRed, 120)), 100);
}

// ---- figures ---------------------------------------------------------------

void openSides(MetafileBuilder& builder) {
    // The sides run in opposite directions, so the connecting edge joins (180, 20) to (180, 80)
    // and closing the outline joins (20, 80) to (20, 20). The result is a rectangle that does not
    // cross itself.
    builder.add(element::kPolyline, Data().point(20, 20).point(180, 20));
    builder.add(element::kConnectingEdge);
    builder.add(element::kPolyline, Data().point(180, 80).point(20, 80));
}

const StrokeCase kFigureCases[] = {
    {"LinesOutsideAFigureAreLines",
     [](MetafileBuilder& builder) {
         // The solid fill is set on purpose: without a figure around them the two lines must not
         // use it.
         redFill(builder, 1);
         builder.add(element::kPolyline, Data().point(20, 20).point(180, 20));
         builder.add(element::kPolyline, Data().point(180, 80).point(20, 80));
     },
     {{{100, 50}, kWhite}}},
    {"ConnectedLinesFillAsOne",
     [](MetafileBuilder& builder) {
         redFill(builder, 1);
         builder.add(element::kBeginFigure);
         openSides(builder);
         builder.add(element::kEndFigure);
     },
     {{{100, 50}, kRed}, {{10, 50}, kWhite}}},
    {"ARegionInsideAnotherIsAHole",
     [](MetafileBuilder& builder) {
         redFill(builder, 1);
         builder.add(element::kBeginFigure);
         builder.add(element::kRectangle, Data().point(10, 10).point(190, 90));
         builder.add(element::kNewRegion);
         builder.add(element::kRectangle, Data().point(80, 30).point(120, 70));
         builder.add(element::kEndFigure);
     },
     {{{40, 50}, kRed}, {{100, 50}, kWhite}}},
    {"NewRegionClosesAnOpenOutline",
     [](MetafileBuilder& builder) {
         redFill(builder, 1);
         builder.add(element::kBeginFigure);
         // Closing this outline adds a diagonal from (180, 80) to (20, 20), which stands at y = 50
         // where x = 100. There (100, 40) is inside both regions and becomes a hole, (100, 60) is
         // inside the rectangle alone and is filled, and (150, 40) is inside the triangle alone.
         builder.add(element::kPolyline, Data().point(20, 20).point(180, 20).point(180, 80));
         builder.add(element::kNewRegion);
         builder.add(element::kRectangle, Data().point(80, 30).point(120, 70));
         builder.add(element::kEndFigure);
     },
     {{{150, 40}, kRed}, {{100, 40}, kWhite}, {{100, 60}, kRed}}},
    {"AFigureThePictureLeavesOpenIsFilled",
     [](MetafileBuilder& builder) {
         redFill(builder, 1);
         builder.add(element::kBeginFigure);
         // No END FIGURE follows, so the end of the picture has to close and fill the outline.
         openSides(builder);
     },
     {{{100, 50}, kRed}}},
};

INSTANTIATE_TEST_SUITE_P(Figures, RenderStroke, ::testing::ValuesIn(kFigureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- restricted text -------------------------------------------------------

struct FitCase {
    int type;
    double width;   // of the ink, VDC
    double height;  // likewise: cap height, the letters having neither ascenders above it nor descenders
};

class RenderRestrictedText : public ::testing::TestWithParam<FitCase> {};

TEST_P(RenderRestrictedText, FillsItsBoxAsItsTypeSays) {
    const FitCase& fit = GetParam();
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(
        picture([&](MetafileBuilder& builder) {
            builder.add(element::kCharacterHeight, Data().word(10));
            builder.add(element::kRestrictedTextType, Data().word(fit.type));
            // The box is 150 wide and 60 high with its corner at (20, 20). The character height of
            // 10 differs from the box height, which shows whether a type scales the letters up or
            // keeps their height.
            builder.add(element::kRestrictedText, Data().word(150).word(60).point(20, 20).word(1).string("TEXT"));
        }),
        kWidth, &report);
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
    const Box ink = boundsOf(raster, notColour(kWhite, 100));
    EXPECT_NEAR(ink.right - ink.left + 1, fit.width, 0.1 * fit.width) << ink;
    EXPECT_NEAR(ink.bottom - ink.top + 1, fit.height, 0.15 * fit.height) << ink;
    EXPECT_NEAR(ink.left, 20, 4) << ink;
    // The baseline at y = 20 is the upper edge of row 80, so the last inked row is 79.
    EXPECT_NEAR(ink.bottom, 79, 3) << ink;  // on the baseline
}

namespace fit = cgmformat::restricted_text_type;

// Justified text is stretched in width alone, so it keeps the height of 10. The test name comes
// from the type number, so a type can appear just once.
INSTANTIATE_TEST_SUITE_P(Types, RenderRestrictedText,
                         ::testing::Values(FitCase{fit::kBasic, 150, 60}, FitCase{fit::kBoxedCap, 150, 60},
                                           FitCase{fit::kJustified, 150, 10}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

// Boxed-all fits the font's whole height, so its capitals are lower than the
// box; the isotropic types keep the letters' proportions.
TEST(RenderRestrictedText, OtherTypesStayWithinTheBox) {
    for (const int type : {fit::kBoxedAll, fit::kIsotropicCap, fit::kIsotropicAll}) {
        const cgmrender::Raster raster = renderRaster(
            picture([&](MetafileBuilder& builder) {
                builder.add(element::kCharacterHeight, Data().word(10));
                builder.add(element::kRestrictedTextType, Data().word(type));
                builder.add(element::kRestrictedText, Data().word(150).word(60).point(20, 20).word(1).string("TEXT"));
            }),
            kWidth);
        const Box ink = boundsOf(raster, notColour(kWhite, 100));
        EXPECT_LE(ink.right - ink.left + 1, 156) << type << " " << ink;
        // Staying under 56 sets these types apart from those that fill all 60, and more than 20
        // shows that the letters have grown from their height of 10.
        EXPECT_LT(ink.bottom - ink.top + 1, 56) << type << " " << ink;
        EXPECT_GT(ink.bottom - ink.top + 1, 20) << type << " " << ink;
    }
}

// ---- what is not drawn -----------------------------------------------------

TEST(RenderNotDrawn, PolysymbolsAreReportedOnce) {
    cgmrender::RenderReport report;
    renderRaster(picture([](MetafileBuilder& builder) {
                     builder.add(element::kPolysymbol, Data().word(1).point(10, 10));
                     builder.add(element::kPolysymbol, Data().word(1).point(20, 10));
                 }),
                 kWidth, &report);
    // Two polysymbols were added, so a warning for each would fail here. The assertion also stops
    // the test before it reads the first entry of an empty list.
    ASSERT_EQ(report.warnings.size(), 1u) << joined(report.warnings);
    EXPECT_NE(report.warnings[0].find("no symbol library"), std::string::npos) << report.warnings[0];
}

// A pattern table claiming 32767 by 32767 colours in a few bytes defines
// nothing; the fill it was meant for is solid.
TEST(RenderNotDrawn, HugePatternClaimIsRefusedCheaply) {
    cgmrender::RenderReport report;
    const cgmrender::Raster raster =
        renderRaster(picture([](MetafileBuilder& builder) {
                         // The claim is over a thousand million colours, about 1 GB at one byte
                         // each, against a single word of colour data.
                         builder.add(element::kPatternTable, Data().word(1).word(32767).word(32767).word(0).word(0));
                         redFill(builder, 2);
                         builder.add(element::kRectangle, Data().point(0, 0).point(200, 100));
                     }),
                     kWidth, &report);
    EXPECT_EQ(at(raster, 100, 50), kRed);
    EXPECT_NE(joined(report.warnings).find("too short"), std::string::npos) << joined(report.warnings);
}

}  // namespace
}  // namespace cgmtest
