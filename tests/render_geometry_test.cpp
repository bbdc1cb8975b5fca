// The renderer's primitives, looked at pixel by pixel. Pictures of 200 by
// 100 VDC drawn 200 pixels wide put one VDC unit on one pixel, y up: VDC
// (x, y) is pixel (x, 100 - y).
#include <cmath>
#include <numbers>

#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

// With an extent 200 units wide this makes the scale exactly 1. The pixel numbers expected below
// and the 100 in at() hold only for that scale, so a new width means working them all out again.
constexpr int kWidth = 200;

// Loaded from index 0 on, so an entry's position is its colour index: 0 white, 1 black, 2 red, 3
// green, 4 blue, 5 yellow. The two constants below and the index(1) of the line tests depend on
// this order.
const std::vector<std::array<uint8_t, 3>> kPalette = {{255, 255, 255}, {0, 0, 0},   {255, 0, 0},
                                                      {0, 255, 0},     {0, 0, 255}, {255, 255, 0}};
constexpr uint8_t kRedIndex = 2;
constexpr uint8_t kBlueIndex = 4;

// The pixel that holds VDC (x, y).
Rgb8 at(const cgmrender::Raster& raster, double x, double y) {
    // A whole y picks the pixel row just below that height: y = 80 gives row 20, which spans VDC
    // 79 to 80, while y = 80.5 gives row 19, just above. Samples near an edge use a half unit to
    // choose their side.
    return pixel(raster, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(100 - y)));
}

PluginPicture& withPalette(PluginPicture& picture) {
    // Returns the caller's own picture, not a copy, so that fill(), line() or marker() can be
    // chained on it. The palette is set first because those calls refer to colours by index.
    picture.palette(0, kPalette);
    return picture;
}

TEST(RenderArea, RectangleInteriorIsItsColourAndOutsideIsBackground) {
    PluginPicture picture;
    withPalette(picture).fill(1, index(kRedIndex));
    picture.rectangle(20, 20, 80, 60);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    // The height follows from the extent's 2:1 shape. A raster of another size would make every
    // later sample meaningless, so the test stops here instead of going on.
    ASSERT_EQ(raster.width, 200);
    ASSERT_EQ(raster.height, 100);
    EXPECT_EQ(at(raster, 50, 40), kRed);
    EXPECT_EQ(at(raster, 10, 40), kWhite);
    EXPECT_EQ(at(raster, 90, 40), kWhite);
    const Box red = boundsOf(raster, isColour(kRed));
    // Box bounds are inclusive: x from 20 to 80 covers pixels 20 to 79, and y from 20 to 60 covers
    // rows 100 - 60 = 40 to 100 - 20 - 1 = 79.
    EXPECT_EQ(red.left, 20);
    EXPECT_EQ(red.right, 79);
    EXPECT_EQ(red.top, 40);
    EXPECT_EQ(red.bottom, 79);
}

// The first corner of the VDC extent is the lower left of the page.
struct Orientation {
    const char* name;
    // The first and second corner of the extent, in the order they are written. Each case keeps
    // the sides 200 and 100 long, so the scale stays 1 and only direction and offset change.
    int x1, y1, x2, y2;
    Box expected;  // where the rectangle (20, 10)-(80, 30) lands
};

class RenderOrientation : public ::testing::TestWithParam<Orientation> {};

TEST_P(RenderOrientation, ExtentCornersSetTheAxes) {
    const Orientation& orientation = GetParam();
    MetafileBuilder builder;
    // Built element by element, because the test needs the extent's corners in the metafile in
    // just this order.
    builder.beginPicture(orientation.x1, orientation.y1, orientation.x2, orientation.y2);
    // The byte is the index of the first entry that follows, so red lands at 2, the index that the
    // fill colour below selects.
    builder.add(element::kColourTable, Data().byte(2).rgb(255, 0, 0));
    builder.add(element::kInteriorStyle, Data().word(1));
    builder.add(element::kFillColour, Data().byte(2));
    builder.add(element::kRectangle, Data().point(20, 10).point(80, 30));
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth);
    const Box red = boundsOf(raster, isColour(kRed));
    EXPECT_EQ(red.left, orientation.expected.left);
    EXPECT_EQ(red.right, orientation.expected.right);
    EXPECT_EQ(red.top, orientation.expected.top);
    EXPECT_EQ(red.bottom, orientation.expected.bottom);
}

