// The output buffer and the parameter forms of the binary encoding.
//
// Every byte of a metafile passes through the target's buffer. Element data
// is appended behind a header; the pending bytes go to the sink whenever the
// next append would pass the fill limit, and once at the end of the picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cgmtarget.h"
#include "format/elements.h"
#include "format/header.h"

namespace cgm {

// The plug-in names every element it writes by its standard name.
namespace element = cgmformat::element;
using cgmformat::ElementCode;

inline constexpr int32_t kFillLimit = 20480;                                   // 0x5000: bytes before a hand-over
inline constexpr size_t kBufferSize = 20496;                                   // slack for a copied terminating NUL
inline constexpr uint32_t kMaxDirectLength = kFillLimit - 4;                   // data a caller may copy in directly
inline constexpr uint32_t kMaxUnpartitioned = cgmformat::kMaxPartitionLength;  // longest length word without the flag

// Every operation returns 1 on success and 0 on failure. A failed hand-over
// leaves the pending bytes where they were, to be offered again.
int flushBuffer(CgmTarget* target);
int putByte(CgmTarget* target, int32_t value);
int putWord(CgmTarget* target, int32_t value);
int putFixed(CgmTarget* target, double value);
// A 32-bit IEEE 754 floating-point real, most significant byte first.
int putFloat(CgmTarget* target, float value);

// Writes the pad byte of the previous odd-length element and makes room for
// span bytes, handing the pending bytes over first when they would pass the
// fill limit. A group of short elements that one cache stands for reserves
// the span that the last header's own test asks for (elementRunSpan), so
// that the group reaches the buffer whole or not at all.
int reserveElements(CgmTarget* target, uint32_t span);

// The span to reserve for short elements of these data lengths, written one
// after the other: everything up to the last header, then its data and the 4
// bytes that putElementHeader tests for.
template <size_t N>
constexpr uint32_t elementRunSpan(const uint32_t (&lengths)[N]) {
    uint32_t offset = 0;
    for (size_t i = 0; i + 1 < N; ++i)
        offset += (lengths[i] <= cgmformat::kMaxShortFormLength ? 2 : 4) + lengths[i] + (lengths[i] & 1);
    return offset + lengths[N - 1] + 4;
}

// Writes the pad byte of the previous odd-length element, makes room for the
// whole element and appends its header. For a length of at most 32767. An
// element of any length goes through ElementWriter instead.
int putElementHeader(CgmTarget* target, ElementCode code, uint32_t length);

// Bytes appended straight after a header (the direct-append contract).
inline uint8_t* bufferTail(CgmTarget* target) { return target->buffer + target->bufferUsed; }

// A header or length word at out, high byte first.
inline void storeWord(uint8_t* out, uint16_t word) {
    out[0] = static_cast<uint8_t>(word >> 8);
    out[1] = static_cast<uint8_t>(word);
}

// Short string form: count byte (at most 254) and the text, cut to 254 bytes.
// Returns the number of text bytes the form holds.
size_t shortStringLength(const char* text);
void appendShortString(CgmTarget* target, const char* text);

// Long string form: 255, the 15-bit length, the text; n + 3 bytes in all.
inline constexpr uint32_t kLongStringHeader = 3;
inline constexpr uint32_t kMaxStringSegment = 32767;
void appendLongString(CgmTarget* target, const uint8_t* text, uint32_t length);

}  // namespace cgm
