// Round trip: random drawing objects through the plug-in, decoded back by
// the reader, give the host's values again (as 16-bit words where the
// metafile holds them so). Geometry, line, fill, edge, marker and text
// attributes, text, palettes and images, in index and grey-slot colour mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "format/enumerations.h"
#include "format/private_records.h"
#include "format/start_state.h"
#include "reader/decoder.h"
#include "reader/validator.h"
#include "tests/support/draw_objects.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

using cgmread::Element;
using cgmread::ParameterType;
namespace element = cgmformat::element;
using cgmformat::ElementCode;

// The value as a signed 16-bit word holds it: the upper bits are dropped and bit 15 becomes the
// sign. -2000 stays -2000, 40000 becomes -25536 and 65541 becomes 5.
int64_t low16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }
// Subtracts as unsigned numbers, because random coordinates may lie anywhere in 32 bits and signed
// overflow is undefined. INT32_MAX minus -1 wraps to INT32_MIN.
int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The numbers of an element's parameters, points as x then y, in order.
std::vector<int64_t> numbersOf(const Element& element) {
    std::vector<int64_t> numbers;
    for (const cgmread::Value& value : element.params) {
        // A single point is made into a list of one, so that both parameter types share the loop.
        if (value.type == ParameterType::Point || value.type == ParameterType::PointList) {
            for (const cgmread::Point& point :
                 value.type == ParameterType::Point ? std::vector{value.point()} : value.pointList()) {
                numbers.push_back(static_cast<int64_t>(point.x));
                numbers.push_back(static_cast<int64_t>(point.y));
            }
        } else if (value.type != ParameterType::String && value.type != ParameterType::Colour &&
                   value.type != ParameterType::CellArray && value.type != ParameterType::PrivateRecord) {
            // Strings, colours, cell arrays and private records are left out, and the checks read
            // those from the parameters themselves. TEXT thus gives x, y and the final flag. The
            // cast cuts off fractions, which is why the expansion factor is not read through this
            // function.
            numbers.push_back(static_cast<int64_t>(value.number()));
        }
    }
    return numbers;
}

// What the elements decoded so far say: the last parameters of each element,
// the colour table and the last private record of each kind.
struct DecodedState {
    // Points into the vector of decoded elements, which has to outlive the state and must not grow
    // or move while the state is in use.
    std::map<std::pair<int, int>, const Element*> last;  // by class and id
    std::array<std::array<uint32_t, 3>, 256> table{};
    // Indexed by the record's kind without a check, so kinds have to lie in 0 to 5.
    std::array<const cgmread::PrivateRecord*, 6> records{};
    bool direct = false;

    // Call it for the elements in stream order: a later element replaces an earlier one of the
    // same class and id.
    void apply(const Element& element) {
        last[{element.elementClass(), element.id()}] = &element;
        if (element.is(element::kColourTable)) {
            const int64_t start = element.params[0].integer();
            // Parameter 0 is the start index and parameter i holds the colour of entry start + i -
            // 1. The loop stops at the end of the table: from start 250, parameters 1 to 6 fill
            // entries 250 to 255 and the rest are ignored.
            for (size_t i = 1; i < element.params.size() && static_cast<size_t>(start) + i - 1 < table.size(); ++i) {
                const cgmread::Colour& colour = element.params[i].colour();
                table[static_cast<size_t>(start) + i - 1] = {colour.components[0], colour.components[1],
                                                             colour.components[2]};
            }
        }
        if (!element.params.empty() && element.params[0].type == ParameterType::PrivateRecord) {
            const cgmread::PrivateRecord& record = element.params[0].record();
            records[static_cast<size_t>(record.kind)] = &record;
        }
    }
    const Element* find(cgmformat::ElementCode code) const {
        const auto it = last.find({code.elementClass, code.id});
        return it == last.end() ? nullptr : it->second;
    }
    // The last value of a one-number element, or fallback when none was written.
    int64_t number(cgmformat::ElementCode code, int64_t fallback) const {
        const Element* element = find(code);
        // Takes the first number of the element. An element without any makes at() throw, which
        // fails the test.
        return element == nullptr ? fallback : numbersOf(*element).at(0);
    }
    // The colour that the last colour element of that id gives, as a
    // ColourSpec would say it: the index, or in grey-slot mode the table
    // entry that the index names.
    std::array<uint32_t, 3> colour(cgmformat::ElementCode code, bool greySlots) const {
        const Element* element = find(code);
        // Expected colours are built from bytes and stay at or below 255, so this value matches
        // none of them and a colour that was never written fails the check.
        if (element == nullptr) return {0xFFFF, 0xFFFF, 0xFFFF};
        const uint32_t index = element->params[0].colour().index;
        // Looks the index up in the table as it stands now, so the result depends on the COLOUR
        // TABLE elements applied so far.
        if (greySlots) return table[index];
        return {index, 0, 0};
    }
    int64_t field(int kind, size_t i, int64_t fallback) const {
        const cgmread::PrivateRecord* record = records[static_cast<size_t>(kind)];
        // The fallback stands in while no record of that kind has been seen. A field number past
        // the record's end throws.
        return record == nullptr ? fallback : record->fields.at(i).value;
    }
};

// One object put through the target, and what the decoded metafile must
// then show.
struct Step {
    // Together with the next step's offset it marks out the bytes that this object wrote.
    size_t from;  // stream offset before the object
    // Runs after the whole metafile is finished, so it has to own or keep alive what it compares
    // with. It gets the object's own elements and the state with those already applied.
    std::function<void(const std::vector<const Element*>& written, const DecodedState& state)> verify;
};

