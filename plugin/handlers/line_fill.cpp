// Line, fill and edge attributes (class 5), written by difference: each
// cache of the target holds the host value for which its element was last
// written, and an unchanged value writes nothing. Host values that the
// attributes cannot carry go out in the private records of kind 1 (line) and
// kind 0 (fill). A cache takes its new value once its element is in the
// buffer, so that after a failure it still holds the value last written.
#include <array>
#include <cstdint>

#include "format/enumerations.h"
#include "format/private_records.h"
#include "plugin/encoder/colour.h"
#include "plugin/encoder/profile.h"
#include "plugin/encoder/word_elements.h"
#include "plugin/handlers/handlers.h"
#include "plugin/handlers/payload.h"

namespace cgm {

namespace {

namespace record = cgmformat::record;

// LINE TYPE and EDGE TYPE values.
using namespace cgmformat::line_type;

// By host line style code; every code outside the table is solid.
constexpr auto kLineTypes = std::to_array<int32_t>({
    kSolid,       // 0
    kSolid,       // 1
    kDash,        // 2
    kDot,         // 3
    kDashDot,     // 4
    kDashDotDot,  // 5
    kDashDot,     // 6
});
static_assert(kLineTypes.size() == 7, "host line codes 0 to 6");

int32_t lineTypeFor(int32_t code) {
    if (code < 0 || code >= static_cast<int32_t>(kLineTypes.size())) return kSolid;
    return kLineTypes[static_cast<size_t>(code)];
}

// INTERIOR STYLE values; pattern is never written.
constexpr int32_t kHollow = cgmformat::interior_style::kHollow;
constexpr int32_t kSolidInterior = cgmformat::interior_style::kSolid;
constexpr int32_t kHatch = cgmformat::interior_style::kHatch;
constexpr int32_t kEmpty = cgmformat::interior_style::kEmpty;

// HATCH INDEX values.
using namespace cgmformat::hatch_index;
constexpr int32_t kCrosshatch = kHorizontalVertical;
constexpr int32_t kSlopeCrosshatch = kPositiveNegativeSlope;

struct FillStyle {
    int32_t interior;
    int32_t hatch;        // written only with the hatch interior
    bool record;          // the kind-0 record follows
    bool takesAltColour;  // altColour replaces colour; the cache keeps code 1
};

constexpr FillStyle kEmptyFill = {kEmpty, 0, false, false};
constexpr FillStyle kSolidFill = {kSolidInterior, 0, false, false};
constexpr FillStyle kHollowFill = {kHollow, 0, false, false};
constexpr FillStyle kAltColourFill = {kSolidInterior, 0, false, true};
constexpr FillStyle kOtherFill = {kSolidInterior, 0, true, false};
constexpr FillStyle hatched(int32_t hatch) { return {kHatch, hatch, true, false}; }

// By host fill code; every code outside the table is kOtherFill.
constexpr auto kFillStyles = std::to_array<FillStyle>({
    kEmptyFill,                 // 0
    kSolidFill,                 // 1
    kHollowFill,                // 2
    kOtherFill,                 // 3
    kOtherFill,                 // 4
    kAltColourFill,             // 5
    kOtherFill,                 // 6
    hatched(kHorizontal),       // 7
    hatched(kVertical),         // 8
    hatched(kPositiveSlope),    // 9
    hatched(kNegativeSlope),    // 10
    hatched(kCrosshatch),       // 11
    hatched(kSlopeCrosshatch),  // 12
    hatched(kCrosshatch),       // 13
    hatched(kCrosshatch),       // 14
    hatched(kSlopeCrosshatch),  // 15
    hatched(kSlopeCrosshatch),  // 16
    hatched(kSlopeCrosshatch),  // 17
    hatched(kSlopeCrosshatch),  // 18
    hatched(kCrosshatch),       // 19
    hatched(kCrosshatch),       // 20
    hatched(kSlopeCrosshatch),  // 21
    hatched(kSlopeCrosshatch),  // 22
    hatched(kSlopeCrosshatch),  // 23
    hatched(kSlopeCrosshatch),  // 24
    kOtherFill,                 // 25
    hatched(kHorizontal),       // 26
    hatched(kHorizontal),       // 27
    hatched(kCrosshatch),       // 28
});
static_assert(kFillStyles.size() == 29, "host fill codes 0 to 28");

// The host code that stands in the cache after an altColour fill.
constexpr int32_t kSolidFillCode = 1;
// The host edge code that also switches the edge off.
constexpr int32_t kNoEdgeCode = 0;

const FillStyle& fillStyleFor(int32_t code) {
    if (code < 0 || code >= static_cast<int32_t>(kFillStyles.size())) return kOtherFill;
    return kFillStyles[static_cast<size_t>(code)];
}

// One attribute element with a single 16-bit parameter.
int writeAttribute(CgmTarget* target, ElementCode code, int32_t value) { return putWordElement(target, code, {value}); }

// LINE TYPE: class 5, id 2
int updateLineType(CgmTarget* target, const LineAttributes* line) {
    if (line->type == target->lineType) return 1;
    if (!writeAttribute(target, element::kLineType, lineTypeFor(line->type))) return 0;
    target->lineType = line->type;
    return 1;
}

// LINE WIDTH: class 5, id 3
int updateLineWidth(CgmTarget* target, const LineAttributes* line) {
    if (line->width == target->lineWidth) return 1;
    if (!writeAttribute(target, element::kLineWidth, line->width)) return 0;
    target->lineWidth = line->width;
    return 1;
}

// The two extra line values, as a pair, in the kind-1 record.
int updateLineExtras(CgmTarget* target, const LineAttributes* line) {
    if (line->auxA == target->lineAuxA && line->auxB == target->lineAuxB) return 1;
    if (!putPrivateRecord<record::kLineExtra>(target, {line->auxA, line->auxB})) return 0;
    target->lineAuxA = line->auxA;
    target->lineAuxB = line->auxB;
    return 1;
}

// The bytes to reserve for the elements of a fill style, which one cache
// stands for and which therefore reach the buffer together.
uint32_t fillStyleSpan(const FillStyle& style, bool withRecord) {
    constexpr uint32_t kWordLength = 2;
    constexpr auto kRecordLength = static_cast<uint32_t>(cgmformat::recordLength(record::kFillExtra));
    if (style.interior == kHatch && withRecord) return elementRunSpan({kWordLength, kWordLength, kRecordLength});
    if (style.interior == kHatch) return elementRunSpan({kWordLength, kWordLength});
    if (withRecord) return elementRunSpan({kWordLength, kRecordLength});
    return elementRunSpan({kWordLength});
}

// INTERIOR STYLE (5, 22), HATCH INDEX (5, 24) and the kind-0 record, for a
// change of the host fill code or pattern.
int updateInteriorStyle(CgmTarget* target, FillAttributes* fill) {
    if (fill->style == target->fillStyle && fill->pattern == target->fillPattern) return 1;
    const FillStyle& style = fillStyleFor(fill->style);
    const int32_t code = style.takesAltColour ? kSolidFillCode : fill->style;
    const bool withRecord = style.record && writesPrivateRecords(target);
    if (!reserveElements(target, fillStyleSpan(style, withRecord))) return 0;
    if (style.takesAltColour) fill->colour = fill->altColour;
    // room for every element reserved above
    writeAttribute(target, element::kInteriorStyle, style.interior);
    if (style.interior == kHatch) writeAttribute(target, element::kHatchIndex, style.hatch);
    if (withRecord) putPrivateRecord<record::kFillExtra>(target, {code, fill->pattern});
    target->fillStyle = code;
    target->fillPattern = fill->pattern;
    return 1;
}

// EDGE TYPE: class 5, id 27
int updateEdgeType(CgmTarget* target, FillAttributes* fill) {
    if (fill->edgeType == target->edgeType) return 1;
    if (!writeAttribute(target, element::kEdgeType, lineTypeFor(fill->edgeType))) return 0;
    target->edgeType = fill->edgeType;
    if (fill->edgeType == kNoEdgeCode) fill->edgeVisible = 0;
    return 1;
}

// EDGE WIDTH: class 5, id 28
int updateEdgeWidth(CgmTarget* target, const FillAttributes* fill) {
    if (fill->edgeWidth == target->edgeWidth) return 1;
    if (!writeAttribute(target, element::kEdgeWidth, fill->edgeWidth)) return 0;
    target->edgeWidth = fill->edgeWidth;
    return 1;
}

// EDGE VISIBILITY: class 5, id 30. The cache compares the raw host word, so
// 1 followed by 2 writes "on" again.
int updateEdgeVisibility(CgmTarget* target, const FillAttributes* fill) {
    if (fill->edgeVisible == target->edgeVisible) return 1;
    const int32_t visibility = fill->edgeVisible != 0 ? cgmformat::on_off::kOn : cgmformat::on_off::kOff;
    if (!writeAttribute(target, element::kEdgeVisibility, visibility)) return 0;
    target->edgeVisible = fill->edgeVisible;
    return 1;
}

}  // namespace

int handleLineAttributes(CgmTarget* target, DrawObject* object) {
    const auto* line = payload<LineAttributes>(object);
    if (!updateLineType(target, line) || !updateLineWidth(target, line)) return 0;
    if (!selectColour(target, &target->lineColour, &line->colour, element::kLineColour)) return 0;
    return updateLineExtras(target, line);
}

int handleFillAttributes(CgmTarget* target, DrawObject* object) {
    auto* fill = payload<FillAttributes>(object);
    if (!updateInteriorStyle(target, fill)) return 0;
    if (!selectColour(target, &target->fillColour, &fill->colour, element::kFillColour)) return 0;
    if (!updateEdgeType(target, fill) || !updateEdgeWidth(target, fill)) return 0;
    if (!selectColour(target, &target->edgeColour, &fill->edgeColour, element::kEdgeColour)) return 0;
    return updateEdgeVisibility(target, fill);
}

}  // namespace cgm
