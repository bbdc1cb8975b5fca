// The geometric primitives: one element per object with its parameters in
// order, relative arcs, and point lists from empty to partitioned.
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/draw_objects.h"
#include "tests/support/element_walker.h"

namespace cgmtest {
namespace {

// ---- elements with a fixed payload ----------------------------------------

struct FixedCase {
    const char* name;
    // Cases use 0 or 1. With 1, an arc of form 1 and both elliptical arcs have start and end
    // turned into differences from the centre, e.g. 150 - 100 = 50 (00 32) and 5 - 10 = -5 (FF
    // FB). Forms 0, 2 and -1 keep their points, so form 1 alone counts as the centre form.
    int32_t relativeArcs;
    int32_t type;
    // The words behind the object header. An arc starts with its form; any form but 1 writes six
    // coordinates and drops the seventh. A closed arc puts form and closing flag first, a closed
    // elliptical arc only the flag. The flag moves to the end of the element and any nonzero value
    // becomes 1, as the 7 in ClosedArcThreePointChord does.
    std::vector<int32_t> payload;
    // Hex text in which the bars only separate header, parameters and closing flag for the reader.
    // The test sends it through hex() and toHex(), so spacing and bars play no part in the
    // comparison.
    std::string expected;
    std::vector<int32_t> payloadAfter;  // empty: the object stays unchanged
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages.
// It has to stay in the namespace of FixedCase, otherwise the parameter is shown as a dump of raw
// bytes.
void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest does not let TEST_F and TEST_P share a suite, so the tables in this file each derive
// their own class from ObjectTest, which supplies host, target and helpers.
class FixedPrimitiveTest : public ObjectTest, public ::testing::WithParamInterface<FixedCase> {};

// The first word packs class (4 bits), element id (7 bits) and data length (5 bits). 41 68 is
// class 4, id 11, 8 bytes, which matches the four 16-bit words of the rectangle; 42 54 is id 18
// with 20 bytes for ten words.
TEST_P(FixedPrimitiveTest, WritesOneElement) {
    const FixedCase& c = GetParam();
    // The setting goes into the host before open(), so it is in place for the whole life of the
    // target.
    host.relativeArcs = c.relativeArcs;
    open();
    WordObject object(c.type, c.payload);
    EXPECT_EQ(toHex(written(object.get())), toHex(hex(c.expected)));
    // Relative mode rewrites the caller's object in place, so the payload is read back after the
    // write. {1, 100, 100, 150, 100, 100, 150, 50} must end as {1, 100, 100, 50, 0, 0, 50, 50};
    // where payloadAfter is empty, the words must equal those passed in.
    EXPECT_EQ(object.payload(), c.payloadAfter.empty() ? c.payload : c.payloadAfter);
}

// Distinct words show the parameter order; the header shows class, id and
// data length.
INSTANTIATE_TEST_SUITE_P(
    ElementTable, FixedPrimitiveTest,
    ::testing::Values(
        FixedCase{"Rectangle", 0, OBJ_RECTANGLE, {1, 2, 3, 4}, "41 68 | 00 01 00 02 00 03 00 04", {}},
        FixedCase{"Circle", 0, OBJ_CIRCLE, {1, 2, 3}, "41 86 | 00 01 00 02 00 03", {}},
        FixedCase{
            "ArcThreePoint", 0, OBJ_ARC, {0, 1, 2, 3, 4, 5, 6, 7}, "41 AC | 00 01 00 02 00 03 00 04 00 05 00 06", {}},
        FixedCase{
            "ArcCentre", 0, OBJ_ARC, {1, 1, 2, 3, 4, 5, 6, 7}, "41 EE | 00 01 00 02 00 03 00 04 00 05 00 06 00 07", {}},
        FixedCase{"ClosedArcThreePointChord",
                  0,
                  OBJ_CLOSED_ARC,
                  {0, 7, 1, 2, 3, 4, 5, 6, 9},
                  "41 CE | 00 01 00 02 00 03 00 04 00 05 00 06 | 00 01",
                  {}},
        FixedCase{"ClosedArcCentrePie",
                  0,
                  OBJ_CLOSED_ARC,
                  {1, 0, 1, 2, 3, 4, 5, 6, 7},
                  "42 10 | 00 01 00 02 00 03 00 04 00 05 00 06 00 07 | 00 00",
                  {}},
        FixedCase{"Ellipse", 0, OBJ_ELLIPSE, {1, 2, 3, 4, 5, 6}, "42 2C | 00 01 00 02 00 03 00 04 00 05 00 06", {}},
        FixedCase{"EllipticalArc",
                  0,
                  OBJ_ELLIPTICAL_ARC,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                  "42 54 | 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A",
                  {}},
        FixedCase{"ClosedEllipticalArcChord",
                  0,
                  OBJ_CLOSED_ELLIPTICAL_ARC,
                  {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                  "42 76 | 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A | 00 01",
                  {}},
        FixedCase{"ClosedEllipticalArcPie",
                  0,
                  OBJ_CLOSED_ELLIPTICAL_ARC,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                  "42 76 | 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A | 00 00",
                  {}},
        FixedCase{"RectangleKeepsLow16Bits",
                  0,
                  OBJ_RECTANGLE,
                  {65537, -1, 32768, 70000},
                  "41 68 | 00 01 FF FF 80 00 11 70",
                  {}},
        // Relative arcs off: the points go out as the host gave them.
        FixedCase{"ArcCentreAbsolute",
                  0,
                  OBJ_ARC,
                  {1, 100, 100, 150, 100, 100, 150, 50},
                  "41 EE | 00 64 00 64 00 96 00 64 00 64 00 96 00 32",
                  {}},
        // Relative arcs on: start and end become vectors from the centre, in
        // the object too.
        FixedCase{"ArcCentreRelative",
                  1,
                  OBJ_ARC,
                  {1, 100, 100, 150, 100, 100, 150, 50},
                  "41 EE | 00 64 00 64 00 32 00 00 00 00 00 32 00 32",
                  {1, 100, 100, 50, 0, 0, 50, 50}},
        FixedCase{"ArcFormZeroRelative",
                  1,
                  OBJ_ARC,
                  {0, 100, 100, 150, 100, 100, 150, 50},
                  "41 AC | 00 64 00 64 00 96 00 64 00 64 00 96",
                  {}},
        FixedCase{"ArcFormTwoRelative",
                  1,
                  OBJ_ARC,
                  {2, 100, 100, 150, 100, 100, 150, 50},
                  "41 AC | 00 64 00 64 00 96 00 64 00 64 00 96",
                  {}},
        FixedCase{"ArcFormMinusOneRelative",
                  1,
                  OBJ_ARC,
                  {-1, 100, 100, 150, 100, 100, 150, 50},
                  "41 AC | 00 64 00 64 00 96 00 64 00 64 00 96",
                  {}},
        FixedCase{"ClosedArcCentreRelative",
                  1,
                  OBJ_CLOSED_ARC,
                  {1, 3, 100, 100, 150, 100, 100, 150, 50},
                  "42 10 | 00 64 00 64 00 32 00 00 00 00 00 32 00 32 | 00 01",
                  {1, 3, 100, 100, 50, 0, 0, 50, 50}},
        FixedCase{"ClosedArcThreePointRelative",
                  1,
                  OBJ_CLOSED_ARC,
                  {0, 0, 100, 100, 150, 100, 100, 150, 50},
                  "41 CE | 00 64 00 64 00 96 00 64 00 64 00 96 | 00 00",
                  {}},
        FixedCase{"EllipticalArcRelative",
                  1,
                  OBJ_ELLIPTICAL_ARC,
                  {10, 20, 30, 20, 10, 40, 15, 25, 5, 30},
                  "42 54 | 00 0A 00 14 00 1E 00 14 00 0A 00 28 | 00 05 00 05 FF FB 00 0A",
                  {10, 20, 30, 20, 10, 40, 5, 5, -5, 10}},
        FixedCase{"ClosedEllipticalArcRelative",
                  1,
                  OBJ_CLOSED_ELLIPTICAL_ARC,
                  {0, 10, 20, 30, 20, 10, 40, 15, 25, 5, 30},
                  "42 76 | 00 0A 00 14 00 1E 00 14 00 0A 00 28 | 00 05 00 05 FF FB 00 0A | 00 00",
                  {0, 10, 20, 30, 20, 10, 40, 5, 5, -5, 10}},
        // The subtraction wraps around in 32 bits.
        FixedCase{"ArcCentreRelativeWrapsAround",
                  1,
                  OBJ_ARC,
                  {1, 1, -1, INT32_MIN, INT32_MAX, 0, 0, 0},
                  "41 EE | 00 01 FF FF FF FF 00 00 FF FF 00 01 00 00",
                  {1, 1, -1, INT32_MAX, INT32_MIN, -1, 1, 0}}),
    [](const ::testing::TestParamInfo<FixedCase>& info) { return std::string(info.param.name); });

// ---- point lists -----------------------------------------------------------

const std::vector<CgmPoint> kThreePoints = {{1, 2}, {3, 4}, {5, 6}};
// The twelve data bytes of kThreePoints, word for word. The two constants have to change together,
// and the headers in the PointListElementTest table state this length too.
const std::string kThreePointData = "00 01 00 02 00 03 00 04 00 05 00 06";

// A polyline, polygon or polymarker object over a list the test owns.
class PointListObject {
public:
    // Fills the parameters of all three object kinds whatever the type, and leaves the choice to
    // get(). The flag means disjoint for a polyline and connect for a polymarker; the polygon
    // takes none.
    PointListObject(int32_t type, int32_t flag, const std::vector<CgmPoint>& points) : type_(type), list_(points) {
        polyline_.params.disjoint = flag;
        polymarker_.params.connect = flag;
        // The parameters hold a bare pointer to what list_ owns, so this object has to live until
        // the last put() or written() that uses it.
        setPoints(list_.get());
    }

    // Points the object at any list, also one that is not a real list.
    void setPoints(const PointList* points) {
        // Replaces the pointer in all three parameter blocks, so callers need not care which one
        // get() hands out. list_ keeps its own list, and the new pointer is not owned: it may be
        // null or refer to storage that the test must keep alive.
        polyline_.params.points = points;
        polygon_.params.points = points;
        polymarker_.params.points = points;
    }

    // Any type other than polygon and polymarker falls through to the polyline object.
    DrawObject* get() {
        if (type_ == OBJ_POLYGON) return polygon_.get();
        return type_ == OBJ_POLYMARKER ? polymarker_.get() : polyline_.get();
    }

private:
    int32_t type_;
    cgmhost::OwnedPointList list_;
    // Three separate objects, because each kind has its own parameter struct. A test hands over
    // just the one that matches type_.
    Object<PolylineParams> polyline_{OBJ_POLYLINE};
    Object<PolygonParams> polygon_{OBJ_POLYGON};
    Object<PolymarkerParams> polymarker_{OBJ_POLYMARKER};
};

struct PointListCase {
    const char* name;
    int32_t type;
    // The value 5 in DisjointPolyline shows that the flag is tested for nonzero and not for
    // equality with 1.
    int32_t flag;  // disjoint or connect
    std::string header;
};
void PrintTo(const PointListCase& c, std::ostream* os) { *os << c.name; }

class PointListElementTest : public ObjectTest, public ::testing::WithParamInterface<PointListCase> {};

// Header and data are joined without a blank, giving "40 2C00 01 ...", which hex() reads as plain
// bytes before the comparison.
TEST_P(PointListElementTest, WritesEveryPointInOrder) {
    open();
    PointListObject object(GetParam().type, GetParam().flag, kThreePoints);
    EXPECT_EQ(toHex(written(object.get())), toHex(hex(GetParam().header + kThreePointData)));
}

// All four headers end in length 12 for three points of 4 bytes and differ in the id: 40 2C is id
// 1, 40 4C is id 2 for the disjoint line, 40 EC is id 7 and 40 6C is id 3.
INSTANTIATE_TEST_SUITE_P(ElementTable, PointListElementTest,
                         ::testing::Values(PointListCase{"Polyline", OBJ_POLYLINE, 0, "40 2C"},
                                           PointListCase{"DisjointPolyline", OBJ_POLYLINE, 5, "40 4C"},
                                           PointListCase{"Polygon", OBJ_POLYGON, 0, "40 EC"},
                                           PointListCase{"Polymarker", OBJ_POLYMARKER, 0, "40 6C"}),
                         [](const ::testing::TestParamInfo<PointListCase>& info) {
                             return std::string(info.param.name);
                         });

// An empty list is valid input and not an error: the element is still written, as id 1 with length
// 0 and no data.
TEST_F(ObjectTest, EmptyPolylineIsHeaderAlone) {
    open();
    PointListObject object(OBJ_POLYLINE, 0, {});
    EXPECT_EQ(toHex(written(object.get())), "40 20");
}

// The 5-bit length field holds up to 30; 31 announces that a separate length word follows. Seven
// points are 28 bytes and give 40 3C. Eight are 32 bytes, so the header becomes 40 3F with the
// length word 00 20.
TEST_F(ObjectTest, SevenPointsTakeShortHeaderEightTheLongOne) {
    open();
    const std::vector<CgmPoint> eight = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}};
    // Leaves out the last point, so both lists share their first seven points and differ only in
    // the header form they need.
    PointListObject seven(OBJ_POLYLINE, 0, std::vector<CgmPoint>(eight.begin(), eight.end() - 1));
    EXPECT_EQ(
        toHex(written(seven.get())),
        toHex(hex("40 3C | 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C 00 0D 00 0E")));
    PointListObject all(OBJ_POLYLINE, 0, eight);
    EXPECT_EQ(toHex(written(all.get())),
              toHex(hex("40 3F 00 20 | 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C 00 0D "
                        "00 0E 00 0F 00 10")));
}

// Coordinates are cut to 16 bits, neither clamped nor refused: 65537 becomes 00 01, -1 becomes FF
// FF, 32768 becomes 80 00 and -32769 becomes 7F FF.
TEST_F(ObjectTest, PointListKeepsLow16Bits) {
    open();
    PointListObject object(OBJ_POLYGON, 0, {{65537, -1}, {32768, -32769}});
    EXPECT_EQ(toHex(written(object.get())), "40 E8 00 01 FF FF 80 00 7F FF");
}

struct PolymarkerCase {
    const char* name;
    // Any nonzero value asks for the connecting line; the table uses both 1 and 7.
    int32_t connect;
    std::vector<CgmPoint> points;
    std::string expected;
};
void PrintTo(const PolymarkerCase& c, std::ostream* os) { *os << c.name; }

class PolymarkerTest : public ObjectTest, public ::testing::WithParamInterface<PolymarkerCase> {};

// A connected list of at least two points gives a POLYMARKER and then a POLYLINE with the same
// points. One point has nothing to connect and stays a marker, and an empty list gives only the
// marker header 40 60.
TEST_P(PolymarkerTest, PolylineFollowsOnlyForConnectedLists) {
    open();
    PointListObject object(OBJ_POLYMARKER, GetParam().connect, GetParam().points);
    EXPECT_EQ(toHex(written(object.get())), toHex(hex(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Connect, PolymarkerTest,
    ::testing::Values(PolymarkerCase{"OnePointConnected", 1, {{1, 2}}, "40 64 00 01 00 02"},
                      PolymarkerCase{"TwoPointsConnected",
                                     7,
                                     {{1, 2}, {3, 4}},
                                     "40 68 00 01 00 02 00 03 00 04 | 40 28 00 01 00 02 00 03 00 04"},
                      PolymarkerCase{"TwoPointsUnconnected", 0, {{1, 2}, {3, 4}}, "40 68 00 01 00 02 00 03 00 04"},
                      PolymarkerCase{"EmptyConnected", 1, {}, "40 60"}),
    [](const ::testing::TestParamInfo<PolymarkerCase>& info) { return std::string(info.param.name); });

TEST_F(ObjectTest, PolygonLongerThanBufferIsOneElementOverSeveralWrites) {
    open();
    // mark() also counts bytes that are still in the buffer. Nothing has reached the host yet, so
    // the first write must have exactly this size.
    const size_t prologue = mark();
    // 6000 points are 24000 bytes (5D C0): more than the buffer takes, but below the 32767 bytes
    // at which an element needs a second partition.
    const std::vector<CgmPoint> points = distinctPoints(6000);
    PointListObject object(OBJ_POLYGON, 0, points);
    ASSERT_EQ(put(object.get()), 1);
    // The pending prologue goes before the header; the element fills the
    // buffer to the limit and hands it over as it fills.
    EXPECT_EQ(host.writeSizes, (std::vector<size_t>{prologue, 20480}));
    // The 4-byte header and 24000 data bytes make 24004; 20480 of them went out with the full
    // buffer and 3524 are still waiting.
    EXPECT_EQ(target->bufferUsed, 3524);
    // since() includes the bytes still buffered, so the element can be checked whole without
    // ending the picture.
    const Bytes element = since(prologue);
    EXPECT_EQ(toHex(Bytes(element.begin(), element.begin() + 8)), "40 FF 5D C0 80 00 80 03");
    const auto walked = walkElements(element);
    ASSERT_TRUE(walked.has_value());
    ASSERT_EQ(walked->size(), 1u);
    EXPECT_EQ((*walked)[0].code(), cgmformat::element::kPolygon);
    EXPECT_EQ((*walked)[0].partitions, 1);
    // Comparing all points, and not just the length, shows a point that was lost, repeated or torn
    // where the buffer was handed over.
    EXPECT_EQ(decodePoints((*walked)[0].data), pairsOf(points));
}

// Data of up to 20476 bytes is never split between two writes: the pending
// bytes go first, and the element then fills the buffer to the limit.
TEST_F(ObjectTest, ListFillingTheBufferExactlyStaysInOnePiece) {
    open();
    const size_t prologue = mark();
    // 5119 points are 20476 data bytes, and the 4-byte header brings the element to exactly 20480.
    PointListObject object(OBJ_POLYLINE, 0, distinctPoints(5119));
    ASSERT_EQ(put(object.get()), 1);
    // Only the earlier bytes have gone out. A buffer that is exactly full is kept until something
    // else needs room.
    EXPECT_EQ(host.writeSizes, std::vector<size_t>{prologue});
    EXPECT_EQ(target->bufferUsed, 20480);
    // The circle needs 8 bytes and finds none free, which forces the hand-over of the full buffer.
    WordObject circle(OBJ_CIRCLE, {1, 2, 3});
    ASSERT_EQ(put(circle.get()), 1);
    EXPECT_EQ(host.writeSizes, (std::vector<size_t>{prologue, 20480}));
}

// The length word has 15 bits for the length and its top bit says that more partitions follow.
// 8191 points are 32764 bytes (7F FC), the largest whole number of points below 32768.
TEST_F(ObjectTest, LongestUnpartitionedListHasPlainLengthWord) {
    open();
    const size_t from = mark();
    PointListObject object(OBJ_POLYLINE, 0, distinctPoints(8191));
    ASSERT_EQ(put(object.get()), 1);
    const Bytes element = since(from);
    EXPECT_EQ(element.size(), 4u + 32764u);
    EXPECT_EQ(toHex(Bytes(element.begin(), element.begin() + 4)), "40 3F 7F FC");
}

// 8192 points are 32768 bytes, one too many for 15 bits. The first partition keeps 32764 bytes and
// sets the top bit, turning 7F FC into FF FC; the last point follows behind a length word of its
// own.
TEST_F(ObjectTest, OnePointMoreTakesSecondPartition) {
    open();
    const size_t from = mark();
    PointListObject object(OBJ_POLYLINE, 0, distinctPoints(8192));
    ASSERT_EQ(put(object.get()), 1);
    const Bytes element = since(from);
    // Header, first partition, the 2-byte length word of the second partition and its single
    // 4-byte point.
    ASSERT_EQ(element.size(), 4u + 32764u + 2u + 4u);
    EXPECT_EQ(toHex(Bytes(element.begin(), element.begin() + 4)), "40 3F FF FC") << "more partitions follow";
    EXPECT_EQ(toHex(Bytes(element.end() - 6, element.end() - 4)), "00 04") << "the last partition";
}

struct LongListCase {
    const char* name;
    int32_t type;
    int32_t flag;
    size_t count;
    std::vector<int> elementIds;
};
void PrintTo(const LongListCase& c, std::ostream* os) { *os << c.name; }

class LongPointListTest : public ObjectTest, public ::testing::WithParamInterface<LongListCase> {};

// Covers lists that need both several partitions and several buffer hand-overs, so the length
// words of the partitions fall at varying places in the buffer.
TEST_P(LongPointListTest, PartitionsReassembleIntoTheOriginalPoints) {
    open();
    const size_t from = mark();
    const std::vector<CgmPoint> points = distinctPoints(GetParam().count);
    PointListObject object(GetParam().type, GetParam().flag, points);
    ASSERT_EQ(put(object.get()), 1);
    // The walk below reads host.output, which lacks whatever is still buffered. The end object
    // pushes that out and adds two elements, which are counted below.
    Object<int32_t> end(OBJ_END);
    ASSERT_EQ(put(end.get()), 2);
    // Hand-overs must stay within the buffer limit and have an even size, so that no 16-bit word
    // is split between two writes.
    for (size_t size : host.writeSizes) EXPECT_TRUE(size % 2 == 0 && size <= 20480) << size;

    const auto walked = walkElements(Bytes(host.output.begin() + static_cast<std::ptrdiff_t>(from), host.output.end()));
    ASSERT_TRUE(walked.has_value()) << "every length word within the stream";
    const std::vector<int>& ids = GetParam().elementIds;
    ASSERT_EQ(walked->size(), ids.size() + 2) << "the list elements, END PICTURE and END METAFILE";
    // Rounds up to whole partitions of 32764 bytes: 20000 points are 80000 bytes and need 3,
    // 100000 points need 13, 9000 points need 2.
    const auto expectedPartitions = static_cast<int>((4 * points.size() + 32763) / 32764);
    for (size_t i = 0; i < ids.size(); ++i) {
        const WalkedElement& element = (*walked)[i];
        EXPECT_EQ(element.elementClass, cgmformat::kPrimitiveClass);
        EXPECT_EQ(element.id, ids[i]);
        EXPECT_EQ(element.partitions, expectedPartitions);
        // For the connected polymarker this holds for both elements: the line repeats the complete
        // list, again in partitions.
        EXPECT_EQ(decodePoints(element.data), pairsOf(points));
    }
}

INSTANTIATE_TEST_SUITE_P(Partitioned, LongPointListTest,
                         ::testing::Values(LongListCase{"Polyline20000", OBJ_POLYLINE, 0, 20000, {1}},
                                           LongListCase{"Polygon100000", OBJ_POLYGON, 0, 100000, {7}},
                                           LongListCase{"ConnectedPolymarker9000", OBJ_POLYMARKER, 1, 9000, {3, 1}}),
                         [](const ::testing::TestParamInfo<LongListCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- failures --------------------------------------------------------------

TEST_F(ObjectTest, WriteFailingInsideElementEndsIt) {
    open();
    // 6000 points need 24004 bytes with the header, so the buffer fills up once in the middle of
    // the element.
    PointListObject object(OBJ_POLYGON, 0, distinctPoints(6000));
    host.failWrite = 2;  // the first write hands over the prologue, the second the full buffer
    EXPECT_EQ(put(object.get()), 0);
    // The host lists refused writes apart from the accepted ones in writeSizes.
    EXPECT_EQ(host.refusedSizes, std::vector<size_t>{20480});
    EXPECT_EQ(target->bufferUsed, 20480) << "the element stops where the buffer filled";
}

// 20000 points fill the buffer three times after the prologue has gone out, so the fourth write
// falls inside the data. The two full buffers before it were accepted and stay in the output;
// put() still reports 0.
TEST_F(ObjectTest, WriteFailingInsidePartitionedElementEndsIt) {
    open();
    const size_t prologue = mark();
    PointListObject object(OBJ_POLYLINE, 0, distinctPoints(20000));
    host.failWrite = 4;
    EXPECT_EQ(put(object.get()), 0);
    EXPECT_EQ(host.writeSizes, (std::vector<size_t>{prologue, 20480, 20480}));
    EXPECT_EQ(host.refusedSizes, std::vector<size_t>{20480});
}

TEST_F(ObjectTest, RefusedHeaderWritesNothingOfTheElement) {
    open();
    // Leaves 20476 bytes in use and 4 free, too few for the 10 bytes of the rectangle, so its
    // header has to ask for a hand-over first.
    fillBuffer();
    failNextWrite();
    WordObject rectangle(OBJ_RECTANGLE, {1, 2, 3, 4});
    EXPECT_EQ(put(rectangle.get()), 0);
    // The count is the same as before the call, so not even the 2-byte header was placed after the
    // refusal.
    EXPECT_EQ(target->bufferUsed, 20476);
}

TEST_F(ObjectTest, ConnectedPolymarkerStopsBeforePolylineWhenWriteFails) {
    open();
    const size_t from = mark();
    // 5118 points make a marker element of 20472 + 4 = 20476 bytes, which stays in the buffer once
    // the prologue is out. The line of the same size then cannot start without a second hand-over.
    PointListObject object(OBJ_POLYMARKER, 1, distinctPoints(5118));
    host.failWrite = 2;  // the hand-over before the POLYLINE header
    EXPECT_EQ(put(object.get()), 0);
    // The marker was never accepted by the host, but since() still finds it in the buffer. Exactly
    // one element means that no byte of the line was added.
    const auto walked = walkElements(since(from));
    ASSERT_TRUE(walked.has_value());
    ASSERT_EQ(walked->size(), 1u);
    EXPECT_EQ((*walked)[0].code(), cgmformat::element::kPolymarker);
}

struct RefusedListCase {
    const char* name;
    int32_t type;
    // Each count is chosen so that 4 × count passes 2^32 and would look harmless after wrapping
    // around, as shown at the table.
    uint32_t count;
};
void PrintTo(const RefusedListCase& c, std::ostream* os) { *os << c.name; }

class RefusedPointListTest : public ObjectTest, public ::testing::WithParamInterface<RefusedListCase> {};

// A count whose data length 4 × count has no 32-bit value is refused before
// anything is read or written; the list behind it is never touched.
TEST_P(RefusedPointListTest, DataLengthBeyond32BitsIsRefused) {
    open();
    // Storage for the leading count alone. Reading even one point would go past the end of the
    // vector, so the check has to come before any access.
    const std::vector<uint32_t> countOnly = {GetParam().count};
    PointListObject object(GetParam().type, 1, {});
    object.setPoints(reinterpret_cast<const PointList*>(countOnly.data()));
    const size_t from = mark();
    EXPECT_EQ(put(object.get()), 0);
    EXPECT_EQ(mark(), from);
    // open() leaves its prologue in the buffer, so the host has seen no write at all by now.
    EXPECT_EQ(host.writes, 0);
}

// Wrapped to 32 bits, 4 × 0x40000000 gives 0 and 4 × 0x80000001 gives 4, which would pass for an
// empty list and a single point; 0xFFFFFFFF gives 0xFFFFFFFC.
INSTANTIATE_TEST_SUITE_P(Counts, RefusedPointListTest,
                         ::testing::Values(RefusedListCase{"Polyline", OBJ_POLYLINE, 0x40000000u},
                                           RefusedListCase{"Polygon", OBJ_POLYGON, 0x80000001u},
                                           RefusedListCase{"Polymarker", OBJ_POLYMARKER, 0xFFFFFFFFu}),
                         [](const ::testing::TestParamInfo<RefusedListCase>& info) {
                             return std::string(info.param.name);
                         });

// A null list is an error, unlike an empty one: the result is 0 and no header is written.
TEST_F(ObjectTest, MissingPointListIsRefused) {
    open();
    for (int32_t type : {OBJ_POLYLINE, OBJ_POLYGON, OBJ_POLYMARKER}) {
        PointListObject object(type, 0, {});
        object.setPoints(nullptr);
        EXPECT_EQ(toHex(written(object.get(), 0)), "") << type;
    }
}

}  // namespace
}  // namespace cgmtest
