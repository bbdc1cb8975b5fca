// CELL ARRAY (class 4, id 9): corners P, Q, R, then nx, ny, the local colour
// precision and the cell representation mode, then the cells row by row,
// each row starting on a 16-bit boundary. Packed rows hold nx cells of the
// precision's bits (three or four components each in direct colour);
// run-length rows hold pairs of a count (an integer) and a colour.
#include <algorithm>

#include "format/enumerations.h"
#include "reader/decoding.h"

namespace cgmread::detail {
namespace {

// Decodes a cell array's parameters into a CellArray value. decodeCellArray reads the head,
// settles the colour precision and has checkHead vet it, then hands the remaining bytes to
// decodePacked or decodeRunLength. Both check the data even when wantCells says the array is too
// large to expand, so the decoded flag tells whether the data fits, not whether cells were stored.
// The resulting value is appended even when a check failed, with the problems recorded on the
// element.
constexpr int64_t kPacked = cgmformat::cell_representation::kPacked;
constexpr int64_t kRunLength = cgmformat::cell_representation::kRunLength;

bool validPrecision(int64_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

std::string describe(const CellArray& cells) {
    return std::to_string(cells.rows) + " rows of " + std::to_string(cells.columns) + " cells of " +
           std::to_string(cells.precision) + (cells.direct ? " bits a component" : " bits");
}

// Tells whether the expanded values stay within cellLimit, which counts components rather than
// cells. It divides instead of multiplying, so huge dimensions cannot overflow: with a limit of
// 1000 and 100 columns of 3 components, 1000 / 300 allows 3 rows. Empty arrays return first,
// because perRow would be a zero divisor.
bool wantCells(const CellArray& cells, const DecoderOptions& options) {
    if (cells.columns == 0 || cells.rows == 0) return true;
    const auto perRow = static_cast<uint64_t>(cells.columns) * static_cast<uint64_t>(cells.componentsPerCell);
    return static_cast<uint64_t>(cells.rows) <= options.cellLimit / perRow;
}

// The caller's reported flag spans the whole array, so a bad palette yields one problem and not
// one per cell.
void checkIndex(Element& element, uint32_t index, const DecoderState& state, bool& reported) {
    if (reported || index <= state.maximumColourIndex) return;
    addProblem(element, "colour index " + std::to_string(index) + " is above MAXIMUM COLOUR INDEX " +
                            std::to_string(state.maximumColourIndex));
    reported = true;
}

// True when data holds exactly rows packed rows (the last one with or
// without its pad byte).
bool packedLengthMatches(const CellArray& cells, size_t available, uint64_t rowBytes, std::string& expected) {
    // Rows take an even number of bytes. Five 8-bit cells give rowBytes 5 and padded 6, so three
    // rows match at 18 bytes, or at 17 without the last pad byte.
    const uint64_t padded = rowBytes + (rowBytes & 1);
    const auto rows = static_cast<uint64_t>(cells.rows);
    if (rows == 0 || padded == 0) {
        expected = "0";
        return available == 0;
    }
    // Comparing by division first keeps rows * padded below from overflowing, since rows is then
    // at most one more than the data could hold.
    if (rows - 1 > available / padded) {
        expected = "more than " + std::to_string(available);
        return false;
    }
    const uint64_t full = rows * padded;
    expected = std::to_string(full);
    return available == full || available == full - (padded - rowBytes);
}

void decodePacked(Element& element, CellArray& cells, std::span<const uint8_t> data, const DecoderState& state,
                  const DecoderOptions& options) {
    const uint64_t valuesPerRow = static_cast<uint64_t>(cells.columns) * static_cast<uint64_t>(cells.componentsPerCell);
    // Rounds the row's bits up to whole bytes: 5 values of 4 bits are 20 bits, so 3 bytes.
    const uint64_t rowBytes = (valuesPerRow * static_cast<uint64_t>(cells.precision) + 7) / 8;
    std::string expected;
    if (!packedLengthMatches(cells, data.size(), rowBytes, expected)) {
        addProblem(element, std::to_string(data.size()) + " bytes of cells do not match " + describe(cells) + " (" +
                                expected + " bytes)");
        return;
    }
    // Set before the indexes are checked: an index above the maximum adds a problem but does not
    // make the element undecoded.
    element.decoded = true;
    const bool expand = wantCells(cells, options);
    // Indexed cells over the limit go on through the loop, because their indexes are still checked
    // though none is stored.
    if (valuesPerRow == 0 || (!expand && cells.direct)) return;  // nothing to keep and nothing to check
    const uint64_t padded = rowBytes + (rowBytes & 1);
    if (expand) cells.cells.reserve(static_cast<size_t>(valuesPerRow * static_cast<uint64_t>(cells.rows)));
    bool reported = false;
    for (int64_t row = 0; row < cells.rows; ++row) {
        // A fresh reader at each row's padded offset skips the unused bits and the pad byte of the
        // row before.
        BitReader reader(data.subspan(static_cast<size_t>(static_cast<uint64_t>(row) * padded)));
        for (uint64_t i = 0; i < valuesPerRow; ++i) {
            uint32_t value = 0;
            // The result needs no test, as packedLengthMatches has already shown that the data
            // holds these bits.
            reader.read(cells.precision, value);
            if (!cells.direct) checkIndex(element, value, state, reported);
            if (expand) cells.cells.push_back(value);
        }
    }
}

// Reads one run; false, with a problem, when the data ends or the run does
// not fit its row.
bool readRun(Element& element, BitReader& reader, const CellArray& cells, const DecoderState& state, int64_t row,
             int64_t done, int64_t& count, std::array<uint32_t, 4>& colour) {
    uint32_t rawCount = 0;
    bool ok = reader.read(state.integerBits, rawCount);
    for (int i = 0; ok && i < cells.componentsPerCell; ++i)
        ok = reader.read(cells.precision, colour[static_cast<size_t>(i)]);
    if (!ok) {
        addProblem(element, "the run-length cells end in row " + std::to_string(row) + " of " + describe(cells));
        return false;
    }
    const int shift = 64 - state.integerBits;
    // Moves the count's top bit to bit 63 and shifts back arithmetically to extend the sign: with
    // 16-bit integers 0xFFFF becomes -1, while 3 stays 3.
    count = static_cast<int64_t>(static_cast<uint64_t>(rawCount) << shift) >> shift;  // sign of the count
    // A run may not cross into the next row. Refusing counts below 1 also guarantees that the
    // caller's loop advances.
    if (count <= 0 || count > cells.columns - done) {
        addProblem(element, "a run of " + std::to_string(count) + " cells does not fit row " + std::to_string(row) +
                                " of " + describe(cells));
        return false;
    }
    return true;
}

void decodeRunLength(Element& element, CellArray& cells, std::span<const uint8_t> data, const DecoderState& state,
                     const DecoderOptions& options) {
    // Over the limit the runs are still read and checked, but not expanded.
    const bool expand = wantCells(cells, options);
    if (expand)
        cells.cells.reserve(static_cast<size_t>(cells.columns) * static_cast<size_t>(cells.rows) *
                            static_cast<size_t>(cells.componentsPerCell));
    BitReader reader(data);
    bool reported = false;
    // With no columns there are no runs to read, so the test on columns avoids stepping through a
    // possibly huge number of empty rows.
    for (int64_t row = 0; row < cells.rows && cells.columns > 0; ++row) {
        for (int64_t done = 0; done < cells.columns;) {
            int64_t count = 0;
            std::array<uint32_t, 4> colour{};
            // Leaves decoded false; readRun has already recorded the problem.
            if (!readRun(element, reader, cells, state, row, done, count, colour)) return;
            if (!cells.direct) checkIndex(element, colour[0], state, reported);
            for (int64_t i = 0; expand && i < count; ++i) {
                cells.cells.insert(cells.cells.end(), colour.begin(), colour.begin() + cells.componentsPerCell);
            }
            done += count;
        }
        reader.alignToWord();
    }
    // Aligning after the last row may put the position past the end when its padding is absent.
    // The clamp counts that as all data used and keeps the subtraction below from wrapping.
    const size_t used = std::min(reader.bytePosition(), data.size());
    if (used != data.size()) {
        addProblem(element, std::to_string(data.size() - used) + " bytes left over after the run-length cells of " +
                                describe(cells));
        cells.cells.clear();
        return;
    }
    element.decoded = true;
}

// Zero dimensions pass and mean an empty array. The precision tested is the resolved one, while
// the message quotes the local one from the data.
bool checkHead(Element& element, const CellArray& cells) {
    if (cells.columns < 0 || cells.rows < 0) {
        addProblem(element,
                   "negative dimensions " + std::to_string(cells.columns) + " by " + std::to_string(cells.rows));
        return false;
    }
    if (!validPrecision(cells.precision)) {
        addProblem(element, "local colour precision " + std::to_string(cells.localPrecision) +
                                " is not one of 0, 1, 2, 4, 8, 16, 24, 32");
        return false;
    }
    if (cells.representation != kPacked && cells.representation != kRunLength) {
        addProblem(element, "cell representation mode " + std::to_string(cells.representation) +
                                " is not 0 (run length) or 1 (packed)");
        return false;
    }
    return true;
}

}  // namespace

void decodeCellArray(Element& element, const DecoderState& state, const DecoderOptions& options) {
    ByteReader reader(element.raw.data);
    // The head goes into its own vector, so that element.params receives the single CellArray
    // value and none of its parts.
    std::vector<Value> head;
    if (!readParameters("PPPIIIE", reader, state, head)) return reportTooShort(element);
    CellArray cells;
    cells.p = head[0].point();
    cells.q = head[1].point();
    cells.r = head[2].point();
    cells.columns = head[3].integer();
    cells.rows = head[4].integer();
    cells.localPrecision = head[5].integer();
    cells.representation = head[6].integer();
    cells.direct = state.picture.directColour;
    cells.componentsPerCell = cells.direct ? state.colourComponents : 1;
    const int64_t fallback = cells.direct ? state.colourBits : state.colourIndexBits;
    // A local precision of 0 selects the precision declared for the colour mode in force.
    const int64_t precision = cells.localPrecision == 0 ? fallback : cells.localPrecision;
    // An unusable precision becomes 0, which validPrecision refuses, so checkHead reports it; the
    // test also comes before the narrowing to int.
    cells.precision = validPrecision(precision) ? static_cast<int>(precision) : 0;
    if (checkHead(element, cells)) {
        if (cells.representation == kPacked) {
            decodePacked(element, cells, reader.rest(), state, options);
        } else {
            decodeRunLength(element, cells, reader.rest(), state, options);
        }
    }
    Value& value = element.params.emplace_back();
    value.type = ParameterType::CellArray;
    // Records whether the corners were read as real or integer VDC.
    value.realVdc = state.realVdc;
    value.content.emplace<CellArray>(std::move(cells));
}

}  // namespace cgmread::detail
