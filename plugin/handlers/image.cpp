// Raster images (OBJ_IMAGE) as CELL ARRAY elements.
//
// What one image writes, once every row has been pulled from the host:
//
//   COLOUR TABLE of the image palette        (or COLOUR SELECTION MODE direct)
//   APPLICATION DATA, private record kind 4  (size and corners of the image)
//   CELL ARRAY per band of rows, row 0 first, each band one integer y step on
//   [COLOUR SELECTION MODE indexed]          (24-bit images)
//   [COLOUR TABLE of the table saved before the image]
//
// A failure once the colours are set up leaves putting them back owed
// (CgmTarget.coloursOwed), and the image remembered with the elements it
// wrote: sent again, it goes on with its first element missing and then puts
// the colours back; any other object puts them back first. A host that asks
// to stop while the bands are written gets the band in progress completed
// from the rows in memory, and no further band.
//
// A band holds at most 10240 bytes of row data, so that it fits the output
// buffer behind the pending bytes and goes to the sink in one piece. A single
// row that the buffer cannot take in one piece is written across hand-overs,
// partitioned when its element passes 32767 data bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

#include "format/enumerations.h"
#include "format/private_records.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/colour.h"
#include "plugin/encoder/element_writer.h"
#include "plugin/encoder/failure.h"
#include "plugin/encoder/host_resources.h"
#include "plugin/encoder/profile.h"
#include "plugin/encoder/word_elements.h"
#include "plugin/handlers/handlers.h"
#include "plugin/handlers/image_bands.h"
#include "plugin/handlers/payload.h"
#include "plugin/interchange/direct_image.h"

namespace cgm {

namespace {

constexpr int32_t kRowsPerBlock = 10;
constexpr int64_t kBandDataLimit = 10240;  // half the buffer
constexpr int32_t kFetchFailed = -1;
constexpr int32_t kBottomUp = 0;
constexpr int32_t kInterlaced = 2;
constexpr int32_t kDirectColour = cgmformat::colour_selection_mode::kDirect;
constexpr int32_t kPackedCells = cgmformat::cell_representation::kPacked;

constexpr std::array<ImageDepth, 4> kDepths{{{1, 1, false}, {4, 4, false}, {8, 8, false}, {24, 8, true}}};
static_assert(kDepths.size() == 4, "1, 4, 8 and 24 bits per pixel");

// The interlaced row order: every 8th row from 0, every 8th from 4, every
// 4th from 2, then every 2nd from 1.
struct Pass {
    int32_t first;
    int32_t stride;
};
constexpr std::array<Pass, 4> kInterlacePasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
static_assert(kInterlacePasses.size() == 4, "four interlace passes");
constexpr Pass kTopDown{0, 1};

// Sizes that 32-bit arithmetic describes, with a row callback when there are
// rows to fetch. Anything else is refused before anything is obtained or
// written: an overflowed size would make the host hand out too small a block.
bool isSoundImage(const ImageParams& image) {
    if (image.rows < 0 || image.columns < 0 || image.rowBytes < 0) return false;
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    if (static_cast<int64_t>(image.rows) * image.rowBytes > kLimit) return false;
    if (4 * static_cast<int64_t>(image.rows) + 40 > kLimit) return false;
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        constexpr uint64_t kMaxSize = std::numeric_limits<size_t>::max();
        if (static_cast<uint64_t>(image.rows + kRowsPerBlock) * sizeof(uint8_t*) > kMaxSize) return false;
        if (static_cast<uint64_t>(image.rowBytes) * kRowsPerBlock > kMaxSize) return false;
    }
    return image.rows == 0 || image.fetchRow != nullptr;
}

// The whole image in host memory: a table of rows + 10 row pointers and one
// block per 10 rows, whose pieces fill the entries of its rows. The entries
// 0, 10, 20, ... stay null until their block exists, so the destructor frees
// exactly the blocks obtained, then the table.
class RowStore : public CellRows {
public:
    explicit RowStore(HostServices* services) : services_(services) {}
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore() override;

