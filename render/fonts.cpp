#include "render/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "reader/utf8.h"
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

// The Symbol font's encoding as Unicode: bytes 0x20 to 0x7E where they
// differ from ASCII (the letters are Greek), and 0xA0 to 0xFE; 0 where the
// encoding has no character. Extenders and the serif and sans-serif variants
// of the registered signs take their nearest Unicode characters.
struct SymbolByte {
    unsigned char byte;
    char32_t code;
};
constexpr SymbolByte kSymbolLow[] = {
    {0x22, U'\u2200'}, {0x24, U'\u2203'}, {0x27, U'\u220B'}, {0x2A, U'\u2217'}, {0x2D, U'\u2212'},
    {0x40, U'\u2245'}, {0x5C, U'\u2234'}, {0x5E, U'\u22A5'}, {0x60, U'\u203E'}, {0x7E, U'\u223C'},
};
constexpr std::array<char32_t, 26> kSymbolCapitals = {
    U'\u0391', U'\u0392', U'\u03A7', U'\u0394', U'\u0395', U'\u03A6', U'\u0393', U'\u0397', U'\u0399',
    U'\u03D1', U'\u039A', U'\u039B', U'\u039C', U'\u039D', U'\u039F', U'\u03A0', U'\u0398', U'\u03A1',
    U'\u03A3', U'\u03A4', U'\u03A5', U'\u03C2', U'\u03A9', U'\u039E', U'\u03A8', U'\u0396'};
constexpr std::array<char32_t, 26> kSymbolSmall = {
    U'\u03B1', U'\u03B2', U'\u03C7', U'\u03B4', U'\u03B5', U'\u03C6', U'\u03B3', U'\u03B7', U'\u03B9',
    U'\u03D5', U'\u03BA', U'\u03BB', U'\u03BC', U'\u03BD', U'\u03BF', U'\u03C0', U'\u03B8', U'\u03C1',
    U'\u03C3', U'\u03C4', U'\u03C5', U'\u03D6', U'\u03C9', U'\u03BE', U'\u03C8', U'\u03B6'};
constexpr std::array<char32_t, 96> kSymbolHigh = {
    // 0xA0
    U'\u20AC', U'\u03D2', U'\u2032', U'\u2264', U'\u2044', U'\u221E', U'\u0192', U'\u2663', U'\u2666', U'\u2665',
    U'\u2660', U'\u2194', U'\u2190', U'\u2191', U'\u2192', U'\u2193',
    // 0xB0
    U'\u00B0', U'\u00B1', U'\u2033', U'\u2265', U'\u00D7', U'\u221D', U'\u2202', U'\u2022', U'\u00F7', U'\u2260',
    U'\u2261', U'\u2248', U'\u2026', U'\u23D0', U'\u23AF', U'\u21B5',
    // 0xC0
    U'\u2135', U'\u2111', U'\u211C', U'\u2118', U'\u2297', U'\u2295', U'\u2205', U'\u2229', U'\u222A', U'\u2283',
    U'\u2287', U'\u2284', U'\u2282', U'\u2286', U'\u2208', U'\u2209',
    // 0xD0
    U'\u2220', U'\u2207', U'\u00AE', U'\u00A9', U'\u2122', U'\u220F', U'\u221A', U'\u22C5', U'\u00AC', U'\u2227',
    U'\u2228', U'\u21D4', U'\u21D0', U'\u21D1', U'\u21D2', U'\u21D3',
    // 0xE0
    U'\u25CA', U'\u2329', U'\u00AE', U'\u00A9', U'\u2122', U'\u2211', U'\u239B', U'\u239C', U'\u239D', U'\u23A1',
    U'\u23A2', U'\u23A3', U'\u23A7', U'\u23A8', U'\u23A9', U'\u23AA',
    // 0xF0
    0, U'\u232A', U'\u222B', U'\u2320', U'\u23AE', U'\u2321', U'\u239E', U'\u239F', U'\u23A0', U'\u23A4', U'\u23A5',
    U'\u23A6', U'\u23AB', U'\u23AC', U'\u23AD', 0};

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

}  // namespace

char32_t symbolCode(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') return kSymbolCapitals[byte - 'A'];
    if (byte >= 'a' && byte <= 'z') return kSymbolSmall[byte - 'a'];
    if (byte >= 0xA0) return kSymbolHigh[byte - 0xA0];
    for (const SymbolByte& entry : kSymbolLow)
        if (entry.byte == byte) return entry.code;
    return byte;
}

namespace {

// The face fontconfig chooses for the font, asked to cover the characters:
// coverage weighs more than the family in its matching, so a Symbol font of
// its own encoding gives way to one that has the characters.
FcPattern* matchCovering(const FontChoice& choice, const std::vector<char32_t>& characters) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(choice.family));
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        choice.weight == CAIRO_FONT_WEIGHT_BOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
    FcPatternAddInteger(pattern, FC_SLANT, choice.slant == CAIRO_FONT_SLANT_ITALIC ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcCharSet* wanted = FcCharSetCreate();
    for (const char32_t c : characters) FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

std::string coveringFamily(const FontChoice& choice, const std::vector<char32_t>& characters) {
    FcPattern* match = matchCovering(choice, characters);
    if (match == nullptr) return choice.family;
    FcChar8* family = nullptr;
    std::string name = choice.family;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) name = reinterpret_cast<char*>(family);
    FcPatternDestroy(match);
    return name;
}

