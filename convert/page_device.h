// The MuPDF device that turns what a page draws into the plug-in's drawing
// objects: fills and strokes, text, images, shadings and clips, with what a
// metafile cannot say approximated (one warning per kind per page).
#pragma once

#include <mupdf/fitz.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "convert/geometry.h"
#include "convert/page_builder.h"
#include "convert/svg_structures.h"

namespace cgmconvert {

// What becomes structures as the page runs: the structures of a rewritten
// SVG, begun and ended by its markers; the names of a PDF's optional-content
// groups, whose marked content at the top becomes layers.
struct PageStructures {
    const SvgStructures* svg = nullptr;
    const std::unordered_set<std::string>* layerNames = nullptr;
};

// A device that feeds builder; page space reaches it already mapped into
// fine units by the run matrix page.toFine. Drop it with fz_drop_device.
fz_device* newPageDevice(fz_context* context, PageBuilder& builder, const PageFrame& page,
                         const PageStructures& structures = {});

}  // namespace cgmconvert
