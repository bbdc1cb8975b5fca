// check --strict: the exact profile's constructs that strict readers reject
// or misread are each found, the interchange profile's file has none, and
// the semantic problems are found wherever they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/strict_checks.h"
#include "reader/validator.h"
#include "tests/support/metafile_builder.h"
#include "tests/support/reference_picture.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

// Runs checkStrictly on small metafiles and looks for expected wording in its two lists,
// interchange and semantic. The first suite draws the reference picture through the target in both
// profiles, the second sends the target at most one faulty object before the end, and the third
// writes elements straight into a file with MetafileBuilder. This helper joins a problem list into
// text for all three: an empty string means no problems, and otherwise a test searches for a
// fragment, so offsets and further problems don't matter.
std::string messages(const std::vector<cgmread::Problem>& problems) {
    std::string text;
    for (const cgmread::Problem& problem : problems)
        text += std::to_string(problem.offset) + ": " + problem.message + "\n";
    return text;
}

struct ProfileCase {
    int32_t profile;
    int32_t colourMode;
};

class StrictProfileTest : public TargetTest, public ::testing::WithParamInterface<ProfileCase> {
protected:
    // The reference picture with a long Latin-1 text before its end.
    Bytes referenceWithLongText() {
        // The profile, font replacements and colour mode are all in place before open(), and the
        // same colour mode goes to the reference picture below, so file and objects agree.
        host.profile = GetParam().profile;
        for (const auto& [name, replacement] : ReferencePicture::fontReplacements())
            host.fontReplacements[name] = replacement;
        picture.colourMode = GetParam().colourMode;
        open();
        const ReferencePicture reference({GetParam().colourMode, true});
        // The text has 40001 bytes, more than the 32767 that the 15-bit length of one CGM segment
        // can hold, so it has to be continued. Its last byte, 0xE9, lies outside ASCII and brings
        // in the Latin-1 character set.
        const std::string longText = std::string(40000, 'a') + "\xE9";
        Object<TextParams> text(OBJ_TEXT);
        // The object holds only a pointer to the characters, so longText has to outlive the put()
        // below.
        text.params = {1, {10, 10}, {0, 0}, longText.c_str()};
        for (DrawObject* object : reference.objects()) {
            // The extra text goes in just ahead of the end object, while the picture still takes
            // drawing objects.
            if (object->type == OBJ_END) {
                EXPECT_EQ(put(text.get()), 1);
            }
            put(object);
        }
        return host.output;
    }
};

