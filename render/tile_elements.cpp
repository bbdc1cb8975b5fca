// BEGIN TILE ARRAY (class 0, id 19), BITONAL TILE (class 4, id 28), TILE
// (class 4, id 29) and END TILE ARRAY (class 0, id 20): the grid and its
// image are in tile_arrays.h, the decompressors in tile_codecs.h. A tile's
// compression type chooses its decoder from a table; a bitonal tile's cells
// are 1 for its foreground colour and 0 for its background colour, and a
// null background or null foreground tile is all one of them.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "format/enumerations.h"
#include "render/handlers.h"
#include "render/interpreter.h"
#include "render/tile_arrays.h"

namespace cgmrender {
namespace {

using cgmread::Point;
namespace compression = cgmformat::tile_compression;

// A cell path direction in quarter turns, as a unit vector of VDC.
constexpr std::array<Point, 4> kQuarterTurns = {Point{1, 0}, Point{0, 1}, Point{-1, 0}, Point{0, -1}};
// The line progression, in quarter turns from the cell path.
constexpr std::array<size_t, 2> kLineTurns = {1, 3};

Point scaled(const Point& a, double factor) { return {a.x * factor, a.y * factor}; }
Point plus(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y}; }

// What a TILE or BITONAL TILE says about its cells.
struct TileSource {
    bool bitonal = false;
    int64_t compression = 0;
    CellPacking packing;
    bool direct = false;
    uint32_t background = 0;  // bitonal: the pixels of 0 and 1
    uint32_t foreground = 0;
    std::span<const uint8_t> bitstream;
};

bool validPrecision(int64_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The cells' values as pixels: the bitonal colours, or colours as cell
// arrays have them.
class CellColours {
public:
    CellColours(Interpreter& interpreter, const cgmread::Element& element, const TileSource& source)
        : interpreter_(interpreter), element_(element), source_(source) {}

    void convert(const std::vector<uint32_t>& values, std::vector<uint32_t>& pixels) const {
        if (!source_.bitonal) {
            const CellPacking& packing = source_.packing;
            return cellPixels(interpreter_, element_, values,
                              {source_.direct, packing.valuesPerCell, packing.bitsPerValue}, pixels);
        }
        pixels.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i) pixels[i] = values[i] != 0 ? source_.foreground : source_.background;
    }

private:
    Interpreter& interpreter_;
    const cgmread::Element& element_;
    const TileSource& source_;
};

// A bitonal tile of a JPEG or PNG image: dark cells are the foreground,
// light ones the background, transparent ones stay so.
void makeBitonal(const TileSource& source, std::vector<uint32_t>& pixels) {
    for (uint32_t& pixel : pixels) {
        const uint32_t alpha = pixel >> 24;
        if (alpha < 128) {
            pixel = 0;
            continue;
        }
        // The luminance, weighted by thousandths and premultiplied.
        const uint32_t weighted = 299 * (pixel >> 16 & 0xFF) + 587 * (pixel >> 8 & 0xFF) + 114 * (pixel & 0xFF);
        pixel = weighted * 255 < 128 * 1000 * alpha ? source.foreground : source.background;
    }
}

struct DecodeContext {
    const TileSource& source;
    const CellColours& colours;
    TileShape shape;
};

using TileDecoder = TileResult (*)(const DecodeContext& context, std::vector<uint32_t>& pixels);

TileResult decodeNullBackground(const DecodeContext& context, std::vector<uint32_t>& pixels) {
    pixels.assign(static_cast<size_t>(context.shape.cells()), context.source.background);
    return {};
}

TileResult decodeNullForeground(const DecodeContext& context, std::vector<uint32_t>& pixels) {
    pixels.assign(static_cast<size_t>(context.shape.cells()), context.source.foreground);
    return {};
}

TileResult decodeFaxTile(const DecodeContext& context, std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> bits;
    TileResult result =
        decodeFax(static_cast<int>(context.source.compression), context.source.bitstream, context.shape, bits);
    if (result.ok) context.colours.convert(bits, pixels);
    return result;
}

TileResult decodeBitmapTile(const DecodeContext& context, std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> values;
    TileResult result = unpackBitmap(context.source.bitstream, context.shape, context.source.packing, values);
    if (result.ok) context.colours.convert(values, pixels);
    return result;
}

TileResult decodeRunLengthTile(const DecodeContext& context, std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> values;
    TileResult result = expandRunLength(context.source.bitstream, context.shape, context.source.packing, values);
    if (result.ok) context.colours.convert(values, pixels);
    return result;
}

TileResult decodeLzwTile(const DecodeContext& context, std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> bitmap;
    TileResult result = expandLzw(context.source.bitstream,
                                  static_cast<size_t>(bitmapBytes(context.shape, context.source.packing)), bitmap);
    if (!result.ok) return result;
    std::vector<uint32_t> values;
    const TileResult unpacked = unpackBitmap(bitmap, context.shape, context.source.packing, values);
    if (!unpacked.ok) return unpacked;
    context.colours.convert(values, pixels);
    return result;
}

TileResult decodeJpegTile(const DecodeContext& context, std::vector<uint32_t>& pixels) {
    TileResult result = decodeJpeg(context.source.bitstream, context.shape, pixels);
    if (result.ok && context.source.bitonal) makeBitonal(context.source, pixels);
    return result;
}

TileResult decodePngTile(const DecodeContext& context, std::vector<uint32_t>& pixels) {
    TileResult result = decodePng(context.source.bitstream, context.shape, pixels);
    if (result.ok && context.source.bitonal) makeBitonal(context.source, pixels);
    return result;
}

struct Coding {
    const char* name;
    TileDecoder decode;
    bool bitonalOnly;
};

// By compression type.
constexpr Coding kCodings[] = {
    {"null background", decodeNullBackground, true},
    {"null foreground", decodeNullForeground, true},
    {"T.6", decodeFaxTile, true},
    {"T.4 one-dimensional", decodeFaxTile, true},
    {"T.4 two-dimensional", decodeFaxTile, true},
    {"bitmap", decodeBitmapTile, false},
    {"run length", decodeRunLengthTile, false},
    {"baseline JPEG", decodeJpegTile, false},
    {"LZW", decodeLzwTile, false},
    {"PNG", decodePngTile, false},
};
static_assert(std::size(kCodings) == compression::kLast + 1, "a decoder for every compression type");

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// TILE: compression, row padding, cell colour precision, data record,
// bitstream. BITONAL TILE: compression, row padding, background and
// foreground colours, data record, bitstream.
bool readSource(Interpreter& interpreter, const cgmread::Element& element, TileSource& source) {
    source.bitonal = element.is(cgmformat::element::kBitonalTile);
    source.compression = element.params[0].integer();
    source.packing.rowPadding = element.params[1].integer();
    source.packing.countBits = interpreter.decoderState().integerBits;
    source.bitstream = bytesOf(element.params.back().text());
    if (source.bitonal) {
        source.background = opaquePixel(interpreter.resolve(element.params[2].colour(), element));
        source.foreground = opaquePixel(interpreter.resolve(element.params[3].colour(), element));
        return true;
    }
    const cgmread::DecoderState& state = interpreter.decoderState();
    source.direct = state.picture.directColour;
    source.packing.valuesPerCell = source.direct ? state.colourComponents : 1;
    const int64_t written = element.params[2].integer();
    const int64_t bits = written != 0 ? written : source.direct ? state.colourBits : state.colourIndexBits;
    if (!validPrecision(bits)) {
        interpreter.warn(element, "cell colour precision " + std::to_string(written) +
                                      " is not one of 0, 1, 2, 4, 8, 16, 24, 32; not drawn");
        return false;
    }
    source.packing.bitsPerValue = static_cast<int>(bits);
    return true;
}

// The coding of the tile's compression type, or null, with a warning, when
// it cannot be drawn.
const Coding* codingOf(Interpreter& interpreter, const cgmread::Element& element, const TileSource& source) {
    if (source.compression < 0 || source.compression > compression::kLast) {
        interpreter.warnOnce(element, "compression type " + std::to_string(source.compression) +
                                          " is not one of the standard's or the registered ones; not drawn");
        return nullptr;
    }
    const Coding& coding = kCodings[source.compression];
    if (coding.bitonalOnly && !source.bitonal) {
        interpreter.warnOnce(element, "compression type " + std::to_string(source.compression) + " (" + coding.name +
                                          ") is for bitonal tiles; not drawn");
        return nullptr;
    }
    if (source.packing.rowPadding < 0) {
        interpreter.warn(element,
                         "row padding " + std::to_string(source.packing.rowPadding) + " is negative; not drawn");
        return nullptr;
    }
    return &coding;
}

// The tile's cells as pixels; false, with a warning, when it is not drawn.
bool decodeTile(Interpreter& interpreter, const cgmread::Element& element, TileShape shape,
                std::vector<uint32_t>& pixels) {
    TileSource source;
    if (!readSource(interpreter, element, source)) return false;
    const Coding* coding = codingOf(interpreter, element, source);
    if (coding == nullptr) return false;
    const CellColours colours(interpreter, element, source);
    const TileResult result = coding->decode({source, colours, shape}, pixels);
    if (!result.ok) {
        interpreter.warn(element, result.error + "; not drawn");
        return false;
    }
    if (!result.error.empty()) interpreter.warn(element, result.error);
    return true;
}

// BEGIN TILE ARRAY: position, cell path and line progression directions,
// tiles along each, cells of a tile along each, the cell sizes, the image
// offset and the image size in cells.
struct TileArrayParameters {
    Point position;
    int64_t pathTurns = 0;
    int64_t lineProgression = 0;
    int64_t tilesAlongPath = 0;
    int64_t tilesAlongLine = 0;
    TileShape tile;
    double pathSize = 0;
    double lineSize = 0;
    int64_t offsetAlongPath = 0;
    int64_t offsetAlongLine = 0;
    int64_t imageAlongPath = 0;
    int64_t imageAlongLine = 0;
};

TileArrayParameters readArrayParameters(const cgmread::Element& element) {
    const auto& p = element.params;
    return {p[0].point(),    p[1].integer(),  p[2].integer(),
            p[3].integer(),  p[4].integer(),  {p[5].integer(), p[6].integer()},
            p[7].number(),   p[8].number(),   p[9].integer(),
            p[10].integer(), p[11].integer(), p[12].integer()};
}

// Why the array cannot be laid out, or nothing.
std::string layoutProblem(const TileArrayParameters& a) {
    if (a.pathTurns < 0 || a.pathTurns > 3 || a.lineProgression < 0 || a.lineProgression > 1) {
        return "cell path direction " + std::to_string(a.pathTurns) + " or line progression " +
               std::to_string(a.lineProgression) + " is not one the standard names";
    }
    if (a.tilesAlongPath <= 0 || a.tilesAlongLine <= 0 || a.tile.columns <= 0 || a.tile.rows <= 0 ||
        a.offsetAlongPath < 0 || a.offsetAlongLine < 0 || a.imageAlongPath < 0 || a.imageAlongLine < 0) {
        return "its tile and cell counts must be positive, its image offset and size not negative";
    }
    if (!std::isfinite(a.pathSize) || !std::isfinite(a.lineSize) || a.pathSize == 0 || a.lineSize == 0)
        return "a cell size is zero or not finite";
    if (a.tile.columns > kLargestImageSide || a.tile.rows > kLargestImageSide || a.tile.cells() > kLargestTile) {
        return "tiles of " + std::to_string(a.tile.columns) + " by " + std::to_string(a.tile.rows) +
               " cells are larger than " + std::to_string(kLargestTile) + " cells";
    }
    return "";
}

// The grid, and the image's window of it clipped to the grid.
TileLayout layoutOf(const TileArrayParameters& a) {
    TileLayout layout;
    layout.tilesAlongPath = a.tilesAlongPath;
    layout.tilesAlongLine = a.tilesAlongLine;
    layout.tile = a.tile;
    const int64_t gridColumns = a.tilesAlongPath * a.tile.columns;
    const int64_t gridRows = a.tilesAlongLine * a.tile.rows;
    layout.image.column = std::min(a.offsetAlongPath, gridColumns);
    layout.image.row = std::min(a.offsetAlongLine, gridRows);
    layout.image.columns = std::min(a.imageAlongPath, gridColumns - layout.image.column);
    layout.image.rows = std::min(a.imageAlongLine, gridRows - layout.image.row);
    const auto pathTurns = static_cast<size_t>(a.pathTurns);
    const size_t lineTurns = (pathTurns + kLineTurns[static_cast<size_t>(a.lineProgression)]) % 4;
    layout.position = a.position;
    layout.path = scaled(kQuarterTurns[pathTurns], a.pathSize);
    layout.line = scaled(kQuarterTurns[lineTurns], a.lineSize);
    return layout;
}

// The first cell of the tile of that index, in the grid.
struct GridCell {
    int64_t column = 0;
    int64_t row = 0;
};

GridCell tileCorner(const TileLayout& layout, int64_t index) {
    return {(index % layout.tilesAlongPath) * layout.tile.columns, (index / layout.tilesAlongPath) * layout.tile.rows};
}

// The part of the tile whose first cell is at corner that lies in the
// image; no cells when none does.
CellWindow partInImage(const TileLayout& layout, GridCell corner) {
    const CellWindow& image = layout.image;
    const int64_t fromColumn = std::max(corner.column, image.column);
    const int64_t toColumn = std::min(corner.column + layout.tile.columns, image.column + image.columns);
    const int64_t fromRow = std::max(corner.row, image.row);
    const int64_t toRow = std::min(corner.row + layout.tile.rows, image.row + image.rows);
    if (toColumn <= fromColumn || toRow <= fromRow) return {};
    return {fromColumn, fromRow, toColumn - fromColumn, toRow - fromRow};
}

// An image of the window's cells, where the grid puts them; no pixels yet.
CellImage imageOver(const TileLayout& layout, const CellWindow& window) {
    CellImage image;
    image.p = plus(layout.position, plus(scaled(layout.path, static_cast<double>(window.column)),
                                         scaled(layout.line, static_cast<double>(window.row))));
    image.r = plus(image.p, scaled(layout.path, static_cast<double>(window.columns)));
    image.q = plus(image.r, scaled(layout.line, static_cast<double>(window.rows)));
    image.columns = window.columns;
    image.rows = window.rows;
    image.opaque = false;
    return image;
}

// Copies the part's cells of a tile whose first cell is at corner into an
// image of the window.
void copyCells(const std::vector<uint32_t>& tile, int64_t tileColumns, GridCell corner, const CellWindow& part,
               const CellWindow& window, std::vector<uint32_t>& image) {
    for (int64_t row = part.row; row < part.row + part.rows; ++row) {
        const auto from =
            tile.begin() + static_cast<ptrdiff_t>((row - corner.row) * tileColumns + part.column - corner.column);
        const auto to =
            image.begin() + static_cast<ptrdiff_t>((row - window.row) * window.columns + part.column - window.column);
        std::copy(from, from + part.columns, to);
    }
}

}  // namespace

