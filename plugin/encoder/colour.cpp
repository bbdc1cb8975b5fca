#include "plugin/encoder/colour.h"

#include <cstring>

#include "plugin/encoder/buffer.h"
#include "plugin/encoder/profile.h"
#include "plugin/interchange/direct_colour.h"

namespace cgm {

namespace {

uint8_t* entry(Palette* palette, int32_t index) { return palette->entries + 3 * index; }
const uint8_t* entry(const Palette* palette, int32_t index) { return palette->entries + 3 * index; }

bool tableHolds(const Palette* table, int32_t start, const Palette* colours) {
    if (table == nullptr || start + colours->count > table->count) return false;
    return std::memcmp(entry(table, start), colours->entries, 3 * static_cast<size_t>(colours->count)) == 0;
}

// COLOUR TABLE: start index, then red, green, blue per entry.
int writeColourTable(CgmTarget* target, int32_t start, const uint8_t* rgb, int32_t count) {
    const uint32_t length = 3 * static_cast<uint32_t>(count) + 1;
    if (!putElementHeader(target, element::kColourTable, length)) return 0;
    uint8_t* out = bufferTail(target);
    out[0] = static_cast<uint8_t>(start);
    std::memcpy(out + 1, rgb, 3 * static_cast<size_t>(count));
    target->bufferUsed += static_cast<int32_t>(length);
    return 1;
}

// The table that will hold entries up to end: the current one, or a larger
// copy of it. Null when the host has no palette to give.
Palette* tableReaching(CgmTarget* target, int32_t end) {
    Palette* old = target->palette;
    if (old != nullptr && end <= old->count) return old;
    HostServices* services = target->services;
    Palette* grown = services->allocatePalette(services, end);
    if (grown == nullptr) return nullptr;
    if (old != nullptr) {
        std::memcpy(grown->entries, old->entries, 3 * static_cast<size_t>(old->count));
        services->freePalette(services, old);
    }
    return grown;
}

int selectIndexColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, ElementCode code) {
    if (std::memcmp(cache->bytes, colour->bytes, 4) == 0) return 1;
    std::memcpy(cache->bytes, colour->bytes, 4);
    return putElementHeader(target, code, 1) && putByte(target, colour->bytes[0]);
}

// Rewrites the table entry at slot when it does not hold rgb yet.
int claimGreySlot(CgmTarget* target, int32_t slot, const uint8_t* rgb) {
    Palette* table = target->palette;
    const bool known = table != nullptr && slot < table->count;
    if (known && std::memcmp(entry(table, slot), rgb, 3) == 0) return 1;
    if (known) std::memcpy(entry(table, slot), rgb, 3);
    return writeColourTable(target, slot, rgb, 1);
}

int selectGreySlotColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, ElementCode code) {
    if (std::memcmp(cache->bytes, colour->bytes, 3) == 0) return 1;
    std::memcpy(cache->bytes, colour->bytes, 3);
    const int32_t slot = greyLevel(cache);
    if (!claimGreySlot(target, slot, cache->bytes)) return 0;
    return putElementHeader(target, code, 1) && putByte(target, slot);
}

}  // namespace

bool fitsColourTable(int32_t start, const Palette* colours) {
    const int32_t count = colours->count;
    return start >= 0 && count >= 0 && static_cast<int64_t>(start) + count <= kColourTableSize;
}

bool colourTableHolds(const CgmTarget* target, int32_t start, const Palette* colours) {
    return tableHolds(target->palette, start, colours);
}

int keepColourEntries(CgmTarget* target, int32_t start, const Palette* colours) {
    Palette* table = tableReaching(target, start + colours->count);
    if (table == nullptr) return 0;
    std::memcpy(entry(table, start), colours->entries, 3 * static_cast<size_t>(colours->count));
    target->palette = table;
    return 1;
}

int putColourTable(CgmTarget* target, int32_t start, const Palette* colours) {
    if (isInterchange(target)) return keepDirectColourTable(target, start, colours);
    if (!fitsColourTable(start, colours)) return 0;
    if (colourTableHolds(target, start, colours)) return 1;
    if (!writeColourTable(target, start, colours->entries, colours->count)) return 0;
    return keepColourEntries(target, start, colours);
}

int32_t greyLevel(const ColourSpec* colour) {
    const double r = colour->bytes[0];
    const double g = colour->bytes[1];
    const double b = colour->bytes[2];
    const auto level = static_cast<int32_t>(((0.299 * r + 0.587 * g) + 0.114 * b) + 0.5);
    return level > 255 ? 255 : level;
}

int selectColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, ElementCode code) {
    if (isInterchange(target)) return selectDirectColour(target, cache, colour, code.id);
    if (target->picture->colourMode == kGreySlotMode) return selectGreySlotColour(target, cache, colour, code);
    return selectIndexColour(target, cache, colour, code);
}

}  // namespace cgm
