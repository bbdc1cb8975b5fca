// The metafile's fixed font list. The position of a name, from 1, is its
// font index: four faces per family (plain, italic, bold, bold italic).
#pragma once

#include <array>

namespace cgm {

inline constexpr std::array<const char*, 16> fontNames = {
    "Courier",        "Courier-Oblique",
    "Courier-Bold",   "Courier-BoldOblique",
    "Helvetica",      "Helvetica-Oblique",
    "Helvetica-Bold", "Helvetica-BoldOblique",
    "Times-Roman",    "Times-Italic",
    "Times-Bold",     "Times-BoldItalic",
    "Symbol",         "Symbol",
    "Symbol",         "Symbol",
};

}  // namespace cgm
