// Bounded big-endian reads over an element's data, for the decoder. Every
// read checks what is left and fails, reading nothing, when it would pass
// the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace cgmread {

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    size_t remaining() const { return data_.size() - position_; }
    size_t position() const { return position_; }

    // bits is 8, 16, 24, 32 or 64.
    bool readUnsigned(int bits, uint64_t& value) {
        const size_t bytes = static_cast<size_t>(bits) / 8;
        if (bytes == 0 || bytes > 8 || remaining() < bytes) return false;
        value = 0;
        for (size_t i = 0; i < bytes; ++i) value = value << 8 | data_[position_ + i];
        position_ += bytes;
        return true;
    }

    bool readSigned(int bits, int64_t& value) {
        uint64_t raw = 0;
        if (!readUnsigned(bits, raw)) return false;
        if (bits < 64 && (raw >> (bits - 1)) != 0) raw |= ~uint64_t{0} << bits;  // extend the sign
        value = static_cast<int64_t>(raw);
        return true;
    }

    bool readBytes(size_t count, std::string& out) {
        if (remaining() < count) return false;
        out.append(reinterpret_cast<const char*>(data_.data() + position_), count);
        position_ += count;
        return true;
    }

    // The rest of the data, not consumed.
    std::span<const uint8_t> rest() const { return data_.subspan(position_); }
    // Goes back to a position read before.
    void rewind(size_t position) { position_ = position < position_ ? position : position_; }

private:
    std::span<const uint8_t> data_;
    size_t position_ = 0;
};

// Reads values of 1 to 32 bits packed from the most significant bit on.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

    size_t bitsLeft() const {
        const size_t total = data_.size() * 8;
        return bit_ >= total ? 0 : total - bit_;
    }

    bool read(int bits, uint32_t& value) {
        if (bits <= 0 || bits > 32 || bitsLeft() < static_cast<size_t>(bits)) return false;
        uint64_t result = 0;
        for (int left = bits; left > 0;) {
            const size_t byte = bit_ / 8;
            const int used = static_cast<int>(bit_ % 8);
            const int take = left < 8 - used ? left : 8 - used;
            const unsigned chunk = (data_[byte] >> (8 - used - take)) & ((1u << take) - 1);
            result = result << take | chunk;
            left -= take;
            bit_ += static_cast<size_t>(take);
        }
        value = static_cast<uint32_t>(result);
        return true;
    }

    // Moves to the next 16-bit boundary (rows of cells start on one).
    void alignToWord() { bit_ = (bit_ + 15) / 16 * 16; }
    size_t bytePosition() const { return (bit_ + 7) / 8; }

private:
    std::span<const uint8_t> data_;
    size_t bit_ = 0;
};

}  // namespace cgmread