    int allocate(int32_t rows, int32_t rowBytes);
    uint8_t* row(int32_t index) const { return table_[index]; }
    const uint8_t* cells(int32_t index) const override { return table_[index]; }

private:
    HostServices* services_;
    uint8_t** table_ = nullptr;
    int32_t rows_ = 0;
};

// The table takes one pointer per entry: 4 × (rows + 10) bytes where a
// pointer has 4 bytes, twice that where it has 8.
int RowStore::allocate(int32_t rows, int32_t rowBytes) {
    const size_t entries = static_cast<size_t>(rows) + kRowsPerBlock;
    table_ = static_cast<uint8_t**>(services_->allocate(services_, entries * sizeof(uint8_t*)));
    if (table_ == nullptr) return 0;
    rows_ = rows;
    for (int32_t i = 0; i < rows; i += kRowsPerBlock) table_[i] = nullptr;
    const size_t rowSize = static_cast<size_t>(rowBytes);
    for (int32_t i = 0; i < rows; i += kRowsPerBlock) {
        auto* block = static_cast<uint8_t*>(services_->allocate(services_, kRowsPerBlock * rowSize));
        if (block == nullptr) return 0;
        // The last block's spare pieces go into the table's 10 spare entries.
        for (int32_t k = 0; k < kRowsPerBlock; ++k) table_[i + k] = block + k * rowSize;
    }
    return 1;
}

RowStore::~RowStore() {
    if (table_ == nullptr) return;
    for (int32_t i = 0; i < rows_; i += kRowsPerBlock) {
        if (table_[i] != nullptr) services_->freeMemory(services_, table_[i]);
    }
    services_->freeMemory(services_, table_);
}

Palette* copyOfColourTable(CgmTarget* target) {
    if (target->palette == nullptr) return nullptr;
    HostServices* services = target->services;
    return services->duplicatePalette(services, target->palette);
}

int pollProgress(CgmTarget* target) { return target->progress == nullptr || target->progress(target) != 0; }

int fetchInto(CgmTarget* target, ImageParams* image, uint8_t* row) {
    if (image->fetchRow(image, row) == kFetchFailed) return noteFailure(target, CGM_FAILURE_ROW_FETCH);
    return pollProgress(target) ? 1 : noteFailure(target, CGM_FAILURE_CANCELLED);
}

int fetchPass(CgmTarget* target, ImageParams* image, const RowStore& rows, Pass pass) {
    for (int32_t i = pass.first; i < image->rows; i += pass.stride) {
        if (!fetchInto(target, image, rows.row(i))) return 0;
    }
    return 1;
}

// Each row lands at its own index, whatever order the host's stream has.
int fetchRows(CgmTarget* target, ImageParams* image, const RowStore& rows) {
    switch (image->rowOrder) {
        case kBottomUp:
            for (int32_t i = image->rows - 1; i >= 0; --i) {
                if (!fetchInto(target, image, rows.row(i))) return 0;
            }
            return 1;
        case kInterlaced:
            for (const Pass& pass : kInterlacePasses) {
                if (!fetchPass(target, image, rows, pass)) return 0;
            }
            return 1;
        default: return fetchPass(target, image, rows, kTopDown);
    }
}

int setUpColours(CgmTarget* target, const ImageParams& image, const ImageDepth& depth) {
    if (depth.direct) return putColourSelectionMode(target, kDirectColour);
    if (image.colours == nullptr) return 0;
    return putColourTable(target, 0, image.colours);
}

// APPLICATION DATA: class 7, id 2; private record kind 4, the size and the
// corners P, Q, R of the whole image
int writeImageRecord(CgmTarget* target, const ImageParams& image) {
    return putPrivateRecord<cgmformat::record::kImage>(
        target, {image.columns, image.rows, image.pX, image.pY, image.rX, image.qY, image.rX, image.rY});
}

// Every row occupies an even number of bytes in a cell array.
int64_t paddedRowLength(int32_t rowBytes) { return static_cast<int64_t>(rowBytes) + (rowBytes & 1); }

// P, Q, R, nx, ny, local colour precision, cell representation mode.
constexpr uint32_t kCellArrayParameterBytes = 20;

uint32_t cellArrayLength(int32_t bandRows, int32_t rowBytes) {
    return static_cast<uint32_t>(bandRows * paddedRowLength(rowBytes) + kCellArrayParameterBytes);
}

// Rows per band: halved, rounding up, until a band holds at most 10240 bytes
// of rows of the given length, or a single row.
int32_t halvedBandRows(int32_t rows, int64_t rowLength) {
    int32_t n = rows;
    while (n > 1 && n * rowLength > kBandDataLimit) n = (n + 1) / 2;
    return n;
}

// Bands are sized by the row length. Where the pad bytes of odd rows push
// such a band past what the buffer takes in one piece (one-byte rows), they
// are sized by the padded length instead.
int32_t bandRows(const ImageParams& image) {
    const int32_t n = halvedBandRows(image.rows, image.rowBytes);
    if (cellArrayLength(n, image.rowBytes) <= kMaxDirectLength) return n;
    return halvedBandRows(image.rows, paddedRowLength(image.rowBytes));
}

// The y coordinates of one band; its x coordinates are those of the image.
struct BandEdges {
    int64_t pY;
    int64_t qY;
    int64_t rY;
};

// CELL ARRAY: class 4, id 9. A band that fits the buffer goes to the sink in
// one piece; a longer single row is handed over as the buffer fills. Once
// the host asks to stop (stop), the band is completed without asking again.
int writeBand(CgmTarget* target, const ImageParams& image, const CellRows& rows, int32_t first, int32_t count,
              const BandEdges& edges, int32_t precision, bool& stop) {
    ElementWriter cellArray(target);
    if (!cellArray.begin(element::kCellArray, cellArrayLength(count, image.rowBytes))) return 0;
    const int32_t parameters[] = {image.pX,      static_cast<int32_t>(edges.pY),
                                  image.rX,      static_cast<int32_t>(edges.qY),
                                  image.rX,      static_cast<int32_t>(edges.rY),
                                  image.columns, count,
                                  precision,     kPackedCells};
    if (!cellArray.putWords(parameters, std::size(parameters))) return 0;
    const auto rowBytes = static_cast<size_t>(image.rowBytes);
    const bool odd = (image.rowBytes & 1) != 0;
    for (int32_t i = first; i < first + count; ++i) {
        if (!stop && !pollProgress(target)) stop = true;
        if (!cellArray.putBytes(rows.cells(i), rowBytes)) return 0;
        if (odd && !cellArray.putByte(0)) return 0;
    }
    return 1;
}

}  // namespace

