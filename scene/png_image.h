// PNG files decoded into the rows of a cell array, with libspng.
//
// Palette images of 1, 4 and 8 bits keep their indexes and their palette (2-bit
// images are widened to 4 bits, the nearest depth a cell array has); grey
// images become 8-bit indexes into a 256-entry grey palette, or 24-bit RGB when
// asked; colour images become 24-bit RGB. Transparency is composited on white.
// Rows come out top row first.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace cgmscene {

// A PNG that cannot be read; the message says why, without the file name.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DecodedImage {
    int32_t columns = 0;
    int32_t bitsPerPixel = 0;  // 1, 4, 8 or 24
    ImageRows rows;
    std::vector<uint8_t> palette;  // red, green, blue triples; empty for 24 bits
};

struct PngOptions {
    bool greyPalette = true;  // grey images as 8-bit indexes into a grey palette
};

// The largest width and height: a cell array states both in 16 bits.
constexpr uint32_t kMaxImageSide = 32767;
// The decoded pixels the tool holds for one image at most.
constexpr size_t kMaxDecodedBytes = size_t{256} << 20;

DecodedImage decodePng(const std::vector<uint8_t>& file, const PngOptions& options);

}  // namespace cgmscene
