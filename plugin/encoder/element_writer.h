// Writes one element of any data length.
//
// Up to 32767 data bytes the element is exactly what putElementHeader and
// putByte/putWord write, with the same hand-over points. Longer elements take
// the partitioned form: a long-form header whose length word has bit 15 set,
// and before each further partition its own length word, bit 15 set on every
// partition but the last. Data is copied in runs that fill the buffer to the
// fill limit before each hand-over, so hand-overs stay at even offsets.
//
// A writer writes exactly the declared length: writing past it, or leaving
// an element short without the target being broken, fails an assertion in
// builds that keep them (every build type but Release).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cgmtarget.h"
#include "format/elements.h"

namespace cgm {

// Partitions other than the last hold this many bytes: even, so that every
// length word starts at an even offset, and a multiple of 4, so that no point
// is split between partitions.
inline constexpr uint32_t kPartitionLength = 32764;

class ElementWriter {
public:
    explicit ElementWriter(CgmTarget* target) : target_(target) {}
    ElementWriter(const ElementWriter&) = delete;
    ElementWriter& operator=(const ElementWriter&) = delete;
    ~ElementWriter();

    // Pads, makes room and writes the header. Returns 1, or 0 on a failed
    // hand-over.
    int begin(cgmformat::ElementCode code, uint32_t length);

    int putByte(int32_t value);
    int putWord(int32_t value);
    int putBytes(const uint8_t* data, size_t count);
    // Each value's low 16 bits, high byte first.
    int putWords(const int32_t* values, size_t count);

private:
    int copyRaw(const uint8_t* data, size_t count);
    int openNextPartition();
    int ensurePartition();
    int ensureRoom();
    uint64_t unwritten() const { return static_cast<uint64_t>(partitionLeft_) + laterLeft_; }

    CgmTarget* target_;
    bool begun_ = false;          // the header is in the stream
    uint32_t partitionLeft_ = 0;  // data bytes left in the current partition
    uint32_t laterLeft_ = 0;      // data bytes of the partitions after it
};

// Whether this build asserts that every element gets its declared length.
bool checksElementLengths();

}  // namespace cgm
