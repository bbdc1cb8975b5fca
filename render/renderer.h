// Drawing binary metafiles (ISO/IEC 8632-3) with cairo: PNG, SVG and PDF
// from one drawing code path over the metafile decoder (reader/decoder.h).
//
// What a picture looks like on the page:
//  - The VDC EXTENT fills the page: its first corner goes to the lower left
//    and its second to the upper right, so y runs up the page when y2 > y1
//    and down it when y2 < y1; x likewise. The mapping keeps the aspect ratio.
//  - Page size. Under metric scaling the page has the extent's size in
//    millimetres; under abstract scaling its longer side is 8 inches
//    (576 points). Vector output uses that size in points; raster output is
//    `width` pixels wide when given, otherwise the page at `dpi`.
//  - Widths and sizes in scaled mode are multiples of a nominal line width
//    of 1 point and a nominal marker size of 6 points; strokes are never
//    thinner than one pixel (half a point in vector output).
//
// Bad input never stops the renderer: what can be drawn is drawn, and every
// problem (framing, data lengths, unknown elements, elements it does not
// draw, geometry it cannot draw) becomes a warning that starts with the byte
// offset of the element: "offset 1234: POLYLINE: ...". A call fails, with an
// error, only when there is no picture to draw (no such picture, no picture
// body) or when the output cannot be made or written.
//
// The metafile bytes are borrowed for the call. Nothing here throws; calls
// are independent and may run on several threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cgmrender {

enum class OutputFormat { Png, Svg, Pdf };

// "png", "svg" or "pdf" in any case; nullopt for anything else.
std::optional<OutputFormat> formatFromName(const std::string& name);
// The format that the path's extension names, or nullopt.
std::optional<OutputFormat> formatFromPath(const std::string& path);

// Cells of cell arrays expanded in one picture at most; cell arrays beyond
// it are not drawn, with a warning.
inline constexpr int64_t kPictureCellBudget = int64_t{1} << 26;
// Characters of text laid out in one picture at most; text beyond it is not
// drawn, with a warning.
inline constexpr int64_t kPictureCharacterBudget = int64_t{1} << 20;

// What the strokes and fills of one picture may paint on a raster, in pages
// of pixels: a stroke is charged its length (and its width times its length
// divided by kFillCostDivisor), a fill the part of its bounding box on the
// page divided by kFillCostDivisor (cairo fills a pixel many times faster
// than it smooths the edge of a stroke). Paint beyond it is dropped, with a
// warning; a drawing strokes and fills far less than this.
inline constexpr double kPicturePaintPages = 16;
inline constexpr double kFillCostDivisor = 32;
// The paint budget of a small raster is never below this: about a second.
inline constexpr int64_t kLeastPaintBudget = int64_t{1} << 23;
// Graphical primitives drawn in one picture at most, on any output; the
// primitives beyond it are not drawn, with a warning.
inline constexpr int64_t kPicturePrimitiveBudget = int64_t{1} << 19;

// What one picture may make the renderer spend.
struct RenderBudgets {
    int64_t cells = kPictureCellBudget;
    int64_t characters = kPictureCharacterBudget;
    double paintPages = kPicturePaintPages;
    int64_t leastPaint = kLeastPaintBudget;
    int64_t primitives = kPicturePrimitiveBudget;
};

struct RenderOptions {
    int picture = 1;    // which picture, counted from 1
    int width = 0;      // raster width in pixels; 0: from dpi
    double dpi = 96.0;  // raster resolution when width is 0
    // Neither width nor dpi chosen by the user: the page at dpi is fitted
    // inside kDefaultRasterSide pixels, so that a file claiming a page of
    // metres does not make a raster of gigabytes unasked.
    bool fitDefaultSide = false;
    RenderBudgets budgets;
};

// The longest side of a raster whose size the user did not choose.
inline constexpr int kDefaultRasterSide = 4096;

// Largest raster side in pixels; larger requests are refused.
inline constexpr int kMaximumRasterSide = 16384;

struct RenderReport {
    std::vector<std::string> warnings;  // "offset N: ...", in the order of the offsets
    std::string error;                  // why the call failed; empty on success
    int pictures = 0;                   // pictures found in the metafile
};

// An ARGB raster, premultiplied as cairo keeps it: 0xAARRGGBB per pixel,
// rows top first. Rendered pictures are opaque.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// Draws the chosen picture into a raster in memory.
bool renderToRaster(std::span<const uint8_t> metafile, const RenderOptions& options, Raster& raster,
                    RenderReport& report);

// Draws the chosen picture and encodes it as a PNG, SVG or PDF document.
bool renderToBytes(std::span<const uint8_t> metafile, OutputFormat format, const RenderOptions& options,
                   std::vector<uint8_t>& output, RenderReport& report);

// As renderToBytes, then writes the document to path (replacing it).
bool renderToFile(std::span<const uint8_t> metafile, const std::string& path, OutputFormat format,
                  const RenderOptions& options, RenderReport& report);

// Writes a PNG of the chosen picture to path. The warnings are appended to
// warnings; on failure the error is appended as the last line.
bool renderToPng(std::span<const uint8_t> metafile, const std::string& path, const RenderOptions& options,
                 std::vector<std::string>& warnings);

// Releases what cairo and fontconfig keep for the life of the process (the
// font configuration and caches of fonts met), so that leak checkers see a
// clean exit. Call it only when nothing renders any more, at the end of a
// program; rendering after it sets the caches up again.
void releaseFontCaches();

}  // namespace cgmrender