void beginTileArray(Interpreter& interpreter, const Element& element) { interpreter.tiles().begin(element); }
void drawTile(Interpreter& interpreter, const Element& element) { interpreter.tiles().add(element); }
void endTileArray(Interpreter& interpreter, const Element& element) { interpreter.tiles().end(element); }

void TileArray::begin(const cgmread::Element& element) {
    if (open_) {
        interpreter_.warnAt(
            offset_, std::string("BEGIN TILE ARRAY: not ended before the next one") + (drawable_ ? "; drawn" : ""));
        draw();
    }
    close();
    interpreter_.cellArrays().flush();
    open_ = true;
    offset_ = element.offset();
    drawable_ = element.decoded && layOut(element);
}

bool TileArray::layOut(const cgmread::Element& element) {
    const TileArrayParameters parameters = readArrayParameters(element);
    const std::string problem = layoutProblem(parameters);
    if (!problem.empty()) {
        interpreter_.warn(element, problem + "; not drawn");
        return false;
    }
    layout_ = layoutOf(parameters);
    image_ = imageOver(layout_, layout_.image);
    const Point corners[] = {image_.p, image_.q, image_.r};
    if (!interpreter_.checkPoints(element, corners)) return false;
    const CellWindow& window = layout_.image;
    assembled_ = window.columns <= kLargestImageSide && window.rows <= kLargestImageSide &&
                 window.columns * window.rows <= kLargestTileImage;
    if (assembled_) image_.pixels.assign(static_cast<size_t>(window.columns * window.rows), 0);
    return true;
}

