// Marker attributes (class 5), written by difference like the line and fill
// attributes: the caches hold the host marker code and the size last
// written. Host codes without a marker type of their own go out in the
// private record of kind 2 as well.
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

// MARKER TYPE values.
using namespace cgmformat::marker_type;

struct MarkerStyle {
    int32_t code;  // the host marker code
    int32_t type;
    bool record;      // the kind-2 record follows
    bool clearsSize;  // the object's size word is set to 0
};

constexpr auto kMarkerStyles = std::to_array<MarkerStyle>({
    {0, kDot, false, true},
    {14, kDot, true, false},
    {15, kCircle, true, false},
    {16, kDot, false, false},
    {17, kCross, true, false},
    {0x808, kPlus, false, false},
    {0x809, kCross, false, false},
    {0x80A, kAsterisk, false, false},
    {0x810, kCircle, false, false},
});
static_assert(kMarkerStyles.size() == 9, "nine host marker codes have a style of their own");

// Every other host code, negative ones included.
constexpr MarkerStyle kOtherMarker = {0, kAsterisk, true, false};

const MarkerStyle& markerStyleFor(int32_t code) {
    for (const MarkerStyle& style : kMarkerStyles) {
        if (style.code == code) return style;
    }
    return kOtherMarker;
}

// The colour word that MarkerAttributes.style chooses, by style 0 to 5: the
// host fill codes of an empty (0) or hollow (2) interior take the edge
// colour, code 5 the alternative colour; every other style takes colour.
constexpr auto kMarkerColourWords = std::to_array<ColourSpec MarkerAttributes::*>({
    &MarkerAttributes::edgeColour,  // 0
    &MarkerAttributes::colour,      // 1
    &MarkerAttributes::edgeColour,  // 2
    &MarkerAttributes::colour,      // 3
    &MarkerAttributes::colour,      // 4
    &MarkerAttributes::altColour,   // 5
});
static_assert(kMarkerColourWords.size() == 6, "marker styles 0 to 5");

const ColourSpec* markerColour(const MarkerAttributes* marker) {
    const int32_t style = marker->style;
    if (style < 0 || style >= static_cast<int32_t>(kMarkerColourWords.size())) return &marker->colour;
    return &(marker->*kMarkerColourWords[static_cast<size_t>(style)]);
}

// MARKER TYPE (5, 6), and the kind-2 record where the code calls for it:
// one cache stands for both, so they reach the buffer together. The cache
// takes the new code once they are in, so that after a failure it still
// holds the code last written.
int updateMarkerType(CgmTarget* target, MarkerAttributes* marker) {
    if (marker->type == target->markerType) return 1;
    const MarkerStyle& style = markerStyleFor(marker->type);
    constexpr uint32_t kTypeLength = 2;
    constexpr auto kRecordLength = static_cast<uint32_t>(cgmformat::recordLength(cgmformat::record::kMarkerCode));
    const bool withRecord = style.record && writesPrivateRecords(target);
    const uint32_t span = withRecord ? elementRunSpan({kTypeLength, kRecordLength}) : elementRunSpan({kTypeLength});
    if (!reserveElements(target, span)) return 0;
    if (style.clearsSize) marker->size = 0;
    // room for both elements reserved above
    putWordElement(target, element::kMarkerType, {style.type});
    if (withRecord) putPrivateRecord<cgmformat::record::kMarkerCode>(target, {marker->type});
    target->markerType = marker->type;
    return 1;
}

// MARKER SIZE: class 5, id 7
int updateMarkerSize(CgmTarget* target, const MarkerAttributes* marker) {
    if (marker->size == target->markerSize) return 1;
    if (!putWordElement(target, element::kMarkerSize, {marker->size})) return 0;
    target->markerSize = marker->size;
    return 1;
}

}  // namespace

int handleMarkerAttributes(CgmTarget* target, DrawObject* object) {
    auto* marker = payload<MarkerAttributes>(object);
    if (!updateMarkerType(target, marker) || !updateMarkerSize(target, marker)) return 0;
    return selectColour(target, &target->markerColour, markerColour(marker), element::kMarkerColour);
}

}  // namespace cgm
