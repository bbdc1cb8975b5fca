// CELL ARRAY: class 4, id 9. The cells of a cell array span the
// parallelogram of its corners: the first row runs from P to R, the last
// ends at Q, so cell (column i, row j) lies at P + i (R - P) / nx +
// j (Q - R) / ny. Bands that continue one another are joined (cell_arrays.h).
#include <cairo.h>

#include <cmath>
#include <cstring>

#include "render/cell_arrays.h"
#include "render/handlers.h"
#include "render/interpreter.h"

namespace cgmrender {
namespace {

using cgmread::Point;

// Limits joining only: 2^24 cells of four bytes make 64 MiB of pixels. A single band above this is
// still drawn, but nothing is joined to it.
constexpr int64_t kLargestImage = int64_t{1} << 24;  // cells in one joined image

Point minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y}; }
Point plus(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y}; }
Point divided(const Point& a, double d) { return {a.x / d, a.y / d}; }
double distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using OwnedSurface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Copies packed pixels into a cairo image surface. Both formats hold a pixel in a 32-bit word of
// native byte order, so one copy serves either; RGB24 ignores the top byte.
OwnedSurface makeSurface(int64_t columns, int64_t rows, const std::vector<uint32_t>& pixels, bool opaque) {
    OwnedSurface surface(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                    static_cast<int>(columns), static_cast<int>(rows)));
    // On failure cairo hands back a surface in an error state rather than a null pointer, so the
    // status has to be checked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const size_t rowBytes = static_cast<size_t>(columns) * sizeof(uint32_t);
    // Rows are copied one at a time because cairo's stride may be wider than a packed row of
    // pixels.
    for (int64_t row = 0; row < rows; ++row) {
        std::memcpy(data + static_cast<size_t>(row) * static_cast<size_t>(stride),
                    pixels.data() + static_cast<size_t>(row * columns), rowBytes);
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Cells smaller than a device unit are smoothed; larger ones stay sharp.
cairo_filter_t cellFilter(const cairo_matrix_t& cellToDevice) {
    const double across = std::hypot(cellToDevice.xx, cellToDevice.yx);
    const double down = std::hypot(cellToDevice.xy, cellToDevice.yy);
    // The shorter side decides: cells of 3 by 0.5 device units are smoothed.
    return std::min(across, down) >= 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD;
}

// The cells to draw of an image spanning deviceLength along a side of cells
// cells: every one, or every step-th when the side holds more than twice as
// many as cellsPerUnit allow.
int64_t reductionStep(double deviceLength, int64_t cells, double cellsPerUnit) {
    // At least 1, which keeps the divisor below from being zero. A length of 100 at 2 cells a unit
    // wants 200: 399 cells give step 1, 400 give 2 and 1000 give 5.
    const double wanted = std::max(1.0, std::ceil(deviceLength * cellsPerUnit));
    if (!std::isfinite(wanted) || static_cast<double>(cells) < 2 * wanted) return 1;
    return static_cast<int64_t>(static_cast<double>(cells) / wanted);
}

// Each block of columnStep by rowStep pixels becomes their average, alpha
// with the colours, which premultiplied pixels allow.
std::vector<uint32_t> reducedPixels(const std::vector<uint32_t>& pixels, int64_t columns, int64_t rows,
                                    int64_t columnStep, int64_t rowStep) {
    // Rounded up so that a partial block at the end keeps its place: 10 columns in steps of 4
    // become 3, the last averaged from 2.
    const int64_t reducedColumns = (columns + columnStep - 1) / columnStep;
    const int64_t reducedRows = (rows + rowStep - 1) / rowStep;
    std::vector<uint32_t> reduced(static_cast<size_t>(reducedColumns * reducedRows));
    std::vector<uint64_t> sums(static_cast<size_t>(reducedColumns) * 4);
    std::vector<uint64_t> counts(static_cast<size_t>(reducedColumns));
    for (int64_t block = 0; block < reducedRows; ++block) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        for (int64_t row = block * rowStep; row < std::min(rows, (block + 1) * rowStep); ++row) {
            for (int64_t column = 0; column < columns; ++column) {
                const uint32_t pixel = pixels[static_cast<size_t>(row * columns + column)];
                const auto at = static_cast<size_t>(column / columnStep);
                // Channels 0 to 3 are alpha, red, green and blue, taken from the top byte down.
                for (size_t channel = 0; channel < 4; ++channel)
                    sums[at * 4 + channel] += pixel >> (24 - 8 * channel) & 0xFF;
                ++counts[at];
            }
        }
        // With steps of at least 1, each reduced column has received at least one pixel, so no
        // count is zero. Blocks cut short at the right or bottom edge are divided by their own
        // smaller count.
        for (size_t at = 0; at < counts.size(); ++at) {
            uint32_t pixel = 0;
            for (size_t channel = 0; channel < 4; ++channel)
                pixel |= static_cast<uint32_t>(sums[at * 4 + channel] / counts[at]) << (24 - 8 * channel);
            reduced[static_cast<size_t>(block * reducedColumns) + at] = pixel;
        }
    }
    return reduced;
}

}  // namespace

