/*
 * Turns direct colour components into RGB between 0 and 1, and resolves colour indexes through a
 * table. toRgb() first scales each component by the extent or by its bit range, then converts
 * CMYK. The table starts with 256 entries; set() overwrites and extends them, and lookUp() reads
 * them.
 */
#include "render/colours.h"

#include <algorithm>
#include <cmath>

namespace cgmrender {
namespace {

// The table a picture starts with: background white, foreground black, the
// six primaries and secondaries, then black up to index 255.
constexpr std::array<Rgb, 8> kFirstEntries = {{
    {1, 1, 1},
    {0, 0, 0},
    {1, 0, 0},
    {0, 1, 0},
    {0, 0, 1},
    {1, 1, 0},
    {1, 0, 1},
    {0, 1, 1},
}};
constexpr size_t kDefaultEntries = 256;

double clampUnit(double value) {
    if (!(value > 0)) return 0;  // NaN as well
    return std::min(value, 1.0);
}

// 8 bits give 255; the clamp keeps the divisor at 1 or more.
double fullScale(int bits) { return std::ldexp(1.0, std::clamp(bits, 1, 32)) - 1; }

}  // namespace

Rgb DirectColourSpace::toRgb(const cgmread::Colour& colour, int bits, int metafileBits) const {
    std::array<double, 4> unit{};
    const bool useExtent = extentGiven && bits == metafileBits;
    for (size_t i = 0; i < unit.size(); ++i) {
        const double value = colour.components[i];
        // A component whose extent has equal ends would divide by zero, so it uses the bit range.
        if (useExtent && maximum[i] != minimum[i]) {
            unit[i] = clampUnit((value - minimum[i]) / (maximum[i] - minimum[i]));
        } else {
            unit[i] = clampUnit(value / fullScale(bits));
        }
    }
    // Cyan 0.5 with black 0.2 gives red 0.5 * 0.8 = 0.4.
    if (model == 4 && colour.componentCount == 4) {
        const double black = 1 - unit[3];
        return {(1 - unit[0]) * black, (1 - unit[1]) * black, (1 - unit[2]) * black};
    }
    return {unit[0], unit[1], unit[2]};
}

ColourTable::ColourTable() : entries_(kDefaultEntries) {
    std::copy(kFirstEntries.begin(), kFirstEntries.end(), entries_.begin());
}

void ColourTable::set(uint32_t start, const std::vector<Rgb>& entries) {
    if (start > kLargestIndex) return;
    // Entries past the largest index are cut off: five from 65534 on keep two. Any gap before
    // start is filled with black.
    const size_t end = std::min<size_t>(size_t{start} + entries.size(), size_t{kLargestIndex} + 1);
    if (end > entries_.size()) entries_.resize(end);
    std::copy(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(end - start), entries_.begin() + start);
}

bool ColourTable::lookUp(uint32_t index, Rgb& colour) const {
    if (index >= entries_.size()) {
        colour = {};
        return false;
    }
    colour = entries_[index];
    return true;
}

}  // namespace cgmrender
