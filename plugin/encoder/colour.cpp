/*
 * Keeps the target's colour table and cached attribute colours in step with the colour elements
 * put in its output buffer. A request is first compared with that state and writes nothing when it
 * is already met; otherwise the element goes out first and the state follows, so a failed call can
 * be repeated. Interchange targets branch off to the direct-colour functions. Colours that an
 * image leaves owed are recorded as bits on the target and must be written before another object
 * is handled.
 */
#include "plugin/encoder/colour.h"

#include <cstring>

#include "format/enumerations.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/direct_colour.h"
#include "plugin/encoder/failure.h"
#include "plugin/encoder/profile.h"

namespace cgm {

namespace {

// Entries are packed three bytes each, so entry 5 starts at byte 15. The index is not checked
// here; callers compare it with the palette's count.
uint8_t* entry(Palette* palette, int32_t index) { return palette->entries + 3 * index; }
const uint8_t* entry(const Palette* palette, int32_t index) { return palette->entries + 3 * index; }

bool tableHolds(const Palette* table, int32_t start, const Palette* colours) {
    // A table that ends too early never counts as holding the colours: start 250 with 6 entries
    // needs a count of at least 256. The sum is 32-bit, so a start from outside goes through
    // fitsColourTable first.
    if (table == nullptr || start + colours->count > table->count) return false;
    return std::memcmp(entry(table, start), colours->entries, 3 * static_cast<size_t>(colours->count)) == 0;
}

// COLOUR TABLE: start index, then red, green, blue per entry.
int writeColourTable(CgmTarget* target, int32_t start, const uint8_t* rgb, int32_t count) {
    // One start byte plus three per entry: 256 entries give 769. The header call reserves all of
    // it, which is what permits the unchecked copy below.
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
    // A larger copy is not yet the target's; it belongs to the caller until TableUpdate::keep
    // installs it.
    Palette* old = target->palette;
    if (old != nullptr && end <= old->count) return old;
    HostServices* services = target->services;
    Palette* grown = services->allocatePalette(services, end);
    if (grown == nullptr) return nullptr;
    if (old != nullptr) std::memcpy(grown->entries, old->entries, 3 * static_cast<size_t>(old->count));
    return grown;
}

// Each cache takes its new value only once the element is in the buffer, so
// that a failed call leaves the value last written and the same object sent
// again writes the element.
int selectIndexColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, ElementCode code) {
    // All four bytes are compared although only byte 0 is written, so a change in bytes 1 to 3
    // alone writes the same index again.
    if (std::memcmp(cache->bytes, colour->bytes, 4) == 0) return 1;
    if (!putElementHeader(target, code, 1) || !putByte(target, colour->bytes[0])) return 0;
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
    // The span is 11: 2 header and 4 data bytes for the slot, then 1 data byte and the 4 that the
    // second header tests for. With it reserved, neither element can be refused midway.
    if (!reserveElements(target, elementRunSpan({kSlotLength, kColourLength}))) return 0;
    writeColourTable(target, slot, rgb, 1);  // room reserved
    // The table is not grown here. A slot beyond its end stays unrecorded, so slotHolds remains
    // false for it and a later claim writes the entry again.
    if (table != nullptr && slot < table->count) std::memcpy(entry(table, slot), rgb, 3);
    return 1;
}

int selectGreySlotColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, ElementCode code) {
    if (std::memcmp(cache->bytes, colour->bytes, 3) == 0) return 1;
    ColourSpec wanted = *cache;  // byte 3 stays as it was
    std::memcpy(wanted.bytes, colour->bytes, 3);
    const int32_t slot = greyLevel(&wanted);
    // The slot is claimed before the colour element that refers to it; the cache changes last,
    // after both have succeeded.
    if (!claimGreySlot(target, slot, wanted.bytes)) return 0;
    if (!putElementHeader(target, code, 1) || !putByte(target, slot)) return 0;
    *cache = wanted;
    return 1;
}

}  // namespace

TableUpdate::TableUpdate(CgmTarget* target, int32_t end) : target_(target), table_(tableReaching(target, end)) {}

// Comparing pointers covers both cases where nothing may be freed: the table was updated in place,
// or keep() has already made the copy the target's.
TableUpdate::~TableUpdate() {
    if (table_ == nullptr || table_ == target_->palette) return;
    HostServices* services = target_->services;
    services->freePalette(services, table_);
}

// Call only when ready() is true, since the table is used without a null test. When a copy was
// made, the old palette is freed and replaced.
void TableUpdate::keep(int32_t start, const uint8_t* rgb, int32_t count) {
    if (count > 0) std::memcpy(entry(table_, start), rgb, 3 * static_cast<size_t>(count));
    if (table_ == target_->palette) return;
    HostServices* services = target_->services;
    if (target_->palette != nullptr) services->freePalette(services, target_->palette);
    target_->palette = table_;
}

