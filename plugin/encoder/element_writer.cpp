/*
 * Streams one element through the target's buffer, splitting data too long for a single length
 * word into partitions. begin has to succeed first, because it sets the two counters that the put
 * calls draw down. Bytes and single words go through putBytes, while putWords packs whole runs
 * straight into the buffer and falls back to putWord at a boundary. A refused hand-over after the
 * header breaks the target, and the 0 travels up through the calls.
 */
#include "plugin/encoder/element_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "plugin/encoder/buffer.h"
#include "plugin/encoder/failure.h"
#include "plugin/encoder/word_packing.h"

namespace cgm {

namespace {

uint32_t firstPartition(uint32_t length) { return std::min(length, kPartitionLength); }

}  // namespace

bool checksElementLengths() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

// Every failure after the header breaks the target, so an element left
// short on a target that still takes objects is a handler's fault.
ElementWriter::~ElementWriter() { assert(!begun_ || isBroken(target_) || unwritten() == 0); }

int ElementWriter::begin(ElementCode code, uint32_t length) {
    if (length <= kMaxUnpartitioned) {
        partitionLeft_ = length;
        laterLeft_ = 0;
        begun_ = putElementHeader(target_, code, length) != 0;
        return begun_ ? 1 : 0;
    }
    // An odd-length predecessor gets its pad byte before the flush, so that this header starts at
    // an even offset of the stream.
    if (target_->bufferUsed & 1) target_->buffer[target_->bufferUsed++] = 0;
    if (!flushBuffer(target_)) return 0;
    partitionLeft_ = firstPartition(length);
    // A length of 70000 gives 32764 now and 37236 later, which openNextPartition takes as 32764
    // and a last 4472.
    laterLeft_ = length - partitionLeft_;
    uint8_t* out = target_->buffer;
    storeWord(out, cgmformat::packHeaderWord(code, cgmformat::kLongFormLength));
    storeWord(out + 2, cgmformat::packPartitionWord(partitionLeft_, true));
    target_->bufferUsed = 4;
    begun_ = true;
    return 1;
}

// Every hand-over after the header lies inside the element: refused, it
// leaves the element cut short.
int ElementWriter::ensureRoom() {
    if (target_->bufferUsed < kFillLimit || flushBuffer(target_)) return 1;
    return breakTarget(target_, CGM_FAILURE_BROKEN_ELEMENT);
}

int ElementWriter::copyRaw(const uint8_t* data, size_t count) {
    while (count > 0) {
        if (!ensureRoom()) return 0;
        const size_t room = static_cast<size_t>(kFillLimit - target_->bufferUsed);
        const size_t run = std::min(count, room);
        std::memcpy(bufferTail(target_), data, run);
        target_->bufferUsed += static_cast<int32_t>(run);
        data += run;
        count -= run;
    }
    return 1;
}

int ElementWriter::openNextPartition() {
    const uint32_t length = std::min(laterLeft_, kPartitionLength);
    // Subtracted before the flag is computed: the last partition finds 0 left and gets bit 15
    // clear.
    laterLeft_ -= length;
    uint8_t bytes[2];
    storeWord(bytes, cgmformat::packPartitionWord(length, laterLeft_ > 0));
    // Goes through copyRaw because putBytes would count the length word as element data.
    if (!copyRaw(bytes, 2)) {
        laterLeft_ += length;
        return 0;
    }
    partitionLeft_ = length;
    return 1;
}

int ElementWriter::ensurePartition() {
    // Opening waits for more data, so a full last partition is followed by no further length word.
    if (partitionLeft_ == 0 && laterLeft_ > 0) return openNextPartition();
    return 1;
}

int ElementWriter::putBytes(const uint8_t* data, size_t count) {
    assert(count <= unwritten() && "bytes past the element's declared length");
    while (count > 0) {
        if (!ensurePartition()) return 0;
        const size_t run = std::min<size_t>(count, partitionLeft_ == 0 ? count : partitionLeft_);
        if (!copyRaw(data, run)) return 0;
        partitionLeft_ -= static_cast<uint32_t>(std::min<size_t>(run, partitionLeft_));
        data += run;
        count -= run;
    }
    return 1;
}

int ElementWriter::putByte(int32_t value) {
    const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    return putBytes(&byte, 1);
}

int ElementWriter::putWord(int32_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)};
    return putBytes(bytes, 2);
}

int ElementWriter::putWords(const int32_t* values, size_t count) {
    assert(2 * static_cast<uint64_t>(count) <= unwritten() && "words past the element's declared length");
    const PackWordsFn pack = packWords();
    while (count > 0) {
        // The partition comes first because its length word takes buffer space; the room is
        // measured after it.
        if (!ensurePartition() || !ensureRoom()) return 0;
        const size_t room = static_cast<size_t>(kFillLimit - target_->bufferUsed);
        const size_t partitionWords = partitionLeft_ == 0 ? count : partitionLeft_ / 2;
        const size_t run = std::min({count, room / 2, partitionWords});
        // With one byte of room, room / 2 is 0: putWord stores the high byte, hands over, then
        // stores the low byte. With one byte left in the partition, the next length word falls
        // between the two.
        if (run == 0) {
            // A word that straddles the fill limit or a partition boundary.
            if (!putWord(*values)) return 0;
            ++values;
            --count;
            continue;
        }
        pack(bufferTail(target_), values, run);
        target_->bufferUsed += static_cast<int32_t>(2 * run);
        if (partitionLeft_ != 0) partitionLeft_ -= static_cast<uint32_t>(2 * run);
        values += run;
        count -= run;
    }
    return 1;
}

}  // namespace cgm
