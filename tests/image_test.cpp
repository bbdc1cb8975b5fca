// Raster images: the colour set-up, the image record, the banded cell arrays
// and the working memory taken from the host.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "format/start_state.h"
#include "plugin/encoder/buffer.h"
#include "tests/support/element_walker.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

// The host's stream of rows behind one image object.
struct ImageSource {
    std::vector<Bytes> rows;      // the image, row 0 first
    std::vector<int32_t> stream;  // the row index of each delivery, in the stream's order
    // Counts every call, including one that reports a failure.
    int fetches = 0;
    int failAt = 0;  // the delivery, counted from 1, that reports a failure
};

// The object with the way back to its stream behind the payload; the
// target reads nothing past ImageParams.
struct ImageObject {
    DrawObject header;
    ImageParams params;
    ImageSource* source;
};

// The callback receives only the ImageParams, so it steps back from them to the enclosing
// ImageObject to find its source. It therefore works only for parameters that sit inside an
// ImageObject.
int32_t fetchFromSource(ImageParams* image, uint8_t* row) {
    auto* object = reinterpret_cast<ImageObject*>(reinterpret_cast<char*>(image) - offsetof(ImageObject, params));
    ImageSource& source = *object->source;
    // The delivery number starts at 0 while failAt counts from 1; comparing after the increment
    // lines them up. With failAt = 3 the third call fails and fetches reads 3.
    const int delivery = source.fetches++;
    if (source.fetches == source.failAt) return -1;
    // The stream turns the delivery number into a row index: with {0, 4, 2, ...} the second
    // delivery hands out row 4.
    const Bytes& bytes = source.rows[static_cast<size_t>(source.stream[static_cast<size_t>(delivery)])];
    std::copy(bytes.begin(), bytes.end(), row);
    return 0;  // every value but -1 is a success
}

// Neighbouring bytes differ by 7 and neighbouring rows by 131, modulo 256, so a shifted or swapped
// row shows up in the comparison. Row 1, column 2 gives 131 + 14 + 1 = 146.
uint8_t patternByte(size_t row, size_t column) { return static_cast<uint8_t>(row * 131 + column * 7 + 1); }

// An image delivered top-down with a two-entry palette, P at (0, rows),
// R at (columns, rows) and Q at (columns, 0).
class TestImage {
public:
    // Builds a sound image whose geometry follows from its rows and row bytes. Tests then change
    // single parameters through params() before they put the object.
    TestImage(int32_t rows, int32_t rowBytes, int32_t bitsPerPixel = 8) {
        palette_.set(0, 1, 2, 3);
        palette_.set(1, 4, 5, 6);
        object_.header = DrawObject{};
        object_.header.type = OBJ_IMAGE;
        object_.params = ImageParams{};
        object_.source = &source_;
        ImageParams& p = object_.params;
        p.rows = rows;
        p.rowBytes = rowBytes;
        p.bitsPerPixel = bitsPerPixel;
        // The columns that fill a row, rounded down: 4 bytes at 4 bits are 8 columns, 10 bytes at
        // 24 bits are 3 columns and a spare byte. The depth must not be 0 here, because it is a
        // divisor.
        p.columns = bitsPerPixel == 24 ? rowBytes / 3 : rowBytes * 8 / bitsPerPixel;
        p.pX = 0;
        p.pY = rows;
        p.rX = p.columns;
        p.rY = rows;
        // Only the y of Q is a parameter of its own; in the cell arrays its x is the same as that
        // of R.
        p.qY = 0;
        p.rowOrder = 1;
        p.colours = palette_.get();
        p.fetchRow = fetchFromSource;
        // Stores the rows in index order together with a top-down stream that matches rowOrder 1.
        // A test that changes the row order has to replace the stream as well.
        for (int32_t i = 0; i < rows; ++i) {
            Bytes row(static_cast<size_t>(rowBytes));
            for (size_t j = 0; j < row.size(); ++j) row[j] = patternByte(static_cast<size_t>(i), j);
            source_.rows.push_back(std::move(row));
            source_.stream.push_back(i);
        }
    }
    // The object points to source_ and to palette_ inside this same instance. A copy would go on
    // reading from the instance it was taken from.
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    ImageParams& params() { return object_.params; }
    ImageSource& source() { return source_; }
    DrawObject* get() { return &object_.header; }

    // The rows as the cell arrays carry them: index order, odd rows padded.
    Bytes cellData() const {
        Bytes bytes;
        for (const Bytes& row : source_.rows) {
            bytes.insert(bytes.end(), row.begin(), row.end());
            // Each row is padded by itself, so a 3-byte row takes 4 bytes in the cell array.
            if (row.size() % 2 == 1) bytes.push_back(0);
        }
        return bytes;
    }

private:
    ImageObject object_;
    ImageSource source_;
    TestPalette palette_{2};
};

struct ProgressScript {
    int calls = 0;
    // 0 never matches, because the count is already 1 at the first comparison; a script left at
    // its default never stops.
    int stopAt = 0;  // the call, counted from 1, that says stop
};
// The progress callback gets nothing but the target, so its script has to be global. SetUp()
// resets it for each test.
ProgressScript progressScript;

