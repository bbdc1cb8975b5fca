// Which face of the metafile's font list stands for a document's font: the
// font's name is matched against the names and aliases of the families the
// list has (fontconfig-style: Nimbus, URW, TeX Gyre, Computer Modern, Latin
// Modern and the common system faces), and its weight and slant are read
// from the words of the name as well as from the font's own flags.
#pragma once

#include <mupdf/fitz.h>

#include <string>
#include <string_view>

#include "convert/page_builder.h"

namespace cgmconvert {

struct FaceChoice {
    bool stands = false;  // the font list has a face for it
    Family family = Family::Helvetica;
    double capRatio = 0.718;  // cap height of that face over the font size
    bool bold = false, italic = false;
};

// The face for a font named name ("ABCDEF+NimbusRomNo9L-MediItal", "CMBX10",
// "LMSans10-Oblique"); fonts of other families (symbols, dingbats, math,
// unknown names) have none.
FaceChoice chooseFace(std::string_view name);

// The advance of latin1 set in the face, in ems: the metrics of the
// standard faces, which every face of a family shares; 0 when MuPDF has no
// standard face to measure with.
double faceAdvance(fz_context* context, const FaceChoice& face, std::string_view latin1);

// The characters a typographic ligature (U+FB00..U+FB06) stands for, or an
// empty view for any other character.
std::string_view ligatureLetters(int ucs);

}  // namespace cgmconvert
