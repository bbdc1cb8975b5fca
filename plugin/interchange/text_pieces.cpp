#include "plugin/interchange/text_pieces.h"

#include <algorithm>
#include <cstring>

#include "format/enumerations.h"
#include "format/header.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/failure.h"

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

}  // namespace

int putTextPiece(CgmTarget* target, cgmformat::ElementCode code, const LeadingWords& words, const char* string,
                 uint64_t length) {
    if (length <= kLongestShortForm) return writeShortFormText(target, code, words, string, length);
    return writeTextString(target, code, words, string, length);
}

namespace {

uint64_t textCheck(cgmformat::ElementCode code, const LeadingWords& words, const char* string, uint64_t length) {
    ObjectCheck check;
    check.addValue(code.id);
    check.add(words.values, sizeof(int32_t) * words.count);
    check.add(string, static_cast<size_t>(length));
    return check.value();
}

}  // namespace

// A text that failed before one of its pieces is remembered with the bytes
// of its string already out; sent again, it goes on with an APPEND TEXT
// piece from there.
int putTextInPieces(CgmTarget* target, const DrawObject* object, cgmformat::ElementCode code, const LeadingWords& words,
                    const char* string) {
    const uint64_t length = std::strlen(string);
    const auto check = [&] { return textCheck(code, words, string, length); };
    const auto done =
        static_cast<uint64_t>(isUnfinishedObject(target, object) ? resumePoint(target, object, check()) : 0);
    if (done == 0) forgetUnfinishedObject(target);
    const LeadingWords continuation = {{kNotFinal, 0, 0}, 1};
    LeadingWords piece = done == 0 ? words : continuation;
    cgmformat::ElementCode pieceCode = done == 0 ? code : cgmformat::element::kAppendText;
    const int32_t lastFinal = words.values[words.count - 1];
    uint64_t written = done;
    do {
        const uint64_t pieceLength = std::min(length - written, pieceLimit(piece));
        const bool last = written + pieceLength == length;
        piece.values[piece.count - 1] = last ? lastFinal : kNotFinal;
        if (!putTextPiece(target, pieceCode, piece, string + written, pieceLength)) {
            return written == 0 ? 0 : rememberUnfinishedObject(target, object, check(), static_cast<int64_t>(written));
        }
        written += pieceLength;
        pieceCode = cgmformat::element::kAppendText;
        piece = continuation;
    } while (written < length);
    forgetUnfinishedObject(target);
    return 1;
}

}  // namespace cgm
