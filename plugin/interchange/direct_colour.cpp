/*
 * Writes colour attributes as red, green, blue even where the host selects them by index. The
 * target's caches keep what the host chose, and the colour table turns an index into a colour when
 * it is needed. A written colour does not follow later table changes, so a change to the table is
 * bracketed: the colours in force are noted first, the entries are changed, and each element whose
 * colour came out different is written again.
 */
#include "plugin/interchange/direct_colour.h"

#include <cstring>

#include "format/elements.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/colour.h"
#include "plugin/encoder/host_resources.h"

namespace cgm {

namespace {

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

// In this mode the first three bytes of a cached colour are the colour itself; otherwise byte 0 is
// an index into the table.
bool isGreySlotMode(const CgmTarget* target) { return target->picture->colourMode == kGreySlotMode; }

// The third entry, text colour, gives 1 << 2 = 4. An id outside the list gives 0, which leaves
// coloursWritten unchanged.
int32_t bitOf(int32_t id) {
    for (size_t i = 0; i < kColourCaches.size(); ++i) {
        if (kColourCaches[i].code.id == id) return 1 << i;
    }
    return 0;
}

// A colour element of colour precision 8: red, green, blue.
int writeDirectColour(CgmTarget* target, int32_t id, const uint8_t* rgb) {
    if (!putElementHeader(target, {cgmformat::kAttributeClass, id}, 3)) return 0;
    std::memcpy(bufferTail(target), rgb, 3);
    target->bufferUsed += 3;
    return 1;
}

std::array<uint8_t, 3> colourInForce(const CgmTarget* target, size_t element) {
    const ColourSpec& cache = target->*kColourCaches[element].cache;
    std::array<uint8_t, 3> rgb{};
    if (isGreySlotMode(target)) {
        std::memcpy(rgb.data(), cache.bytes, 3);
    } else {
        // Until its bit is set, an element counts as index 1 whatever its cache holds.
        const bool written = (target->coloursWritten & (1 << element)) != 0;
        coloursOfIndex(target, written ? cache.bytes[0] : kDefaultColourIndex, rgb.data());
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

// Looks in the target's table, then the default one, then falls back to black. With a table of two
// entries, index 1 comes from it, index 4 is the default blue and index 9 is black. Only the upper
// bound is tested, so index must not be negative.
void coloursOfIndex(const CgmTarget* target, int32_t index, uint8_t* rgb) {
    const Palette* table = target->palette;
    if (table != nullptr && index < table->count) {
        std::memcpy(rgb, table->entries + 3 * index, 3);
    } else if (index < static_cast<int32_t>(kDefaultTable.size())) {
        std::memcpy(rgb, kDefaultTable[static_cast<size_t>(index)].data(), 3);
    } else {
        std::memset(rgb, 0, 3);
    }
}

int selectDirectColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, int32_t id) {
    // The fourth byte takes no part in grey slot mode, so a difference there alone writes nothing.
    const size_t compared = isGreySlotMode(target) ? 3 : 4;
    if (std::memcmp(cache->bytes, colour->bytes, compared) == 0) return 1;
    std::memcpy(cache->bytes, colour->bytes, compared);
    target->coloursWritten |= bitOf(id);
    uint8_t rgb[3];
    if (isGreySlotMode(target)) {
        std::memcpy(rgb, cache->bytes, 3);
        // The other elements need no refresh after this table change, because in this mode their
        // colours come from the caches.
        claimGreySlot(target, rgb);
    } else {
        coloursOfIndex(target, cache->bytes[0], rgb);
    }
    return writeDirectColour(target, id, rgb);
}

// Resolves indexes through the table as it stands now, so it has to be called before the table
// changes.
ColoursInForce coloursInForce(const CgmTarget* target) {
    ColoursInForce colours{};
    for (size_t i = 0; i < kColourCaches.size(); ++i) colours[i] = colourInForce(target, i);
    return colours;
}

// If entry 1 turns from black to red, every element at index 1, or not yet written, goes out again
// as 255, 0, 0. Elements whose colour stayed the same cost nothing.
int refreshDirectColours(CgmTarget* target, const ColoursInForce& before) {
    for (size_t i = 0; i < kColourCaches.size(); ++i) {
        const std::array<uint8_t, 3> now = colourInForce(target, i);
        if (now != before[i] && !writeDirectColour(target, kColourCaches[i].code.id, now.data())) return 0;
    }
    return 1;
}

int keepDirectColourTable(CgmTarget* target, int32_t start, const Palette* colours) {
    if (!fitsColourTable(start, colours)) return 0;
    if (colourTableHolds(target, start, colours)) return 1;
    const ColoursInForce before = coloursInForce(target);
    return keepColourEntries(target, start, colours) && refreshDirectColours(target, before);
}

// coloursWritten stays clear here, so outside grey slot mode a later change of entry 1 still
// reaches these elements through the refresh.
int putDirectColourSetUp(CgmTarget* target) {
    for (const ColourElement& colour : kColourCaches) {
        uint8_t rgb[3];
        coloursOfIndex(target, isGreySlotMode(target) ? 0 : kDefaultColourIndex, rgb);
        if (!writeDirectColour(target, colour.code.id, rgb)) return 0;
    }
    return 1;
}

}  // namespace cgm
