// The characters of a metafile's text strings. CHARACTER SET LIST names the
// sets (94- and 96-character sets by their designating final byte, complete
// codes such as UTF-8 and UTF-16 by theirs); CHARACTER SET INDEX puts one
// in G0 and ALTERNATE CHARACTER SET INDEX one in G1. In a string, bytes
// 0x21-0x7E are characters of the set invoked (G0, or G1 after a shift out,
// 0x0E, until a shift in, 0x0F), bytes 0xA0-0xFF characters of G1 (the
// 8-bit codings' right half), and escape sequences designate other sets or
// switch to a complete code and back (ESC % / F, ESC % G, ESC % @). A
// complete code in G0 reads the whole string. Standard library only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/enumerations.h"

namespace cgmread {

namespace character_set_type = cgmformat::character_set_type;

struct CharacterSet {
    int64_t type = character_set_type::k94;
    std::string designation;  // "B" ASCII, "A" the Latin-1 right half, "I" UTF-8
    bool operator==(const CharacterSet&) const = default;
};

// The text declarations in force: the CHARACTER SET LIST and the two indexes.
struct TextCoding {
    const std::vector<CharacterSet>& sets;  // CHARACTER SET LIST
    int64_t index = 1;                      // CHARACTER SET INDEX, from 1
    int64_t alternate = 1;                  // ALTERNATE CHARACTER SET INDEX, from 1
};

// The string's characters. A byte that no set in force gives a character
// (a control, a right-half byte under a 94-character set) stays itself: so
// Latin-1 is what the bytes of a metafile that declares nothing mean.
std::u32string decodeCharacters(std::string_view bytes, const TextCoding& coding);

// True when the characters are what the bytes read as Latin-1 would be.
bool sameAsLatin1(std::string_view bytes, const std::u32string& characters);

}  // namespace cgmread
