// Fonts for text: a FONT LIST name becomes a family that fontconfig
// resolves (Courier, Helvetica, Times or Symbol) with its weight and slant,
// and text bytes become UTF-8 characters: ISO 8859-1, or the characters of
// the Symbol font's encoding for a Symbol font.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

namespace cgmrender {

struct FontChoice {
    const char* family = "Helvetica";
    cairo_font_slant_t slant = CAIRO_FONT_SLANT_NORMAL;
    cairo_font_weight_t weight = CAIRO_FONT_WEIGHT_NORMAL;
    bool symbol = false;
    bool operator==(const FontChoice&) const = default;
};

// The font for a name such as "Courier-BoldOblique", "Times-Roman" or
// "Arial Bold Italic"; names of no known family are drawn in Helvetica.
FontChoice chooseFont(std::string_view name);

// The Unicode character that a byte of the Symbol font's encoding stands
// for; 0 for the two bytes it leaves empty.
char32_t symbolCode(unsigned char byte);

// The face to draw Symbol text in (the caller destroys it): the Symbol
// font fontconfig finds when it has a glyph for every character of the
// text, or else the sans-serif face that has the most of them; missing
// counts the characters the face has no glyph for.
struct SymbolFace {
    cairo_font_face_t* face = nullptr;
    int missing = 0;
};
SymbolFace symbolFace(cairo_t* cairo, const FontChoice& choice, std::string_view bytes);

// True for a text byte that is drawn as a character: control characters are
// dropped, and so are the bytes the Symbol font leaves empty.
bool drawnByte(unsigned char byte, bool symbol);
// The UTF-8 string of the character a drawn byte stands for.
std::string characterOf(unsigned char byte, bool symbol);
// One UTF-8 string per drawn character.
std::vector<std::string> textCharacters(std::string_view bytes, bool symbol);

}  // namespace cgmrender
