#include "render/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "render/renderer.h"

namespace cgmrender {
namespace {

// Words of a font name and the family they stand for, the first match
// winning ("sans" before "serif", so that "sans-serif" is Helvetica).
struct FamilyWord {
    const char* word;
    const char* family;
};
constexpr FamilyWord kFamilyWords[] = {
    {"courier", "Courier"},     {"mono", "Courier"},    {"symbol", "Symbol"},
    {"helvetica", "Helvetica"}, {"arial", "Helvetica"}, {"sans", "Helvetica"},
    {"times", "Times"},         {"roman", "Times"},     {"serif", "Times"},
};

constexpr const char* kBoldWords[] = {"bold", "heavy", "black"};
constexpr const char* kItalicWords[] = {"italic", "oblique"};

// The Symbol font's letters: bytes 'A' to 'Z' and 'a' to 'z' as Unicode.
constexpr std::array<char32_t, 26> kSymbolCapitals = {
    U'\u0391', U'\u0392', U'\u03A7', U'\u0394', U'\u0395', U'\u03A6', U'\u0393', U'\u0397', U'\u0399',
    U'\u03D1', U'\u039A', U'\u039B', U'\u039C', U'\u039D', U'\u039F', U'\u03A0', U'\u0398', U'\u03A1',
    U'\u03A3', U'\u03A4', U'\u03A5', U'\u03C2', U'\u03A9', U'\u039E', U'\u03A8', U'\u0396'};
constexpr std::array<char32_t, 26> kSymbolSmall = {
    U'\u03B1', U'\u03B2', U'\u03C7', U'\u03B4', U'\u03B5', U'\u03C6', U'\u03B3', U'\u03B7', U'\u03B9',
    U'\u03D5', U'\u03BA', U'\u03BB', U'\u03BC', U'\u03BD', U'\u03BF', U'\u03C0', U'\u03B8', U'\u03C1',
    U'\u03C3', U'\u03C4', U'\u03C5', U'\u03D6', U'\u03C9', U'\u03BE', U'\u03C8', U'\u03B6'};

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

template <size_t N>
bool containsAny(const std::string& text, const char* const (&words)[N]) {
    return std::any_of(std::begin(words), std::end(words),
                       [&text](const char* word) { return text.find(word) != std::string::npos; });
}

std::string utf8(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

char32_t symbolCode(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') return kSymbolCapitals[byte - 'A'];
    if (byte >= 'a' && byte <= 'z') return kSymbolSmall[byte - 'a'];
    return byte;
}

}  // namespace

FontChoice chooseFont(std::string_view name) {
    const std::string lower = lowerCase(name);
    FontChoice choice;
    for (const FamilyWord& entry : kFamilyWords) {
        if (lower.find(entry.word) != std::string::npos) {
            choice.family = entry.family;
            break;
        }
    }
    choice.symbol = std::string_view(choice.family) == "Symbol";
    if (containsAny(lower, kBoldWords)) choice.weight = CAIRO_FONT_WEIGHT_BOLD;
    if (containsAny(lower, kItalicWords)) choice.slant = CAIRO_FONT_SLANT_ITALIC;
    return choice;
}

bool drawnByte(unsigned char byte) { return byte >= 0x20 && (byte < 0x7F || byte >= 0xA0); }

std::string characterOf(unsigned char byte, bool symbol) { return utf8(symbol ? symbolCode(byte) : byte); }

void releaseFontCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace cgmrender
