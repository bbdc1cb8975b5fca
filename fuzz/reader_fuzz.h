// The decoder's fuzz check, shared by the libFuzzer target (reader_fuzz.cpp)
// and the ordinary test suite, which replays the seed corpus and every
// minimised crasher through it (tests/reader_fuzz_replay_test.cpp).
//
// For any input: walking, decoding, listing, validating and the strict and
// profile checks stay inside the input and end; element offsets only grow; when the framing had no
// problem, writing the elements back in the plain form and walking that
// again gives the same elements; and an input that validates without
// problems was walked to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <vector>

#include "format/header.h"
#include "reader/decoder.h"
#include "reader/listing.h"
#include "reader/profile_checks.h"
#include "reader/strict_checks.h"
#include "reader/validator.h"

namespace cgmfuzz {

inline void require(bool condition) {
    if (!condition) std::abort();
}

inline void putWord(std::vector<uint8_t>& out, unsigned word) {
    out.push_back(static_cast<uint8_t>(word >> 8));
    out.push_back(static_cast<uint8_t>(word));
}

// An element in the plain form: short or long header, partitions of 32766
// bytes (even, so every length word stays at an even offset), pad byte.
inline void putElement(std::vector<uint8_t>& out, const cgmread::RawElement& element) {
    constexpr size_t kPartition = 32766;
    const size_t length = element.data.size();
    if (length <= cgmformat::kMaxShortFormLength) {
        putWord(out, cgmformat::packHeaderWord(element.code(), static_cast<uint32_t>(length)));
        out.insert(out.end(), element.data.begin(), element.data.end());
    } else {
        putWord(out, cgmformat::packHeaderWord(element.code(), cgmformat::kLongFormLength));
        size_t done = 0;
        do {
            const size_t part = length - done > cgmformat::kMaxPartitionLength ? kPartition : length - done;
            const bool more = done + part < length;
            putWord(out, cgmformat::packPartitionWord(static_cast<uint32_t>(part), more));
            out.insert(out.end(), element.data.begin() + static_cast<std::ptrdiff_t>(done),
                       element.data.begin() + static_cast<std::ptrdiff_t>(done + part));
            done += part;
        } while (done < length);
    }
    if (length % 2 == 1) out.push_back(0);
}

inline void checkRewrittenWalk(const std::vector<cgmread::RawElement>& elements) {
    std::vector<uint8_t> rewritten;
    for (const cgmread::RawElement& element : elements) putElement(rewritten, element);
    cgmread::ElementWalker walker(rewritten);
    cgmread::RawElement again;
    size_t index = 0;
    while (walker.next(again)) {
        require(index < elements.size());
        const cgmread::RawElement& original = elements[index++];
        require(again.elementClass == original.elementClass && again.id == original.id && again.data == original.data);
    }
    require(index == elements.size() && walker.problems().empty());
}

inline int fuzzReaderInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    cgmread::Decoder decoder(input, cgmread::DecoderOptions{size_t{1} << 12});
    std::vector<cgmread::RawElement> elements;
    std::ostringstream listing;
    size_t previousEnd = 0;
    cgmread::Element element;
    while (decoder.next(element)) {
        require(element.offset() >= previousEnd && element.offset() + 2 <= element.raw.end && element.raw.end <= size);
        previousEnd = element.raw.end;
        for (const cgmread::Problem& problem : element.problems) require(problem.offset == element.offset());
        listing << cgmread::listElement(element, {true, false, true}) << '\n';
        elements.push_back(std::move(element.raw));
    }
    for (const cgmread::Problem& problem : decoder.framingProblems()) require(problem.offset <= size);
    if (decoder.framingProblems().empty()) checkRewrittenWalk(elements);

    const std::vector<cgmread::Problem> problems = cgmread::validate(input);
    for (const cgmread::Problem& problem : problems) require(problem.offset <= size && !problem.message.empty());
    if (problems.empty()) require(!decoder.broken() && decoder.position() >= size);
    require(cgmread::writeListing(listing, input, {true, true, false}) == !decoder.broken());
    // The strict and profile checks stay inside the input too.
    for (const cgmread::Problem& problem : cgmread::checkStrictly(input).interchange) require(problem.offset <= size);
    for (const cgmread::Profile profile : {cgmread::Profile::WebCgm, cgmread::Profile::S1000d, cgmread::Profile::Ata}) {
        const cgmread::ProfileReport report = cgmread::checkProfile(input, profile, "fuzz");
        for (const cgmread::Problem& problem : report.problems) require(problem.offset <= size);
        for (const cgmread::Problem& problem : report.warnings) require(problem.offset <= size);
    }
    return 0;
}

}  // namespace cgmfuzz