// The bands run from the first-row edge toward qY by one integer step each;
// a shorter last band ends at qY itself. The first bandsOut bands are in the
// stream already and are skipped.
int writeBands(CgmTarget* target, const ImageParams& image, const CellRows& rows, int32_t precision,
               int64_t& bandsOut) {
    if (image.rows == 0) return 1;
    int32_t n = bandRows(image);
    const double span = static_cast<double>(static_cast<int64_t>(image.rY) - image.qY);
    const auto step = static_cast<int64_t>(span * n / image.rows);
    BandEdges edges{image.pY, image.rY - step, image.rY};
    bool stop = false;
    int64_t band = 0;
    for (int32_t done = 0; done < image.rows; done += n, ++band) {
        if (done + n > image.rows) {
            n = image.rows - done;
            edges.qY = image.qY;
        }
        if (band >= bandsOut) {
            if (!writeBand(target, image, rows, done, n, edges, precision, stop)) return 0;
            bandsOut = band + 1;
            if (stop) return noteFailure(target, CGM_FAILURE_CANCELLED);
        }
        edges.pY -= step;
        edges.qY -= step;
        edges.rY -= step;
    }
    return 1;
}

const ImageDepth* depthOf(int32_t bitsPerPixel) {
    for (const ImageDepth& depth : kDepths) {
        if (depth.bitsPerPixel == bitsPerPixel) return &depth;
    }
    return nullptr;
}

// A row of rowBytes bytes, padded to an even length as every cell array row
// is, must be exactly a row of `columns` cells of the depth: other rows would
// make readers misplace every cell after the first row.
bool rowsHoldTheirCells(const ImageParams& image) {
    const ImageDepth* depth = depthOf(image.bitsPerPixel);
    if (depth == nullptr) return true;  // refused later, by its depth
    const int64_t bitsPerCell = depth->direct ? 24 : depth->bitsPerPixel;
    const int64_t cellBytes = (static_cast<int64_t>(image.columns) * bitsPerCell + 7) / 8;
    return paddedRowLength(image.rowBytes) == cellBytes + (cellBytes & 1);
}