// YDown puts y = 100 at the bottom, so y from 10 to 30 becomes rows 10 to 29. XLeft runs from 200
// down to 0, so x from 20 to 80 becomes columns 200 - 80 = 120 to 179. Shifted subtracts its
// origin: columns 20 - 10 = 10 to 69, rows 105 - 30 = 75 to 94.
INSTANTIATE_TEST_SUITE_P(Extents, RenderOrientation,
                         ::testing::Values(Orientation{"YUp", 0, 0, 200, 100, {20, 70, 79, 89}},
                                           Orientation{"YDown", 0, 100, 200, 0, {20, 10, 79, 29}},
                                           Orientation{"XLeft", 200, 0, 0, 100, {120, 70, 179, 89}},
                                           Orientation{"Shifted", 10, 5, 210, 105, {10, 75, 69, 94}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderArea, PolygonUsesTheEvenOddRule) {
    PluginPicture picture;
    withPalette(picture).fill(1, index(kRedIndex));
    // A five-pointed star drawn in one stroke: its centre is crossed twice.
    std::vector<CgmPoint> star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns 144 degrees, two fifths of a circle, from a start straight up at (100,
        // 95). Joining every second corner this way makes the sides cross, where steps of 72
        // degrees would give a plain pentagon.
        const double angle = std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star.push_back({static_cast<int32_t>(std::lround(100 + 45 * std::cos(angle))),
                        static_cast<int32_t>(std::lround(50 + 45 * std::sin(angle)))});
    }
    picture.polygon(star);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    // The outline winds round the centre twice. Even-odd leaves it empty, while a nonzero winding
    // rule would fill it, so this sample is the one that tells the two rules apart.
    EXPECT_EQ(at(raster, 100, 50), kWhite);  // the pentagon in the middle
    EXPECT_EQ(at(raster, 100, 88), kRed);    // the upper point
    EXPECT_EQ(at(raster, 150, 90), kWhite);
}

TEST(RenderArea, CircleCoversItsRadius) {
    PluginPicture picture;
    withPalette(picture).fill(1, index(kBlueIndex));
    picture.circle(100, 50, 40);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    for (int degrees = 0; degrees < 360; degrees += 30) {
        const double a = degrees * std::numbers::pi / 180;
        // Samples lie 4 units inside and 4 units outside the radius of 40, far enough from the
        // curve that partly covered pixels cannot disturb the exact comparison.
        EXPECT_EQ(at(raster, 100 + 36 * std::cos(a), 50 + 36 * std::sin(a)), kBlue) << degrees;
        EXPECT_EQ(at(raster, 100 + 44 * std::cos(a), 50 + 44 * std::sin(a)), kWhite) << degrees;
    }
}

TEST(RenderArea, EllipseFollowsItsConjugateDiameters) {
    PluginPicture picture;
    withPalette(picture).fill(1, index(kBlueIndex));
    // A slanted ellipse: C + (40, 0) cos t + (20, 30) sin t.
    picture.ellipse({100, 50}, {140, 50}, {120, 80});
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    for (int degrees = 0; degrees < 360; degrees += 20) {
        const double t = degrees * std::numbers::pi / 180;
        // The same combination of the two half diameters that traces the ellipse. Scaling (dx, dy)
        // by 0.85 or 1.15 about the centre therefore stays inside or outside at each angle,
        // however slanted the ellipse is. At t = 90 degrees the curve point is (120, 80).
        const double dx = 40 * std::cos(t) + 20 * std::sin(t);
        const double dy = 30 * std::sin(t);
        EXPECT_EQ(at(raster, 100 + 0.85 * dx, 50 + 0.85 * dy), kBlue) << degrees;
        EXPECT_EQ(at(raster, 100 + 1.15 * dx, 50 + 1.15 * dy), kWhite) << degrees;
    }
}

// Interior styles and edges, each drawn as the rectangle (40, 20)-(160, 80)
// with a red fill colour and a blue edge 3 units wide.
struct InteriorCase {
    const char* name;
    // The plug-in's host code, which differs from the metafile's own numbers: here 0 is empty, 1
    // solid and 2 hollow, while the tests that build elements directly write 1 for solid.
    int32_t hostStyle;
    int32_t edgeVisible;
    Rgb8 inside;    // at (100, 50)
    // Compared with a wide tolerance. A one-pixel line centred on x = 40 covers half of pixel 40,
    // so red over white comes out near (255, 128, 128), about 127 away from pure red.
    Rgb8 boundary;  // on the left side, at (40, 50)
};

class RenderInterior : public ::testing::TestWithParam<InteriorCase> {};

TEST_P(RenderInterior, StyleAndEdge) {
    const InteriorCase& c = GetParam();
    PluginPicture picture;
    // An edge 3 wide is centred on the boundary and covers x from 38.5 to 41.5, so the sampled
    // pixel 40 lies wholly within it.
    withPalette(picture).fill(c.hostStyle, index(kRedIndex), c.edgeVisible, index(kBlueIndex), 3);
    picture.rectangle(40, 20, 160, 80);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    EXPECT_EQ(at(raster, 100, 50), c.inside);
    // A hollow boundary is one pixel wide, half on either side of the edge.
    EXPECT_TRUE(near(at(raster, 40, 50), c.boundary, 130)) << at(raster, 40, 50);
    // Well clear of the edge's outer half, so this stays background in the cases with an edge too.
    EXPECT_EQ(at(raster, 20, 50), kWhite);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, RenderInterior,
    ::testing::Values(InteriorCase{"Solid", 1, 0, kRed, kRed}, InteriorCase{"SolidWithEdge", 1, 1, kRed, kBlue},
                      InteriorCase{"Hollow", 2, 0, kWhite, kRed}, InteriorCase{"HollowWithEdge", 2, 1, kWhite, kBlue},
                      InteriorCase{"Empty", 0, 0, kWhite, kWhite}, InteriorCase{"EmptyWithEdge", 0, 1, kWhite, kBlue}),
    [](const auto& info) { return std::string(info.param.name); });

// The six hatches in the rectangle (40, 20)-(160, 80): both colours inside,
// lines running the hatch's ways, nothing outside.
struct HatchCase {
    const char* name;
    int32_t hostStyle;
    bool horizontalLines;  // some pixel row inside is all hatch colour
    bool verticalLines;    // likewise a column
};

class RenderHatch : public ::testing::TestWithParam<HatchCase> {};

bool fullRow(const cgmrender::Raster& raster, int y, int left, int right) {
    // The box is one pixel high and inclusive at both ends, hence the + 1. A single pixel that is
    // not close to red makes the row count as broken.
    return countPixels(raster, {left, y, right, y}, isColour(kRed, 40)) == right - left + 1;
}

bool fullColumn(const cgmrender::Raster& raster, int x, int top, int bottom) {
    return countPixels(raster, {x, top, x, bottom}, isColour(kRed, 40)) == bottom - top + 1;
}

TEST_P(RenderHatch, LinesOfTheFillColourOverTheBackground) {
    const HatchCase& c = GetParam();
    PluginPicture picture;
    withPalette(picture).fill(c.hostStyle, index(kRedIndex));
    picture.rectangle(40, 20, 160, 80);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    // The rectangle covers columns 40 to 159 and rows 20 to 79. Five pixels are cut off each side
    // so that its boundary cannot add to the counts.
    const Box inside{45, 25, 154, 74};
    const int area = inside.width() * inside.height();
    const int hatched = countPixels(raster, inside, notColour(kWhite, 60));
    // Loose limits that hold for single and crossed hatches alike: of 110 * 50 = 5500 pixels, more
    // than 550 and fewer than 3850 must be inked, and more than 1100 must be pure background. A
    // solid or an empty fill fails.
    EXPECT_GT(hatched, area / 10);
    EXPECT_LT(hatched, area * 7 / 10);
    EXPECT_GT(countPixels(raster, inside, isColour(kWhite)), area / 5);
    EXPECT_EQ(countPixels(raster, {0, 0, 38, 99}, notColour(kWhite)), 0);
    // One unbroken row is enough to prove horizontal lines. Sloping lines cross a row only in
    // places, so they leave both flags false, and a crosshatch sets both.
    bool anyRow = false;
    for (int y = inside.top; y <= inside.bottom; ++y) anyRow = anyRow || fullRow(raster, y, inside.left, inside.right);
    bool anyColumn = false;
    for (int x = inside.left; x <= inside.right; ++x) {
        anyColumn = anyColumn || fullColumn(raster, x, inside.top, inside.bottom);
    }
    EXPECT_EQ(anyRow, c.horizontalLines);
    EXPECT_EQ(anyColumn, c.verticalLines);
}

// Host styles 7 to 12. The flags differ between horizontal, vertical and crossed lines; the two
// slopes share the same flags and are told apart by the next test.
INSTANTIATE_TEST_SUITE_P(
    SixHatches, RenderHatch,
    ::testing::Values(HatchCase{"Horizontal", 7, true, false}, HatchCase{"Vertical", 8, false, true},
                      HatchCase{"PositiveSlope", 9, false, false}, HatchCase{"NegativeSlope", 10, false, false},
                      HatchCase{"Crosshatch", 11, true, true}, HatchCase{"DiagonalCrosshatch", 12, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderHatch, SlopesFollowTheVdcAxes) {
    // Positive slope rises to the right in VDC: along such a line through a
    // hatch pixel, the pixel one step up and right is hatched too.
    for (const bool positive : {true, false}) {
        PluginPicture picture;
        withPalette(picture).fill(positive ? 9 : 10, index(kRedIndex));
        picture.rectangle(40, 20, 160, 80);
        const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
        int along = 0;
        int across = 0;
        // The window stays ten pixels inside the rectangle, so the diagonal neighbours read below
        // are still hatch area and never the outside.
        for (int y = 30; y < 70; ++y) {
            for (int x = 50; x < 150; ++x) {
                if (near(pixel(raster, x, y), kWhite, 60)) continue;
                const int step = positive ? -1 : 1;  // pixel rows grow downward
                // Counts hatch pixels whose neighbour along the expected slope is inked, and in
                // the next line those whose neighbour on the opposite diagonal is. Thick lines
                // score on both, which is why the two are compared instead of requiring across to
                // be 0.
                along += near(pixel(raster, x + 1, y + step), kWhite, 60) ? 0 : 1;
                across += near(pixel(raster, x + 1, y - step), kWhite, 60) ? 0 : 1;
            }
        }
        // Swapped slopes reverse the ratio and fail. So does a picture without hatching, since 0
        // is not greater than 0.
        EXPECT_GT(along, 2 * across) << (positive ? "positive" : "negative");
    }
}

// Runs of line-coloured pixels along row y.
std::vector<int> runsAlong(const cgmrender::Raster& raster, int y, int from, int to) {
    std::vector<int> runs;
    int length = 0;
    for (int x = from; x <= to; ++x) {
        if (!near(pixel(raster, x, y), kWhite, 100)) {
            ++length;
        } else if (length > 0) {
            // A background pixel ends the current run. Ink in columns 10 to 59 and 100 to 149
            // yields {50, 50}.
            runs.push_back(length);
            length = 0;
        }
    }
    // A run that reaches the last column has no background pixel after it to end it, so it is
    // stored here.
    if (length > 0) runs.push_back(length);
    return runs;
}

struct LineTypeCase {
    const char* name;
    int32_t hostType;
    std::vector<bool> pattern;  // the runs, long (true) or short, repeating; empty: solid
};

class RenderLineType : public ::testing::TestWithParam<LineTypeCase> {};

TEST_P(RenderLineType, DashesRepeatTheirPattern) {
    const LineTypeCase& c = GetParam();
    PluginPicture picture;
    withPalette(picture).line(c.hostType, 2, index(1));
    picture.polyline({{0, 50}, {200, 50}});
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    // Interior runs only: the first and last may be cut by the page.
    std::vector<int> runs = runsAlong(raster, 50, 0, 199);
    if (c.pattern.empty()) {
        // Solid has no pattern to compare, and the modulo below would divide by zero for it. It
        // must be one run across the whole page, and the case ends here.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0], 200);
        return;
    }
    // Two runs are dropped next, so this leaves at least one more than a full pattern. For
    // dash-dot-dot that means at least 6 runs before and 4 after.
    ASSERT_GT(runs.size(), c.pattern.size() + 2);
    runs.erase(runs.begin());
    runs.pop_back();
    // Find where the pattern starts: the first long run.
    size_t start = 0;
    while (start < runs.size() && runs[start] < 6) ++start;
    for (size_t i = start; i < runs.size(); ++i) {
        // Counted from the first long run, the index wraps round the pattern: for dash-dot-dot the
        // runs at start, start + 3 and start + 6 must be long. A run of 6 pixels or more counts as
        // long.
        const bool expectLong = c.pattern[(i - start) % c.pattern.size()];
        EXPECT_EQ(runs[i] >= 6, expectLong) << "run " << i << " of length " << runs[i];
    }
}

INSTANTIATE_TEST_SUITE_P(FiveTypes, RenderLineType,
                         ::testing::Values(LineTypeCase{"Solid", 1, {}}, LineTypeCase{"Dash", 2, {true}},
                                           LineTypeCase{"Dot", 3, {false}}, LineTypeCase{"DashDot", 4, {true, false}},
                                           LineTypeCase{"DashDotDot", 5, {true, false, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderLine, WidthIsInVdcUnits) {
    for (const int32_t width : {1, 4, 9}) {
        PluginPicture picture;
        withPalette(picture).line(1, width, index(1));
        picture.polyline({{20, 50}, {180, 50}});
        const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
        const Box ink = boundsOf(raster, notColour(kWhite, 60));
        EXPECT_NEAR(ink.height(), width, 1) << width;
        // The ends are cut square at the end points. Ends extended by half the width would start
        // the line of width 9 near x = 15.5.
        EXPECT_EQ(ink.left, 20);
        EXPECT_EQ(ink.right, 179);
    }
}

TEST(RenderLine, DisjointPolylineLeavesGapsBetweenPairs) {
    PluginPicture picture;
    withPalette(picture).line(1, 2, index(1));
    // The last argument makes the points separate pairs: 10 to 60 and 100 to 150 are drawn, and 60
    // to 100 is left open.
    picture.polyline({{10, 50}, {60, 50}, {100, 50}, {150, 50}}, true);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    const std::vector<int> runs = runsAlong(raster, 50, 0, 199);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], 50);
    EXPECT_EQ(runs[1], 50);
    EXPECT_EQ(at(raster, 80, 50), kWhite);
}

// Arcs of radius 40 about (100, 50), drawn 3 wide; samples on the circle.
bool inkOnCircle(const cgmrender::Raster& raster, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    // Angles count from +x toward +y, as in VDC. The stroke reaches 1.5 units to either side of
    // the circle, so a sample on the circle falls within the ink even after rounding to a pixel.
    return !near(at(raster, 100 + 40 * std::cos(a), 50 + 40 * std::sin(a)), kWhite, 60);
}

TEST(RenderArc, ThreePointArcPassesThroughItsMiddlePoint) {
    for (const bool upper : {true, false}) {
        PluginPicture picture;
        withPalette(picture).line(1, 3, index(1));
        // Both arcs share their end points and the circle; just the middle point differs. A
        // renderer that ignored it and always turned one way would fail one of the two rounds.
        picture.arc(0, {60, 50}, {100, upper ? 90 : 10}, {140, 50});
        const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
        EXPECT_EQ(inkOnCircle(raster, 90), upper);
        EXPECT_EQ(inkOnCircle(raster, 270), !upper);
        EXPECT_EQ(inkOnCircle(raster, upper ? 45 : 315), true);
    }
}

struct CentreArcCase {
    const char* name;
    int32_t relativeArcs;  // 1: the host gives points and the plug-in makes vectors
    // Vectors from the centre, or absolute points when relativeArcs is 1.
    CgmPoint start;
    CgmPoint end;
};

class RenderCentreArc : public ::testing::TestWithParam<CentreArcCase> {};

TEST_P(RenderCentreArc, TurnsPositivelyFromStartToEnd) {
    const CentreArcCase& c = GetParam();
    PluginPicture picture({0, 0, 200, 100}, 0, 1, c.relativeArcs);
    withPalette(picture).line(1, 3, index(1));
    // The radius is passed separately, so start and end give directions and their lengths do not
    // matter.
    picture.arc(1, {100, 50}, c.start, c.end, 40);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    // From +x to +y: the upper right quarter only.
    EXPECT_TRUE(inkOnCircle(raster, 45));
    EXPECT_FALSE(inkOnCircle(raster, 135));
    EXPECT_FALSE(inkOnCircle(raster, 225));
    EXPECT_FALSE(inkOnCircle(raster, 315));
}

// All three describe the same quarter. (1, 0) and (0, 3) point the same ways as (40, 0) and (0,
// 40), and the points (140, 50) and (100, 90) become those vectors once the centre (100, 50) is
// subtracted.
INSTANTIATE_TEST_SUITE_P(Forms, RenderCentreArc,
                         ::testing::Values(CentreArcCase{"Vectors", 0, {40, 0}, {0, 40}},
                                           CentreArcCase{"ShortVectors", 0, {1, 0}, {0, 3}},
                                           CentreArcCase{"PointsMadeRelative", 1, {140, 50}, {100, 90}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderArc, CentreArcReversedTurnsTheOtherWay) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kLineWidth, Data().real(10));  // scaled: ten nominal widths
    // The centre, the start vector (40, 0), the end vector (0, 40) and the radius 40: the same
    // data as the quarter arc above. Turned the other way it covers the remaining three quarters,
    // so each expectation is the opposite.
    builder.add(element::kCircularArcCentreReversed, Data().point(100, 50).word(40).word(0).word(0).word(40).word(40));
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth);
    EXPECT_FALSE(inkOnCircle(raster, 45));
    EXPECT_TRUE(inkOnCircle(raster, 135));
    EXPECT_TRUE(inkOnCircle(raster, 225));
    EXPECT_TRUE(inkOnCircle(raster, 315));
}

struct ClosureCase {
    const char* name;
    bool chord;
    // The chord from (140, 50) to (100, 90) is the line where the offsets from the centre add up
    // to 40. At (108, 58) they add up to 16, on the centre's side, so a pie fills the point and a
    // chord does not.
    bool nearCentreFilled;  // (108, 58), inside the quarter but behind the chord
};

class RenderClosure : public ::testing::TestWithParam<ClosureCase> {};

TEST_P(RenderClosure, CircularPieAndChord) {
    PluginPicture picture;
    withPalette(picture).fill(1, index(kRedIndex));
    picture.closedArc(1, GetParam().chord, {100, 50}, {40, 0}, {0, 40}, 40);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    EXPECT_EQ(at(raster, 108, 58) == kRed, GetParam().nearCentreFilled);
    // The offsets 25 + 25 = 50 exceed 40, and the distance from the centre is about 35.4, less
    // than the radius, so both closures fill this point.
    EXPECT_EQ(at(raster, 125, 75), kRed);   // beyond the chord, inside the arc
    EXPECT_EQ(at(raster, 90, 60), kWhite);  // another quarter
    EXPECT_EQ(at(raster, 110, 40), kWhite);
}

TEST_P(RenderClosure, ThreePointPieAndChord) {
    PluginPicture picture;
    withPalette(picture).fill(1, index(kRedIndex));
    // The middle point at 45 degrees, about 28.28 along each axis, rounded to (128, 78). Centre
    // and radius are not given in this form and have to follow from the three points.
    const double d = 40 / std::numbers::sqrt2;
    picture.closedArc(0, GetParam().chord, {140, 50},
                      {static_cast<int32_t>(std::lround(100 + d)), static_cast<int32_t>(std::lround(50 + d))},
                      {100, 90});
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    EXPECT_EQ(at(raster, 108, 58) == kRed, GetParam().nearCentreFilled);
    EXPECT_EQ(at(raster, 125, 75), kRed);
    EXPECT_EQ(at(raster, 90, 60), kWhite);
}

TEST_P(RenderClosure, EllipticalPieAndChord) {
    PluginPicture picture;
    withPalette(picture).fill(1, index(kRedIndex));
    // The ellipse with semi-axes 60 and 40; the quarter from +x to +y.
    picture.closedEllipticalArc(GetParam().chord, {100, 50}, {160, 50}, {100, 90}, {1, 0}, {0, 1});
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    EXPECT_EQ(at(raster, 108, 58) == kRed, GetParam().nearCentreFilled);
    // Here the chord is where dx / 60 + dy / 40 = 1. The offsets (40, 25) give about 1.29, beyond
    // it, while their squares add up to about 0.83, inside the ellipse.
    EXPECT_EQ(at(raster, 140, 75), kRed);
    EXPECT_EQ(at(raster, 90, 60), kWhite);
}

INSTANTIATE_TEST_SUITE_P(Closures, RenderClosure,
                         ::testing::Values(ClosureCase{"Pie", false, true}, ClosureCase{"Chord", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderArc, EllipticalArcRunsFromTheFirstDiameterTowardTheSecond) {
    for (const bool swapped : {false, true}) {
        PluginPicture picture;
        withPalette(picture).line(1, 3, index(1));
        // Swapping the diameters turns the arc the other way round.
        const CgmPoint cd1 = swapped ? CgmPoint{100, 90} : CgmPoint{160, 50};
        const CgmPoint cd2 = swapped ? CgmPoint{160, 50} : CgmPoint{100, 90};
        // Start and end directions are the same in both rounds. The sense of rotation comes from
        // the order of the diameters, so the swapped arc goes from +x to +y the long way, through
        // the lower left.
        picture.ellipticalArc({100, 50}, cd1, cd2, {1, 0}, {0, 1});
        const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
        // Scaled by the semi-axes 60 and 40, this gives points exactly on the ellipse at parameter
        // 45 degrees, about (142, 78) and (58, 22).
        const double c = std::cos(std::numbers::pi / 4);
        const bool upperRight = !near(at(raster, 100 + 60 * c, 50 + 40 * c), kWhite, 60);
        const bool lowerLeft = !near(at(raster, 100 - 60 * c, 50 - 40 * c), kWhite, 60);
        EXPECT_EQ(upperRight, !swapped);
        EXPECT_EQ(lowerLeft, swapped);
    }
}

// Markers of size 20 at (100, 50): which of the sampled offsets are inked.
struct MarkerCase {
    const char* name;
    int32_t hostCode;
    bool centre;    // (0, 0)
    bool axis;      // (7, 0) and (0, -7)
    bool diagonal;  // (5, 5) and (-5, -5)
    bool ring;      // on the circle of radius 10, off the arms
};

class RenderMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(RenderMarker, ShapeAroundItsPosition) {
    const MarkerCase& c = GetParam();
    PluginPicture picture;
    withPalette(picture).marker(c.hostCode, 20, index(kBlueIndex));
    picture.polymarker({{100, 50}});
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    // The small fractions in the offsets keep each sample off a pixel border, where a rounding
    // error in floor() could pick the neighbour.
    auto inked = [&raster](double dx, double dy) { return !near(at(raster, 100 + dx, 50 + dy), kWhite, 100); };
    EXPECT_EQ(inked(0.2, 0.2), c.centre);
    // Both samples must be inked for true. In a case that expects false, one blank sample is
    // enough.
    EXPECT_EQ(inked(7, 0.2) && inked(0.2, -7), c.axis);
    // The pixels these fall in, (105, 44) and (95, 54), are crossed from corner to corner by the
    // diagonal through the marker's position.
    EXPECT_EQ(inked(5.4, 5.4) && inked(-4.6, -4.6), c.diagonal);
    // On the radius of 10 at 22.5 and 247.5 degrees, midway between the axes and the diagonals, so
    // the arms of an asterisk do not reach these samples.
    EXPECT_EQ(inked(9.24, 3.83) && inked(-3.83, -9.24), c.ring);
    EXPECT_EQ(countPixels(raster, {0, 0, 80, 99}, notColour(kWhite)), 0);
}

// Dot with code 0 leaves (7, 0) blank although the size is 20: it is drawn smaller than its size,
// unlike code 16 in the next test.
INSTANTIATE_TEST_SUITE_P(FiveMarkers, RenderMarker,
                         ::testing::Values(MarkerCase{"Dot", 0, true, false, false, false},
                                           MarkerCase{"Plus", 2056, true, true, false, false},
                                           MarkerCase{"Asterisk", 2058, true, true, true, false},
                                           MarkerCase{"Circle", 2064, false, false, false, true},
                                           MarkerCase{"Cross", 2057, true, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every marker type, dots included (host code 16 keeps its size), is as
// wide as its size.
TEST(RenderMarker, SizeScalesTheShape) {
    for (const int32_t hostCode : {2056, 2058, 16}) {
        // Two sizes far apart, so that a marker drawn at a fixed size cannot pass both.
        for (const int32_t size : {10, 40}) {
            PluginPicture picture;
            withPalette(picture).marker(hostCode, size, index(1));
            picture.polymarker({{100, 50}});
            const Box ink = boundsOf(renderRaster(picture.finish(), kWidth), notColour(kWhite, 100));
            EXPECT_NEAR(ink.width(), size, 2) << hostCode;
            EXPECT_NEAR(ink.height(), size, 2) << hostCode;
        }
    }
}

// A connected polymarker's line runs under its markers, whatever the order
// of the two elements in the metafile.
TEST(RenderMarker, MarkersLieOverTheLineThatConnectsThem) {
    PluginPicture picture;
    withPalette(picture).line(1, 6, index(kRedIndex));
    picture.marker(16, 20, index(kBlueIndex));
    // The final 1 asks for the connecting line, which runs from centre to centre. Were it painted
    // last, it would show red at both marker positions.
    picture.polymarker({{40, 50}, {160, 50}}, 1);
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    EXPECT_TRUE(near(at(raster, 40.5, 50.5), kBlue)) << at(raster, 40.5, 50.5);
    EXPECT_TRUE(near(at(raster, 160.5, 50.5), kBlue)) << at(raster, 160.5, 50.5);
    EXPECT_TRUE(near(at(raster, 100.5, 50.5), kRed)) << at(raster, 100.5, 50.5);
}

TEST(RenderClip, ClipRectangleLimitsDrawing) {
    for (const bool clipOn : {true, false}) {
        MetafileBuilder builder;
        builder.beginPicture(0, 0, 200, 100);
        // The clip rectangle spans the full height and the rectangle below fills the page, so the
        // red box's left and right sides show the clipping directly: 50 to 149 when on, 0 to 199
        // when off.
        builder.add(element::kClipRectangle, Data().point(50, 0).point(150, 100));
        // With the indicator at 0 the clip rectangle is still in the metafile but must have no
        // effect.
        builder.add(element::kClipIndicator, Data().word(clipOn ? 1 : 0));
        builder.add(element::kColourTable, Data().byte(2).rgb(255, 0, 0));
        builder.add(element::kInteriorStyle, Data().word(1));
        builder.add(element::kFillColour, Data().byte(2));
        builder.add(element::kRectangle, Data().point(0, 0).point(200, 100));
        const Box red = boundsOf(renderRaster(builder.endPicture().finish(), kWidth), isColour(kRed));
        EXPECT_EQ(red.left, clipOn ? 50 : 0);
        EXPECT_EQ(red.right, clipOn ? 149 : 199);
    }
}

TEST(RenderArea, PolygonSetFillsEverySubpolygonAndDrawsOnlyVisibleEdges) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kColourTable, Data().byte(2).rgb(255, 0, 0).rgb(0, 255, 0).rgb(0, 0, 255));
    builder.add(element::kInteriorStyle, Data().word(1));
    builder.add(element::kFillColour, Data().byte(2));
    builder.add(element::kEdgeColour, Data().byte(4));
    builder.add(element::kEdgeWidth, Data().real(8));
    builder.add(element::kEdgeVisibility, Data().word(1));
    // Two squares; the first has its edges visible, the second invisible.
    Data set;
    // A flag follows each vertex for the edge that leaves it: 0 invisible, 1 visible. 2 and 3 mean
    // the same but also close the subpolygon back to its first vertex, so the next point starts a
    // new one.
    set.point(20, 20).word(1).point(80, 20).word(1).point(80, 80).word(1).point(20, 80).word(3);
    set.point(120, 20).word(0).point(180, 20).word(0).point(180, 80).word(0).point(120, 80).word(2);
    builder.add(element::kPolygonSet, set);
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), kWidth);
    EXPECT_EQ(at(raster, 50, 50), kRed);
    EXPECT_EQ(at(raster, 150, 50), kRed);
    EXPECT_EQ(at(raster, 20, 50), kBlue);
    EXPECT_EQ(at(raster, 50, 80), kBlue);
    // Just inside the second square's left side. The same place on the first square is blue, so
    // fill colour here shows that the invisible edge was not painted over it.
    EXPECT_EQ(at(raster, 120.5, 50), kRed);
    // Half a unit above the second square's top side, where the outer half of a wide edge would
    // show if it were drawn.
    EXPECT_EQ(at(raster, 150, 80.5), kWhite);
}

}  // namespace
}  // namespace cgmtest
