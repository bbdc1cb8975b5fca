// Colours as the picture means them: direct colours through the COLOUR
// VALUE EXTENT and COLOUR MODEL, indexed colours through the colour table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "reader/decoder.h"

namespace cgmrender {

struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const Rgb&) const = default;
};

// How direct colour values are read; set by the metafile descriptor and in
// force for every picture.
struct DirectColourSpace {
    bool extentGiven = false;  // COLOUR VALUE EXTENT seen
    std::array<double, 4> minimum{};
    std::array<double, 4> maximum{};
    int64_t model = 1;  // COLOUR MODEL: 1 RGB, 4 CMYK; others read as RGB

    // A direct colour whose components have bits bits each. The extent
    // applies when it was given and the bits are the metafile's own colour
    // precision; otherwise the components run from 0 to 2^bits - 1.
    Rgb toRgb(const cgmread::Colour& colour, int bits, int metafileBits) const;
};

class ColourTable {
public:
    // Entries beyond this are not kept; their indexes resolve to black.
    static constexpr uint32_t kLargestIndex = 65535;

    ColourTable();

    // COLOUR TABLE: entries from start on.
    void set(uint32_t start, const std::vector<Rgb>& entries);
    // False, leaving black, for an index that no table entry holds.
    bool lookUp(uint32_t index, Rgb& colour) const;
    // The entries held: indexes 0 .. size() - 1.
    uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }

private:
    std::vector<Rgb> entries_;
};

}  // namespace cgmrender
