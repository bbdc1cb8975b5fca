// What an SVG document carries beyond its drawing, for the structures of
// the metafile: element ids, links and Inkscape layers. MuPDF's SVG
// interpreter calls the device with no structure calls, and it ignores <a>
// elements, so what a link holds would not be drawn at all. The document is
// therefore read here first and written out again for MuPDF, with
//  - every <a> as a <g> with the same attributes (a <tspan> inside text),
//    so that its content is drawn;
//  - around each element that becomes a structure a begin marker and an end
//    marker, two sibling paths that draw nothing: no drawing segment, a fill
//    of opacity kMarkerOpacity, the colour holding the marker's number
//    (2k begins structure k, 2k + 1 ends it). Siblings, not children, so
//    that a <use> of the element does not replay them.
// The device recognises the markers (markerOf) and opens and closes the
// structures in the page builder. Everything else is written back as MuPDF
// read it, so documents draw as before.
#pragma once

#include <mupdf/fitz.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/structure_ids.h"
#include "scene/structure.h"

namespace cgmconvert {

// The fill-opacity of a marker, a power of two that real drawings hardly use.
inline constexpr const char* kMarkerOpacity = "0.0009765625";

inline constexpr size_t kNoStructure = static_cast<size_t>(-1);

struct SvgStructures {
    std::string document;                             // for MuPDF to read, emptied once it has
    std::vector<cgmscene::StructureSpec> structures;  // structure k has markers 2k and 2k + 1
    // The structure each one lies in, or kNoStructure. Content drawn again
    // elsewhere (a <use>) meets the markers of the structures inside it
    // where they do not lie: there they open nothing.
    std::vector<size_t> parents;
    std::vector<std::string> warnings;
};

// Parses the SVG and rewrites it as above; MuPDF errors as MupdfError.
SvgStructures rewriteSvg(fz_context* context, fz_buffer* file);

struct Marker {
    size_t structure;
    bool begins;
};

// The marker a fill stands for, if it is one: a path that draws nothing,
// of the marker's opacity, in RGB.
std::optional<Marker> markerOf(fz_context* context, const fz_path* path, fz_colorspace* space, const float* colour,
                               float alpha);

}  // namespace cgmconvert