void TileArray::add(const cgmread::Element& element) {
    if (!open_) return interpreter_.warn(element, "outside a tile array; not drawn");
    const int64_t index = next_++;
    if (!drawable_ || !element.decoded) return;
    if (index >= layout_.tilesAlongPath * layout_.tilesAlongLine) {
        if (!overflowReported_) interpreter_.warn(element, "more tiles than the tile array holds; not drawn");
        overflowReported_ = true;
        return;
    }
    if (partInImage(layout_, tileCorner(layout_, index)).columns == 0) return;  // never decoded
    const int64_t cells = layout_.tile.cells();
    if (!interpreter_.cellArrays().spend(cells)) return warnCellBudgetSpent(interpreter_, element, cells);
    std::vector<uint32_t> pixels;
    if (decodeTile(interpreter_, element, layout_.tile, pixels)) place(element, index, pixels);
}

// Copies the part of the tile that lies in the image into it, or draws that
// part at once when the image is not kept whole.
void TileArray::place(const cgmread::Element& element, int64_t index, std::vector<uint32_t>& pixels) {
    const GridCell corner = tileCorner(layout_, index);
    const CellWindow part = partInImage(layout_, corner);
    if (assembled_) return copyCells(pixels, layout_.tile.columns, corner, part, layout_.image, image_.pixels);
    CellImage image = imageOver(layout_, part);
    if (part.columns == layout_.tile.columns && part.rows == layout_.tile.rows) {
        image.pixels = std::move(pixels);
    } else {
        image.pixels.resize(static_cast<size_t>(part.columns * part.rows));
        copyCells(pixels, layout_.tile.columns, corner, part, part, image.pixels);
    }
    drawCellImage(interpreter_, element, image);
}

void TileArray::end(const cgmread::Element& element) {
    if (!open_) return interpreter_.warn(element, "without BEGIN TILE ARRAY; ignored");
    draw();
    close();
}

void TileArray::endPicture() {
    if (!open_) return;
    interpreter_.warnAt(offset_, std::string("BEGIN TILE ARRAY: the picture ends before END TILE ARRAY") +
                                     (drawable_ ? "; drawn" : ""));
    draw();
    close();
}

void TileArray::draw() {
    if (!drawable_ || !assembled_ || image_.pixels.empty()) return;
    drawCellImage(interpreter_, standIn(offset_, cgmformat::element::kBeginTileArray), image_);
}

void TileArray::close() {
    open_ = false;
    drawable_ = false;
    assembled_ = false;
    overflowReported_ = false;
    next_ = 0;
    image_ = CellImage{};
}

}  // namespace cgmrender
