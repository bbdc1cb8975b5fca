// The MuPDF device that turns what a page draws into the plug-in's drawing
// objects: fills and strokes, text, images, shadings and clips, with what a
// metafile cannot say approximated (one warning per kind per page).
#pragma once

#include <mupdf/fitz.h>

#include "convert/geometry.h"
#include "convert/page_builder.h"

namespace cgmconvert {

// A device that feeds builder; page space reaches it already mapped into
// fine units by the run matrix page.toFine. Drop it with fz_drop_device.
fz_device* newPageDevice(fz_context* context, PageBuilder& builder, const PageFrame& page);

}  // namespace cgmconvert
