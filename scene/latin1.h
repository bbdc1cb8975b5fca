// Scene text is UTF-8; the metafile announces the basic 8-bit character set,
// whose graphic characters are those of ISO 8859-1.
#pragma once

#include <string>
#include <string_view>

namespace cgmscene {

struct Latin1Text {
    std::string bytes;  // the converted text, when ok
    bool ok = false;
    char32_t offending = 0;  // the first character that has no ISO 8859-1 byte
    bool malformed = false;  // the input was not UTF-8
};

// Every character from U+0001 to U+00FF becomes its own byte; U+0000 (which
// would end the string) and characters above U+00FF are refused.
Latin1Text utf8ToLatin1(std::string_view utf8);

// "U+20AC", for messages.
std::string codePointName(char32_t character);

}  // namespace cgmscene