void warnCellBudgetSpent(Interpreter& interpreter, const Element& element, int64_t cells) {
    interpreter.warn(element, "the picture's budget of " + std::to_string(interpreter.cellArrays().budget()) +
                                  " cells is spent; its " + std::to_string(cells) + " cells are not drawn");
}

void drawCellArray(Interpreter& interpreter, const Element& element) {
    if (element.params.empty() || element.params[0].type != cgmread::ParameterType::CellArray) return;
    const cgmread::CellArray& cells = element.params[0].cellArray();
    if (cells.columns == 0 || cells.rows == 0) return;
    const int64_t count = cells.columns * cells.rows;
    if (cells.cells.empty()) {
        // The decoder has said why when the data did not match.
        if (!element.decoded) return;
        // Tells an array that the remaining budget cannot hold from one that was left unexpanded
        // although it would fit.
        if (count > interpreter.cellArrays().cellsLeft()) return warnCellBudgetSpent(interpreter, element, count);
        return interpreter.warn(element, "too many cells to draw");
    }
    // The decoder expanded these cells whether they are drawn or not: they
    // are charged before anything can refuse them.
    if (!interpreter.cellArrays().spend(count)) return warnCellBudgetSpent(interpreter, element, count);
    const Point corners[] = {cells.p, cells.q, cells.r};
    if (!interpreter.checkPoints(element, corners)) return;
    // makeSurface() narrows both sides to int for cairo, which refuses larger image surfaces.
    if (cells.columns > kLargestImageSide || cells.rows > kLargestImageSide) {
        return interpreter.warn(element,
                                "more than " + std::to_string(kLargestImageSide) + " cells on a side; not drawn");
    }
    interpreter.cellArrays().add(element, cells);
}

// Colours are resolved first, so a band that fails conversion leaves the pending image as it was.
// A band that fits extends that image; one that does not forces it out and takes its place.
void CellArrayBands::add(const cgmread::Element& element, const cgmread::CellArray& cells) {
    std::vector<uint32_t> pixels;
    if (!convert(element, cells, pixels)) return;
    if (pending_ && continues(cells)) {
        pixels_.insert(pixels_.end(), pixels.begin(), pixels.end());
        // Only Q moves when a band is appended: P, R and the column count describe the first row,
        // which stays the same.
        q_ = cells.q;
        rows_ += cells.rows;
        return;
    }
    // Has to come before the fields below are overwritten, since draw() reads them.
    flush();
    pending_ = true;
    offset_ = element.offset();
    p_ = cells.p;
    q_ = cells.q;
    r_ = cells.r;
    columns_ = cells.columns;
    rows_ = cells.rows;
    pixels_ = std::move(pixels);
}

