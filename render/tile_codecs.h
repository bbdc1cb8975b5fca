// The cells of one tile (TILE, BITONAL TILE) out of its compressed bytes,
// each coding through the library that keeps it: libtiff for the fax codings
// (T.4 one- and two-dimensional, T.6) and LZW, libjpeg-turbo for baseline
// JPEG, libspng for PNG; bitmaps and run lengths are read here.
//
// Every decoder writes exactly the cells of the tile's shape, or fails with
// the reason; none reads past its input or makes more than the shape's cells,
// whatever sizes the stream claims. The caller bounds the shape.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cgmrender {

// A tile's cells: columns along the cell path, rows along the line
// progression, row 0 first.
struct TileShape {
    int64_t columns = 0;
    int64_t rows = 0;
    int64_t cells() const { return columns * rows; }
};

// How the cell values of a bitmap, run-length or LZW tile are packed: values
// of bitsPerValue bits, valuesPerCell a cell (the components of a direct
// colour), from the most significant bit on.
struct CellPacking {
    int bitsPerValue = 1;
    int valuesPerCell = 1;
    int64_t rowPadding = 0;  // each row ends on a multiple of this many bits; 0: rows run on
    int countBits = 16;      // run length: the bits of a count (INTEGER PRECISION)
};

// Failures carry the reason, in words fit for a warning; a tile decoded from
// damaged data is drawn, with what was wrong as error.
struct TileResult {
    bool ok = true;
    std::string error;
    static TileResult failure(std::string why) { return {false, std::move(why)}; }
};

// The bytes of a bitmap of the shape, the last row unpadded.
uint64_t bitmapBytes(TileShape shape, const CellPacking& packing);
// Bitmap: rows of packed values. values gets valuesPerCell a cell.
TileResult unpackBitmap(std::span<const uint8_t> data, TileShape shape, const CellPacking& packing,
                        std::vector<uint32_t>& values);
// Run length: rows of runs, each a count then one cell's values; a run stays
// in its row.
TileResult expandRunLength(std::span<const uint8_t> data, TileShape shape, const CellPacking& packing,
                           std::vector<uint32_t>& values);
// T.4 (one- or two-dimensional, by the compression type) and T.6: one value
// a cell, 1 for black, the foreground.
TileResult decodeFax(int compression, std::span<const uint8_t> data, TileShape shape, std::vector<uint32_t>& bits);
// LZW as TIFF codes it: the first expected bytes it expands to.
TileResult expandLzw(std::span<const uint8_t> data, size_t expected, std::vector<uint8_t>& bytes);
// Baseline JPEG and PNG of exactly the tile's size: premultiplied
// 0xAARRGGBB pixels.
TileResult decodeJpeg(std::span<const uint8_t> data, TileShape shape, std::vector<uint32_t>& pixels);
TileResult decodePng(std::span<const uint8_t> data, TileShape shape, std::vector<uint32_t>& pixels);

}  // namespace cgmrender
