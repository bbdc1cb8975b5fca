#include "plugin/encoder/colour.h"

#include <cstring>

#include "plugin/encoder/buffer.h"
#include "plugin/encoder/failure.h"

namespace cgm {

namespace {

constexpr int32_t kColourTableClass = 5;
constexpr int32_t kColourTableId = 34;

uint8_t* entry(Palette* palette, int32_t index) { return palette->entries + 3 * index; }
const uint8_t* entry(const Palette* palette, int32_t index) { return palette->entries + 3 * index; }

bool tableHolds(const Palette* table, int32_t start, const Palette* colours) {
    if (table == nullptr || start + colours->count > table->count) return false;
    return std::memcmp(entry(table, start), colours->entries, 3 * static_cast<size_t>(colours->count)) == 0;
}

// COLOUR TABLE: start index, then red, green, blue per entry.
int writeColourTable(CgmTarget* target, int32_t start, const uint8_t* rgb, int32_t count) {
    const uint32_t length = 3 * static_cast<uint32_t>(count) + 1;
    if (!putElementHeader(target, kColourTableClass, kColourTableId, length)) return 0;
    uint8_t* out = bufferTail(target);
    out[0] = static_cast<uint8_t>(start);
    std::memcpy(out + 1, rgb, 3 * static_cast<size_t>(count));
    target->bufferUsed += static_cast<int32_t>(length);
    return 1;
}

// The table that will hold entries up to end: the current one, or a larger
// copy of it, obtained before anything is written so that a refusal costs
// nothing. Null when the host has no palette to give.
Palette* tableReaching(CgmTarget* target, int32_t end) {
    Palette* old = target->palette;
    if (old != nullptr && end <= old->count) return old;
    HostServices* services = target->services;
    Palette* grown = services->allocatePalette(services, end);
    if (grown == nullptr) return nullptr;
    if (old != nullptr) std::memcpy(grown->entries, old->entries, 3 * static_cast<size_t>(old->count));
    return grown;
}

// Keeps the table that matches the stream, the grown one once its element
// is out and the old one otherwise, and frees the other.
void keepTable(CgmTarget* target, Palette* table, bool written) {
    if (table == target->palette) return;
    Palette* unused = written ? target->palette : table;
    HostServices* services = target->services;
    if (unused != nullptr) services->freePalette(services, unused);
    if (written) target->palette = table;
}

// Each cache takes its new value only once the element is in the buffer, so
// that a failed call leaves the value last written and the same object sent
// again writes the element.
int selectIndexColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, int32_t elementClass,
                      int32_t id) {
    if (std::memcmp(cache->bytes, colour->bytes, 4) == 0) return 1;
    if (!putElementHeader(target, elementClass, id, 1) || !putByte(target, colour->bytes[0])) return 0;
    std::memcpy(cache->bytes, colour->bytes, 4);
    return 1;
}

bool slotHolds(const Palette* table, int32_t slot, const uint8_t* rgb) {
    return table != nullptr && slot < table->count && std::memcmp(entry(table, slot), rgb, 3) == 0;
}

// Rewrites the table entry at slot when it does not hold rgb yet. The slot's
// COLOUR TABLE and the colour element go in together, so that the slot never
// holds the new colour while the cache holds the old one.
int claimGreySlot(CgmTarget* target, int32_t slot, const uint8_t* rgb) {
    Palette* table = target->palette;
    if (slotHolds(table, slot, rgb)) return 1;
    constexpr uint32_t kSlotLength = 4;
    constexpr uint32_t kColourLength = 1;
    if (!reserveElements(target, elementRunSpan({kSlotLength, kColourLength}))) return 0;
    writeColourTable(target, slot, rgb, 1);  // room reserved
    if (table != nullptr && slot < table->count) std::memcpy(entry(table, slot), rgb, 3);
    return 1;
}

int selectGreySlotColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, int32_t elementClass,
                         int32_t id) {
    if (std::memcmp(cache->bytes, colour->bytes, 3) == 0) return 1;
    ColourSpec wanted = *cache;  // byte 3 stays as it was
    std::memcpy(wanted.bytes, colour->bytes, 3);
    const int32_t slot = greyLevel(&wanted);
    if (!claimGreySlot(target, slot, wanted.bytes)) return 0;
    if (!putElementHeader(target, elementClass, id, 1) || !putByte(target, slot)) return 0;
    *cache = wanted;
    return 1;
}

}  // namespace

int putColourTable(CgmTarget* target, int32_t start, const Palette* colours) {
    const int32_t count = colours->count;
    if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > kColourTableSize) return 0;
    if (tableHolds(target->palette, start, colours)) return 1;
    const int32_t end = start + count;
    Palette* table = tableReaching(target, end);
    if (table == nullptr) return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    const bool written = writeColourTable(target, start, colours->entries, count) != 0;
    keepTable(target, table, written);
    if (!written) return 0;
    std::memcpy(entry(table, start), colours->entries, 3 * static_cast<size_t>(count));
    return 1;
}

int32_t greyLevel(const ColourSpec* colour) {
    const double r = colour->bytes[0];
    const double g = colour->bytes[1];
    const double b = colour->bytes[2];
    const auto level = static_cast<int32_t>(((0.299 * r + 0.587 * g) + 0.114 * b) + 0.5);
    return level > 255 ? 255 : level;
}

int selectColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, int32_t elementClass, int32_t id) {
    if (target->picture->colourMode == kGreySlotMode)
        return selectGreySlotColour(target, cache, colour, elementClass, id);
    return selectIndexColour(target, cache, colour, elementClass, id);
}

}  // namespace cgm
