#include "plugin/interchange/direct_image.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "plugin/encoder/colour.h"
#include "plugin/encoder/host_resources.h"
#include "plugin/interchange/direct_colour.h"

namespace cgm {

namespace {

constexpr int32_t kDirectPrecision = 8;
constexpr int32_t kBytesPerCell = 3;

// The colour of every index a cell may hold.
using CellColours = std::array<uint8_t, 3 * kColourTableSize>;

CellColours cellColours(const CgmTarget* target, const Palette* colours) {
    CellColours table{};
    for (int32_t i = 0; i < kColourTableSize; ++i) {
        uint8_t* rgb = table.data() + 3 * i;
        if (i < colours->count) {
            std::memcpy(rgb, colours->entries + 3 * i, 3);
        } else {
            coloursOfIndex(target, i, rgb);
        }
    }
    return table;
}

// Index cells, packed high bits first, turned row by row into red, green,
// blue cells in one scratch row.
class ExpandedRows : public CellRows {
public:
    ExpandedRows(const CellRows& source, const CellColours& colours, int32_t bits, int32_t columns, uint8_t* scratch)
        : source_(source), colours_(colours), bits_(bits), columns_(columns), scratch_(scratch) {}

    const uint8_t* cells(int32_t index) const override {
        const uint8_t* in = source_.cells(index);
        const int32_t perByte = 8 / bits_;
        const int32_t mask = (1 << bits_) - 1;
        for (int32_t c = 0; c < columns_; ++c) {
            const int32_t shift = 8 - bits_ * (c % perByte + 1);
            const int32_t cell = (in[c / perByte] >> shift) & mask;
            std::memcpy(scratch_ + kBytesPerCell * c, colours_.data() + 3 * cell, 3);
        }
        return scratch_;
    }

private:
    const CellRows& source_;
    const CellColours& colours_;
    int32_t bits_;
    int32_t columns_;
    uint8_t* scratch_;
};

// The table as the exact profile leaves it: the image palette, then the
// table saved before the image put back over it.
int settleColourTable(CgmTarget* target, const Palette* colours, const Palette* saved) {
    const ColoursInForce before = coloursInForce(target);
    if (!keepColourEntries(target, 0, colours)) return 0;
    if (saved != nullptr && !keepColourEntries(target, 0, saved)) return 0;
    return refreshDirectColours(target, before);
}

int putIndexedImage(CgmTarget* target, const ImageParams& image, const ImageDepth& depth, const CellRows& rows,
                    const Palette* saved) {
    if (image.colours == nullptr || !fitsColourTable(0, image.colours)) return 0;
    if (static_cast<int64_t>(image.columns) * kBytesPerCell > std::numeric_limits<int32_t>::max()) return 0;
    ImageParams direct = image;
    direct.bitsPerPixel = 24;
    direct.rowBytes = kBytesPerCell * image.columns;
    HostServices* services = target->services;
    const HostBlock scratch(services, services->allocate(services, static_cast<size_t>(direct.rowBytes) + 1));
    if (scratch.get() == nullptr) return 0;
    const CellColours colours = cellColours(target, image.colours);
    const ExpandedRows expanded(rows, colours, depth.bitsPerPixel, image.columns, static_cast<uint8_t*>(scratch.get()));
    return writeBands(target, direct, expanded, kDirectPrecision) && settleColourTable(target, image.colours, saved);
}

}  // namespace

int putDirectImage(CgmTarget* target, const ImageParams& image, const ImageDepth& depth, const CellRows& rows,
                   const Palette* saved) {
    if (depth.direct) return writeBands(target, image, rows, depth.precision);
    return putIndexedImage(target, image, depth, rows, saved);
}

}  // namespace cgm
