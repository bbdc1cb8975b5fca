/*
 * Walks a metafile element by element and collects constructs that other readers may reject or
 * misread, and elements that make no sense. checkStrictly feeds each element, with the decoder's
 * state once it has been read, to one StrictChecker. The checker remembers what earlier elements
 * set, such as character sets, text layout and an unfinished TEXT, so elements must arrive in file
 * order. For a decoded element the note methods update that memory before the check methods judge
 * by it.
 */
#include "reader/strict_checks.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "format/elements.h"
#include "format/enumerations.h"
#include "reader/structured_data.h"

namespace cgmread {
namespace {

namespace element = cgmformat::element;

constexpr int64_t k96CharacterSet = 1;
constexpr const char* kLatin1RightHalf = "A";  // designation 4/1
// The index in force until a picture sets another. Being 1, it selects Latin-1 without any
// ALTERNATE CHARACTER SET INDEX when that set stands first in the list.
constexpr int64_t kDefaultCharacterSet = 1;
constexpr uint8_t kFirstLatin1Letter = 0xA0;
// A first length octet of 255 announces the long form, where a 16-bit word with the segment's
// length follows.
constexpr uint8_t kLongString = 255;
// The top bit of that word, set when another segment follows. It leaves 15 bits for the length,
// hence at most 32767.
constexpr uint16_t kMoreSegments = 0x8000;

bool is(const Element& e, cgmformat::ElementCode code) { return e.is(code); }

std::string hexByte(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Bytes of one VDC value under the precisions in force.
size_t vdcBytes(const DecoderState& state) {
    // Precisions are in bits: 16-bit integers give 2 bytes, a real of 16 whole and 16 fraction
    // bits gives 4.
    if (!state.realVdc) return static_cast<size_t>(state.picture.vdcIntegerBits / 8);
    return static_cast<size_t>((state.picture.vdcReal.whole + state.picture.vdcReal.fraction) / 8);
}

// Where the string of a text element starts in its data.
size_t stringOffset(const Element& e, const DecoderState& state) {
    if (is(e, element::kAppendText)) return 2;
    // One point and the 2-byte final flag come first: with 16-bit VDCs the string starts at 2 * 2
    // + 2 = 6.
    if (is(e, element::kText)) return 2 * vdcBytes(state) + 2;
    return 4 * vdcBytes(state) + 2;  // RESTRICTED TEXT
}

// Zero exactly when the vectors are parallel or one of them is zero: (2, 0) and (4, 0) give 2 * 0
// - 0 * 4 = 0.
double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool isText(const Element& e) {
    return is(e, element::kText) || is(e, element::kAppendText) || is(e, element::kRestrictedText);
}

// Serves one metafile. The text fields start afresh with each picture, while latin1Set_ and
// structureIds_ last for the whole file.
class StrictChecker {
public:
    void check(const Element& e, const DecoderState& state);
    StrictReport& report() { return report_; }

private:
    void checkDelimiter(const Element& e);
    void checkApplicationData(const Element& e);
    void checkText(const Element& e, const DecoderState& state);
    void checkSemantics(const Element& e);
    void checkStructureId(const Element& e);
    void checkPointCounts(const Element& e);
    void checkRadius(const Element& e);
    void checkConics(const Element& e);
    void checkArcVectors(const Element& e, size_t first);
    void noteCharacterSets(const Element& e);
    void noteTextLayout(const Element& e);
    void interchange(const Element& e, const std::string& message) {
        report_.interchange.push_back({e.offset(), message});
    }
    void semantic(const Element& e, const std::string& message) { report_.semantic.push_back({e.offset(), message}); }

    bool inBody_ = false;
    int64_t latin1Set_ = 0;  // its position in the CHARACTER SET LIST, 0: none
    int64_t alternateSet_ = kDefaultCharacterSet;
    bool textOpen_ = false;  // a TEXT waits for a final APPEND TEXT
    int64_t textPrecision_ = 0;
    bool textTurned_ = false;  // orientation, path or alignment other than the defaults
    // Limits the finding about TEXT PRECISION to one per picture.
    bool reportedPrecision_ = false;
    std::unordered_map<std::string, size_t> structureIds_;  // application structure id: its first offset
    StrictReport report_;
};

// The standard reads a reused identifier as the continuation of the earlier
// structure; the later web and publication profiles forbid continuing, and
// their readers take an identifier to name one object.
void StrictChecker::checkStructureId(const Element& e) {
    // check calls this ahead of its own test of decoded, so an element without usable parameters
    // has to be turned away here.
    if (!e.decoded || e.params.empty()) return;
    // emplace leaves an entry that exists untouched, so a third use is still reported against the
    // first offset.
    const auto [earlier, added] = structureIds_.emplace(e.params.front().text(), e.offset());
    if (added) return;
    semantic(e, "application structure identifier \"" + earlier->first + "\" is used again (first at " +
                    std::to_string(earlier->second) +
                    "): a continued structure, which readers take as a second object");
}

void StrictChecker::check(const Element& e, const DecoderState& state) {
    // This element is itself a delimiter, so its identifier must be looked at before the next line
    // returns.
    if (is(e, element::kBeginApplicationStructure)) checkStructureId(e);
    if (e.elementClass() == cgmformat::kDelimiterClass) return checkDelimiter(e);
    if (e.elementClass() == cgmformat::kPictureDescriptorClass && inBody_) {
        interchange(e, e.name() + " is a picture descriptor element inside a picture body");
    }
    // The steps below index parameters by position, which needs a decoded element. The tests above
    // go by the element's code and so cover broken ones too.
    if (!e.decoded) return;
    noteCharacterSets(e);
    noteTextLayout(e);
    if (is(e, element::kApplicationData)) checkApplicationData(e);
    if (is(e, element::kApplicationStructureAttribute)) {
        const std::string problem = checkAttributeLayout(e.params[0].text(), e.params[1].dataRecord());
        if (!problem.empty()) semantic(e, problem);
    }
    if (isText(e)) checkText(e, state);
    checkSemantics(e);
}

void StrictChecker::checkDelimiter(const Element& e) {
    if (is(e, element::kBeginPicture)) {
        // What one picture sets must not carry over into the next. latin1Set_ stays, because
        // CHARACTER SET LIST belongs to the metafile descriptor.
        alternateSet_ = kDefaultCharacterSet;
        textOpen_ = false;
        textPrecision_ = 0;
        textTurned_ = false;
        reportedPrecision_ = false;
    }
    if (is(e, element::kBeginPictureBody)) inBody_ = true;
    if (is(e, element::kEndPicture)) inBody_ = false;
}

void StrictChecker::noteCharacterSets(const Element& e) {
    if (is(e, element::kCharacterSetList)) {
        // A new list replaces the earlier one, so a position found there must not survive.
        latin1Set_ = 0;
        for (size_t i = 0; i + 1 < e.params.size(); i += 2) {
            if (e.params[i].integer() == k96CharacterSet && e.params[i + 1].text() == kLatin1RightHalf) {
                // Positions count from 1, as the alternate index does, which frees 0 for none: the
                // pair at i = 2 gives 2 / 2 + 1 = 2.
                latin1Set_ = static_cast<int64_t>(i / 2 + 1);
            }
        }
    }
    if (is(e, element::kAlternateCharacterSetIndex)) alternateSet_ = e.params[0].integer();
}

void StrictChecker::noteTextLayout(const Element& e) {
    if (is(e, element::kTextPrecision)) textPrecision_ = e.params[0].integer();
    if (is(e, element::kCharacterOrientation)) {
        // Up vector straight up and base vector straight right, whatever their lengths: (0, 5, 5,
        // 0) is upright, while a quarter turn (-5, 0, 0, 5) is not.
        const bool upright = e.params[0].number() == 0 && e.params[1].number() > 0 && e.params[2].number() > 0 &&
                             e.params[3].number() == 0;
        textTurned_ = textTurned_ || !upright;
    }
    if (is(e, element::kTextPath)) textTurned_ = textTurned_ || e.params[0].integer() != 0;
    // The continuous alignment values need no test: they count only under a continuous choice,
    // which is itself not 0.
    if (is(e, element::kTextAlignment)) {
        textTurned_ = textTurned_ || e.params[0].integer() != 0 || e.params[1].integer() != 0;
    }
}

void StrictChecker::checkApplicationData(const Element& e) {
    if (e.params.empty() || e.params[0].type != ParameterType::PrivateRecord) return;
    interchange(e, "APPLICATION DATA laid out as a private record of kind " +
                       std::to_string(e.params[0].record().kind) + ", not as an identifier and a data record");
}

void StrictChecker::checkText(const Element& e, const DecoderState& state) {
    // The string is the last parameter of all three text elements, whatever precedes it.
    const std::string& text = e.params.back().text();
    // Without the cast, a signed char would make these bytes negative and none would reach the
    // limit.
    const auto high =
        std::find_if(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) >= kFirstLatin1Letter; });
    // Latin-1 must be both listed and selected: as second set with the index left at 1, 1 != 2 and
    // the text is reported. Only the first such byte is named.
    if (high != text.end() && (latin1Set_ == 0 || alternateSet_ != latin1Set_)) {
        interchange(e, e.name() + ": byte " + hexByte(static_cast<uint8_t>(*high)) +
                           " in its string, but no ISO 8859-1 set is declared and selected as the alternate set");
    }
    if (textTurned_ && textPrecision_ != cgmformat::text_precision::kStroke && !reportedPrecision_) {
        interchange(e, e.name() +
                           " laid out by orientation, path or alignment, but TEXT PRECISION is not stroke: "
                           "readers may ignore all three");
        reportedPrecision_ = true;
    }
    // The decoded string no longer shows how it was cut into segments, so the raw bytes are
    // examined.
    const std::vector<uint8_t>& data = e.raw.data;
    const size_t at = stringOffset(e, state);
    // The octet after 255 is the high half of the length word: 0xFF shifted by 8 is 0xFF00 and
    // keeps the 0x8000 bit, 0x7F gives 0. The size test comes first so that both octets exist.
    if (at + 2 < data.size() && data[at] == kLongString && (data[at + 1] << 8 & kMoreSegments) != 0) {
        interchange(e, e.name() + ": a string of " + std::to_string(text.size()) +
                           " characters in continued segments; readers take at most 32767 in one");
    }
}

void StrictChecker::checkSemantics(const Element& e) {
    checkPointCounts(e);
    if (is(e, element::kVdcExtent) && e.params.size() == 2) {
        const Point& a = e.params[0].point();
        const Point& b = e.params[1].point();
        // Equal coordinates on one axis are enough to leave no area. Corners in descending order
        // pass, as they merely flip an axis.
        if (a.x == b.x || a.y == b.y) semantic(e, "VDC EXTENT is empty");
    }
    checkRadius(e);
    checkConics(e);
    if (is(e, element::kCharacterOrientation) && e.params.size() == 4 &&
        cross(e.params[0].number(), e.params[1].number(), e.params[2].number(), e.params[3].number()) == 0) {
        semantic(e, "CHARACTER ORIENTATION whose up and base vectors are parallel: the text it sets draws nothing");
    }
    if (is(e, element::kCellArray) && !e.params.empty() && e.params[0].type == ParameterType::CellArray) {
        const CellArray& cells = e.params[0].cellArray();
        // The sides run from P to R and from R to Q: P (0, 0), R (4, 0), Q (4, 3) give 4 * 3 - 0 *
        // 0 = 12, an area.
        if (cross(cells.r.x - cells.p.x, cells.r.y - cells.p.y, cells.q.x - cells.r.x, cells.q.y - cells.r.y) == 0)
            semantic(e, "CELL ARRAY whose corners do not span an area");
    }
    if (is(e, element::kCharacterHeight) && e.params[0].number() < 0) semantic(e, "negative CHARACTER HEIGHT");
    // Must come before the next line, which overwrites textOpen_ for this same element.
    if (is(e, element::kAppendText) && !textOpen_) semantic(e, "APPEND TEXT without an unfinished TEXT before it");
    // The final flag stands just before the string, and 0 means that more text follows. An APPEND
    // TEXT that is not final thus keeps the text open for another.
    if (isText(e)) textOpen_ = e.params[e.params.size() - 2].integer() == 0;
}

// The point lists that draw nothing, or leave a point out.
void StrictChecker::checkPointCounts(const Element& e) {
    const size_t points = e.points().size();
    if (is(e, element::kPolyline) && points < 2) semantic(e, "POLYLINE of fewer than 2 points");
    if (is(e, element::kPolygon) && points < 3) semantic(e, "POLYGON of fewer than 3 points");
    if (is(e, element::kPolymarker) && points == 0) semantic(e, "POLYMARKER without points");
    if (is(e, element::kDisjointPolyline) && points % 2 != 0)
        semantic(e, "DISJOINT POLYLINE of an odd number of points: the last one draws nothing");
    // Parameters alternate between a point and its edge flag, so 4 parameters are 2 points.
    if (is(e, element::kPolygonSet) && e.params.size() / 2 < 3) semantic(e, "POLYGON SET of fewer than 3 points");
}

void StrictChecker::checkRadius(const Element& e) {
    if (!is(e, element::kCircle) && !is(e, element::kCircularArcCentre) && !is(e, element::kCircularArcCentreClose) &&
        !is(e, element::kCircularArcCentreReversed)) {
        return;
    }
    // A circle's radius follows its centre; an arc has four vector components in between, which
    // moves the radius to 1 + 4 = 5.
    const double radius = e.params[is(e, element::kCircle) ? 1 : 5].number();
    if (radius < 0) semantic(e, e.name() + " with a negative radius");
    if (radius == 0) semantic(e, e.name() + " with a radius of 0, which draws nothing");
    if (!is(e, element::kCircle)) checkArcVectors(e, 1);
}

// Conjugate diameters on one line through the centre span no ellipse.
void StrictChecker::checkConics(const Element& e) {
    if (!is(e, element::kEllipse) && !is(e, element::kEllipticalArc) && !is(e, element::kEllipticalArcClose)) return;
    const Point& centre = e.params[0].point();
    const Point& a = e.params[1].point();
    const Point& b = e.params[2].point();
    if (cross(a.x - centre.x, a.y - centre.y, b.x - centre.x, b.y - centre.y) == 0)
        semantic(e, e.name() + " whose conjugate diameters are parallel, which draws nothing");
    // The centre and two diameter end points take indexes 0 to 2, so the vectors start at 3.
    if (!is(e, element::kEllipse)) checkArcVectors(e, 3);
}

// The start and end vectors of an arc, the four numbers from first on.
void StrictChecker::checkArcVectors(const Element& e, size_t first) {
    const double sx = e.params[first].number(), sy = e.params[first + 1].number();
    const double ex = e.params[first + 2].number(), ey = e.params[first + 3].number();
    // A zero vector has no direction, so it cannot tell where the arc starts or ends.
    if ((sx == 0 && sy == 0) || (ex == 0 && ey == 0)) semantic(e, e.name() + " with a zero start or end vector");
}

bool byOffset(const Problem& a, const Problem& b) { return a.offset < b.offset; }

}  // namespace

StrictReport checkStrictly(std::span<const uint8_t> input) {
    Decoder decoder(input, DecoderOptions{0});
    StrictChecker checker;
    Element e;
    while (decoder.next(e)) checker.check(e, decoder.state());
    StrictReport& report = checker.report();
    // The stable sort keeps several findings on one element in the order in which the checks made
    // them.
    std::stable_sort(report.interchange.begin(), report.interchange.end(), byOffset);
    std::stable_sort(report.semantic.begin(), report.semantic.end(), byOffset);
    // Returned by value, since the reference points into the local checker, which ends here.
    return report;
}

}  // namespace cgmread
