/*
 * Turns hex or base64 text into bytes. Both decoders first drop the white space, then map each
 * character to its digit value, and give up with nullopt at the first one outside the alphabet,
 * discarding the bytes made so far. Empty text yields an empty vector, not nullopt.
 */
#include "scene/inline_bytes.h"

#include <cctype>
#include <string>

namespace cgmscene {

namespace {

std::string withoutSpace(std::string_view text) {
    std::string kept;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) kept.push_back(c);
    return kept;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> decodeHex(std::string_view text) {
    const std::string digits = withoutSpace(text);
    // Counted after the white space is gone, so "4 A" is a valid pair and gives 4 * 16 + 10 = 74.
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = hexValue(digits[i]);
        const int low = hexValue(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::string symbols = withoutSpace(text);
    while (!symbols.empty() && symbols.back() == '=') symbols.pop_back();
    // A single symbol left over carries 6 bits, too few for a byte; two give one byte and three
    // give two.
    if (symbols.size() % 4 == 1) return std::nullopt;
    std::vector<uint8_t> bytes;
    unsigned bits = 0;
    int pending = 0;
    for (const char c : symbols) {
        const int value = base64Value(c);
        if (value < 0) return std::nullopt;
        // "TW" gives 19 and 22, so bits is 1238 with 12 pending; shifting out 4 leaves 77, and
        // those 4 wait for the next symbol.
        bits = (bits << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> pending));
        }
    }
    return bytes;
}

}  // namespace cgmscene
