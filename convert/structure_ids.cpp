/*
 * Makes arbitrary document text fit for ids, strings and URIs, and keeps ids distinct. Both ways
 * of issuing an id in IdBook record it in one shared set, so a document id "link-1" makes the
 * first generated link "link-2".
 */
#include "convert/structure_ids.h"

#include <cstdio>

#include "format/structured_data.h"

namespace cgmconvert {

namespace {

using cgmformat::aps_model::isIdCharacter;
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string fitId(const std::string& id) {
    std::string fitted;
    for (const char c : id) {
        if (fitted.size() >= kLongestId) break;
        // Dropping continuation bytes leaves one "_" for a whole UTF-8 sequence, from its lead
        // byte.
        if (isContinuationByte(c)) continue;
        fitted += isIdCharacter(c, false) ? c : '_';
    }
    if (fitted.empty() || !isIdCharacter(fitted[0], true)) fitted.insert(0, "_");
    return fitted;
}

std::string cutString(std::string text) {
    if (text.size() <= kLongestString) return text;
    // text[end] is the first byte cut off; stepping back while it continues a sequence removes the
    // split character entirely.
    size_t end = kLongestString;
    while (end > 0 && isContinuationByte(text[end])) --end;
    text.resize(end);
    return text;
}

std::string uriOf(const std::string& destination) {
    std::string uri;
    for (const char c : destination) {
        const auto byte = static_cast<unsigned char>(c);
        // "%" passes through, so a destination already escaped is not escaped twice.
        if (byte > ' ' && byte < 0x7F) {
            uri += c;
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
        uri += escaped;
    }
    return uri;
}

std::string IdBook::unique(const std::string& id) {
    const std::string stem = fitId(id);
    if (used_.insert(stem).second) return stem;
    // Counting on from the last number given for this stem keeps a page of
    // many equal ids linear.
    size_t& number = nextNumber_.try_emplace(stem, 2).first->second;
    for (;; ++number) {
        std::string candidate = stem + "-" + std::to_string(number);
        if (used_.insert(candidate).second) return candidate;
    }
}

std::string IdBook::generated(const std::string& kind) {
    size_t& number = nextGenerated_.try_emplace(kind, 1).first->second;
    for (;; ++number) {
        std::string candidate = kind + "-" + std::to_string(number);
        if (used_.insert(candidate).second) return candidate;
    }
}

}  // namespace cgmconvert
