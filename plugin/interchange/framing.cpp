#include "plugin/interchange/framing.h"

#include "format/elements.h"
#include "format/enumerations.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/word_elements.h"

namespace cgm {

namespace {

namespace element = cgmformat::element;

constexpr int32_t k94CharacterSet = 0;
constexpr int32_t k96CharacterSet = 1;
constexpr uint8_t kIso646 = 'B';           // final byte 4/2 of its designation
constexpr uint8_t kLatin1RightHalf = 'A';  // final byte 4/1
constexpr int32_t kBaseSet = 1;            // indexes into the character set list
constexpr int32_t kAlternateSet = 2;

template <size_t N>
int putWords(CgmTarget* target, cgmformat::ElementCode code, const int32_t (&values)[N]) {
    return putWordElement(target, code, values);
}

}  // namespace

// Each entry: the set's type, then the tail of its designation sequence as
// a one-character string.
int putCharacterSetList(CgmTarget* target) {
    const auto code = element::kCharacterSetList;
    if (!putElementHeader(target, code, 8)) return 0;
    uint8_t* out = bufferTail(target);  // room reserved by the header
    const uint8_t data[] = {0, k94CharacterSet, 1, kIso646, 0, k96CharacterSet, 1, kLatin1RightHalf};
    for (uint8_t byte : data) *out++ = byte;
    target->bufferUsed += static_cast<int32_t>(sizeof data);
    return 1;
}

int putDirectColourSelection(CgmTarget* target) {
    return putWords(target, element::kColourSelectionMode, {cgmformat::colour_selection_mode::kDirect});
}

int putInterchangeBodySetUp(CgmTarget* target) {
    return putWords(target, element::kTextPrecision, {cgmformat::text_precision::kStroke}) &&
           putWords(target, element::kCharacterSetIndex, {kBaseSet}) &&
           putWords(target, element::kAlternateCharacterSetIndex, {kAlternateSet});
}

}  // namespace cgm