// Returns 1 to go on and 0 at the call named by stopAt. Later calls would return 1 again, so a
// target that kept asking would be seen in the call count.
int scriptedProgress(CgmTarget*) { return ++progressScript.calls != progressScript.stopAt; }

bool isCellArray(const WalkedElement& element) { return element.code() == cgmformat::element::kCellArray; }
bool isColourTable(const WalkedElement& element) { return element.code() == cgmformat::element::kColourTable; }

class ImageTest : public TargetTest {
protected:
    void SetUp() override { progressScript = ProgressScript{}; }

    // Makes a colour table current before the image. The assertion inside leaves only this helper
    // and does not end the calling test.
    void putPalette(const Palette* colours, int32_t start = 0) {
        Object<PaletteParams> palette(OBJ_PALETTE);
        palette.params.startIndex = start;
        palette.params.colours = colours;
        ASSERT_EQ(put(palette.get()), 1);
    }

    // Fills the unused part of the buffer, so that a byte the target skips
    // instead of writing shows up.
    void poisonBuffer() {
        std::memset(cgm::bufferTail(target), 0xAA, cgm::kBufferSize - static_cast<size_t>(target->bufferUsed));
    }

    // Runs the image and the end object; returns the image's elements and
    // the two of the end.
    std::vector<WalkedElement> elementsOf(TestImage& image, int expectedResult = 1) {
        // An element with an odd data length gets its pad byte only when the next element is
        // written. If the mark is odd, the image therefore starts one byte later.
        size_t from = mark();
        from += from % 2;  // the pad of the element before the image
        EXPECT_EQ(put(image.get()), expectedResult);
        // host.output holds only what was handed over, so the end object is needed to push out the
        // rest. Its two elements stay at the end of the returned list, and callers that count from
        // the back must allow for them.
        Object<int32_t> end(OBJ_END);
        EXPECT_EQ(put(end.get()), 2);
        auto elements = walkElements(Bytes(host.output.begin() + static_cast<std::ptrdiff_t>(from), host.output.end()));
        // The fatal ASSERT macros work only in functions that return void, hence the plain
        // expectation and the early return.
        EXPECT_TRUE(elements.has_value()) << "not a well-formed element stream";
        if (!elements) return {};
        // The walk counts from the start of the image. The offsets are moved to the start of the
        // whole output, which is what inOneWrite() compares with the write sizes.
        for (auto& element : *elements) element.offset += from;
        return *elements;
    }

    static std::vector<WalkedElement> cellArraysOf(const std::vector<WalkedElement>& elements) {
        std::vector<WalkedElement> cells;
        std::copy_if(elements.begin(), elements.end(), std::back_inserter(cells), isCellArray);
        return cells;
    }

    // Whether an element of the output reached the sink in one write.
    bool inOneWrite(const WalkedElement& element) const {
        // The header takes 2 bytes for up to 30 data bytes and 4 above that. Length words of
        // further partitions are left out, which does no harm: such an element is longer than any
        // single write anyway.
        const size_t end = element.offset + (element.data.size() < 31 ? 2 : 4) + element.data.size();
        size_t chunkStart = 0;
        for (size_t size : host.writeSizes) {
            const size_t chunkEnd = chunkStart + size;
            // This is the write that holds the element's first byte, so it alone decides: the end
            // must lie in it too. An element that starts at 100 with 20476 data bytes ends at
            // 20580 and needs a write that reaches that far.
            if (element.offset < chunkEnd) return end <= chunkEnd;
            chunkStart = chunkEnd;
        }
        return false;
    }

    // Taken before an action and passed to callsSince() afterwards, so that calls made by open()
    // or putPalette() stay out of the comparison.
    size_t callMark() const { return host.calls.size(); }
    std::vector<std::string> callsSince(size_t from) const {
        return std::vector<std::string>(host.calls.begin() + static_cast<std::ptrdiff_t>(from), host.calls.end());
    }
};

// The first 20 data bytes are ten 16-bit words: the corners P, Q and R, then columns, rows and two
// more words. The cell data starts right behind them.
std::string parametersOf(const WalkedElement& cellArray) {
    return toHex(Bytes(cellArray.data.begin(), cellArray.data.begin() + 20));
}

// ny, the number of rows of a band.
int32_t bandRowsOf(const WalkedElement& cellArray) { return cellArray.data[14] << 8 | cellArray.data[15]; }

// Joins the cell data of all bands, without their 20 parameter bytes, so that it can be compared
// with the image as a whole.
Bytes rowDataOf(const std::vector<WalkedElement>& cellArrays) {
    Bytes bytes;
    for (const auto& cells : cellArrays) bytes.insert(bytes.end(), cells.data.begin() + 20, cells.data.end());
    return bytes;
}

const std::string kTableAllocation = "allocate " + std::to_string(35 * sizeof(void*));  // 25 rows + 10

// ---- whole images, byte for byte ----------------------------------------------------------------

