// The reference host's font map: a text file of "host name = replacement"
// pairs, one a line, with # starting a comment.
#pragma once

#include <map>
#include <string>

namespace cgmhost {

struct FontMap {
    std::map<std::string, std::string> replacements;
};

// Null when the file is missing or unreadable.
FontMap* openFontMap(const char* location);
// Parses the text of a font map file.
FontMap parseFontMap(const std::string& text);
// The replacement for name, or null when the map is null or has none.
const char* lookUpFont(const FontMap* map, const char* name);
void closeFontMap(FontMap* map);

}  // namespace cgmhost