// A band continues the image when it starts at the image's far edge, with
// the same columns and about the same row height.
bool CellArrayBands::continues(const cgmread::CellArray& cells) const {
    if (cells.columns != columns_ || rows_ + cells.rows > kLargestImageSide ||
        (rows_ + cells.rows) * columns_ > kLargestImage) {
        return false;
    }
    // Q - R spans the image's whole height, so dividing by the rows gives the step of one row.
    // With P (0, 100), R (100, 100), Q (100, 80) and 20 rows it is (0, -1), and the next band has
    // to start at about (0, 80) and (100, 80).
    const Point rowStep = divided(minus(q_, r_), static_cast<double>(rows_));
    const Point bandStep = divided(minus(cells.q, cells.r), static_cast<double>(cells.rows));
    const double rowHeight = std::hypot(rowStep.x, rowStep.y);
    // The negated test turns away NaN as well as a height of zero.
    if (!(rowHeight > 0)) return false;
    const double tolerance = rowHeight / 100;
    // Corners may be off by a hundredth of a row and the row step by a quarter, because the joined
    // image spaces its rows evenly. In the example above, 10 rows over a height of 9 step by 0.9
    // and are still joined.
    return distance(cells.p, plus(p_, minus(q_, r_))) <= tolerance && distance(cells.r, q_) <= tolerance &&
           distance(bandStep, rowStep) <= rowHeight / 4;
}

// Returns false, leaving pixels alone, unless there are exactly columns * rows * componentsPerCell
// values; add() then ignores the band.
bool CellArrayBands::convert(const cgmread::Element& element, const cgmread::CellArray& cells,
                             std::vector<uint32_t>& pixels) {
    const size_t count = static_cast<size_t>(cells.columns * cells.rows);
    if (cells.cells.size() != count * static_cast<size_t>(cells.componentsPerCell)) return false;
    cellPixels(interpreter_, element, cells.cells, {cells.direct, cells.componentsPerCell, cells.precision}, pixels);
    return true;
}

