// The cell arrays of one image, shared by the exact and the interchange
// image writers.
#pragma once

#include <cstdint>

#include "cgmtarget.h"

namespace cgm {

struct ImageDepth {
    int32_t bitsPerPixel;
    int32_t precision;  // local colour precision of the cell arrays
    bool direct;        // cells are red, green, blue rather than indexes
};

// 1, 4, 8 or 24 bits per pixel; null for any other depth.
const ImageDepth* depthOf(int32_t bitsPerPixel);

// The rows of an image as its cell arrays carry them: image.rowBytes bytes
// each, row 0 first.
class CellRows {
public:
    virtual ~CellRows() = default;
    virtual const uint8_t* cells(int32_t index) const = 0;
};

// The CELL ARRAY bands of the image, with the given local colour precision.
// bandsOut: on entry the bands already in the stream, which are skipped; on
// return the bands in the stream, also after a failure.
int writeBands(CgmTarget* target, const ImageParams& image, const CellRows& rows, int32_t precision, int64_t& bandsOut);

}  // namespace cgm
