// Splits a byte stream into its elements the way a reader would: short and
// long headers, pad bytes, partitions reassembled. For tests that check the
// structure of what a target wrote rather than every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace cgmtest {

struct WalkedElement {
    int elementClass;
    int id;
    size_t offset;              // of the header in the stream
    std::vector<uint8_t> data;  // all partitions joined
    int partitions;
};

// Every element of bytes, or nothing when the stream is not well formed
// (a header or a partition reaching past the end).
inline std::optional<std::vector<WalkedElement>> walkElements(const std::vector<uint8_t>& bytes) {
    std::vector<WalkedElement> elements;
    size_t at = 0;
    auto word = [&bytes](size_t offset) { return static_cast<unsigned>(bytes[offset] << 8 | bytes[offset + 1]); };
    while (at < bytes.size()) {
        if (at + 2 > bytes.size()) return std::nullopt;
        const unsigned header = word(at);
        WalkedElement element{static_cast<int>(header >> 12), static_cast<int>((header >> 5) & 0x7F), at, {}, 0};
        at += 2;
        unsigned length = header & 31;
        bool more = false;
        do {
            if (length == 31 || element.partitions > 0) {
                if (at + 2 > bytes.size()) return std::nullopt;
                const unsigned lengthWord = word(at);
                at += 2;
                more = (lengthWord & 0x8000) != 0;
                length = lengthWord & 0x7FFF;
            }
            if (at + length > bytes.size()) return std::nullopt;
            element.data.insert(element.data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
            ++element.partitions;
        } while (more);
        if (at % 2 == 1 && at < bytes.size()) ++at;  // the pad byte of an odd-length element
        elements.push_back(std::move(element));
    }
    return elements;
}

}  // namespace cgmtest