namespace {

// The image's fields, its palette (read only below 24 bits) and every row:
// what tells the same image sent again from another one at the same address.
uint64_t imageCheck(const ImageParams& image, const ImageDepth& depth, const RowStore& rows) {
    ObjectCheck check;
    const int32_t fields[] = {image.qY,      image.rX,   image.rY,           image.pX,       image.pY,
                              image.columns, image.rows, image.bitsPerPixel, image.rowBytes, image.rowOrder};
    check.add(fields, sizeof fields);
    if (!depth.direct && image.colours != nullptr) {
        const int32_t count = std::clamp(image.colours->count, 0, kColourTableSize);
        check.addValue(image.colours->count);
        check.add(image.colours->entries, 3 * static_cast<size_t>(count));
    }
    for (int32_t i = 0; i < image.rows; ++i) check.add(rows.row(i), static_cast<size_t>(image.rowBytes));
    return check.value();
}

// The image failed with done of its elements after its colours out.
int unfinishedImage(CgmTarget* target, const DrawObject* object, const ImageParams& image, const ImageDepth& depth,
                    const RowStore& rows, int64_t done) {
    return rememberUnfinishedObject(target, object, imageCheck(image, depth, rows), done);
}

// From done of the image's elements after its colours on (the record counts
// as one): the record, the bands, then the colours put back.
int finishExactImage(CgmTarget* target, const DrawObject* object, const ImageParams& image, const ImageDepth& depth,
                     const RowStore& rows, int64_t done) {
    if (done == 0) {
        if (!writeImageRecord(target, image)) return unfinishedImage(target, object, image, depth, rows, 0);
        done = 1;
    }
    int64_t bands = done - 1;
    if (!writeBands(target, image, rows, depth.precision, bands) || !putOwedColours(target)) {
        return unfinishedImage(target, object, image, depth, rows, 1 + bands);
    }
    forgetUnfinishedObject(target);
    return 1;
}

// Once the image's colours are set up, putting them back is owed until the
// image is whole, so that a failed image sent again goes on under them.
int startExactImage(CgmTarget* target, const DrawObject* object, const ImageParams& image, const ImageDepth& depth,
                    const RowStore& rows, const Palette* saved) {
    if (!setUpColours(target, image, depth)) return 0;  // nothing changed yet
    oweColourRestore(target, depth.direct, saved);
    return finishExactImage(target, object, image, depth, rows, 0);
}

// The interchange image changes no colours before its bands are out: it is
// remembered only once a band is in the stream.
int putInterchangeImage(CgmTarget* target, const DrawObject* object, const ImageParams& image, const ImageDepth& depth,
                        const RowStore& rows, const Palette* saved, int64_t done) {
    int64_t bands = done;
    if (!putDirectImage(target, image, depth, rows, saved, bands)) {
        return bands == 0 ? 0 : unfinishedImage(target, object, image, depth, rows, bands);
    }
    forgetUnfinishedObject(target);
    return 1;
}

}  // namespace

// The resources are released in reverse order of declaration: the copy of
// the colour table, then the row blocks and the row table. An image sent
// again after it failed part-way goes on from its first element missing;
// another image at the same address first settles the one before.
int handleImage(CgmTarget* target, DrawObject* object) {
    ImageParams* image = payload<ImageParams>(object);
    if (!isSoundImage(*image) || !rowsHoldTheirCells(*image)) return 0;
    HostServices* services = target->services;
    RowStore rows(services);
    const HostPalette saved(services, copyOfColourTable(target));
    if (target->palette != nullptr && saved.get() == nullptr) return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    const ImageDepth* depth = depthOf(image->bitsPerPixel);
    if (depth == nullptr) return 0;
    if (!rows.allocate(image->rows, image->rowBytes)) return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    if (!fetchRows(target, image, rows)) return 0;
    const bool resent = isUnfinishedObject(target, object) && target->resumeCheck == imageCheck(*image, *depth, rows);
    if (!resent && !settleUnfinishedObject(target)) return 0;
    const int64_t done = resent ? target->resumeDone : 0;
    if (isInterchange(target)) return putInterchangeImage(target, object, *image, *depth, rows, saved.get(), done);
    if (resent) return finishExactImage(target, object, *image, *depth, rows, done);
    return startExactImage(target, object, *image, *depth, rows, saved.get());
}

}  // namespace cgm
