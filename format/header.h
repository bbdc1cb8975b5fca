// The header words of an element in the binary encoding, packed and
// unpacked in one place.
//
//   short form:  class:4 | id:7 | length:5            (length 0..30)
//   long form:   class:4 | id:7 | 31:5, then more:1 | length:15
//
// In the long form the second word is the length of the first partition;
// while `more` is set, another partition follows, headed by one more such
// word. Every element and partition with an odd length is followed by one
// pad byte, which its length does not count.
#pragma once

#include <cstdint>

#include "format/elements.h"

namespace cgmformat {

inline constexpr uint32_t kLongFormLength = 31;          // length bits of a long-form header
inline constexpr uint32_t kMaxShortFormLength = 30;      // longest data of a short-form header
inline constexpr uint32_t kMaxPartitionLength = 0x7FFF;  // longest data of one partition
inline constexpr uint16_t kMorePartitionsFlag = 0x8000;  // bit 15 of a partition length word

// The first header word: class, id and the 5 length bits (the data length
// up to 30, or kLongFormLength).
constexpr uint16_t packHeaderWord(ElementCode code, uint32_t lengthBits) {
    return static_cast<uint16_t>(((code.elementClass & 0xF) << 12) | ((code.id & 0x7F) << 5) | (lengthBits & 0x1F));
}

struct HeaderWord {
    ElementCode code;
    uint32_t lengthBits;  // 0..30, or kLongFormLength
};

constexpr HeaderWord unpackHeaderWord(uint16_t word) { return {{word >> 12, (word >> 5) & 0x7F}, word & 0x1Fu}; }

// The length word of a long form's partition.
constexpr uint16_t packPartitionWord(uint32_t length, bool more) {
    return static_cast<uint16_t>((more ? kMorePartitionsFlag : 0) | (length & kMaxPartitionLength));
}

struct PartitionWord {
    uint32_t length;
    bool more;
};

constexpr PartitionWord unpackPartitionWord(uint16_t word) {
    return {word & kMaxPartitionLength, (word & kMorePartitionsFlag) != 0};
}

static_assert(packHeaderWord(element::kPolyline, 8) == 0x4028);
static_assert(unpackHeaderWord(0x4028).code == element::kPolyline);
static_assert(packPartitionWord(32764, true) == 0xFFFC);

}  // namespace cgmformat
