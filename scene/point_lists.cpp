#include "scene/point_lists.h"

#include <cstring>
#include <limits>

namespace cgmscene {

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* p, const char* end) {
    while (p < end && isJsonSpace(*p)) ++p;
    return p;
}

// One integer in JSON's plain form that fits 32 bits; anything else (a
// fraction, an exponent, a leading zero, more digits) is left to the parser.
const char* readWord(const char* p, const char* end, int32_t& word) {
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    if (p == end || !isDigit(*p)) return nullptr;
    int64_t value = 0;
    if (*p == '0') {
        ++p;
    } else {
        for (int digits = 0; p < end && isDigit(*p); ++p) {
            if (++digits > 10) return nullptr;
            value = value * 10 + (*p - '0');
        }
    }
    if (p < end && (isDigit(*p) || *p == '.' || *p == 'e' || *p == 'E')) return nullptr;
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return nullptr;
    word = static_cast<int32_t>(value);
    return p;
}

const char* expect(const char* p, const char* end, char c) {
    p = skipSpace(p, end);
    return p < end && *p == c ? p + 1 : nullptr;
}

// "[x, y]" at p, appended to pairs.
const char* readPair(const char* p, const char* end, std::vector<uint8_t>& pairs) {
    int32_t pair[2];
    if (!(p = expect(p, end, '['))) return nullptr;
    if (!(p = readWord(skipSpace(p, end), end, pair[0]))) return nullptr;
    if (!(p = expect(p, end, ','))) return nullptr;
    if (!(p = readWord(skipSpace(p, end), end, pair[1]))) return nullptr;
    if (!(p = expect(p, end, ']'))) return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(pair);
    pairs.insert(pairs.end(), bytes, bytes + sizeof pair);
    return p;
}

// The list "[[x, y], ...]" that starts at p: the position after it, or
// nullptr when it is not a non-empty list of pairs.
const char* readPairList(const char* p, const char* end, std::vector<uint8_t>& pairs) {
    ++p;  // the list's '['
    for (;;) {
        if (!(p = readPair(p, end, pairs))) return nullptr;
        p = skipSpace(p, end);
        if (p == end) return nullptr;
        if (*p == ']') return p + 1;
        if (*p++ != ',') return nullptr;
    }
}

// The closing quote of the string that opens at p, or end; escaped tells
// whether the string holds a backslash.
const char* stringEnd(const char* p, const char* end, bool& escaped) {
    escaped = false;
    for (++p; p < end; ++p) {
        if (*p == '"') return p;
        if (*p == '\\') {
            escaped = true;
            ++p;
        }
    }
    return end;
}

}  // namespace

PackedPointLists packPointLists(std::string_view text) {
    PackedPointLists packed;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* copied = begin;
    const char* p = begin;
    while (p < end) {
        const void* quote = std::memchr(p, '"', static_cast<size_t>(end - p));
        if (quote == nullptr) break;
        const char* open = static_cast<const char*>(quote);
        bool escaped = false;
        const char* close = stringEnd(open, end, escaped);
        if (close == end) break;  // an open string: the parser says where
        p = close + 1;
        const char* colon = skipSpace(p, end);
        if (colon == end || *colon != ':') continue;  // a value, not a member name
        if (escaped) {
            packed.usable = false;
            return packed;
        }
        if (std::string_view(open + 1, static_cast<size_t>(close - open - 1)) != "points") continue;
        const char* value = skipSpace(colon + 1, end);
        std::vector<uint8_t> pairs;
        const char* after = value < end && *value == '[' ? readPairList(value, end, pairs) : nullptr;
        if (after == nullptr) {
            packed.members.push_back(kNotPacked);
            continue;
        }
        packed.text.append(copied, value);
        packed.text += '0';
        copied = p = after;
        packed.members.push_back(packed.lists.size());
        packed.lists.push_back(std::move(pairs));
    }
    packed.text.append(copied, end);
    return packed;
}

}  // namespace cgmscene
