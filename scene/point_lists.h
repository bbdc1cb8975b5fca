// The "points" lists of a scene, packed before the JSON parser sees them.
//
// A point list is most of a large scene, and a general JSON parser spends
// far more on each "[x, y]" than the pair is worth. One linear pass finds
// every "points" member whose value is a non-empty array of pairs of 32-bit
// integers, written in plain JSON (no fraction, exponent or leading zero),
// packs its pairs 8 bytes a point and leaves the number 0 in its place in a
// copy of the text. Lists of any other shape stay in the text untouched, for
// the parser to read as it always did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cgmscene {

struct PackedPointLists {
    // False when the text has a member name with an escape in it, which the
    // pass cannot match with the parser's names: parse the text as it stands.
    bool usable = true;
    std::string text;  // the scene text with every packed list replaced by 0
    // One entry per "points" member in text order: the index of its packed
    // list in lists, or kNotPacked.
    std::vector<size_t> members;
    std::vector<std::vector<uint8_t>> lists;  // native-endian int32 pairs
};

constexpr size_t kNotPacked = static_cast<size_t>(-1);

PackedPointLists packPointLists(std::string_view text);

}  // namespace cgmscene
