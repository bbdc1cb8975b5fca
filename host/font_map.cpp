/*
 * Turns the text of a font map file into a lookup table and answers name lookups from it.
 * openFontMap allocates the map and the caller gives it back through closeFontMap; a pointer from
 * lookUpFont leads into the map, so it is good only until then.
 */
#include "host/font_map.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cgmhost {

namespace {

// Dropping \r as well lets files with CRLF line ends parse like the others.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

FontMap parseFontMap(const std::string& text) {
    FontMap map;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The comment goes first, so an equals sign behind # makes no pair.
        const auto comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string from = trimmed(line.substr(0, equals));
        std::string to = trimmed(line.substr(equals + 1));
        // A later line for the same name replaces the earlier one. "A = B = C" splits at the first
        // equals sign and maps A to "B = C".
        if (!from.empty() && !to.empty()) map.replacements[from] = to;
    }
    return map;
}

FontMap* openFontMap(const char* location) {
    if (location == nullptr) return nullptr;
    // Called from inside the target: nothing may escape as an exception.
    try {
        std::error_code error;
        // The error_code overload reports a failed lookup as false instead of throwing.
        if (!std::filesystem::is_regular_file(location, error)) return nullptr;
        std::ifstream file(location, std::ios::binary);
        if (!file) return nullptr;
        std::ostringstream text;
        text << file.rdbuf();
        if (file.bad()) return nullptr;
        return new FontMap(parseFontMap(text.str()));
    } catch (...) {
        return nullptr;
    }
}

const char* lookUpFont(const FontMap* map, const char* name) {
    if (map == nullptr || name == nullptr) return nullptr;
    const auto found = map->replacements.find(name);
    return found == map->replacements.end() ? nullptr : found->second.c_str();
}

void closeFontMap(FontMap* map) { delete map; }

}  // namespace cgmhost
