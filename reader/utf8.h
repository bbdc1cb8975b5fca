// The UTF-8 bytes of one character: for the tools' messages and for the
// characters the renderer draws. Header-only, standard library only.
#pragma once

#include <string>

namespace cgmread {

inline std::string utf8Of(char32_t character) {
    std::string bytes;
    const auto value = static_cast<unsigned long>(character);
    if (value < 0x80) {
        bytes.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        bytes.push_back(static_cast<char>(0xC0 | value >> 6));
        bytes.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        bytes.push_back(static_cast<char>(0xE0 | value >> 12));
        bytes.push_back(static_cast<char>(0x80 | (value >> 6 & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        bytes.push_back(static_cast<char>(0xF0 | value >> 18));
        bytes.push_back(static_cast<char>(0x80 | (value >> 12 & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (value >> 6 & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
    return bytes;
}

}  // namespace cgmread
