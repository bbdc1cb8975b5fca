// The elements of a byte stream as the reader's walker splits them (short
// and long headers, pad bytes, partitions joined), for tests that check the
// structure of what a target wrote rather than every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "format/elements.h"
#include "reader/decoder.h"

namespace cgmtest {

struct WalkedElement {
    int elementClass;
    int id;
    size_t offset;              // of the header in the stream
    std::vector<uint8_t> data;  // all partitions joined
    int partitions;

    cgmformat::ElementCode code() const { return {elementClass, id}; }
};

// Every element of bytes, or nothing when the stream is not well formed
// (a header or a partition reaching past the end).
inline std::optional<std::vector<WalkedElement>> walkElements(const std::vector<uint8_t>& bytes) {
    std::vector<WalkedElement> elements;
    cgmread::ElementWalker walker(bytes);
    cgmread::RawElement raw;
    while (walker.next(raw)) {
        elements.push_back({raw.elementClass, raw.id, raw.offset, std::move(raw.data), raw.partitions});
    }
    if (walker.broken()) return std::nullopt;
    return elements;
}

}  // namespace cgmtest