TEST_P(StrictProfileTest, FindsWhatStrictReadersMisread) {
    const Bytes file = referenceWithLongText();
    // The ordinary validator must accept the file in both profiles, so whatever is found below
    // comes from the strict checks alone.
    EXPECT_EQ(messages(cgmread::validate(file)), "");
    const cgmread::StrictReport report = cgmread::checkStrictly(file);
    EXPECT_EQ(messages(report.semantic), "");
    const std::string found = messages(report.interchange);
    // The interchange profile must give an empty list, and returning here keeps it from the list
    // of constructs that only the exact profile has to show.
    if (GetParam().profile == CGM_PROFILE_INTERCHANGE) {
        EXPECT_EQ(found, "");
        return;
    }
    for (const char* construct :
         {"laid out as a private record", "picture descriptor element inside a picture body",
          "no ISO 8859-1 set is declared", "TEXT PRECISION is not stroke", "in continued segments"}) {
        EXPECT_NE(found.find(construct), std::string::npos) << construct << " not in\n" << found;
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, StrictProfileTest,
                         ::testing::Values(ProfileCase{CGM_PROFILE_EXACT, 0}, ProfileCase{CGM_PROFILE_EXACT, 4},
                                           ProfileCase{CGM_PROFILE_INTERCHANGE, 0},
                                           ProfileCase{CGM_PROFILE_INTERCHANGE, 4}));

// ---- semantic problems ------------------------------------------------------

// The objects of one case, kept alive while the target reads them.
struct SemanticObjects {
    // Five zeroed words: one for the count and two for each of two points. A count above 2 would
    // let a reader run past the end.
    std::vector<uint32_t> points = std::vector<uint32_t>(1 + 2 * 2);
    Object<PolylineParams> polyline{OBJ_POLYLINE};
    Object<PolygonParams> polygon{OBJ_POLYGON};
    Object<CircleParams> circle{OBJ_CIRCLE};
    Object<AppendTextParams> append{OBJ_APPEND_TEXT};
    Object<TextAttributes> text{OBJ_TEXT_ATTR};
    // The list lives inside points, so the result is valid only as long as this struct. Another
    // call returns the same memory with a new count.
    PointList* list(uint32_t count) {
        auto* list = reinterpret_cast<PointList*>(points.data());
        list->count = count;
        return list;
    }
};

struct SemanticCase {
    const char* name;
    CgmFrame frame;
    // The function fills a member of the objects it is given and returns a pointer into it, so the
    // caller has to keep them until put() returns.
    DrawObject* (*object)(SemanticObjects& objects);  // null: the frame alone
    const char* message;
};

DrawObject* shortPolyline(SemanticObjects& o) {
    // One point is just below the minimum of 2.
    o.polyline.params = {0, o.list(1)};
    return o.polyline.get();
}
DrawObject* shortPolygon(SemanticObjects& o) {
    // Two points are just below the minimum of 3, and fill the list's storage exactly.
    o.polygon.params = {o.list(2)};
    return o.polygon.get();
}
DrawObject* negativeRadius(SemanticObjects& o) {
    o.circle.params = {{10, 10}, -5};
    return o.circle.get();
}
DrawObject* loneAppendText(SemanticObjects& o) {
    o.append.params = {1, "alone"};
    return o.append.get();
}
DrawObject* negativeHeight(SemanticObjects& o) {
    o.text.params.colour = {{0xFF, 0xFF, 0xFF, 0xFF}};
    o.text.params.height = -12;
    return o.text.get();
}

class SemanticTest : public TargetTest, public ::testing::WithParamInterface<SemanticCase> {};

TEST_P(SemanticTest, IsFound) {
    // The frame is set before open() because in the EmptyExtent case it is itself the fault.
    picture.frame = GetParam().frame;
    open();
    SemanticObjects objects;
    if (GetParam().object != nullptr) {
        EXPECT_EQ(put(GetParam().object(objects)), 1);
    }
    Object<int32_t> end(OBJ_END);
    // The end object completes the output before it is checked. It returns 2, where a drawing
    // object returns 1.
    EXPECT_EQ(put(end.get()), 2);
    const std::string found = messages(cgmread::checkStrictly(host.output).semantic);
    EXPECT_NE(found.find(GetParam().message), std::string::npos) << found;
}

// An extent with area, so cases that use it don't also report an empty one.
constexpr CgmFrame kFrame{0, 0, 640, 480};

// EmptyExtent has 0 where kFrame has 640, which leaves no width, and needs no object. The names
// become part of the test names, so they must be unique and contain only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SemanticTest,
    ::testing::Values(SemanticCase{"ShortPolyline", kFrame, shortPolyline, "POLYLINE of fewer than 2 points"},
                      SemanticCase{"ShortPolygon", kFrame, shortPolygon, "POLYGON of fewer than 3 points"},
                      SemanticCase{"EmptyExtent", {0, 0, 0, 480}, nullptr, "VDC EXTENT is empty"},
                      SemanticCase{"NegativeRadius", kFrame, negativeRadius, "CIRCLE with a negative radius"},
                      SemanticCase{"LoneAppendText", kFrame, loneAppendText, "APPEND TEXT without an unfinished TEXT"},
                      SemanticCase{"NegativeHeight", kFrame, negativeHeight, "negative CHARACTER HEIGHT"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the renderer refuses to draw, in elements no host object makes: each
// a warning of check, found by the semantic checks.
struct DrawsNothingCase {
    const char* name;
    cgmformat::ElementCode code;
    Data data;
    const char* message;
};

class DrawsNothingTest : public ::testing::TestWithParam<DrawsNothingCase> {};

TEST_P(DrawsNothingTest, IsFound) {
    MetafileBuilder builder;
    // The element code and data go into the picture as given, without passing through the target.
    builder.beginPicture(0, 0, 100, 100).add(GetParam().code, GetParam().data);
    const std::string found = messages(cgmread::checkStrictly(builder.endPicture().finish()).semantic);
    EXPECT_NE(found.find(GetParam().message), std::string::npos) << found;
}

namespace element = cgmformat::element;

// Appends the start vector and then the end vector, x before y, after whatever the data already
// holds.
Data vectors(Data data, int sx, int sy, int ex, int ey) { return data.word(sx).word(sy).word(ex).word(ey); }

// Vectors are parallel when their cross product is 0. FlatEllipse has (2, 2) and (-3, -3): 2 * -3
// - 2 * -3 = 0. FlatEllipticalArc has (2, 0) and (4, 0), while its start and end vectors are
// sound, so only the diameters are at fault. ParallelTextVectors has (0, 1) and (0, 2).
// ArcWithoutAnEndVector keeps a start of (1, 0) and a radius of 5 but ends on (0, 0), and
// CellsWithoutArea puts all three corners on one point.
INSTANTIATE_TEST_SUITE_P(
    Elements, DrawsNothingTest,
    ::testing::Values(
        DrawsNothingCase{"CircleOfRadiusZero", element::kCircle, Data().point(5, 5).word(0),
                         "CIRCLE with a radius of 0, which draws nothing"},
        DrawsNothingCase{"MarkersWithoutPoints", element::kPolymarker, Data(), "POLYMARKER without points"},
        DrawsNothingCase{"OddDisjointPolyline", element::kDisjointPolyline, Data().point(0, 0).point(1, 1).point(2, 2),
                         "DISJOINT POLYLINE of an odd number of points"},
        DrawsNothingCase{"ShortPolygonSet", element::kPolygonSet, Data().point(0, 0).word(1).point(5, 5).word(3),
                         "POLYGON SET of fewer than 3 points"},
        DrawsNothingCase{"FlatEllipse", element::kEllipse, Data().point(0, 0).point(2, 2).point(-3, -3),
                         "ELLIPSE whose conjugate diameters are parallel"},
        DrawsNothingCase{"FlatEllipticalArc", element::kEllipticalArc,
                         vectors(Data().point(0, 0).point(2, 0).point(4, 0), 1, 0, 0, 1),
                         "ELLIPTICAL ARC whose conjugate diameters are parallel"},
        DrawsNothingCase{"ArcWithoutAnEndVector", element::kCircularArcCentre,
                         vectors(Data().point(0, 0), 1, 0, 0, 0).word(5), "with a zero start or end vector"},
        DrawsNothingCase{"ParallelTextVectors", element::kCharacterOrientation, Data().word(0).word(1).word(0).word(2),
                         "CHARACTER ORIENTATION whose up and base vectors are parallel"},
        DrawsNothingCase{"CellsWithoutArea", element::kCellArray,
                         Data().point(0, 0).point(0, 0).point(0, 0).word(1).word(1).word(8).word(1).byte(1).byte(0),
                         "CELL ARRAY whose corners do not span an area"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cgmtest
