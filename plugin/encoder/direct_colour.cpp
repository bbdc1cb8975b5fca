#include "plugin/encoder/direct_colour.h"

#include <array>
#include <cstring>

#include "format/elements.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/colour.h"
#include "plugin/encoder/failure.h"

namespace cgm {

namespace {

// The red, green, blue bytes of the five colour elements.
using ColoursInForce = std::array<std::array<uint8_t, 3>, 5>;

namespace element = cgmformat::element;

// The table a picture starts with: background white, foreground black, the
// six primaries and secondaries, then black.
constexpr std::array<std::array<uint8_t, 3>, 8> kDefaultTable{{
    {255, 255, 255},
    {0, 0, 0},
    {255, 0, 0},
    {0, 255, 0},
    {0, 0, 255},
    {255, 255, 0},
    {255, 0, 255},
    {0, 255, 255},
}};
constexpr int32_t kDefaultColourIndex = 1;  // what an unwritten colour element selects

// The five colour elements in the order of the coloursWritten bits.
struct ColourElement {
    ColourSpec CgmTarget::*cache;
    cgmformat::ElementCode code;
};
constexpr std::array<ColourElement, 5> kColourCaches{{
    {&CgmTarget::lineColour, element::kLineColour},
    {&CgmTarget::markerColour, element::kMarkerColour},
    {&CgmTarget::textColour, element::kTextColour},
    {&CgmTarget::fillColour, element::kFillColour},
    {&CgmTarget::edgeColour, element::kEdgeColour},
}};

bool isGreySlotMode(const CgmTarget* target) { return target->picture->colourMode == kGreySlotMode; }

int32_t bitOf(int32_t id) {
    for (size_t i = 0; i < kColourCaches.size(); ++i) {
        if (kColourCaches[i].code.id == id) return 1 << i;
    }
    return 0;
}

// A colour element of colour precision 8: red, green, blue.
constexpr uint32_t kDirectColourLength = 3;
int writeDirectColour(CgmTarget* target, int32_t id, const uint8_t* rgb) {
    if (!putElementHeader(target, {cgmformat::kAttributeClass, id}, kDirectColourLength)) return 0;
    std::memcpy(bufferTail(target), rgb, kDirectColourLength);
    target->bufferUsed += kDirectColourLength;
    return 1;
}

// The room for n colour elements written one after the other.
constexpr std::array<uint32_t, 6> kColourRunSpans{
    0,
    elementRunSpan({kDirectColourLength}),
    elementRunSpan({kDirectColourLength, kDirectColourLength}),
    elementRunSpan({kDirectColourLength, kDirectColourLength, kDirectColourLength}),
    elementRunSpan({kDirectColourLength, kDirectColourLength, kDirectColourLength, kDirectColourLength}),
    elementRunSpan(
        {kDirectColourLength, kDirectColourLength, kDirectColourLength, kDirectColourLength, kDirectColourLength}),
};

void colourOfIndexIn(const Palette* table, int32_t index, uint8_t* rgb) {
    if (table != nullptr && index < table->count) {
        std::memcpy(rgb, table->entries + 3 * index, 3);
    } else if (index < static_cast<int32_t>(kDefaultTable.size())) {
        std::memcpy(rgb, kDefaultTable[static_cast<size_t>(index)].data(), 3);
    } else {
        std::memset(rgb, 0, 3);
    }
}

// The colour of one element with the table as given and, when there is one,
// the change made to it.
std::array<uint8_t, 3> colourInForce(const CgmTarget* target, size_t element, const Palette* table,
                                     const TableChange* change) {
    const ColourSpec& cache = target->*kColourCaches[element].cache;
    std::array<uint8_t, 3> rgb{};
    if (isGreySlotMode(target)) {
        std::memcpy(rgb.data(), cache.bytes, 3);
        return rgb;
    }
    const bool written = (target->coloursWritten & (1 << element)) != 0;
    const int32_t index = written ? cache.bytes[0] : kDefaultColourIndex;
    if (change != nullptr && change->start <= index && index < change->end) {
        std::memcpy(rgb.data(), change->rgb + 3 * (index - change->start), 3);
    } else {
        colourOfIndexIn(table, index, rgb.data());
    }
    return rgb;
}

// The exact profile's table holds the colour in its grey slot from now on,
// and image cells beyond their palette show it; so does the copy here.
void claimGreySlot(CgmTarget* target, const uint8_t* rgb) {
    const ColourSpec colour{{rgb[0], rgb[1], rgb[2], 0}};
    const int32_t slot = greyLevel(&colour);
    Palette* table = target->palette;
    if (table != nullptr && slot < table->count) std::memcpy(table->entries + 3 * slot, rgb, 3);
}

}  // namespace

void coloursOfIndex(const CgmTarget* target, int32_t index, uint8_t* rgb) {
    colourOfIndexIn(target->palette, index, rgb);
}

// The cache, its coloursWritten bit and the grey slot take the new colour
// only once the element is in the buffer.
int selectDirectColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, int32_t id) {
    const size_t compared = isGreySlotMode(target) ? 3 : 4;
    if (std::memcmp(cache->bytes, colour->bytes, compared) == 0) return 1;
    uint8_t rgb[3];
    if (isGreySlotMode(target)) {
        std::memcpy(rgb, colour->bytes, 3);
    } else {
        coloursOfIndex(target, colour->bytes[0], rgb);
    }
    if (!writeDirectColour(target, id, rgb)) return 0;
    std::memcpy(cache->bytes, colour->bytes, compared);
    target->coloursWritten |= bitOf(id);
    if (isGreySlotMode(target)) claimGreySlot(target, rgb);
    return 1;
}

int refreshDirectColours(CgmTarget* target, const Palette* table, const TableChange& change) {
    std::array<size_t, kColourCaches.size()> changed{};
    ColoursInForce after{};
    size_t count = 0;
    for (size_t i = 0; i < kColourCaches.size(); ++i) {
        after[i] = colourInForce(target, i, table, &change);
        if (after[i] != colourInForce(target, i, target->palette, nullptr)) changed[count++] = i;
    }
    if (count == 0) return 1;
    if (!reserveElements(target, kColourRunSpans[count])) return 0;
    for (size_t k = 0; k < count; ++k) {
        writeDirectColour(target, kColourCaches[changed[k]].code.id, after[changed[k]].data());  // room reserved
    }
    return 1;
}

// The table's memory is obtained first and the colour elements written
// before the entries go in, so that a failure leaves the table as it was.
int keepDirectColourTable(CgmTarget* target, int32_t start, const Palette* colours) {
    if (!fitsColourTable(start, colours)) return 0;
    if (colourTableHolds(target, start, colours)) return 1;
    TableUpdate update(target, start + colours->count);
    if (!update.ready()) return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    if (!refreshDirectColours(target, update.table(), {start, start + colours->count, colours->entries})) return 0;
    update.keep(start, colours->entries, colours->count);
    return 1;
}

int putDirectColourSetUp(CgmTarget* target) {
    for (const ColourElement& colour : kColourCaches) {
        uint8_t rgb[3];
        coloursOfIndex(target, isGreySlotMode(target) ? 0 : kDefaultColourIndex, rgb);
        if (!writeDirectColour(target, colour.code.id, rgb)) return 0;
    }
    return 1;
}

}  // namespace cgm