bool fitsColourTable(int32_t start, const Palette* colours) {
    const int32_t count = colours->count;
    // The sum is taken in 64 bits so that a large start cannot overflow. Start 250 with 6 entries
    // just fits; with 7 it does not.
    return start >= 0 && count >= 0 && static_cast<int64_t>(start) + count <= kColourTableSize;
}

bool colourTableHolds(const CgmTarget* target, int32_t start, const Palette* colours) {
    return tableHolds(target->palette, start, colours);
}

int putColourTable(CgmTarget* target, int32_t start, const Palette* colours) {
    if (isInterchange(target)) return keepDirectColourTable(target, start, colours);
    if (!fitsColourTable(start, colours)) return 0;
    if (colourTableHolds(target, start, colours)) return 1;
    // Memory is obtained before the element is written, so that running out of it cannot leave the
    // stream with entries the target's table lacks.
    TableUpdate update(target, start + colours->count);
    if (!update.ready()) return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    if (!writeColourTable(target, start, colours->entries, colours->count)) return 0;
    update.keep(start, colours->entries, colours->count);
    return 1;
}

int putColourSelectionMode(CgmTarget* target, int32_t mode) {
    // The header call reserves the two data bytes as well, so putWord needs no hand-over between
    // header and data.
    return putElementHeader(target, element::kColourSelectionMode, 2) && putWord(target, mode);
}

namespace {

// Bits of coloursOwed; both may be set at once.
constexpr int32_t kOwedSelectionMode = 1;
constexpr int32_t kOwedTable = 2;

// A refused hand-over keeps the elements owed; anything else leaves the
// stream with colours it cannot put back.
int failedRestore(CgmTarget* target) {
    if (target->lastFailure == CGM_FAILURE_REFUSED_HAND_OVER) return 0;
    return breakTarget(target, CGM_FAILURE_COLOURS_NOT_RESTORED);
}

}  // namespace

void oweColourRestore(CgmTarget* target, bool direct, const Palette* saved) {
    if (direct) target->coloursOwed |= kOwedSelectionMode;
    if (saved == nullptr || colourTableHolds(target, 0, saved)) return;
    // The entries go in before their element is written, because putOwedColours later takes them
    // from the target's table and not from saved. Only saved's count is owed: 16 saved entries in
    // a table grown to 256 bring back 16.
    std::memcpy(entry(target->palette, 0), saved->entries, 3 * static_cast<size_t>(saved->count));
    target->coloursOwed |= kOwedTable;
    target->coloursOwedCount = saved->count;
}

int putOwedColours(CgmTarget* target) {
    if (target->coloursOwed & kOwedSelectionMode) {
        if (!putColourSelectionMode(target, cgmformat::colour_selection_mode::kIndexed)) return failedRestore(target);
        // Each bit is cleared as soon as its element is in, so a retry after a refused table does
        // not repeat the selection mode.
        target->coloursOwed &= ~kOwedSelectionMode;
    }
    if (target->coloursOwed & kOwedTable) {
        const Palette* table = target->palette;
        if (table == nullptr || table->count < target->coloursOwedCount) return failedRestore(target);
        if (!writeColourTable(target, 0, table->entries, target->coloursOwedCount)) return failedRestore(target);
        target->coloursOwed &= ~kOwedTable;
    }
    return 1;
}

int settleUnfinishedObject(CgmTarget* target) {
    // The object is forgotten only after the colours are out; on failure it stays remembered and
    // the call can be repeated.
    if (!putOwedColours(target)) return 0;
    forgetUnfinishedObject(target);
    return 1;
}

int settleEarlierObject(CgmTarget* target, const DrawObject* object) {
    // For the remembered object itself the test short-circuits, and nothing is written or
    // forgotten.
    return isUnfinishedObject(target, object) || settleUnfinishedObject(target);
}

int32_t greyLevel(const ColourSpec* colour) {
    const double r = colour->bytes[0];
    const double g = colour->bytes[1];
    const double b = colour->bytes[2];
    // Adding 0.5 before the cast rounds to nearest: pure red gives 76.245, then 76.745, then level
    // 76. The weights sum to 1, so white gives 255.
    const auto level = static_cast<int32_t>(((0.299 * r + 0.587 * g) + 0.114 * b) + 0.5);
    return level > 255 ? 255 : level;
}

int selectColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, ElementCode code) {
    // Interchange is tested first because selectDirectColour deals with grey-slot mode itself.
    if (isInterchange(target)) return selectDirectColour(target, cache, colour, code.id);
    if (target->picture->colourMode == kGreySlotMode) return selectGreySlotColour(target, cache, colour, code);
    return selectIndexColour(target, cache, colour, code);
}

}  // namespace cgm
