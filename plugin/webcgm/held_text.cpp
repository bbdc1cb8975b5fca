/*
 * Gathers the pieces of one text in a doubling, NUL-terminated buffer, so that its box can be
 * computed from the length of all that was gathered. The target's heldText pointer is the whole
 * state: holdText sets it, continueHeldText adds to it, and writeHeldText sends the bytes and
 * clears it. The adding functions don't check kLongestHeldText themselves, so holdsTextOf or
 * takesPiece has to be asked first.
 */
#include "plugin/webcgm/held_text.h"

#include <cstring>

#include "format/elements.h"
#include "format/enumerations.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/failure.h"
#include "plugin/handlers/handlers.h"
#include "plugin/interchange/text_pieces.h"
#include "plugin/webcgm/restricted_text.h"

// length leaves out the NUL and capacity counts it, so length + 1 <= capacity once a piece was
// added, even an empty one.
struct HeldText {
    CgmPoint position;
    char* bytes;  // NUL-terminated
    size_t length;
    size_t capacity;
};

namespace cgm {

namespace {

constexpr size_t kFirstCapacity = 64;

// The five words and the long string form in front of the string.
static_assert(10 + 3 + kLongestHeldText <= kMaxDirectLength, "a held text goes into the buffer at once");

const char* stringOr(const char* string) { return string != nullptr ? string : ""; }

// Doubles until the piece and its NUL fit: with 60 bytes held in 64, adding 100 needs 161, so 64
// grows to 128, then 256. On failure held is unchanged, since the old block is freed only after
// the copy.
bool makeRoom(HostServices* services, HeldText& held, size_t added) {
    const size_t needed = held.length + added + 1;
    if (needed <= held.capacity) return true;
    size_t capacity = held.capacity == 0 ? kFirstCapacity : held.capacity;
    while (capacity < needed) capacity *= 2;
    auto* bytes = static_cast<char*>(services->allocate(services, capacity));
    if (bytes == nullptr) return false;
    if (held.bytes != nullptr) {
        std::memcpy(bytes, held.bytes, held.length + 1);
        services->freeMemory(services, held.bytes);
    }
    held.bytes = bytes;
    held.capacity = capacity;
    return true;
}

bool addPiece(HostServices* services, HeldText& held, const char* piece, size_t length) {
    if (!makeRoom(services, held, length)) return false;
    std::memcpy(held.bytes + held.length, piece, length);
    held.length += length;
    held.bytes[held.length] = '\0';
    return true;
}

}  // namespace

bool holdsTextOf(const TextParams& text) { return std::strlen(stringOr(text.string)) <= kLongestHeldText; }

int holdText(CgmTarget* target, const TextParams& text) {
    HostServices* services = target->services;
    // Cleared memory gives null bytes and zero capacity, which makeRoom takes as the first
    // allocation.
    auto* held = static_cast<HeldText*>(services->allocateCleared(services, 1, sizeof(HeldText)));
    if (held == nullptr) return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    const char* string = stringOr(text.string);
    if (!addPiece(services, *held, string, std::strlen(string))) {
        services->freeMemory(services, held);
        return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    }
    held->position = text.position;
    target->heldText = held;
    return 1;
}

bool holdsText(const CgmTarget* target) { return target->heldText != nullptr; }

// Needs a held text, as heldText is dereferenced unchecked. With 16000 bytes held, a piece of 384
// is taken and one of 385 is not.
bool takesPiece(const CgmTarget* target, const AppendTextParams& text) {
    return target->heldText->length + std::strlen(stringOr(text.string)) <= kLongestHeldText;
}

int continueHeldText(CgmTarget* target, const AppendTextParams& text) {
    HeldText& held = *target->heldText;
    const size_t before = held.length;
    const char* piece = stringOr(text.string);
    if (!addPiece(target->services, held, piece, std::strlen(piece))) return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    // A successful write frees the held text, so held must not be touched after it.
    if (text.final == 0 || writeHeldText(target, true)) return 1;
    // Without this cut, sending the same final piece again would append it twice. The grown
    // capacity stays.
    held.length = before;  // nothing went out: held as before the piece
    held.bytes[before] = '\0';
    return 0;
}

int writeHeldText(CgmTarget* target, bool final) {
    const HeldText* held = target->heldText;
    if (held == nullptr) return 1;
    const int32_t flag = final ? cgmformat::text_final::kFinal : cgmformat::text_final::kNotFinal;
    const LeadingWords words = restrictedTextWords(target, held->position, held->length, flag);
    if (!putTextPiece(target, cgmformat::element::kRestrictedText, words, held->bytes, held->length)) return 0;
    // Freed only once the element was taken; until then the caller can still roll back or retry.
    freeHeldText(target);
    return 1;
}

int settleHeldText(CgmTarget* target, const DrawObject* object) {
    if (object->type == OBJ_APPEND_TEXT) return 1;  // its handler continues the text
    return writeHeldText(target, isEndObject(object));
}

void freeHeldText(CgmTarget* target) {
    HeldText* held = target->heldText;
    if (held == nullptr) return;
    HostServices* services = target->services;
    if (held->bytes != nullptr) services->freeMemory(services, held->bytes);
    services->freeMemory(services, held);
    target->heldText = nullptr;
}

}  // namespace cgm
