#include "plugin/interchange/text_pieces.h"

#include <algorithm>
#include <cstring>

#include "format/header.h"

namespace cgm {

namespace {

constexpr int32_t kNotFinal = 0;
constexpr uint64_t kStringForm = 3;  // the long form's marker and length word

// The longest piece whose element, with leading words, fits one partition.
uint64_t pieceLimit(const LeadingWords& words) {
    return cgmformat::kMaxPartitionLength - 2 * words.count - kStringForm;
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
        if (!writeTextString(target, code, piece, string, length)) return 0;
        string += length;
        code = cgmformat::element::kAppendText;
        piece = {{kNotFinal, 0, 0}, 1};
    } while (left > 0);
    return 1;
}

}  // namespace cgm