TEST_F(ImageTest, EightBitImageWritesPaletteRecordAndOneBand) {
    open();
    // At 8 bits, three row bytes make three columns. The odd length is chosen so that both rows
    // need a pad byte.
    TestImage image(2, 3);
    ImageParams& p = image.params();
    p.pX = 10;
    p.pY = 20;
    p.rX = 13;
    p.rY = 20;
    p.qY = 18;
    image.source().rows = {hex("AA BB CC"), hex("DD EE FF")};
    // The pads have to be written as zeros; one that is merely skipped would show up as AA in the
    // expected bytes.
    poisonBuffer();
    // Lengths in the three headers: 54 47 has 7 for a start index and two colours of 3 bytes, 70
    // 51 has 17 for the image record, and 41 3C has 28 for 20 parameter bytes and two padded rows
    // of 4. The first two are odd and are followed by a pad byte.
    EXPECT_EQ(toHex(written(image.get())),
              "54 47 00 01 02 03 04 05 06 00 "
              "70 51 04 00 03 00 02 00 0A 00 14 00 0D 00 12 00 0D 00 14 00 "
              "41 3C 00 0A 00 14 00 0D 00 12 00 0D 00 14 00 03 00 02 00 08 00 01 AA BB CC 00 DD EE FF 00");
    ASSERT_NE(target->palette, nullptr) << "the image palette becomes the table";
    EXPECT_EQ(target->palette->count, 2);
}

TEST_F(ImageTest, TwentyFourBitImageSwitchesToDirectColourAndBack) {
    open();
    TestImage image(1, 6, 24);
    // At 24 bits the cells carry their colours themselves, so a null palette is no error here,
    // while it is one at 4 bits.
    image.params().colours = nullptr;  // not read for direct colour
    image.source().rows = {hex("FF 00 00 00 FF 00")};
    // The value 1 of the first element turns direct colour on and the last element sets it back to
    // 0, so that later elements find the picture in its former mode. Between them are the record
    // and one cell array with 20 + 6 data bytes.
    EXPECT_EQ(toHex(written(image.get())),
              "20 42 00 01 "
              "70 51 04 00 02 00 01 00 00 00 01 00 02 00 00 00 02 00 01 00 "
              "41 3A 00 00 00 01 00 02 00 00 00 02 00 01 00 02 00 01 00 08 00 01 FF 00 00 00 FF 00 "
              "20 42 00 00");
    // No COLOUR TABLE was written, so no table may be remembered as current either.
    EXPECT_EQ(target->palette, nullptr);
}

struct EmptyImageCase {
    int32_t bitsPerPixel;
    std::string bytes;
};

class EmptyImageTest : public ImageTest, public ::testing::WithParamInterface<EmptyImageCase> {};

// Zero rows are valid: the colour set-up and the record still go out, but there is no cell array
// and no fetch. At 24 bits the colour mode is also switched back.
TEST_P(EmptyImageTest, NoRowsWritesColoursAndRecordOnly) {
    open();
    TestImage image(0, 4, GetParam().bitsPerPixel);
    image.params().rX = 7;
    image.params().rY = 9;
    EXPECT_EQ(toHex(written(image.get())), GetParam().bytes);
    EXPECT_EQ(image.source().fetches, 0);
}

// The record has 17 data bytes. In the first case nothing follows, so its pad byte is still
// outstanding; in the second the switch back to indexed colour comes next and the pad appears
// before 20 42.
INSTANTIATE_TEST_SUITE_P(Depths, EmptyImageTest,
                         ::testing::Values(EmptyImageCase{8,
                                                          "54 47 00 01 02 03 04 05 06 00 "
                                                          "70 51 04 00 04 00 00 00 00 00 00 00 07 00 00 00 07 00 09"},
                                           EmptyImageCase{24,
                                                          "20 42 00 01 "
                                                          "70 51 04 00 01 00 00 00 00 00 00 00 07 00 00 00 07 00 09 00 "
                                                          "20 42 00 00"}));

// ---- bands ----------------------------------------------------------------------------------------

struct BandEdgeCase {
    const char* name;
    int32_t rows;
    int32_t rowBytes;
    int32_t qY;  // P and R start at y = rows * 10
    std::vector<std::string> parameters;
};

class BandEdgeTest : public ImageTest, public ::testing::WithParamInterface<BandEdgeCase> {};

// Each band starts at the y where the one before ended, so rounding leaves no gaps between them.
// Span 1000 over 100 rows gives steps of 1000 * 25 / 100 = 250, from 1000 to 750, 500, 250 and 0.
TEST_P(BandEdgeTest, BandsStepTowardQ) {
    open();
    TestImage image(GetParam().rows, GetParam().rowBytes);
    image.params().pY = image.params().rY = GetParam().rows * 10;
    image.params().qY = GetParam().qY;
    std::vector<std::string> parameters;
    for (const auto& cells : cellArraysOf(elementsOf(image))) parameters.push_back(parametersOf(cells));
    EXPECT_EQ(parameters, GetParam().parameters);
}

