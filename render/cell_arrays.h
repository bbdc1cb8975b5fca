// CELL ARRAY drawing. A writer that splits an image into bands writes one
// CELL ARRAY per band, each starting where the previous one ended; such
// bands are joined into one image before they are drawn, so that no seam
// shows between them in any output format. Cells become colours when their
// band arrives, so a colour table written after the bands does not change
// them.
//
// What a picture's cell arrays may cost is bounded: their cells are counted
// against a budget per picture, and in PDF and SVG, whose surfaces hold every
// image until the page is written, an image finer than the page can show is
// reduced before it is drawn.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>
#include <vector>

#include "reader/decoder.h"
#include "render/colours.h"

namespace cgmrender {

class Interpreter;

// Cells on a side of an image at most: cairo's image surface limit.
inline constexpr int64_t kLargestImageSide = 32767;

// Cells per inch kept of an image in PDF and SVG output.
constexpr double kVectorCellsPerInch = 300;

// An image of cells over the parallelogram of P, Q and R as a cell array
// spans it: premultiplied 0xAARRGGBB pixels, row 0 first. Tile arrays are
// drawn as such images too.
struct CellImage {
    cgmread::Point p, q, r;
    int64_t columns = 0;
    int64_t rows = 0;
    std::vector<uint32_t> pixels;
    bool opaque = true;  // false: some cells let what lies below show
};

// Draws the image, reduced first to what the page can show in PDF and SVG;
// warnings name the element.
void drawCellImage(Interpreter& interpreter, const cgmread::Element& element, CellImage& image);

// How cell values stand for colours: indexes into the colour table, or
// direct colours of precision bits a component.
struct CellValues {
    bool direct = false;
    int components = 1;  // values a cell
    int precision = 8;
};

uint32_t opaquePixel(const Rgb& colour);
// The cells' values as opaque pixels, one a cell; a cell whose index the
// colour table lacks is black, with a warning once.
void cellPixels(Interpreter& interpreter, const cgmread::Element& element, std::span<const uint32_t> values,
                const CellValues& meaning, std::vector<uint32_t>& pixels);

// Warns that the picture's cell budget cannot hold the element's cells.
void warnCellBudgetSpent(Interpreter& interpreter, const cgmread::Element& element, int64_t cells);

class CellArrayBands {
public:
    CellArrayBands(Interpreter& interpreter, int64_t budget)
        : interpreter_(interpreter), budget_(budget), cellsLeft_(budget) {}

    // Joins the cell array to the pending image or draws the pending image
    // and starts a new one.
    void add(const cgmread::Element& element, const cgmread::CellArray& cells);
    // Draws the pending image, if any.
    void flush();
    // Cells the picture's budget still allows.
    int64_t cellsLeft() const { return cellsLeft_; }
    int64_t budget() const { return budget_; }
    // Counts cells against the budget; false, leaving it as it was, when
    // they do not fit.
    bool spend(int64_t cells);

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
    int64_t budget_;
    int64_t cellsLeft_;
};

}  // namespace cgmrender
