#include "plugin/interchange/text_pieces.h"

#include <algorithm>
#include <cstring>

#include "format/enumerations.h"
#include "format/header.h"
#include "plugin/encoder/buffer.h"

namespace cgm {

namespace {

constexpr int32_t kNotFinal = cgmformat::text_final::kNotFinal;
constexpr uint64_t kStringForm = 3;          // the long form's marker and length word
constexpr uint64_t kLongestShortForm = 254;  // a count byte of 255 announces the long form

// The longest piece whose element, with leading words, fits one partition.
uint64_t pieceLimit(const LeadingWords& words) {
    return cgmformat::kMaxPartitionLength - 2 * words.count - kStringForm;
}

// A piece of fewer than 255 bytes in the short string form, a count byte and
// the bytes: LibreOffice refuses every TEXT in the long form, whatever its
// length.
int writeShortFormText(CgmTarget* target, cgmformat::ElementCode code, const LeadingWords& words, const char* string,
                       uint64_t length) {
    if (!putElementHeader(target, code, static_cast<uint32_t>(2 * words.count + 1 + length))) return 0;
    for (uint32_t i = 0; i < words.count; ++i) putWord(target, words.values[i]);  // room reserved by the header
    uint8_t* out = bufferTail(target);
    out[0] = static_cast<uint8_t>(length);
    std::memcpy(out + 1, string, static_cast<size_t>(length));
    target->bufferUsed += static_cast<int32_t>(1 + length);
    return 1;
}

int writePiece(CgmTarget* target, cgmformat::ElementCode code, const LeadingWords& words, const char* string,
               uint64_t length) {
    if (length <= kLongestShortForm) return writeShortFormText(target, code, words, string, length);
    return writeTextString(target, code, words, string, length);
}

}  // namespace

int putTextInPieces(CgmTarget* target, cgmformat::ElementCode code, const LeadingWords& words, const char* string) {
    uint64_t left = std::strlen(string);
    LeadingWords piece = words;
    const int32_t lastFinal = words.values[words.count - 1];
    do {
        const uint64_t length = std::min(left, pieceLimit(piece));
        left -= length;
        piece.values[piece.count - 1] = left > 0 ? kNotFinal : lastFinal;
        if (!writePiece(target, code, piece, string, length)) return 0;
        string += length;
        code = cgmformat::element::kAppendText;
        piece = {{kNotFinal, 0, 0}, 1};
    } while (left > 0);
    return 1;
}

}  // namespace cgm
