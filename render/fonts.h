// Fonts for text: a FONT LIST name becomes a family that fontconfig
// resolves (Courier, Helvetica, Times or Symbol) with its weight and slant,
// and text bytes become UTF-8 characters: ISO 8859-1, or the Symbol font's
// Greek letters for a Symbol font.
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

// True for a text byte that is drawn as a character; control characters
// are dropped.
bool drawnByte(unsigned char byte);
// The UTF-8 string of the character a drawn byte stands for.
std::string characterOf(unsigned char byte, bool symbol);

}  // namespace cgmrender
