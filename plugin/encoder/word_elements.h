// Short elements whose parameters are 16-bit integers, and the private
// APPLICATION DATA records, shared by the attribute and primitive handlers.
//
// The header reserves room for the whole element, so the parameters are
// copied in behind it without a capacity test: the bytes and the hand-over
// points are those of putElementHeader followed by one putWord per value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cgmtarget.h"
#include "format/private_records.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/profile.h"

namespace cgm {

// The low 16 bits of each value, high byte first, at out.
template <size_t N>
inline void storeWords(uint8_t* out, const int32_t (&values)[N]) {
    for (size_t i = 0; i < N; ++i) {
        const auto bits = static_cast<uint32_t>(values[i]);
        out[2 * i] = static_cast<uint8_t>(bits >> 8);
        out[2 * i + 1] = static_cast<uint8_t>(bits);
    }
}

// One element of N 16-bit parameters, data length 2 × N.
template <size_t N>
inline int putWordElement(CgmTarget* target, ElementCode code, const int32_t (&values)[N]) {
    static_assert(2 * N <= kMaxDirectLength, "the parameters are copied in behind the header");
    if (!putElementHeader(target, code, 2 * N)) return 0;
    storeWords(bufferTail(target), values);
    target->bufferUsed += static_cast<int32_t>(2 * N);
    return 1;
}

// APPLICATION DATA: class 7, id 2. A private record: the kind byte, then each
// value as a 16-bit integer; the odd data length 1 + 2 × N leaves the pad byte
// to the next header. The interchange profile writes none.
template <int Kind, size_t N>
inline int putPrivateRecord(CgmTarget* target, const int32_t (&values)[N]) {
    static_assert(1 + 2 * N == cgmformat::recordLength(Kind), "the record's layout in the vocabulary");
    if (!writesPrivateRecords(target)) return 1;
    if (!putElementHeader(target, element::kApplicationData, 1 + 2 * N)) return 0;
    uint8_t* out = bufferTail(target);
    out[0] = static_cast<uint8_t>(Kind);
    storeWords(out + 1, values);
    target->bufferUsed += static_cast<int32_t>(1 + 2 * N);
    return 1;
}

}  // namespace cgm
