// Text strings under ISO 2022 code extension: graphic sets by designation,
// shifts, and the complete codes of ISO/IEC 10646 switched in and out.
#include "reader/character_sets.h"

#include <iterator>

namespace cgmread {
namespace {

namespace type = character_set_type;

constexpr char32_t kNoCharacter = 0;

// ---- graphic sets ----------------------------------------------------------

// A 96-character set's column 0x20-0x7F as the right half of a Latin-1-like
// code: 0xA0-0xFF.
char32_t latin1(uint8_t column) { return char32_t{column} + 0x80; }

struct Exception {
    uint8_t byte;
    char32_t character;
};

char32_t latin1Except(uint8_t column, const Exception* first, const Exception* last) {
    const auto byte = static_cast<uint8_t>(column + 0x80);
    for (const Exception* at = first; at != last; ++at) {
        if (at->byte == byte) return at->character;
    }
    return byte;
}

// ISO 8859-15: the euro sign and the letters that took eight Latin-1 places.
constexpr Exception kLatin9[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
                                 {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};
char32_t latin9(uint8_t column) { return latin1Except(column, std::begin(kLatin9), std::end(kLatin9)); }

// ISO 8859-9: six Turkish letters in the places of Icelandic ones.
constexpr Exception kLatin5[] = {{0xD0, 0x011E}, {0xDD, 0x0130}, {0xDE, 0x015E},
                                 {0xF0, 0x011F}, {0xFD, 0x0131}, {0xFE, 0x015F}};
char32_t latin5(uint8_t column) { return latin1Except(column, std::begin(kLatin5), std::end(kLatin5)); }

// ISO 8859-5: the Cyrillic letters in Unicode's order from 0xA1 on.
char32_t cyrillic(uint8_t column) {
    const auto byte = static_cast<uint8_t>(column + 0x80);
    if (byte == 0xA0 || byte == 0xAD) return byte;
    if (byte == 0xF0) return 0x2116;  // numero sign
    if (byte == 0xFD) return 0x00A7;  // section sign
    return char32_t{byte} + 0x0360;
}

// ISO 8859-7: the Greek letters and tonos marks from 0xB4 on lie 0x2D0
// below Unicode's, but for three Latin-1 signs among them.
char32_t greek(uint8_t column) {
    const auto byte = static_cast<uint8_t>(column + 0x80);
    if (byte < 0xB4 || byte == 0xB7 || byte == 0xBB || byte == 0xBD) return byte;
    return char32_t{byte} + 0x02D0;
}

char32_t ascii(uint8_t column) { return column; }

using Mapping = char32_t (*)(uint8_t column);

struct GraphicSet {
    int64_t type;
    const char* designation;  // the final byte of its designating escape sequence
    Mapping map;
};

constexpr GraphicSet kGraphicSets[] = {
    {type::k94, "B", ascii},  {type::k96, "A", latin1},   {type::k96, "b", latin9},
    {type::k96, "M", latin5}, {type::k96, "L", cyrillic}, {type::k96, "F", greek},
};

// Sets that this reader does not know read as ASCII (94) or Latin-1 (96).
Mapping mappingOf(int64_t setType, std::string_view designation) {
    for (const GraphicSet& set : kGraphicSets) {
        if (set.type == setType && designation == set.designation) return set.map;
    }
    return setType == type::k96 ? latin1 : ascii;
}

// ---- complete codes --------------------------------------------------------

enum class CompleteCode { None, Utf8, Utf16, Ucs2, Ucs4 };

struct CompleteCodeName {
    char final;  // of ESC % / F (and ESC % G for UTF-8)
    CompleteCode code;
};

constexpr CompleteCodeName kCompleteCodes[] = {
    {'G', CompleteCode::Utf8},  {'H', CompleteCode::Utf8},  {'I', CompleteCode::Utf8}, {'J', CompleteCode::Utf16},
    {'K', CompleteCode::Utf16}, {'L', CompleteCode::Utf16}, {'@', CompleteCode::Ucs2}, {'C', CompleteCode::Ucs2},
    {'E', CompleteCode::Ucs2},  {'A', CompleteCode::Ucs4},  {'D', CompleteCode::Ucs4}, {'F', CompleteCode::Ucs4},
};

CompleteCode completeCodeOf(std::string_view designation) {
    if (designation.starts_with("%/")) designation.remove_prefix(2);
    if (designation.starts_with("%")) designation.remove_prefix(1);
    if (designation.size() != 1) return CompleteCode::Utf8;
    for (const CompleteCodeName& name : kCompleteCodes) {
        if (name.final == designation[0]) return name.code;
    }
    return CompleteCode::Utf8;
}

// ---- the string ------------------------------------------------------------

struct Designated {
    int64_t type = type::k94;
    Mapping map = ascii;
};

Designated designatedOf(const TextCoding& coding, int64_t index) {
    if (index < 1 || index > static_cast<int64_t>(coding.sets.size())) return {};
    const CharacterSet& set = coding.sets[static_cast<size_t>(index - 1)];
    return {set.type, mappingOf(set.type, set.designation)};
}

using namespace std::string_view_literals;

// ESC % @ in code units of 1, 2 and 4 bytes, by the unit's size.
constexpr std::string_view kReturns[] = {""sv, "\x1B%@"sv, "\0\x1B\0%\0@"sv, ""sv, "\0\0\0\x1B\0\0\0%\0\0\0@"sv};

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kShiftOut = 0x0E;
constexpr uint8_t kShiftIn = 0x0F;

class StringReader {
public:
    StringReader(std::string_view bytes, const TextCoding& coding) : bytes_(bytes) {
        g0_ = designatedOf(coding, coding.index);
        g1_ = designatedOf(coding, coding.alternate);
        const int64_t index = coding.index;
        if (index >= 1 && index <= static_cast<int64_t>(coding.sets.size()) &&
            coding.sets[static_cast<size_t>(index - 1)].type == type::kCompleteCode) {
            complete_ = completeCodeOf(coding.sets[static_cast<size_t>(index - 1)].designation);
        }
    }

    std::u32string read() {
        while (at_ < bytes_.size()) {
            if (complete_ == CompleteCode::None) {
                readGraphic();
            } else {
                readComplete();
            }
        }
        return characters_;
    }

private:
    uint8_t byte(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
    bool startsWith(std::string_view text) const { return bytes_.substr(at_).starts_with(text); }

    void readGraphic() {
        const uint8_t b = byte(at_++);
        if (b == kEscape) return readEscape();
        if (b == kShiftOut) {
            shifted_ = true;
        } else if (b == kShiftIn) {
            shifted_ = false;
        } else if (b >= 0xA0) {
            put(g1_.type == type::k94 ? kNoCharacter : g1_.map(static_cast<uint8_t>(b - 0x80)), b);
        } else if (b > 0x20 && b < 0x7F) {
            put((shifted_ ? g1_ : g0_).map(b), b);
        } else if ((b == 0x20 || b == 0x7F) && shifted_ && g1_.type == type::k96) {
            put(g1_.map(b), b);
        } else {
            put(b, b);
        }
    }

    // ESC, intermediates 0x20-0x2F, a final byte 0x30-0x7E.
    void readEscape() {
        const size_t start = at_;
        while (at_ < bytes_.size() && byte(at_) >= 0x20 && byte(at_) <= 0x2F) ++at_;
        if (at_ >= bytes_.size()) return;
        const std::string_view intermediates = bytes_.substr(start, at_ - start);
        const std::string_view final = bytes_.substr(at_++, 1);
        if (intermediates == "%/" || (intermediates == "%" && final == "G")) {
            complete_ = completeCodeOf(final);
        } else if (intermediates == "(") {
            g0_ = {type::k94, mappingOf(type::k94, final)};
        } else if (intermediates == ")") {
            g1_ = {type::k94, mappingOf(type::k94, final)};
        } else if (intermediates == "-") {
            g1_ = {type::k96, mappingOf(type::k96, final)};
        } else if (intermediates == ",") {
            g0_ = {type::k96, mappingOf(type::k96, final)};
        }
    }

    // ESC % @ returns from a complete code: as bytes in UTF-8, as code units
    // in the others.
    bool readReturn(size_t unit) {
        const std::string_view pattern = kReturns[unit];
        if (!startsWith(pattern)) return false;
        at_ += pattern.size();
        complete_ = CompleteCode::None;
        return true;
    }

    void readComplete() {
        switch (complete_) {
            case CompleteCode::Utf8:
                if (!readReturn(1)) readUtf8();
                break;
            case CompleteCode::Utf16:
                if (!readReturn(2)) readUtf16();
                break;
            case CompleteCode::Ucs2:
                if (!readReturn(2)) readUnits(2);
                break;
            case CompleteCode::Ucs4:
                if (!readReturn(4)) readUnits(4);
                break;
            case CompleteCode::None: break;
        }
    }

    // The bytes of the UTF-8 sequence that the lead byte opens; 0 when it
    // opens none.
    static int utf8Length(uint8_t lead) {
        if (lead < 0x80) return 1;
        if (lead < 0xC2) return 0;
        if (lead < 0xE0) return 2;
        if (lead < 0xF0) return 3;
        return lead < 0xF5 ? 4 : 0;
    }

    void readUtf8() {
        const uint8_t lead = byte(at_);
        const int length = utf8Length(lead);
        char32_t character = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && at_ + static_cast<size_t>(length) <= bytes_.size();
        for (int i = 1; valid && i < length; ++i) {
            const uint8_t next = byte(at_ + static_cast<size_t>(i));
            valid = (next & 0xC0) == 0x80;
            character = character << 6 | (next & 0x3F);
        }
        if (!valid) {
            put(lead, lead);
            ++at_;
            return;
        }
        // An overlong form, a surrogate or a value past U+10FFFF is no
        // character: it stands as the replacement character.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (character < kLeast[length] || (character >= 0xD800 && character < 0xE000) || character > 0x10FFFF)
            character = 0xFFFD;
        put(character, lead);
        at_ += static_cast<size_t>(length);
    }

    bool readUnit(size_t size, char32_t& unit) {
        if (at_ + size > bytes_.size()) return false;
        unit = 0;
        for (size_t i = 0; i < size; ++i) unit = unit << 8 | byte(at_ + i);
        at_ += size;
        return true;
    }

    void readUnits(size_t size) {
        char32_t unit = 0;
        if (!readUnit(size, unit)) return readLeftOver();
        put(unit <= 0x10FFFF ? unit : 0xFFFD, 0);
    }

    void readUtf16() {
        char32_t high = 0;
        if (!readUnit(2, high)) return readLeftOver();
        const bool pair =
            high >= 0xD800 && high < 0xDC00 && at_ + 2 <= bytes_.size() && byte(at_) >= 0xDC && byte(at_) < 0xE0;
        char32_t low = 0;
        if (pair && readUnit(2, low)) return put(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00), 0);
        put(high >= 0xD800 && high < 0xE000 ? 0xFFFD : high, 0);
    }

    // Bytes too few for a code unit: each stays itself.
    void readLeftOver() {
        for (; at_ < bytes_.size(); ++at_) put(byte(at_), byte(at_));
    }

    void put(char32_t character, uint8_t byte) { characters_.push_back(character == kNoCharacter ? byte : character); }

    std::string_view bytes_;
    size_t at_ = 0;
    Designated g0_;
    Designated g1_;
    bool shifted_ = false;
    CompleteCode complete_ = CompleteCode::None;
    std::u32string characters_;
};

}  // namespace

std::u32string decodeCharacters(std::string_view bytes, const TextCoding& coding) {
    return StringReader(bytes, coding).read();
}

bool sameAsLatin1(std::string_view bytes, const std::u32string& characters) {
    if (bytes.size() != characters.size()) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (characters[i] != static_cast<unsigned char>(bytes[i])) return false;
    }
    return true;
}

}  // namespace cgmread
