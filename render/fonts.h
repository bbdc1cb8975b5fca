// Fonts for text: a FONT LIST name becomes a family that fontconfig
// resolves (Courier, Helvetica, Times or Symbol) with its weight and slant,
// and the text's characters become the UTF-8 characters drawn: themselves,
// or, in a Symbol font, the characters of its encoding for those of the
// byte range.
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

// The face to draw a run of text in (the caller destroys it), chosen for
// its characters: the face of the font when it has a glyph for every one,
// or else the face fontconfig finds covering them (for a Symbol font, the
// sans-serif face that has the most of them), whichever lacks fewer;
// missing counts the characters the face has no glyph for. Text of Latin-1
// characters in a font other than Symbol takes the font's face as it is.
struct ChosenFace {
    cairo_font_face_t* face = nullptr;
    int missing = 0;
};
ChosenFace coveringFace(cairo_t* cairo, const FontChoice& choice, std::u32string_view characters);

// True for a text character that is drawn: control characters and code
// points that are no characters are dropped, and so are the bytes the
// Symbol font leaves empty.
bool drawnCharacter(char32_t character, bool symbol);
// The Unicode character drawn for a text character.
char32_t drawnCode(char32_t character, bool symbol);
// The UTF-8 string of the character drawn for a text character.
std::string characterOf(char32_t character, bool symbol);
// One UTF-8 string per drawn character.
std::vector<std::string> textCharacters(std::u32string_view characters, bool symbol);

}  // namespace cgmrender
