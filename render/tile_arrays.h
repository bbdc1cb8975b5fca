// Tile arrays. BEGIN TILE ARRAY lays out a grid of tiles of cells from its
// position: cells run along the cell path, rows of cells along the line
// progression, and the tiles likewise. The TILE and BITONAL TILE elements
// that follow fill the grid one tile after another, along the cell path
// first. The image is the window of the grid that the image offset and the
// image size (in cells) name; END TILE ARRAY draws it as one image of cells
// (cell_arrays.h), so that no seam shows between tiles in any format; an
// image larger than one image may be is drawn tile by tile instead. Cells no
// tile filled, and transparent cells of PNG tiles, let what lies below show.
//
// Costs are bounded before anything is decoded: a tile holds at most
// kLargestTile cells, an image drawn whole at most kLargestTileImage (and
// 32767 on a side), tiles outside the image are never decoded, and the cells of every
// decoded tile count against the picture's cell budget, which cell arrays
// share.
#pragma once

#include <cstdint>
#include <vector>

#include "reader/decoder.h"
#include "render/cell_arrays.h"
#include "render/tile_codecs.h"

namespace cgmrender {

class Interpreter;

inline constexpr int64_t kLargestTile = int64_t{1} << 24;
inline constexpr int64_t kLargestTileImage = int64_t{1} << 24;

// A window of a tile array's grid, in cells.
struct CellWindow {
    int64_t column = 0;  // the first cell
    int64_t row = 0;
    int64_t columns = 0;
    int64_t rows = 0;
};

// Where a tile array's image lies: the grid of tiles, and the window of it
// that is drawn.
struct TileLayout {
    cgmread::Point position;  // the corner of the grid's first cell
    cgmread::Point path;      // one cell along the cell path, in VDC
    cgmread::Point line;      // one cell along the line progression
    int64_t tilesAlongPath = 0;
    int64_t tilesAlongLine = 0;
    TileShape tile;
    CellWindow image;
};

class TileArray {
public:
    explicit TileArray(Interpreter& interpreter) : interpreter_(interpreter) {}

    void begin(const cgmread::Element& element);
    // TILE and BITONAL TILE.
    void add(const cgmread::Element& element);
    void end(const cgmread::Element& element);
    // Draws an array that the picture left open, with a warning.
    void endPicture();

private:
    bool layOut(const cgmread::Element& element);
    void place(const cgmread::Element& element, int64_t index, std::vector<uint32_t>& pixels);
    void draw();
    void close();

    Interpreter& interpreter_;
    bool open_ = false;
    bool drawable_ = false;
    bool assembled_ = false;  // false: each tile is drawn as it comes
    bool overflowReported_ = false;
    size_t offset_ = 0;
    TileLayout layout_;
    int64_t next_ = 0;  // the index of the next tile
    CellImage image_;
};

}  // namespace cgmrender