// What the target wrote for each host code so far. The handler tests pin
// each code's value; here one code must give the same value every time, and
// a value that the standard has.
class CodeMapping {
public:
    // Both bounds are inclusive. The text is not copied, so pass a string literal.
    CodeMapping(const char* what, int64_t lowest, int64_t highest) : what_(what), lowest_(lowest), highest_(highest) {}
    void expect(int32_t code, int64_t value) {
        EXPECT_GE(value, lowest_) << what_ << " for host code " << code;
        EXPECT_LE(value, highest_) << what_ << " for host code " << code;
        // emplace leaves an existing entry alone, so the first value seen for a code stays the
        // reference. If code 3 gave 2 and later gives 4, the 4 fails and 2 is still what the next
        // one is held against.
        const auto [known, first] = seen_.emplace(code, value);
        EXPECT_EQ(known->second, value) << what_ << " for host code " << code << " is not what it was";
    }

private:
    const char* what_;
    int64_t lowest_;
    int64_t highest_;
    std::map<int32_t, int64_t> seen_;
};

bool wrote(const std::vector<const Element*>& written, cgmformat::ElementCode code) {
    return std::any_of(written.begin(), written.end(), [code](const Element* element) { return element->is(code); });
}

// The private record of a kind that the object wrote, or null.
const cgmread::PrivateRecord* writtenRecord(const std::vector<const Element*>& written, int kind) {
    for (const Element* element : written) {
        // Elements without parameters are skipped, as the type of the first parameter is read
        // next.
        if (!element->is(element::kApplicationData) || element->params.empty()) continue;
        if (element->params[0].type != ParameterType::PrivateRecord) continue;
        if (element->params[0].record().kind == kind) return &element->params[0].record();
    }
    return nullptr;
}

struct RoundTripCase {
    uint32_t seed;
    int32_t colourMode;
    int32_t relativeArcs;
};

// Passes on what RoundTrip needs from the fixture, since RoundTrip is a plain class and not a test
// class itself.
class ReaderRoundTripTest : public TargetTest, public ::testing::WithParamInterface<RoundTripCase> {
public:
    int putObject(DrawObject* object) { return put(object); }
    size_t offset() const { return mark(); }
    const TestHost& testHost() const { return host; }
};

// In grey-slot mode a later COLOUR TABLE may change the entry that an
// unchanged colour attribute points to, so a colour is checked there only
// when the object wrote its element.
void expectColour(const std::vector<const Element*>& written, const DecodedState& state, cgmformat::ElementCode code,
                  const std::array<uint32_t, 3>& expected, bool greySlots) {
    // In index mode the check also runs when the object wrote no colour element: an attribute left
    // out as unchanged must still hold the wanted index.
    if (greySlots && !wrote(written, code)) return;
    EXPECT_EQ(state.colour(code, greySlots), expected) << cgmformat::standardName(code);
}

// Works in two passes. The put functions build a random object, store a check of what it must give
// and hand the object to the target. After OBJ_END, verifyAll decodes the whole output once and
// runs the checks in order. The objects and all they point to stay alive in the containers at the
// end of the class until then, because some checks read what the handler left in them.
class RoundTrip {
public:
    RoundTrip(ReaderRoundTripTest& test, uint32_t seed, bool greySlots, bool relativeArcs)
        : test_(test), random_(seed), greySlots_(greySlots), relativeArcs_(relativeArcs) {}
    // A copy would run the image destructors a second time on the same payloads.
    RoundTrip(const RoundTrip&) = delete;
    RoundTrip& operator=(const RoundTrip&) = delete;
    ~RoundTrip() {
        // The payloads were built by placement new inside raw buffers, so nobody else calls their
        // destructors. This body runs before the members are destroyed, while keep_ still holds
        // the buffers.
        for (ImageSource* payload : imagePayloads_) payload->~ImageSource();
    }

    void run(int objects) {
        for (int i = 0; i < objects; ++i) putRandomObject();
        Object<int32_t> end(OBJ_END);
        // The closing step also bounds the last random object: its offset is where that object's
        // bytes end.
        steps_.push_back({test_.offset(), [](auto& written, auto&) {
                              expectElements(written, {{element::kEndPicture, {}}, {element::kEndMetafile, {}}});
                          }});
        // The target answers 2 for the end object and 1 for the drawing objects in putObject.
        ASSERT_EQ(test_.putObject(end.get()), 2);
        verifyAll();
    }

private:
    // Both ends are included. The values drawn depend on the order of the calls, so a new draw
    // anywhere changes the rest of the run for that seed.
    int32_t pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // Mostly picture coordinates, sometimes any 32-bit value.
    int32_t coordinate() { return chance(85) ? pick(-2000, 2000) : pick(INT32_MIN, INT32_MAX); }
    // Inside braces the two calls run from left to right, so x is drawn before y with any
    // compiler.
    CgmPoint point() { return {coordinate(), coordinate()}; }

