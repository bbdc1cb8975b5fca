#include "plugin/encoder/buffer.h"

#include <cmath>
#include <cstring>

#include "plugin/encoder/failure.h"

namespace cgm {

namespace {

// Makes room for n more bytes of an element already begun, handing the
// pending bytes over when needed. A refusal here leaves that element cut
// short in the stream.
int reserve(CgmTarget* target, uint32_t n) {
    if (static_cast<uint64_t>(target->bufferUsed) + n <= kFillLimit || flushBuffer(target)) return 1;
    return breakTarget(target, CGM_FAILURE_BROKEN_ELEMENT);
}

}  // namespace

int flushBuffer(CgmTarget* target) {
    // An empty buffer has nothing to hand over; a zero-length write would
    // only give a sink the chance to report a failure for nothing.
    if (target->bufferUsed == 0) return 1;
    OutputSink* sink = target->sink;
    if (sink->writeOutput(sink, target->buffer, static_cast<size_t>(target->bufferUsed)) == 0) {
        return noteFailure(target, CGM_FAILURE_REFUSED_HAND_OVER);
    }
    target->bufferUsed = 0;
    return 1;
}

int putByte(CgmTarget* target, int32_t value) {
    if (!reserve(target, 1)) return 0;
    target->buffer[target->bufferUsed++] = static_cast<uint8_t>(value & 0xFF);
    return 1;
}

int putWord(CgmTarget* target, int32_t value) {
    if (!reserve(target, 2)) return 0;
    uint8_t* out = bufferTail(target);
    out[0] = static_cast<uint8_t>((value >> 8) & 0xFF);
    out[1] = static_cast<uint8_t>(value & 0xFF);
    target->bufferUsed += 2;
    return 1;
}

int putFixed(CgmTarget* target, double value) {
    // Its element's header is already out.
    if (std::fabs(value) > 32767.0 || std::isnan(value)) return breakTarget(target, CGM_FAILURE_BROKEN_ELEMENT);
    if (!reserve(target, 4)) return 0;
    const double whole = std::floor(value);
    const auto wholeBits = static_cast<int32_t>(whole);
    const auto fraction = static_cast<int32_t>((value - whole) * 65536.0);
    uint8_t* out = bufferTail(target);
    out[0] = static_cast<uint8_t>((wholeBits >> 8) & 0xFF);
    out[1] = static_cast<uint8_t>(wholeBits & 0xFF);
    out[2] = static_cast<uint8_t>((fraction >> 8) & 0xFF);
    out[3] = static_cast<uint8_t>(fraction & 0xFF);
    target->bufferUsed += 4;
    return 1;
}

int putFloat(CgmTarget* target, float value) {
    if (!reserve(target, 4)) return 0;
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t* out = bufferTail(target);
    for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<uint8_t>((bits >> shift) & 0xFF);
    target->bufferUsed += 4;
    return 1;
}

int reserveElements(CgmTarget* target, uint32_t span) {
    // The pad byte of the previous odd-length element: an odd bufferUsed is
    // at most 20479, so it always fits.
    if (target->bufferUsed & 1) target->buffer[target->bufferUsed++] = 0;
    if (static_cast<uint64_t>(target->bufferUsed) + span > kFillLimit) return flushBuffer(target);
    return 1;
}

int putElementHeader(CgmTarget* target, ElementCode code, uint32_t length) {
    // Room for the longest header and all of the data.
    if (!reserveElements(target, length + 4)) return 0;
    uint8_t* out = bufferTail(target);
    const bool shortForm = length <= cgmformat::kMaxShortFormLength;
    storeWord(out, cgmformat::packHeaderWord(code, shortForm ? length : cgmformat::kLongFormLength));
    if (shortForm) {
        target->bufferUsed += 2;
    } else {
        storeWord(out + 2, cgmformat::packPartitionWord(length, false));
        target->bufferUsed += 4;
    }
    return 1;
}

size_t shortStringLength(const char* text) {
    const size_t n = std::strlen(text);
    return n > 254 ? 254 : n;
}

void appendShortString(CgmTarget* target, const char* text) {
    const size_t n = shortStringLength(text);
    uint8_t* out = bufferTail(target);
    out[0] = static_cast<uint8_t>(n);
    std::memcpy(out + 1, text, n);
    target->bufferUsed += static_cast<int32_t>(n + 1);
}

void appendLongString(CgmTarget* target, const uint8_t* text, uint32_t length) {
    uint8_t* out = bufferTail(target);
    out[0] = 255;
    out[1] = static_cast<uint8_t>((length >> 8) & 0x7F);
    out[2] = static_cast<uint8_t>(length & 0xFF);
    std::memcpy(out + 3, text, length);
    target->bufferUsed += static_cast<int32_t>(length + kLongStringHeader);
}

}  // namespace cgm