// The characters of the text that the face, as cairo draws it, has no glyph
// for. A Symbol font of its own encoding may claim characters in fontconfig
// that cairo cannot reach, so the glyphs themselves are looked at.
int missingGlyphs(cairo_t* cairo, cairo_font_face_t* face, const std::string& text) {
    cairo_save(cairo);
    cairo_set_font_face(cairo, face);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    const cairo_status_t status =
        cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cairo), 0, 0, text.data(), static_cast<int>(text.size()),
                                         &glyphs, &count, nullptr, nullptr, nullptr);
    int missing = 0;
    for (int i = 0; i < count; ++i)
        if (glyphs[i].index == 0) ++missing;
    cairo_glyph_free(glyphs);
    cairo_restore(cairo);
    return status == CAIRO_STATUS_SUCCESS ? missing : count;
}

}  // namespace

namespace {

struct CoveringFamily {
    std::string family;
    int missing = 0;
};

// The family that lacks fewest glyphs of the text: the font's own, or the
// one fontconfig finds covering the characters, from the same family or,
// for a Symbol font of its own encoding, from sans-serif.
CoveringFamily chooseCoveringFamily(cairo_t* cairo, const FontChoice& choice, const std::vector<char32_t>& characters,
                                    const std::string& text) {
    FontChoice fallback = choice;
    if (choice.symbol) fallback.family = "sans-serif";
    CoveringFamily best;
    bool first = true;
    for (const std::string& family : {std::string(choice.family), coveringFamily(fallback, characters)}) {
        cairo_font_face_t* face = cairo_toy_font_face_create(family.c_str(), choice.slant, choice.weight);
        const int missing = text.empty() ? 0 : missingGlyphs(cairo, face, text);
        cairo_font_face_destroy(face);
        if (first || missing < best.missing) best = {family, missing};
        first = false;
        if (best.missing == 0) break;
    }
    return best;
}

// The distinct characters drawn, in order: sorted rather than searched, so
// that a long text costs its length once.
std::vector<char32_t> distinctCharacters(std::u32string_view characters, bool symbol) {
    std::vector<char32_t> distinct;
    distinct.reserve(characters.size());
    for (const char32_t character : characters) {
        if (!drawnCharacter(character, symbol)) continue;
        const char32_t code = drawnCode(character, symbol);
        if (code > U' ') distinct.push_back(code);
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    return distinct;
}

}  // namespace

ChosenFace coveringFace(cairo_t* cairo, const FontChoice& choice, std::u32string_view characters) {
    const std::vector<char32_t> distinct = distinctCharacters(characters, choice.symbol);
    if (!choice.symbol && (distinct.empty() || distinct.back() <= 0xFF))
        return {cairo_toy_font_face_create(choice.family, choice.slant, choice.weight), 0};
    std::string text;
    for (const char32_t code : distinct) text += cgmread::utf8Of(code);
    // Texts in one font mostly share their characters; the choice, which
    // asks fontconfig and cairo, is made once for each set of them that is
    // short enough to remember.
    constexpr size_t kMostRemembered = 256;
    constexpr size_t kLongestRemembered = 4096;
    thread_local std::map<std::string, CoveringFamily> chosen;
    const std::string key =
        std::string(choice.family) + '\n' + std::to_string(choice.weight) + std::to_string(choice.slant) + '\n' + text;
    auto found = chosen.find(key);
    if (found == chosen.end()) {
        const CoveringFamily family = chooseCoveringFamily(cairo, choice, distinct, text);
        if (text.size() > kLongestRemembered)
            return {cairo_toy_font_face_create(family.family.c_str(), choice.slant, choice.weight), family.missing};
        if (chosen.size() >= kMostRemembered) chosen.clear();
        found = chosen.emplace(key, family).first;
    }
    return {cairo_toy_font_face_create(found->second.family.c_str(), choice.slant, choice.weight),
            found->second.missing};
}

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

bool drawnCharacter(char32_t character, bool symbol) {
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return false;
    if ((character >= 0xD800 && character < 0xE000) || character > 0x10FFFF) return false;
    return !symbol || character > 0xFF || symbolCode(static_cast<unsigned char>(character)) != 0;
}

char32_t drawnCode(char32_t character, bool symbol) {
    return symbol && character <= 0xFF ? symbolCode(static_cast<unsigned char>(character)) : character;
}

std::string characterOf(char32_t character, bool symbol) { return cgmread::utf8Of(drawnCode(character, symbol)); }

std::vector<std::string> textCharacters(std::u32string_view characters, bool symbol) {
    std::vector<std::string> drawn;
    for (const char32_t character : characters) {
        if (drawnCharacter(character, symbol)) drawn.push_back(characterOf(character, symbol));
    }
    return drawn;
}

void releaseFontCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace cgmrender