    ColourSpec colour() {
        // In grey-slot mode the first three bytes are the colour itself, and the fourth is random
        // but not compared. In index mode byte 0 is the index and the others stay 0.
        if (greySlots_)
            return {{static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 255)),
                     static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 255))}};
        return {{static_cast<uint8_t>(pick(0, 255)), 0, 0, 0}};
    }
    // Gives the form that DecodedState::colour returns for the same mode, so that the two can be
    // compared directly.
    std::array<uint32_t, 3> expectedColour(const ColourSpec& colour) const {
        if (greySlots_) return {colour.bytes[0], colour.bytes[1], colour.bytes[2]};
        return {colour.bytes[0], 0, 0};
    }

    void putObject(DrawObject* object,
                   std::function<void(const std::vector<const Element*>&, const DecodedState&)> verify) {
        // The offset has to be taken before the object is put, or the step would begin after the
        // object's own elements.
        steps_.push_back({test_.offset(), std::move(verify)});
        ASSERT_EQ(test_.putObject(object), 1);
    }

    template <class Params>
    Object<Params>& make(int32_t type) {
        // keep_ holds the object until the RoundTrip ends, so the returned reference and pointers
        // into its parameters stay valid for the checks.
        auto holder = std::make_shared<Object<Params>>(type);
        keep_.push_back(holder);
        return *holder;
    }

    const PointList* pointList(std::vector<CgmPoint>& points) {
        lists_.emplace_back(points);
        return lists_.back().get();
    }

    std::vector<CgmPoint> randomPoints() {
        // About three lists in a hundred are too long for one partition of a binary metafile
        // element, which holds at most 32767 bytes. With 4 bytes a point, 8191 points take 32764
        // bytes and 8192 take 32768, so these lists have to be split and joined again. Short lists
        // may be empty.
        const size_t count = chance(3) ? static_cast<size_t>(pick(8192, 9000)) : static_cast<size_t>(pick(0, 20));
        std::vector<CgmPoint> points(count);
        for (CgmPoint& p : points) p = point();
        return points;
    }

    static std::vector<int64_t> pointNumbers(const std::vector<CgmPoint>& points) {
        std::vector<int64_t> numbers;
        for (const CgmPoint& p : points) {
            numbers.push_back(low16(p.x));
            numbers.push_back(low16(p.y));
        }
        return numbers;
    }

    // The object must have written exactly these elements.
    struct Expected {
        cgmformat::ElementCode code;
        std::vector<int64_t> numbers;
    };
    // Compares number, order, codes and values, so an extra element fails as well as a missing
    // one. The size is asserted first because the loop indexes both lists.
    static void expectElements(const std::vector<const Element*>& written, const std::vector<Expected>& expected) {
        ASSERT_EQ(written.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(written[i]->is(expected[i].code)) << written[i]->name();
            EXPECT_TRUE(written[i]->decoded) << written[i]->name();
            EXPECT_EQ(numbersOf(*written[i]), expected[i].numbers) << written[i]->name();
        }
    }

    void putPointList(int32_t type) {
        std::vector<CgmPoint> points = randomPoints();
        const std::vector<int64_t> numbers = pointNumbers(points);
        if (type == OBJ_POLYLINE) {
            auto& object = make<PolylineParams>(OBJ_POLYLINE);
            // The flag is drawn from 1 to 9, not just 1, since the target must take any nonzero
            // value as disjoint.
            object.params = {chance(30) ? pick(1, 9) : 0, pointList(points)};
            const ElementCode code = object.params.disjoint != 0 ? element::kDisjointPolyline : element::kPolyline;
            putObject(object.get(), [=](auto& written, auto&) { expectElements(written, {{code, numbers}}); });
        } else if (type == OBJ_POLYGON) {
            auto& object = make<PolygonParams>(OBJ_POLYGON);
            object.params = {pointList(points)};
            putObject(object.get(), [=](auto& written, auto&) {
                expectElements(written, {{element::kPolygon, numbers}});
            });
        } else {
            auto& object = make<PolymarkerParams>(OBJ_POLYMARKER);
            object.params = {chance(50) ? 1 : 0, pointList(points)};
            std::vector<Expected> expected = {{element::kPolymarker, numbers}};
            // Connected markers come out as two elements, the markers and then a polyline through
            // the same points. With no point or a single one there is nothing to connect and the
            // polyline is absent.
            if (object.params.connect != 0 && points.size() > 1) expected.push_back({element::kPolyline, numbers});
            putObject(object.get(), [=](auto& written, auto&) { expectElements(written, expected); });
        }
    }

    void putShape() {
        // Seven equal draws: one each for rectangle, circle and ellipse, two for circular arcs and
        // two for elliptical arcs, where the second of each pair is the closed form.
        const int kind = pick(0, 6);
        if (kind == 0) {
            auto& object = make<RectangleParams>(OBJ_RECTANGLE);
            object.params = {point(), point()};
            // A copy for the check, taken before the object is put, so it holds the host's values
            // whatever happens to the object.
            const auto p = object.params;
            putObject(object.get(), [=](auto& written, auto&) {
                expectElements(written,
                               {{element::kRectangle,
                                 {low16(p.corner1.x), low16(p.corner1.y), low16(p.corner2.x), low16(p.corner2.y)}}});
            });
        } else if (kind == 1) {
            auto& object = make<CircleParams>(OBJ_CIRCLE);
            object.params = {point(), coordinate()};
            const auto p = object.params;
            putObject(object.get(), [=](auto& written, auto&) {
                expectElements(written, {{element::kCircle, {low16(p.centre.x), low16(p.centre.y), low16(p.radius)}}});
            });
        } else if (kind == 2) {
            auto& object = make<EllipseParams>(OBJ_ELLIPSE);
            object.params = {point(), point(), point()};
            const auto p = object.params;
            putObject(object.get(), [=](auto& written, auto&) {
                expectElements(written, {{element::kEllipse, pointNumbers({p.centre, p.cd1, p.cd2})}});
            });
        } else if (kind == 3 || kind == 4) {
            putArc(kind == 4);
        } else {
            putEllipticalArc(kind == 6);
        }
    }

    // With relative arcs the metafile gives the point as its distance from the centre: x 150 with
    // centre x 100 is expected as 50. The difference is taken in 32 bits and cut to 16 afterwards
    // by pointNumbers.
    CgmPoint relative(const CgmPoint& p, const CgmPoint& centre) const {
        if (!relativeArcs_) return p;
        return {wrapSub(p.x, centre.x), wrapSub(p.y, centre.y)};
    }

    void putArc(bool closed) {
        // Form 1 is the centre form and the other values, -1, 0 and 2, mean three points. It comes
        // up in 62.5 of 100 arcs: half directly and a quarter of the other half.
        const int32_t form = chance(50) ? 1 : pick(-1, 2);
        const CgmPoint p1 = point(), p2 = point(), p3 = point();
        const int32_t radius = coordinate();
        const int32_t chord = chance(50) ? 0 : pick(1, 9);
        std::vector<int64_t> numbers;
        if (form == 1) {
            // Here p1 is the centre, the other two points may be relative to it, and the radius
            // closes the list.
            numbers = pointNumbers({p1, relative(p2, p1), relative(p3, p1)});
            numbers.push_back(low16(radius));
        } else {
            // The three points lie on the arc itself, so they stay absolute even with relative
            // arcs, and the radius drawn above is not expected in the metafile.
            numbers = pointNumbers({p1, p2, p3});
        }
        // The close type is the last parameter, and a nonzero chord of whatever size is written as
        // 1.
        if (closed) numbers.push_back(chord != 0 ? 1 : 0);
        const ElementCode code = form == 1 ? (closed ? element::kCircularArcCentreClose : element::kCircularArcCentre)
                                           : (closed ? element::kCircularArc3PointClose : element::kCircularArc3Point);
        DrawObject* object = nullptr;
        if (closed) {
            auto& arc = make<ClosedArcParams>(OBJ_CLOSED_ARC);
            // The closed struct has the chord as its second member, which the open one lacks, so
            // the two lists of values differ.
            arc.params = {form, chord, p1, p2, p3, radius};
            object = arc.get();
        } else {
            auto& arc = make<ArcParams>(OBJ_ARC);
            arc.params = {form, p1, p2, p3, radius};
            object = arc.get();
        }
        putObject(object, [=](auto& written, auto&) { expectElements(written, {{code, numbers}}); });
    }

    void putEllipticalArc(bool closed) {
        const CgmPoint centre = point(), cd1 = point(), cd2 = point(), start = point(), end = point();
        const int32_t chord = chance(50) ? 0 : pick(1, 9);
        // The centre and the two conjugate diameter ends are absolute. The start and end vectors
        // alone follow the relative setting.
        std::vector<int64_t> numbers = pointNumbers({centre, cd1, cd2, relative(start, centre), relative(end, centre)});
        if (closed) numbers.push_back(chord != 0 ? 1 : 0);
        DrawObject* object = nullptr;
        if (closed) {
            auto& arc = make<ClosedEllipticalArcParams>(OBJ_CLOSED_ELLIPTICAL_ARC);
            arc.params = {chord, centre, cd1, cd2, start, end};
            object = arc.get();
        } else {
            auto& arc = make<EllipticalArcParams>(OBJ_ELLIPTICAL_ARC);
            arc.params = {centre, cd1, cd2, start, end};
            object = arc.get();
        }
        const ElementCode code = closed ? element::kEllipticalArcClose : element::kEllipticalArc;
        putObject(object, [=](auto& written, auto&) { expectElements(written, {{code, numbers}}); });
    }

    std::string randomText() {
        // One text in twenty is 250 to 400 bytes long, to both sides of 254, the longest string
        // that a single length byte can describe.
        const size_t length = chance(5) ? static_cast<size_t>(pick(250, 400)) : static_cast<size_t>(pick(0, 30));
        std::string text;
        // Byte 0 is left out, since the host gets the text as a C string and would see it end
        // there.
        for (size_t i = 0; i < length; ++i) text += static_cast<char>(pick(1, 255));
        return text;
    }

    void putText() {
        // The object keeps a pointer to these characters. A deque does not move its older entries
        // when it grows, whereas a vector would move short strings along with their characters.
        strings_.push_back(randomText());
        const std::string text = strings_.back();
        const int32_t final = chance(50) ? 0 : pick(-3, 3);
        if (chance(60)) {
            auto& object = make<TextParams>(OBJ_TEXT);
            object.params.final = final;
            object.params.position = point();
            object.params.string = strings_.back().c_str();
            const CgmPoint at = object.params.position;
            putObject(object.get(), [=](auto& written, auto&) {
                // The flag may be any value from -3 to 3 and is expected as 0 or 1. The string is
                // not among the numbers, so the next line compares it separately.
                expectElements(written, {{element::kText, {low16(at.x), low16(at.y), final != 0 ? 1 : 0}}});
                EXPECT_EQ(written[0]->params[2].text(), text);
            });
        } else {
            auto& object = make<AppendTextParams>(OBJ_APPEND_TEXT);
            object.params = {final, strings_.back().c_str()};
            putObject(object.get(), [=](auto& written, auto&) {
                expectElements(written, {{element::kAppendText, {final != 0 ? 1 : 0}}});
                EXPECT_EQ(written[0]->params[1].text(), text);
            });
        }
    }

    // Most codes come from a small range, so they repeat within a run and CodeMapping has
    // something to compare. One in ten may be any 32-bit value, which must still map to a value in
    // the allowed range.
    int32_t code(int32_t highest) { return chance(90) ? pick(-1, highest) : pick(INT32_MIN, INT32_MAX); }

    void putLineAttributes() {
        auto& object = make<LineAttributes>(OBJ_LINE_ATTR);
        object.params.type = code(8);
        object.params.width = chance(80) ? pick(-1, 20) : coordinate();
        object.params.colour = colour();
        object.params.auxA = chance(50) ? 0 : coordinate();
        object.params.auxB = chance(50) ? 0 : coordinate();
        const LineAttributes line = object.params;
        const bool grey = greySlots_;
        const auto wantColour = expectedColour(line.colour);
        putObject(object.get(), [=, this](auto& written, const DecodedState& state) {
            // Falls back to solid, the default line type, when the metafile holds no LINE TYPE
            // yet.
            lineTypes_.expect(line.type, state.number(element::kLineType, cgmformat::line_type::kSolid));
            EXPECT_EQ(state.number(element::kLineWidth, -1), low16(line.width));
            expectColour(written, state, element::kLineColour, wantColour, grey);
            // The two values travel in the private record of kind 1. With no such record so far
            // both count as 0, which is what they are in half of the draws.
            EXPECT_EQ(state.field(1, 0, 0), low16(line.auxA));
            EXPECT_EQ(state.field(1, 1, 0), low16(line.auxB));
        });
    }

    void putFillAttributes() {
        auto& object = make<FillAttributes>(OBJ_FILL_ATTR);
        FillAttributes& fill = object.params;
        fill.edgeType = code(8);
        fill.edgeWidth = chance(80) ? pick(-1, 20) : coordinate();
        fill.edgeColour = colour();
        fill.edgeVisible = chance(50) ? 0 : pick(1, 3);
        fill.style = code(30);
        fill.colour = colour();
        fill.pattern = chance(50) ? 0 : pick(-5, 40);
        fill.altColour = colour();
        // Points into the object that keep_ holds, so the check sees the values that the handler
        // left there.
        const FillAttributes* handedBack = &object.params;  // the handler may change colour and edgeVisible
        const bool grey = greySlots_;
        // The values as the host gave them. The check uses this copy wherever the metafile must
        // show the request, and handedBack where it must show the handler's result.
        const FillAttributes before = fill;
        putObject(object.get(), [=, this](auto& written, const DecodedState& state) {
            const int64_t interior = state.number(element::kInteriorStyle, cgmformat::interior_style::kHollow);
            interiors_.expect(before.style, interior);
            // The hatch index has a meaning for the hatch style alone, so for other interiors an
            // index left from an earlier object is not compared.
            if (interior == cgmformat::interior_style::kHatch) {
                hatches_.expect(before.style, state.number(element::kHatchIndex, -1));
            }
            const cgmread::PrivateRecord* record = writtenRecord(written, cgmformat::record::kFillExtra);
            // Whether a style comes with a private record has to be the same each time, recorded
            // as 0 or 1. It is judged only when INTERIOR STYLE was written, since an unchanged
            // style may bring neither.
            if (wrote(written, element::kInteriorStyle)) fillRecords_.expect(before.style, record != nullptr);
            if (record != nullptr) {
                EXPECT_EQ(record->fields.at(0).value, low16(before.style));
                EXPECT_EQ(record->fields.at(1).value, low16(before.pattern));
            }
            // Read when the check runs, after the put, so it is the colour that the handler
            // settled on and not the one drawn.
            expectColour(written, state, element::kFillColour, expectedColour(handedBack->colour), grey);
            edgeTypes_.expect(before.edgeType, state.number(element::kEdgeType, cgmformat::line_type::kSolid));
            EXPECT_EQ(state.number(element::kEdgeWidth, -1), low16(before.edgeWidth));
            expectColour(written, state, element::kEdgeColour, expectedColour(before.edgeColour), grey);
            EXPECT_EQ(state.number(element::kEdgeVisibility, 0), handedBack->edgeVisible != 0 ? 1 : 0);
        });
    }

    void putMarkerAttributes() {
        auto& object = make<MarkerAttributes>(OBJ_MARKER_ATTR);
        constexpr int32_t kCodes[] = {0, 14, 15, 16, 17, 2056, 2057, 2058, 2064, 99, -4};
        // The upper bound 10 is the last index of the eleven codes and has to grow with the list.
        object.params.type = kCodes[pick(0, 10)];
        object.params.size = chance(80) ? pick(-1, 30) : coordinate();
        object.params.edgeColour = colour();
        object.params.style = pick(-1, 7);
        object.params.colour = colour();
        object.params.altColour = colour();
        const MarkerAttributes before = object.params;
        const MarkerAttributes* handedBack = &object.params;  // code 0 sets the size to 0
        const bool grey = greySlots_;
        putObject(object.get(), [=, this](auto& written, const DecodedState& state) {
            markerTypes_.expect(before.type, state.number(element::kMarkerType, cgmformat::marker_type::kAsterisk));
            const cgmread::PrivateRecord* record = writtenRecord(written, cgmformat::record::kMarkerCode);
            if (wrote(written, element::kMarkerType)) markerRecords_.expect(before.type, record != nullptr);
            if (record != nullptr) {
                EXPECT_EQ(record->fields.at(0).value, low16(before.type));
            }
            EXPECT_EQ(state.number(element::kMarkerSize, -1), low16(handedBack->size));
            // The style chooses which of the three colours the marker gets: 0 and 2 take the edge
            // colour, 5 the alternative colour and the other values the plain one.
            const ColourSpec chosen = before.style == 0 || before.style == 2 ? before.edgeColour
                                      : before.style == 5                    ? before.altColour
                                                                             : before.colour;
            expectColour(written, state, element::kMarkerColour, expectedColour(chosen), grey);
        });
    }

    void putTextAttributes() {
        auto& object = make<TextAttributes>(OBJ_TEXT_ATTR);
        TextAttributes& text = object.params;
        text.colour = colour();
        // Starts at 1 because the check divides by the height.
        text.height = pick(1, 200);
        text.width = pick(1, 200);
        text.alignH = pick(-1, 5);
        text.alignV = pick(-1, 6);
        text.path = pick(-1, 4);
        // Tenths of a degree, so this spans two full turns in either direction.
        text.angle = pick(-7200, 7200);
        if (chance(60)) {
            fonts_.emplace_back();
            FontSpec& font = fonts_.back();
            constexpr const char* kNames[] = {"Courier", "Helvetica", "Times", "Symbol", "Frutiger", "Times-Roman"};
            std::strcpy(font.name, kNames[pick(0, 5)]);
            for (int32_t& attr : font.attrs) attr = pick(0, 3);
            // The font stays in the deque, so the pointer remains good while more fonts are added.
            text.font = &font;
        }
        const TextAttributes before = text;
        // The check gets its own copy of the font, or an empty one that it does not look at when
        // no font was set.
        const FontSpec font = text.font != nullptr ? *text.font : FontSpec{};
        const bool grey = greySlots_;
        putObject(object.get(), [=, this](auto& written, const DecodedState& state) {
            expectColour(written, state, element::kTextColour, expectedColour(before.colour), grey);
            const Element* orientation = state.find(element::kCharacterOrientation);
            ASSERT_NE(orientation, nullptr);
            const std::vector<int64_t> vectors = numbersOf(*orientation);  // up x, y, base x, y
            // 900 gives pi / 2, so the base vector is near (0, 1000) and the up vector near
            // (-1000, 0). The remainder keeps the sign, so -4500 becomes -900, the same direction.
            const double radians = (before.angle % 3600) * std::numbers::pi / 1800.0;
            EXPECT_NEAR(static_cast<double>(vectors[2]), 1000 * std::cos(radians), 1.5);
            EXPECT_NEAR(static_cast<double>(vectors[3]), 1000 * std::sin(radians), 1.5);
            // The up vector has to be the base vector turned left by a right angle, to the exact
            // unit. The tolerance of 1.5 above allows for rounding of the base vector alone.
            EXPECT_EQ(vectors[0], -vectors[3]);
            EXPECT_EQ(vectors[1], vectors[2]);
            const Element* expansion = state.find(element::kCharacterExpansionFactor);
            const double ratio = static_cast<double>(before.width) / before.height;
            // 1 is the default expansion factor, so the element need not be there for equal width
            // and height.
            if (ratio != 1.0) {
                ASSERT_NE(expansion, nullptr);
                // The tolerance is one step of a fixed-point number with a 16-bit fraction.
                EXPECT_NEAR(expansion->params[0].number(), ratio, 1.0 / 65536);
            }
            EXPECT_EQ(state.number(element::kCharacterHeight, -1), before.height);
            paths_.expect(before.path, state.number(element::kTextPath, cgmformat::text_path::kRight));
            const Element* alignment = state.find(element::kTextAlignment);
            // Without a TEXT ALIGNMENT element both directions count as normal, which is 0.
            const std::vector<int64_t> align =
                alignment != nullptr ? numbersOf(*alignment) : std::vector<int64_t>{0, 0, 0, 0};
            horizontal_.expect(before.alignH, align[0]);
            vertical_.expect(before.alignV, align[1]);
            if (before.font != nullptr) {
                // Taken from the state and not from the object's own elements, as the record may
                // stem from an earlier object with the same font.
                const cgmread::PrivateRecord* record = state.records[5];
                ASSERT_NE(record, nullptr);
                EXPECT_EQ(record->fontName, std::string(font.name));
                // The record holds the low byte of each attribute.
                for (size_t i = 0; i < 9; ++i) EXPECT_EQ(record->fields[i].value, font.attrs[i] & 0xFF);
                const int64_t index = state.number(element::kTextFontIndex, 1);
                EXPECT_GE(index, 1);
                EXPECT_LE(index, 16);
            }
        });
    }

    void putPalette() {
        const int32_t count = pick(1, 32);
        // Keeps the whole range inside the 256 entries: with 32 colours the start is at most 224.
        const int32_t start = pick(0, 256 - count);
        palettes_.emplace_back(count);
        TestPalette& palette = palettes_.back();
        std::vector<std::array<uint32_t, 3>> entries;
        for (int32_t i = 0; i < count; ++i) {
            const std::array<uint32_t, 3> entry = {static_cast<uint32_t>(pick(0, 255)),
                                                   static_cast<uint32_t>(pick(0, 255)),
                                                   static_cast<uint32_t>(pick(0, 255))};
            palette.set(i, static_cast<uint8_t>(entry[0]), static_cast<uint8_t>(entry[1]),
                        static_cast<uint8_t>(entry[2]));
            entries.push_back(entry);
        }
        auto& object = make<PaletteParams>(OBJ_PALETTE);
        object.params = {start, palette.get()};
        // Reads the table right after this object's elements, before a later palette can overwrite
        // the entries.
        putObject(object.get(), [=](auto&, const DecodedState& state) {
            for (int32_t i = 0; i < count; ++i)
                EXPECT_EQ(state.table[static_cast<size_t>(start + i)], entries[static_cast<size_t>(i)]);
        });
    }

    // The image has to stay the first member: the target knows nothing but the ImageParams, and
    // fetchRow turns that pointer back into the whole struct.
    struct ImageSource {
        ImageParams image;
        std::vector<uint8_t> rows;  // in the order fetchRow hands them out
        // The next row to hand out. It is not reset, so the rows can be fetched once.
        int32_t next = 0;
    };

    // The callback through which the target reads the image. Each call copies one row of rowBytes
    // bytes into the target's buffer and moves on, so the target has to call it once per row.
    static int32_t fetchRow(ImageParams* image, uint8_t* row) {
        auto* source = reinterpret_cast<ImageSource*>(image);
        const auto rowBytes = static_cast<size_t>(image->rowBytes);
        std::memcpy(row, source->rows.data() + rowBytes * static_cast<size_t>(source->next++), rowBytes);
        return 0;
    }

    // The order in which fetchRow hands out the rows of each row order.
    static std::vector<int32_t> fetchOrder(int32_t rows, int32_t rowOrder) {
        std::vector<int32_t> order;
        // Order 0 goes from the last row up to row 0, and order 1 straight down.
        if (rowOrder == 0) {
            for (int32_t i = rows - 1; i >= 0; --i) order.push_back(i);
        } else if (rowOrder == 2) {
            // Order 2 is interlaced in four passes, each with its first row and step. Ten rows
            // come as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
                for (int32_t i = first; i < rows; i += step) order.push_back(i);
            }
        } else {
            for (int32_t i = 0; i < rows; ++i) order.push_back(i);
        }
        return order;
    }

    // The cell values of the rows, row 0 first.
    static std::vector<uint32_t> cellValues(const std::vector<std::vector<uint8_t>>& rows, int32_t columns,
                                            int32_t bits) {
        std::vector<uint32_t> cells;
        // A 24-bit cell counts as three values of 8 bits, so the list then has three entries per
        // cell.
        const int32_t values = bits == 24 ? columns * 3 : columns;
        const int32_t width = bits == 24 ? 8 : bits;
        for (const std::vector<uint8_t>& row : rows) {
            for (int32_t i = 0; i < values; ++i) {
                const int32_t bit = i * width;
                // Values are packed from the high end of each byte. With 4 bits, value 0 is
                // shifted down by 4 and value 1 by 0, so the high half comes first. The padding
                // bits at the end of a row are not read.
                cells.push_back((row[static_cast<size_t>(bit / 8)] >> (8 - width - bit % 8)) & ((1u << width) - 1));
            }
        }
        return cells;
    }

    void putImage() {
        constexpr int32_t kDepths[] = {1, 4, 8, 24};
        const int32_t bits = kDepths[pick(0, 3)];
        const int32_t columns = pick(1, 40);
        // May be 0: no cells are expected then, but the private record still is.
        const int32_t rows = pick(0, 30);
        // Rounds up to whole bytes: 5 columns of 4 bits are 20 bits and take 3 bytes.
        const int32_t rowBytes = (columns * bits + 7) / 8;
        const int32_t rowOrder = pick(0, 2);
        // One block for the object header and the payload behind it. It is made of 64-bit words
        // for alignment, and the extra word makes up for what the division drops.
        auto holder = std::make_shared<std::vector<int64_t>>((sizeof(DrawObject) + sizeof(ImageSource)) / 8 + 1, 0);
        keep_.push_back(holder);
        auto* object = reinterpret_cast<DrawObject*>(holder->data());
        object->type = OBJ_IMAGE;
        // The payload begins directly behind the header. Its destructor has to be called by hand,
        // which is what the list below is for.
        ImageSource& source = *new (object + 1) ImageSource();
        imagePayloads_.push_back(&source);
        const int32_t pX = pick(-500, 500), pY = pick(-500, 500), rX = pick(-500, 500), qY = pick(-500, 500);
        // P and R share their y, and the check expects Q at (rX, qY), so the image is a rectangle
        // with sides along the axes. The range of 500 keeps the corners well within 16 bits.
        const int32_t rY = pY;
        // 2 entries for 1 bit and 16 for 4 and for 8 bits. Images of 24 bits carry their colours
        // directly and get no palette.
        palettes_.emplace_back(bits == 24 ? 0 : 1 << std::min(bits, 4));
        TestPalette& palette = palettes_.back();
        for (int32_t i = 0; i < palette.get()->count; ++i) palette.set(i, static_cast<uint8_t>(pick(0, 255)), 7, 9);
        source.image = {0,
                        qY,
                        rX,
                        rY,
                        pX,
                        pY,
                        columns,
                        rows,
                        bits,
                        rowBytes,
                        rowOrder,
                        0,
                        bits == 24 ? nullptr : palette.get(),
                        0,
                        fetchRow};
        // The rows by their index, whatever the order in which they are fetched. The expected
        // cells come from this list.
        std::vector<std::vector<uint8_t>> byIndex(static_cast<size_t>(rows),
                                                  std::vector<uint8_t>(static_cast<size_t>(rowBytes)));
        for (auto& row : byIndex) {
            for (uint8_t& byte : row) byte = static_cast<uint8_t>(pick(0, 255));
        }
        // Lays the rows out in fetch order, so the target has to put them back in index order for
        // the check to pass.
        for (int32_t index : fetchOrder(rows, rowOrder)) {
            source.rows.insert(source.rows.end(), byIndex[static_cast<size_t>(index)].begin(),
                               byIndex[static_cast<size_t>(index)].end());
        }
        const std::vector<uint32_t> cells = cellValues(byIndex, columns, bits);
        putObject(object, [=](const std::vector<const Element*>& written, auto&) {
            // An image may be split over several CELL ARRAY elements. Their cells are joined in
            // stream order and compared as one list with the whole image.
            std::vector<uint32_t> decoded;
            const cgmread::PrivateRecord* record = nullptr;
            for (const Element* element : written) {
                EXPECT_TRUE(element->decoded) << element->name();
                if (element->is(element::kCellArray)) {
                    const cgmread::CellArray& band = element->params[0].cellArray();
                    EXPECT_EQ(band.columns, columns);
                    EXPECT_EQ(band.direct, bits == 24);
                    EXPECT_EQ(band.precision, bits == 24 ? 8 : bits);
                    decoded.insert(decoded.end(), band.cells.begin(), band.cells.end());
                }
                if (element->is(element::kApplicationData)) record = &element->params[0].record();
            }
            EXPECT_EQ(decoded, cells);
            ASSERT_NE(record, nullptr);
            // Size first, then the corners P, Q and R as x and y. rX stands there twice because Q
            // and R share it.
            const std::vector<int64_t> fields = {columns, rows, pX, pY, rX, qY, rX, rY};
            for (size_t i = 0; i < fields.size(); ++i)
                EXPECT_EQ(record->fields[i].value, fields[i]) << record->fields[i].name;
        });
    }

    void putRandomObject() {
        // Twelve equal draws. Shapes get 2.6 of them and images 0.4, so a run of 80 objects has
        // between two and three images on average.
        switch (pick(0, 11)) {
            case 0: return putPointList(OBJ_POLYLINE);
            case 1: return putPointList(OBJ_POLYGON);
            case 2: return putPointList(OBJ_POLYMARKER);
            case 3:
            case 4: return putShape();
            case 5: return putText();
            case 6: return putLineAttributes();
            case 7: return putFillAttributes();
            case 8: return putMarkerAttributes();
            case 9: return putTextAttributes();
            case 10: return putPalette();
            default: return chance(40) ? putImage() : putShape();
        }
    }

    void verifyAll() {
        const Bytes bytes = test_.testHost().output;
        const std::vector<cgmread::Problem> problems = cgmread::validate(bytes);
        // The message after << is evaluated only on failure, when there is a first problem to
        // show.
        EXPECT_TRUE(problems.empty()) << problems.front().offset << ": " << problems.front().message;
        // The state and the written lists point into this vector, so it must stay unchanged until
        // the loop ends.
        const std::vector<Element> elements = cgmread::decodeAll(bytes);
        DecodedState state;
        size_t next = 0;
        for (size_t i = 0; i < steps_.size(); ++i) {
            // A step covers the elements from its own offset up to the next step's, and the last
            // step those up to the end. Elements ahead of the first step, from opening the
            // metafile, go into the state alone.
            const size_t to = i + 1 < steps_.size() ? steps_[i + 1].from : bytes.size();
            while (next < elements.size() && elements[next].offset() < steps_[i].from) state.apply(elements[next++]);
            std::vector<const Element*> written;
            for (; next < elements.size() && elements[next].offset() < to; ++next) {
                // Applied before the check runs, so the state that a check sees includes what its
                // own object wrote.
                state.apply(elements[next]);
                written.push_back(&elements[next]);
            }
            SCOPED_TRACE("object " + std::to_string(i) + " at " + std::to_string(steps_[i].from));
            steps_[i].verify(written, state);
        }
    }

    ReaderRoundTripTest& test_;
    std::mt19937 random_;
    // The bounds are inclusive and take in the constants from the first to the last of the
    // format's list.
    CodeMapping lineTypes_{"LINE TYPE", cgmformat::line_type::kSolid, cgmformat::line_type::kDashDotDot};
    CodeMapping edgeTypes_{"EDGE TYPE", cgmformat::line_type::kSolid, cgmformat::line_type::kDashDotDot};
    CodeMapping interiors_{"INTERIOR STYLE", cgmformat::interior_style::kHollow, cgmformat::interior_style::kEmpty};
    CodeMapping hatches_{"HATCH INDEX", cgmformat::hatch_index::kHorizontal,
                         cgmformat::hatch_index::kPositiveNegativeSlope};
    // Notes whether a record was written at all, as 0 or 1, not a value from it.
    CodeMapping fillRecords_{"a fill record", 0, 1};
    CodeMapping markerRecords_{"a marker record", 0, 1};
    CodeMapping markerTypes_{"MARKER TYPE", cgmformat::marker_type::kDot, cgmformat::marker_type::kCross};
    CodeMapping paths_{"TEXT PATH", cgmformat::text_path::kRight, cgmformat::text_path::kDown};
    CodeMapping horizontal_{"horizontal TEXT ALIGNMENT", cgmformat::horizontal_alignment::kNormal,
                            cgmformat::horizontal_alignment::kContinuous};
    CodeMapping vertical_{"vertical TEXT ALIGNMENT", cgmformat::vertical_alignment::kNormal,
                          cgmformat::vertical_alignment::kContinuous};
    bool greySlots_;
    bool relativeArcs_;
    std::vector<Step> steps_;
    // Owns the objects. A shared_ptr<void> made from a typed one still calls the right destructor.
    std::vector<std::shared_ptr<void>> keep_;
    // This and the next three are deques because objects keep pointers into them, and adding at
    // the end leaves the older entries where they are.
    std::deque<cgmhost::OwnedPointList> lists_;
    std::deque<std::string> strings_;
    std::deque<FontSpec> fonts_;
    std::deque<TestPalette> palettes_;
    // Does not own the payloads: their memory belongs to buffers in keep_.
    std::vector<ImageSource*> imagePayloads_;
};

TEST_P(ReaderRoundTripTest, DecodesTheHostsValues) {
    // The host flag and the colour mode are set before open(), so that they hold from the start of
    // the metafile.
    host.relativeArcs = GetParam().relativeArcs;
    picture.colourMode = GetParam().colourMode;
    open();
    RoundTrip roundTrip(*this, GetParam().seed, GetParam().colourMode == cgm::start::kGreySlotMode,
                        GetParam().relativeArcs != 0);
    roundTrip.run(80);
}

std::vector<RoundTripCase> roundTripCases() {
    // Every third seed uses colour mode 4 and odd seeds use relative arcs, so the four
    // combinations all occur: seeds 1 and 2 in mode 0, seeds 3 and 6 in mode 4, each pair with and
    // without relative arcs.
    std::vector<RoundTripCase> cases;
    for (uint32_t seed = 1; seed <= 24; ++seed)
        cases.push_back({seed, seed % 3 == 0 ? 4 : 0, static_cast<int32_t>(seed % 2)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReaderRoundTripTest, ::testing::ValuesIn(roundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             // Names the test after its seed, so that a failing run can be picked
                             // out and repeated by name.
                             return "seed" + std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace cgmtest
