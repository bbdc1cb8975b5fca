// CELL ARRAY drawing. A writer that splits an image into bands writes one
// CELL ARRAY per band, each starting where the previous one ended; such
// bands are joined into one image before they are drawn, so that no seam
// shows between them in any output format. Cells become colours when their
// band arrives, so a colour table written after the bands does not change
// them.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/decoder.h"

namespace cgmrender {

class Interpreter;

class CellArrayBands {
public:
    explicit CellArrayBands(Interpreter& interpreter) : interpreter_(interpreter) {}

    // Joins the cell array to the pending image or draws the pending image
    // and starts a new one.
    void add(const cgmread::Element& element, const cgmread::CellArray& cells);
    // Draws the pending image, if any.
    void flush();

private:
    bool continues(const cgmread::CellArray& cells) const;
    bool convert(const cgmread::Element& element, const cgmread::CellArray& cells, std::vector<uint32_t>& pixels);
    void draw();

    Interpreter& interpreter_;
    bool pending_ = false;
    size_t offset_ = 0;
    cgmread::Point p_, q_, r_;  // of the image joined so far
    int64_t columns_ = 0;
    int64_t rows_ = 0;
    std::vector<uint32_t> pixels_;  // opaque 0xFFRRGGBB, row 0 first
};

}  // namespace cgmrender
