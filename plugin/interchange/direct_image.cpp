#include "plugin/interchange/direct_image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "plugin/encoder/colour.h"
#include "plugin/encoder/direct_colour.h"
#include "plugin/encoder/failure.h"
#include "plugin/encoder/host_resources.h"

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

// The exact profile leaves the table with the image palette in it and the
// table saved before the image put back over it: only the entries past the
// saved ones change.
TableChange settledEntries(const Palette* colours, const Palette* saved) {
    const int32_t kept = saved == nullptr ? 0 : saved->count;
    if (colours->count <= kept) return {0, 0, nullptr};
    return {kept, colours->count, colours->entries + 3 * kept};
}

int putIndexedImage(CgmTarget* target, const ImageParams& image, const ImageDepth& depth, const CellRows& rows,
                    const Palette* saved, int64_t& bandsOut) {
    if (image.colours == nullptr || !fitsColourTable(0, image.colours)) return 0;
    if (static_cast<int64_t>(image.columns) * kBytesPerCell > std::numeric_limits<int32_t>::max()) return 0;
    ImageParams direct = image;
    direct.bitsPerPixel = 24;
    direct.rowBytes = kBytesPerCell * image.columns;
    HostServices* services = target->services;
    const HostBlock scratch(services, services->allocate(services, static_cast<size_t>(direct.rowBytes) + 1));
    if (scratch.get() == nullptr) return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    const TableChange settled = settledEntries(image.colours, saved);
    TableUpdate update(target, std::max(settled.end, image.colours->count));
    if (!update.ready()) return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    const CellColours colours = cellColours(target, image.colours);
    const ExpandedRows expanded(rows, colours, depth.bitsPerPixel, image.columns, static_cast<uint8_t*>(scratch.get()));
    // A failure up to here leaves the table as it was, and the cells written
    // so far are the image's alone.
    if (!writeBands(target, direct, expanded, kDirectPrecision, bandsOut)) return 0;
    if (!refreshDirectColours(target, update.table(), settled)) return 0;
    update.keep(settled.start, settled.rgb, settled.end - settled.start);
    return 1;
}

}  // namespace

int putDirectImage(CgmTarget* target, const ImageParams& image, const ImageDepth& depth, const CellRows& rows,
                   const Palette* saved, int64_t& bandsOut) {
    if (depth.direct) return writeBands(target, image, rows, depth.precision, bandsOut);
    return putIndexedImage(target, image, depth, rows, saved, bandsOut);
}

}  // namespace cgm