// Channels are clamped and rounded to the nearest step: (1, 0.5, 0) becomes 0xFFFF8000, since
// 127.5 rounds up to 128. At full alpha, premultiplied and plain colours are the same.
uint32_t opaquePixel(const Rgb& colour) {
    auto channel = [](double value) { return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    return 0xFF000000u | channel(colour.red) << 16 | channel(colour.green) << 8 | channel(colour.blue);
}

void cellPixels(Interpreter& interpreter, const cgmread::Element& element, std::span<const uint32_t> values,
                const CellValues& meaning, std::vector<uint32_t>& pixels) {
    const auto perCell = static_cast<size_t>(meaning.components);
    // The values lie cell after cell, so components must not be 0; a trailing incomplete cell gets
    // no pixel.
    pixels.resize(values.size() / perCell);
    const DirectColourSpace& direct = interpreter.metafile().direct;
    const int metafileBits = interpreter.decoderState().colourBits;
    const ColourTable& table = interpreter.colourTable();
    bool unknownIndex = false;
    for (size_t i = 0; i < pixels.size(); ++i) {
        Rgb colour;
        if (meaning.direct) {
            cgmread::Colour value{true, 0, {}, meaning.components};
            // Components beyond what a Colour can hold are skipped, while the index still steps
            // over them to the next cell.
            for (size_t c = 0; c < perCell && c < value.components.size(); ++c) {
                value.components[c] = values[i * perCell + c];
            }
            // Both precisions are passed because the colour value extent applies only where they
            // agree.
            colour = direct.toRgb(value, meaning.precision, metafileBits);
        } else if (!table.lookUp(values[i], colour)) {
            // lookUp() has already set the colour to black; the flag leaves the warning until
            // after the loop.
            unknownIndex = true;
        }
        pixels[i] = opaquePixel(colour);
    }
    if (unknownIndex) interpreter.warnOnce(element, "cells hold colour indexes outside the colour table; drawn black");
}

bool CellArrayBands::spend(int64_t cells) {
    // An array is refused whole: with 10 cells left, one of 12 fails and the 10 remain for a
    // smaller one.
    if (cells > cellsLeft_) return false;
    cellsLeft_ -= cells;
    return true;
}

void CellArrayBands::flush() {
    if (!pending_) return;
    draw();
    pending_ = false;
    // draw() has moved the pixels out, and clear() brings the vector back to a known empty state.
    pixels_.clear();
}

// Meant for flush() with an image pending, as it gives pixels_ away. The element passed on is
// rebuilt from the first band's offset, the only part of it that add() keeps.
void CellArrayBands::draw() {
    CellImage image{p_, q_, r_, columns_, rows_, std::move(pixels_), true};
    drawCellImage(interpreter_, standIn(offset_, cgmformat::element::kCellArray), image);
}

namespace {

// PDF and SVG surfaces keep every image until the page is written: keep no
// more cells than the page can show at kVectorCellsPerInch.
void reduceToPage(const Page& page, CellImage& image, cairo_matrix_t& cellToDevice) {
    if (page.raster()) return;
    // If page.points(1.0) is 1, this is 300 / 72, about 4.17 cells a unit. An image 100 units wide
    // then wants 417 columns, so 2000 columns get step 4 and 500 remain.
    const double cellsPerUnit = kVectorCellsPerInch / 72 / page.points(1.0);
    const int64_t columnStep = reductionStep(
        std::hypot(cellToDevice.xx, cellToDevice.yx) * static_cast<double>(image.columns), image.columns, cellsPerUnit);
    const int64_t rowStep = reductionStep(
        std::hypot(cellToDevice.xy, cellToDevice.yy) * static_cast<double>(image.rows), image.rows, cellsPerUnit);
    if (columnStep == 1 && rowStep == 1) return;
    // The averaging and the scale below both need the old columns and rows, so those are replaced
    // last.
    image.pixels = reducedPixels(image.pixels, image.columns, image.rows, columnStep, rowStep);
    const int64_t reducedColumns = (image.columns + columnStep - 1) / columnStep;
    const int64_t reducedRows = (image.rows + rowStep - 1) / rowStep;
    cairo_matrix_t widen;
    cairo_matrix_init_scale(&widen, static_cast<double>(image.columns) / static_cast<double>(reducedColumns),
                            static_cast<double>(image.rows) / static_cast<double>(reducedRows));
    // The scale is applied before the old mapping, so the fewer cells cover the same
    // parallelogram: 500 columns made from 2000 are each 4 old cells wide.
    cairo_matrix_multiply(&cellToDevice, &widen, &cellToDevice);
    image.columns = reducedColumns;
    image.rows = reducedRows;
}

}  // namespace

void drawCellImage(Interpreter& interpreter, const cgmread::Element& element, CellImage& image) {
    const auto columns = static_cast<double>(image.columns);
    const auto rows = static_cast<double>(image.rows);
    cairo_matrix_t cellToDevice;
    // Maps cell (0, 0) to P, (columns, 0) to R and (columns, rows) to Q; the page's matrix then
    // takes these to the device.
    cairo_matrix_init(&cellToDevice, (image.r.x - image.p.x) / columns, (image.r.y - image.p.y) / columns,
                      (image.q.x - image.r.x) / rows, (image.q.y - image.r.y) / rows, image.p.x, image.p.y);
    cairo_matrix_multiply(&cellToDevice, &cellToDevice, &interpreter.page().vdcToDevice());
    const double area = std::abs(cellToDevice.xx * cellToDevice.yy - cellToDevice.xy * cellToDevice.yx);
    // Negated so that NaN is refused too. A matrix without an inverse would put the cairo context
    // into an error state, and later drawing on it would fail.
    if (!(area >= 1e-12) || !std::isfinite(area)) {
        return interpreter.warn(element, "its corners do not span an area on the page; not drawn");
    }
    // Has to precede the surface, because it may change the pixels, their dimensions and the
    // matrix together.
    reduceToPage(interpreter.page(), image, cellToDevice);
    const OwnedSurface surface = makeSurface(image.columns, image.rows, image.pixels, image.opaque);
    if (!surface) return interpreter.warn(element, "no memory for its image; not drawn");
    cairo_t* cairo = interpreter.cairo();
    cairo_save(cairo);
    // Set before the source, since cairo ties a source to the user space in force when it is set;
    // pixel (i, j) then falls on cell (i, j).
    cairo_set_matrix(cairo, &cellToDevice);
    cairo_set_source_surface(cairo, surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), cellFilter(cellToDevice));
    // Smoothing at the border would otherwise mix in transparency from outside the surface;
    // padding repeats the outermost cells instead.
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    // Without smoothing, the edges of neighbouring images meet exactly.
    if (interpreter.page().raster()) cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    // cairo_save() does not put the current path aside, so a leftover one would be filled along
    // with the rectangle.
    cairo_new_path(cairo);
    cairo_rectangle(cairo, 0, 0, static_cast<double>(image.columns), static_cast<double>(image.rows));
    cairo_fill(cairo);
    cairo_restore(cairo);
}

}  // namespace cgmrender
