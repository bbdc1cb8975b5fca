/*
 * Converts UTF-8 to one byte per character, decoding a sequence at a time. The first problem ends
 * the conversion with ok still false, and the result tells malformed input from a character that
 * has no byte.
 */
#include "scene/latin1.h"

#include <cstdio>

namespace cgmscene {

namespace {

// Decodes one UTF-8 sequence at text[at]; advances at. Returns -1 for a
// malformed sequence.
long decodeOne(std::string_view text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    long value = 0;
    // The high bits of the lead byte tell how many bytes follow, each adding six bits: E2 82 AC
    // becomes 0x20AC.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return -1;
    }
    for (int i = 0; i < extra; ++i) {
        if (at >= text.size()) return -1;
        const auto next = static_cast<unsigned char>(text[at++]);
        if ((next & 0xC0) != 0x80) return -1;
        value = value << 6 | (next & 0x3F);
    }
    return value;
}

}  // namespace

Latin1Text utf8ToLatin1(std::string_view utf8) {
    Latin1Text result;
    result.bytes.reserve(utf8.size());
    size_t at = 0;
    while (at < utf8.size()) {
        const long character = decodeOne(utf8, at);
        // Tested first, since -1 is no character to report as offending. On either refusal bytes
        // holds just the part converted before it.
        if (character < 0) {
            result.malformed = true;
            return result;
        }
        if (character == 0 || character > 0xFF) {
            result.offending = static_cast<char32_t>(character);
            return result;
        }
        result.bytes.push_back(static_cast<char>(character));
    }
    result.ok = true;
    return result;
}

std::string codePointName(char32_t character) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04lX", static_cast<unsigned long>(character));
    return name;
}

}  // namespace cgmscene
