// libFuzzer target for the application structures of the vector outputs:
// arbitrary bytes as a metafile whose structures are collected, listed as
// JSON, written as an SVG structure layer and tagged into a PDF page. None
// of it may crash, read past its input or go deeper than its bounds.
#include <cairo-pdf.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/page.h"
#include "render/structure.h"

namespace {

cairo_status_t discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

void tagPdf(const cgmrender::StructureTree& tree, const cgmrender::Page& page) {
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(discard, nullptr, page.width(), page.height());
    cairo_t* cairo = cairo_create(surface);
    cgmrender::tagStructures(cairo, tree, page);
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    std::string json;
    std::string error;
    if (!cgmrender::writeObjectsJson(input, 1, json, error)) return 0;
    const cgmrender::PictureLayout layout = cgmrender::scanPictures(input, 1);
    const cgmrender::PageSize natural = cgmrender::naturalPageSize(layout);
    const cgmrender::Page page(layout, natural.width, natural.height, 1.0, false);
    const cgmrender::StructureTree tree = cgmrender::collectStructures(input, 1);
    const std::string document = "<svg></svg>";
    std::vector<uint8_t> svg(document.begin(), document.end());
    cgmrender::addStructureLayer(svg, tree, page);
    tagPdf(tree, page);
    return 0;
}
