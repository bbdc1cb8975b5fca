// The text handlers: TEXT places a string at a point, APPEND TEXT continues
// the text of the element before it. Both carry the string in the long form
// of the binary encoding, whatever its length:
//
//   255 | more:1 | length:15 | bytes ... [ more:1 | length:15 | bytes ... ]
//
// A string of more than 32767 bytes is written as continued segments, each
// but the last with bit 15 of its length word set.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "format/enumerations.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/element_writer.h"
#include "plugin/encoder/profile.h"
#include "plugin/encoder/word_elements.h"
#include "plugin/handlers/handlers.h"
#include "plugin/handlers/payload.h"
#include "plugin/handlers/text_element.h"
#include "plugin/interchange/text_pieces.h"
#include "plugin/webcgm/held_text.h"
#include "plugin/webcgm/restricted_text.h"

namespace cgm {

namespace {

constexpr uint8_t kLongStringMarker = 255;
constexpr uint32_t kSegmentLengthWord = 2;
constexpr uint32_t kMoreSegments = 0x8000;  // bit 15 of a segment's length word

int32_t finalFlag(int32_t final) {
    return final != 0 ? cgmformat::text_final::kFinal : cgmformat::text_final::kNotFinal;
}

uint64_t segmentCount(uint64_t length) {
    return length == 0 ? 1 : (length + kMaxStringSegment - 1) / kMaxStringSegment;
}

// The bytes of the string parameter: the marker and one length word per segment.
uint64_t encodedStringLength(uint64_t length) { return 1 + kSegmentLengthWord * segmentCount(length) + length; }

// The element as the buffer takes it in one piece: header, words, string.
int writeDirect(CgmTarget* target, ElementCode code, const LeadingWords& words, const char* string, uint32_t length,
                uint32_t dataLength) {
    if (!putElementHeader(target, code, dataLength)) return 0;
    for (uint32_t i = 0; i < words.count; ++i) putWord(target, words.values[i]);  // room reserved by the header
    appendLongString(target, reinterpret_cast<const uint8_t*>(string), length);
    return 1;
}

// An element larger than what the buffer takes in one piece: handed over as
// the buffer fills, partitioned above 32767 data bytes.
int writeThroughHandOvers(CgmTarget* target, ElementCode code, const LeadingWords& words, const char* string,
                          uint64_t length, uint32_t dataLength) {
    ElementWriter writer(target);
    if (!writer.begin(code, dataLength)) return 0;
    for (uint32_t i = 0; i < words.count; ++i) {
        if (!writer.putWord(words.values[i])) return 0;
    }
    if (!writer.putByte(kLongStringMarker)) return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(string);
    do {
        const uint64_t segment = std::min<uint64_t>(length, kMaxStringSegment);
        length -= segment;
        const uint32_t more = length > 0 ? kMoreSegments : 0;
        if (!writer.putWord(static_cast<int32_t>(segment | more))) return 0;
        if (!writer.putBytes(bytes, static_cast<size_t>(segment))) return 0;
        bytes += segment;
    } while (length > 0);
    return 1;
}

}  // namespace

int writeTextString(CgmTarget* target, ElementCode code, const LeadingWords& words, const char* string,
                    uint64_t length) {
    const uint64_t dataLength = 2 * words.count + encodedStringLength(length);
    if (dataLength <= kMaxDirectLength) {
        return writeDirect(target, code, words, string, static_cast<uint32_t>(length),
                           static_cast<uint32_t>(dataLength));
    }
    if (dataLength > UINT32_MAX) return 0;  // more than one element can state; nothing written
    return writeThroughHandOvers(target, code, words, string, length, static_cast<uint32_t>(dataLength));
}

namespace {

int writeTextElement(CgmTarget* target, const DrawObject* object, ElementCode code, const LeadingWords& words,
                     const char* string) {
    if (string == nullptr) string = "";  // no text: an empty string
    if (isInterchange(target)) return putTextInPieces(target, object, code, words, string);
    return writeTextString(target, code, words, string, std::strlen(string));
}

}  // namespace

// TEXT: class 4, id 4: position x, y, the final flag, the string. The WebCGM
// profile writes RESTRICTED TEXT instead.
int handleText(CgmTarget* target, DrawObject* object) {
    if (isWebCgm(target)) return handleRestrictedText(target, object);
    const auto* text = payload<TextParams>(object);
    const LeadingWords words{{text->position.x, text->position.y, finalFlag(text->final)}, 3};
    return writeTextElement(target, object, element::kText, words, text->string);
}

// APPEND TEXT: class 4, id 6: the final flag, the string.
int handleAppendText(CgmTarget* target, DrawObject* object) {
    const auto* text = payload<AppendTextParams>(object);
    if (holdsText(target)) {
        if (takesPiece(target, *text)) return continueHeldText(target, *text);
        if (!writeHeldText(target, false)) return 0;  // the piece follows what was held
    }
    const LeadingWords words{{finalFlag(text->final), 0, 0}, 1};
    return writeTextElement(target, object, element::kAppendText, words, text->string);
}

}  // namespace cgm