// Rounding is visible with a span of 999: 249.75 becomes 249, and four steps end at 1000 - 996 = 4
// instead of 1. Only a last band with fewer rows than the others is set to end exactly at qY.
INSTANTIATE_TEST_SUITE_P(Examples, BandEdgeTest,
                         ::testing::Values(
                             // 25 rows a band, step 1000 * 25 / 100
                             BandEdgeCase{"Rows100Span1000",
                                          100,
                                          300,
                                          0,
                                          {"00 00 03 E8 01 2C 02 EE 01 2C 03 E8 01 2C 00 19 00 08 00 01",
                                           "00 00 02 EE 01 2C 01 F4 01 2C 02 EE 01 2C 00 19 00 08 00 01",
                                           "00 00 01 F4 01 2C 00 FA 01 2C 01 F4 01 2C 00 19 00 08 00 01",
                                           "00 00 00 FA 01 2C 00 00 01 2C 00 FA 01 2C 00 19 00 08 00 01"}},
                             // step 249: full bands end at 4, not at qY
                             BandEdgeCase{"Rows100Span999",
                                          100,
                                          300,
                                          1,
                                          {"00 00 03 E8 01 2C 02 EF 01 2C 03 E8 01 2C 00 19 00 08 00 01",
                                           "00 00 02 EF 01 2C 01 F6 01 2C 02 EF 01 2C 00 19 00 08 00 01",
                                           "00 00 01 F6 01 2C 00 FD 01 2C 01 F6 01 2C 00 19 00 08 00 01",
                                           "00 00 00 FD 01 2C 00 04 01 2C 00 FD 01 2C 00 19 00 08 00 01"}},
                             // 2, 2, 2 and 1 rows, step 20; the short last band ends at qY
                             BandEdgeCase{"Rows7",
                                          7,
                                          3000,
                                          0,
                                          {"00 00 00 46 0B B8 00 32 0B B8 00 46 0B B8 00 02 00 08 00 01",
                                           "00 00 00 32 0B B8 00 1E 0B B8 00 32 0B B8 00 02 00 08 00 01",
                                           "00 00 00 1E 0B B8 00 0A 0B B8 00 1E 0B B8 00 02 00 08 00 01",
                                           "00 00 00 0A 0B B8 00 00 0B B8 00 0A 0B B8 00 01 00 08 00 01"}},
                             // bands toward a qY above the first-row edge: step -(330 - 1000) * 17 / 33 = 345.15
                             BandEdgeCase{"Rows33Upward",
                                          33,
                                          311,
                                          1000,
                                          {"00 00 01 4A 01 37 02 A3 01 37 01 4A 01 37 00 11 00 08 00 01",
                                           "00 00 02 A3 01 37 03 E8 01 37 02 A3 01 37 00 10 00 08 00 01"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BandCase {
    const char* name;
    int32_t rows;
    int32_t rowBytes;
    int32_t bandRows;
    int32_t bands;
    int32_t lastRows;
    // 20 parameter bytes plus the padded rows, e.g. 25 * 300 + 20 = 7520.
    uint32_t firstLength;  // data length of the first cell array
    int partitions;        // of each full cell array
};

class BandSizeTest : public ImageTest, public ::testing::WithParamInterface<BandCase> {};

// Checks the split into bands, the cell data across all bands and the way the bands reach the host
// in one go, since a change to the band size affects all three.
TEST_P(BandSizeTest, BandsCarryEveryRowAndFitWhereTheyCan) {
    const BandCase& c = GetParam();
    open();
    TestImage image(c.rows, c.rowBytes);
    const auto cells = cellArraysOf(elementsOf(image));
    ASSERT_EQ(cells.size(), static_cast<size_t>(c.bands));
    EXPECT_EQ(cells.front().data.size(), c.firstLength);
    EXPECT_EQ(cells.front().partitions, c.partitions);
    EXPECT_EQ(bandRowsOf(cells.front()), c.bandRows);
    EXPECT_EQ(bandRowsOf(cells.back()), c.lastRows);
    // Compared inside EXPECT_TRUE so that a mismatch prints the message and not two long byte
    // lists.
    EXPECT_TRUE(rowDataOf(cells) == image.cellData()) << "rows in index order, odd rows padded with zero";
    for (size_t size : host.writeSizes) EXPECT_LE(size, 20480u);
    for (const auto& cellArray : cells) {
        // Holds in both directions: a cell array up to the limit must arrive in one write, and a
        // longer one must not.
        EXPECT_EQ(inOneWrite(cellArray), cellArray.data.size() <= cgm::kMaxDirectLength) << cellArray.offset;
    }
}

// 10228 one-byte rows take 2 bytes each with their pad, so 20456 + 20 = 20476 still fits as one
// band. One more row makes 20478, and the image splits into bands of 5115 and 5114 rows. A single
// row is never split into bands, only into partitions.
INSTANTIATE_TEST_SUITE_P(Examples, BandSizeTest,
                         ::testing::Values(BandCase{"Rows100Bytes300", 100, 300, 25, 4, 25, 7520, 1},
                                           BandCase{"Rows480Bytes640", 480, 640, 15, 32, 15, 9620, 1},
                                           BandCase{"Rows480Bytes1920", 480, 1920, 4, 120, 4, 7700, 1},
                                           BandCase{"Rows7Bytes3000", 7, 3000, 2, 4, 1, 6020, 1},
                                           BandCase{"Rows33Bytes311", 33, 311, 17, 2, 16, 5324, 1},
                                           BandCase{"Rows1Bytes10241", 1, 10241, 1, 1, 1, 10262, 1},
                                           // One-byte rows: the pad bytes double a band, which then
                                           // goes by the padded length unless it still fits.
                                           BandCase{"OneByteRows10228", 10228, 1, 10228, 1, 10228, 20476, 1},
                                           BandCase{"OneByteRows10229", 10229, 1, 5115, 2, 5114, 10250, 1},
                                           BandCase{"OneByteRows10240", 10240, 1, 5120, 2, 5120, 10260, 1},
                                           BandCase{"OneByteRows20480", 20480, 1, 5120, 4, 5120, 10260, 1},
                                           // Single rows up to 20456 padded bytes fit; longer ones
                                           // cross hand-overs, partitioned above 32767 data bytes.
                                           BandCase{"Row20455", 1, 20455, 1, 1, 1, 20476, 1},
                                           BandCase{"Row20456", 1, 20456, 1, 1, 1, 20476, 1},
                                           BandCase{"Row20457", 1, 20457, 1, 1, 1, 20478, 1},
                                           BandCase{"Row30000", 1, 30000, 1, 1, 1, 30020, 1},
                                           BandCase{"Row40000", 1, 40000, 1, 1, 1, 40020, 2},
                                           BandCase{"ThreeRows40001", 3, 40001, 1, 3, 1, 40022, 2},
                                           BandCase{"Row70000", 1, 70000, 1, 1, 1, 70020, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageTest, LongRowIsHandedOverAtTheFillLimit) {
    open();
    TestImage image(1, 40000);
    const size_t before = mark();
    elementsOf(image);
    // The pending bytes go first, then the row fills the buffer to the limit
    // at every hand-over.
    ASSERT_GE(host.writeSizes.size(), 3u);
    // 10 bytes are the COLOUR TABLE with header, 7 data bytes and pad; 20 are the record with
    // header, 17 data bytes and pad.
    EXPECT_EQ(host.writeSizes[0], before + 10 + 20) << "prologue, COLOUR TABLE and image record";
    EXPECT_EQ(host.writeSizes[1], 20480u);
}

// ---- row orders --------------------------------------------------------------------------------

struct RowOrderCase {
    const char* name;
    int32_t rowOrder;
    // The row index of each delivery. It has to match what rowOrder tells the target, because the
    // target works out the index by itself.
    std::vector<int32_t> stream;
};

class RowOrderTest : public ImageTest, public ::testing::WithParamInterface<RowOrderCase> {};

// The source delivers rows in the order of the stream, and the cell arrays must still hold them
// from index 0 upwards.
TEST_P(RowOrderTest, RowsLandAtTheirIndex) {
    open();
    const auto rows = static_cast<int32_t>(GetParam().stream.size());
    TestImage image(rows, 2);
    image.params().rowOrder = GetParam().rowOrder;
    image.source().stream = GetParam().stream;
    std::string expected;
    for (int32_t i = 0; i < rows; ++i) {
        // Both bytes carry the row index, so a misplaced row can be read off the failure text. Two
        // bytes per row keep padding out of the comparison.
        image.source().rows[static_cast<size_t>(i)] = {static_cast<uint8_t>(0x10 + i), static_cast<uint8_t>(0xA0 + i)};
        expected += (i ? " " : "") + toHex({static_cast<uint8_t>(0x10 + i), static_cast<uint8_t>(0xA0 + i)});
    }
    const auto cells = cellArraysOf(elementsOf(image));
    EXPECT_EQ(image.source().fetches, rows);
    EXPECT_EQ(toHex(rowDataOf(cells)), expected);
}

// The interlaced order has four passes: every 8th row from 0, every 8th from 4, every 4th from 2
// and every 2nd from 1. Eleven rows show that each pass stops at the last row. The value 5 is
// treated like top-down.
INSTANTIATE_TEST_SUITE_P(Orders, RowOrderTest,
                         ::testing::Values(RowOrderCase{"Interlaced", 2, {0, 4, 2, 6, 1, 3, 5, 7}},
                                           RowOrderCase{"InterlacedEleven", 2, {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9}},
                                           RowOrderCase{"BottomUp", 0, {7, 6, 5, 4, 3, 2, 1, 0}},
                                           RowOrderCase{"TopDown", 1, {0, 1, 2, 3, 4, 5, 6, 7}},
                                           RowOrderCase{"AnyOtherOrder", 5, {0, 1, 2, 3, 4, 5, 6, 7}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- failures ------------------------------------------------------------------------------------

class BitDepthTest : public ImageTest, public ::testing::WithParamInterface<int32_t> {};

// With a table in force, the image copies it before it looks at the depth. The failure must free
// that copy and release the object, and do nothing else.
TEST_P(BitDepthTest, UnknownDepthFailsBeforeAnyFetchOrWrite) {
    open();
    TestPalette table(2);
    putPalette(table.get());
    TestImage image(3, 4, 8);
    // Set after construction, because the constructor divides by the depth and one of the values
    // is 0.
    image.params().bitsPerPixel = GetParam();
    const size_t calls = callMark();
    EXPECT_TRUE(written(image.get(), 0).empty());
    EXPECT_EQ(image.source().fetches, 0);
    EXPECT_EQ(callsSince(calls), (std::vector<std::string>{"duplicatePalette 2", "freePalette", "releaseObject"}));
}

INSTANTIATE_TEST_SUITE_P(Depths, BitDepthTest, ::testing::Values(0, 2, 3, 16, 32, -8));

// A missing palette is noticed only when the colours are due, after all three rows were fetched.
// Because fetching comes before any writing, the output is still untouched.
TEST_F(ImageTest, MissingPaletteFailsAfterTheFetchWithNothingWritten) {
    open();
    TestImage image(3, 4, 4);
    image.params().colours = nullptr;
    EXPECT_TRUE(written(image.get(), 0).empty());
    EXPECT_EQ(image.source().fetches, 3);
}

TEST_F(ImageTest, PaletteBeyondTheTableFailsWithNothingWritten) {
    open();
    TestImage image(3, 4);
    // One entry more than the 256 a colour table can hold.
    TestPalette tooLong(257);
    image.params().colours = tooLong.get();
    EXPECT_TRUE(written(image.get(), 0).empty());
}

// Rows are stored in blocks of ten, so 25 rows of 4 bytes take three blocks of 40 bytes, the last
// one at full size too. All of them are allocated before the first fetch and must be freed after
// the failure, together with the row table and the palette copy.
TEST_F(ImageTest, FailedThirdFetchFreesEveryBlockAndWritesNothing) {
    open();
    TestPalette table(2);
    putPalette(table.get());
    TestImage image(25, 4);
    image.source().failAt = 3;
    const size_t calls = callMark();
    EXPECT_TRUE(written(image.get(), 0).empty());
    EXPECT_EQ(image.source().fetches, 3);
    EXPECT_EQ(callsSince(calls), (std::vector<std::string>{"duplicatePalette 2", kTableAllocation, "allocate 40",
                                                           "allocate 40", "allocate 40", "freePalette", "freeMemory",
                                                           "freeMemory", "freeMemory", "freeMemory", "releaseObject"}));
}

// The k-th allocation of the image fails: the copy of the table, the row
// table, the first and the last row block.
class ImageAllocationTest : public ImageTest, public ::testing::WithParamInterface<int> {};

TEST_P(ImageAllocationTest, FailedAllocationFetchesAndWritesNothing) {
    open();
    TestPalette table(2);
    putPalette(table.get());
    TestImage image(25, 4);
    // The number is absolute, so the attempts already made by open() and putPalette() are added
    // first.
    host.failAllocation = host.allocationAttempts() + GetParam();
    EXPECT_TRUE(written(image.get(), 0).empty());
    // All memory is obtained before the first row is asked for, so a failure at any of these
    // points leaves the host's row stream unread.
    EXPECT_EQ(image.source().fetches, 0);
}

// 1 is the palette copy, 2 the row table, 3 and 5 the first and last of the three row blocks.
INSTANTIATE_TEST_SUITE_P(Allocations, ImageAllocationTest, ::testing::Values(1, 2, 3, 5));

struct UnsoundSizeCase {
    const char* name;
    int32_t rows;
    int32_t columns;
    int32_t rowBytes;
    // False replaces the row callback with null, which must be refused when there are rows to
    // fetch.
    bool withFetch;
};

class UnsoundSizeTest : public ImageTest, public ::testing::WithParamInterface<UnsoundSizeCase> {};

TEST_P(UnsoundSizeTest, RefusedBeforeAnythingIsObtained) {
    picture.colourMode = cgm::start::kGreySlotMode;  // a table exists, so a copy would be the first thing taken
    open();
    // The image is built small and the sizes are overwritten afterwards, because the constructor
    // would otherwise create that many real rows.
    TestImage image(1, 2);
    image.params().rows = GetParam().rows;
    image.params().columns = GetParam().columns;
    image.params().rowBytes = GetParam().rowBytes;
    if (!GetParam().withFetch) image.params().fetchRow = nullptr;
    const size_t calls = callMark();
    EXPECT_TRUE(written(image.get(), 0).empty());
    EXPECT_EQ(callsSince(calls), std::vector<std::string>{"releaseObject"});
    EXPECT_EQ(image.source().fetches, 0);
}

// 65536 * 32768 is 2^31, one above the largest signed 32-bit value. 65537 * 65536 would wrap to
// the harmless-looking 65536. The row table has ten entries more than rows: 536870902 + 10
// pointers of 8 bytes are exactly 2^32 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, UnsoundSizeTest,
                         ::testing::Values(UnsoundSizeCase{"NegativeRows", -1, 2, 2, true},
                                           UnsoundSizeCase{"NegativeColumns", 1, -1, 2, true},
                                           UnsoundSizeCase{"NegativeRowBytes", 1, 2, -1, true},
                                           UnsoundSizeCase{"ImageBytesJustOver", 65536, 32768, 32768, true},
                                           UnsoundSizeCase{"ImageBytesWrapToPositive", 65537, 65536, 65536, true},
                                           UnsoundSizeCase{"ImageBytesLarge", INT_MAX, 1, 2, true},
                                           UnsoundSizeCase{"RowTableJustOver", 536870902, 0, 0, true},
                                           UnsoundSizeCase{"RowTableLarge", INT_MAX, 0, 0, true},
                                           UnsoundSizeCase{"RowsWithoutFetch", 1, 2, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LargestSizeCase {
    const char* name;
    int32_t rows;
    int32_t rowBytes;
    // 1 is the row table itself and 2 the first block of rows.
    int failingAllocation;  // counted from the row table
    std::string allocation;
};

class LargestSizeTest : public ImageTest, public ::testing::WithParamInterface<LargestSizeCase> {};

// The counterpart to UnsoundSizeTest: the largest permitted sizes get past the checks and ask for
// memory. The host refuses that request, so the test never needs the gigabytes.
TEST_P(LargestSizeTest, SizesAtTheLimitAskForTheFullBlock) {
    open();
    // No rows are created for the source; the sizes set below are only ever used to work out the
    // allocation.
    TestImage image(0, 0);
    image.params().rows = GetParam().rows;
    image.params().rowBytes = GetParam().rowBytes;
    image.params().columns = GetParam().rowBytes;
    host.failBlockAllocation = host.allocations + GetParam().failingAllocation;
    const size_t calls = callMark();
    EXPECT_TRUE(written(image.get(), 0).empty());
    const auto made = callsSince(calls);
    // The full size must appear in the request. Had the product wrapped around, the host would
    // have been asked for a much smaller block.
    EXPECT_NE(std::find(made.begin(), made.end(), GetParam().allocation), made.end());
}

// A block holds ten rows, so the longest row asks for 10 * 2147483647 = 21474836470 bytes, which
// does not fit in 32 bits. 536870901 rows need 536870911 table entries, one fewer than the refused
// case.
INSTANTIATE_TEST_SUITE_P(Sizes, LargestSizeTest,
                         ::testing::Values(LargestSizeCase{"LongestRow", 1, INT_MAX, 2, "allocate 21474836470"},
                                           LargestSizeCase{"MostRows", 536870901, 0, 1,
                                                           "allocate " + std::to_string(536870911 * sizeof(void*))}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RowLengthCase {
    const char* name;
    int32_t columns;
    int32_t bitsPerPixel;
    int32_t rowBytes;
    bool accepted;
};

class RowLengthTest : public ImageTest, public ::testing::WithParamInterface<RowLengthCase> {};

// A cell array row is the bytes of its cells padded to an even length; rows
// of any other length would shift every later cell.
TEST_P(RowLengthTest, RowsMustHoldExactlyTheirCells) {
    open();
    TestImage image(2, GetParam().rowBytes, GetParam().bitsPerPixel);
    // Overrides the columns derived from the row length, since the mismatch between the two is
    // what the case is about.
    image.params().columns = GetParam().columns;
    const size_t calls = callMark();
    const Bytes bytes = written(image.get(), GetParam().accepted ? 1 : 0);
    EXPECT_EQ(bytes.empty(), !GetParam().accepted);
    if (!GetParam().accepted) {
        // A wrong row length is found before the host is asked for anything but the release of the
        // object.
        EXPECT_EQ(callsSince(calls), std::vector<std::string>{"releaseObject"});
    }
}

// The row must have the bytes of its cells, rounded up, or one more to make them even. 5 cells of
// 4 bits need 3 bytes, so 2 is refused; 3 cells of 24 bits need 9, so 10 passes and 8 does not.
// Rows aligned to four bytes, such as 8 bytes for 5 cells, are refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowLengthTest,
    ::testing::Values(RowLengthCase{"Exact", 10, 8, 10, true}, RowLengthCase{"PaddedToEven", 9, 8, 10, true},
                      RowLengthCase{"OneByteTooMany", 10, 8, 11, false}, RowLengthCase{"TooShort", 5, 4, 2, false},
                      RowLengthCase{"OneByteShortOfEvenCells", 4, 8, 3, false},
                      RowLengthCase{"RgbOneByteShort", 2, 24, 5, false}, RowLengthCase{"Nibbles", 5, 4, 3, true},
                      RowLengthCase{"Bits", 3, 1, 1, true}, RowLengthCase{"RgbPadded", 3, 24, 10, true},
                      RowLengthCase{"RgbShort", 3, 24, 8, false}, RowLengthCase{"FourByteAligned", 5, 8, 8, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageTest, FailedWriteInsideALongRowFreesEverything) {
    open();
    TestImage image(2, 40000);
    // Counted on from the writes made so far, so two writes of the image go through and the third
    // is refused.
    host.failWritesFrom = host.writes + 3;
    EXPECT_EQ(put(image.get()), 0);
}

TEST_F(ImageTest, FailedWriteBetweenBandsFreesEverything) {
    open();
    TestImage image(480, 1920);
    host.failWritesFrom = host.writes + 5;
    EXPECT_EQ(put(image.get()), 0);
    // All 480 rows had been read before the writing failed, because fetching is completed before
    // the first band goes out.
    EXPECT_EQ(image.source().fetches, 480);
}

// ---- progress ----------------------------------------------------------------------------------

TEST_F(ImageTest, ProgressIsPolledAfterEveryFetchAndBeforeEveryRow) {
    open(scriptedProgress);
    TestImage image(7, 3000);
    EXPECT_EQ(put(image.get()), 1);
    // Seven polls follow the seven fetches and seven more come before the rows are written. open()
    // itself does not poll, or the count would be higher.
    EXPECT_EQ(progressScript.calls, 14);
}

// The poll comes after the fetch, so the third row has already been delivered when the stop is
// seen.
TEST_F(ImageTest, ProgressStopDuringTheFetchWritesNothing) {
    open(scriptedProgress);
    progressScript.stopAt = 3;
    TestImage image(7, 3000);
    EXPECT_TRUE(written(image.get(), 0).empty());
    EXPECT_EQ(image.source().fetches, 3);
}

// The header of a cell array states its full length before the rows follow. Stopping halfway would
// leave an element shorter than it claims, so the band in progress is finished and the stop takes
// effect before the next one.
TEST_F(ImageTest, ProgressStopInTheSecondBandCompletesItAndWritesNoFurtherBand) {
    open(scriptedProgress);
    progressScript.stopAt = 7 + 2 + 1;  // seven fetches, the first band's two rows
    TestImage image(7, 3000);
    image.params().rX = 3000;
    // A span of 700 over 7 rows gives steps of 200 for two rows, so the second band runs from 500
    // (01 F4) to 300 (01 2C).
    image.params().pY = image.params().rY = 700;
    const Bytes bytes = written(image.get(), 0);
    // The cancellation is recorded in lastFailure while failure stays at none, so the two fields
    // must not be treated as one.
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_CANCELLED);
    EXPECT_EQ(target->failure, CGM_FAILURE_NONE);
    EXPECT_EQ(progressScript.calls, 7 + 2 + 1) << "not asked again once it said stop";
    const auto elements = walkElements(bytes);
    ASSERT_TRUE(elements.has_value());
    ASSERT_EQ(elements->size(), 4u) << "palette, kind 4 record, two bands";
    EXPECT_TRUE(isCellArray((*elements)[2]));
    ASSERT_TRUE(isCellArray((*elements)[3]));
    EXPECT_EQ((*elements)[3].data.size(), 6020u);
    EXPECT_EQ(toHex(Bytes((*elements)[3].data.begin(), (*elements)[3].data.begin() + 20)),
              "00 00 01 F4 0B B8 01 2C 0B B8 01 F4 0B B8 00 02 00 08 00 01")
        << "the second band, whole";
}

// ---- the colour table around an image -------------------------------------------------------------

TEST_F(ImageTest, TableHoldingTheImagePaletteWritesNoColourTable) {
    open();
    TestImage image(2, 2);
    // Puts the very palette the image uses, so the table in force already has the right colours.
    putPalette(image.params().colours);
    const auto elements = elementsOf(image);
    EXPECT_EQ(std::count_if(elements.begin(), elements.end(), isColourTable), 0);
    // Counted over the whole test, so it covers placing the palette and writing the image
    // together.
    EXPECT_EQ(host.callCount("duplicatePalette"), 1);
}

TEST_F(ImageTest, TableInForceBeforeTheImageIsWrittenBack) {
    open();
    TestPalette table(16);
    // The colours differ from those of the image palette, so a table that was not restored would
    // be noticed.
    for (int i = 0; i < 16; ++i) table.set(i, static_cast<uint8_t>(i), 0x80, static_cast<uint8_t>(255 - i));
    putPalette(table.get());
    TestImage image(2, 2);
    const auto elements = elementsOf(image);
    std::vector<size_t> tables;
    for (const auto& element : elements) {
        if (isColourTable(element)) tables.push_back(element.data.size());
    }
    // One byte of start index and 3 bytes per colour: 1 + 2 * 3 = 7 for the image's table, then 1
    // + 16 * 3 = 49 for the one written back. The restore covers all 16 entries although the image
    // replaced only two.
    EXPECT_EQ(tables, (std::vector<size_t>{7, 49}));
    ASSERT_EQ(target->palette->count, 16);
    EXPECT_EQ(std::memcmp(target->palette->entries, table.get()->entries, 48), 0);
    // The last two elements belong to the end object, so the third from the back is the last one
    // of the image.
    EXPECT_TRUE(isColourTable(elements[elements.size() - 3])) << "the restore follows the last band";
}

TEST_F(ImageTest, GreySlotTableIsRestoredAfterTheImage) {
    // In this mode the picture has a table of 256 greys from the start, and it must survive the
    // image just like one set by the host.
    picture.colourMode = cgm::start::kGreySlotMode;
    open();
    TestPalette placed(1);
    placed.set(0, 1, 2, 3);
    // Placed at index 100, so it changes a single entry within the ramp.
    putPalette(placed.get(), 100);
    TestImage image(3, 2, 4);
    TestPalette imagePalette(16);
    image.params().colours = imagePalette.get();
    const auto elements = elementsOf(image);
    std::vector<std::string> kinds;
    for (const auto& element : elements) {
        // Class, id and data length of each element. The restored table has 1 + 256 * 3 = 769
        // bytes, and the band has 20 + 3 * 2 = 26.
        kinds.push_back(std::to_string(element.elementClass) + "/" + std::to_string(element.id) + ":" +
                        std::to_string(element.data.size()));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"5/34:49", "7/2:17", "4/9:26", "5/34:769", "0/5:0", "0/2:0"}));
    // The leading 0 is the start index; behind it each grey level i appears three times, once per
    // colour component.
    Bytes ramp{0};
    for (int i = 0; i < 256; ++i) ramp.insert(ramp.end(), 3, static_cast<uint8_t>(i));
    // Entry 100 begins at byte 1 + 3 * 100, behind the start index.
    ramp[1 + 300] = 1;
    ramp[1 + 301] = 2;
    ramp[1 + 302] = 3;
    EXPECT_TRUE(elements[3].data == ramp) << "the grey ramp with the colour placed at 100";
    EXPECT_EQ(target->palette->count, 256);
}

}  // namespace
}  // namespace cgmtest
