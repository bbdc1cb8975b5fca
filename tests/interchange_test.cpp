// The interchange profile: the prologue byte for byte, and what objects
// write in it, element by element.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "format/elements.h"
#include "tests/support/element_walker.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

namespace element = cgmformat::element;

// Tests run a target in the interchange profile and compare the bytes it writes. SetUp fixes the
// settings, a test may adjust them, and open() then writes the prologue. elementsOf() feeds
// objects to the target afterwards and decodes what they added, so it needs open() first. Colours
// appear as direct RGB, which is why index colours, palettes and image cells are tested by the RGB
// bytes they end up as.
class InterchangeTest : public TargetTest {
protected:
    void SetUp() override {
        host.profile = CGM_PROFILE_INTERCHANGE;
        picture.kind = 2;
    }

    // The elements written by the objects, as (code, data) pairs.
    std::vector<std::pair<cgmformat::ElementCode, Bytes>> elementsOf(const std::vector<DrawObject*>& objects) {
        // Marks the end of the stream so that the prologue and earlier objects stay out of the
        // result.
        const size_t from = mark();
        for (DrawObject* object : objects) EXPECT_NE(put(object), 0);
        Bytes bytes = since(from);
        // Elements start on even offsets, and the pad after an odd-length one goes out with the
        // next element. Left in, that zero would shift each header the walker reads by one byte.
        // When the objects write nothing there is no pad to drop.
        if (!bytes.empty() && from % 2 == 1) bytes.erase(bytes.begin());  // the pad byte of the prologue's last element
        std::vector<std::pair<cgmformat::ElementCode, Bytes>> result;
        const std::optional<std::vector<WalkedElement>> walked = walkElements(bytes);
        EXPECT_TRUE(walked.has_value());
        // Bytes that do not decode give an empty list, so the callers' size assertions, which
        // expect at least one element, stop the test before it indexes into the result.
        if (!walked) return result;
        for (const WalkedElement& e : *walked) result.push_back({{e.elementClass, e.id}, e.data});
        return result;
    }
};

// The string is 49 bytes long. In the prologue its count byte 31 precedes it, which makes the 50
// data bytes announced by 00 32 in the long-form header 10 5F.
constexpr const char* kDescription =
    "4B 45 59 57 4F 52 44 20 4F 44 58 3A 20 54 41 56 4F 20 56 34 2E 33 2E 30 20 5B 69 "
    "6D 61 67 65 20 73 69 7A 65 3A 20 36 34 30 20 62 79 20 34 38 30 5D";

TEST_F(InterchangeTest, PrologueInIndexMode) {
    open();
    // Each group opens with a header word: class in the top 4 bits, element id in the next 7, data
    // length in the low 5. So 20 C8 is class 2, id 6, with 8 bytes, the extent (0, 0) to (640,
    // 480). A group with an extra leading 00, such as 00 51 03, starts with the pad of the
    // odd-length element before it.
    const std::string expected = std::string("00 22 01 4D | 10 22 00 01 | 10 5F 00 32 31 ") + kDescription +
                                 "| 11 66 00 01 FF FF 00 01 | 10 62 00 00"
                                 "| 11 C8 00 00 01 42 00 01 01 41"  // CHARACTER SET LIST: STD94 B, STD96 A
                                 "| 11 E2 00 01 | 10 82 00 10 | 10 A6 00 01 00 10 00 10 | 10 C2 00 10 | 10 E2 00 08"
                                 "| 11 02 00 08"  // no MAXIMUM COLOUR INDEX
                                 "| 11 46 00 00 00 FF FF FF"
                                 "| 00 62 01 50"  // BEGIN PICTURE, with no private record before it
                                 "| 20 26 00 00 00 00 00 00 | 20 62 00 00 | 20 82 00 00 | 20 A2 00 00"
                                 "| 20 C8 00 00 00 00 02 80 01 E0"
                                 "| 20 42 00 01"  // COLOUR SELECTION MODE direct
                                 "| 20 E3 FF FF FF | 00 00 80 | 30 22 00 10 | 30 C2 00 00"
                                 "| 51 62 00 02 | 52 62 00 01 | 52 82 00 02"  // stroke, base set 1, alternate set 2
                                 "| 50 83 00 00 00 | 00 51 03 00 00 00 | 00 51 C3 00 00 00 | 00 52 E3 00 00 00"
                                 "| 00 53 A3 00 00 00";
    // The expected text goes through hex() and back, so its bars and spacing do not count in the
    // comparison.
    EXPECT_EQ(toHex(stream()), toHex(hex(expected)));
}

// SCALING MODE of a picture of real size: metric, the factor a 32-bit float
// whatever the real precision; anything but a positive finite factor, and
// the exact profile, keep the abstract scale.
struct ScaleCase {
    const char* name;
    int32_t profile;
    double millimetresPerUnit;
    // Data of the element in hex: a 16-bit mode, 0 abstract or 1 metric, then the factor as a
    // big-endian 32-bit float. For example, 3E 80 00 00 is 0.25.
    const char* scalingMode;
};

// Derives from TargetTest directly, because here the profile is part of the case and not fixed by
// SetUp.
class PictureScale : public TargetTest, public testing::WithParamInterface<ScaleCase> {};

TEST_P(PictureScale, WritesTheScalingMode) {
    host.profile = GetParam().profile;
    // Both settings must be in place before open(), since the scaling mode is part of what open()
    // writes.
    host.millimetresPerUnit = GetParam().millimetresPerUnit;
    open();
    const std::optional<std::vector<WalkedElement>> walked = walkElements(stream());
    ASSERT_TRUE(walked.has_value());
    for (const WalkedElement& e : *walked) {
        if (e.code() != element::kScalingMode) continue;
        EXPECT_EQ(toHex(e.data), toHex(hex(GetParam().scalingMode)));
    }
}

// 1e300 is finite as a double but exceeds the largest 32-bit float, about 3.4e38, so it cannot be
// written as a factor and falls back like zero and NaN.
const ScaleCase kScales[] = {
    {"QuarterMillimetre", CGM_PROFILE_INTERCHANGE, 0.25, "00 01 3E 80 00 00"},
    {"A4Plot", CGM_PROFILE_INTERCHANGE, 0.012091, "00 01 3C 46 19 54"},
    {"Zero", CGM_PROFILE_INTERCHANGE, 0.0, "00 00 00 00 00 00"},
    {"Negative", CGM_PROFILE_INTERCHANGE, -1.0, "00 00 00 00 00 00"},
    {"NotANumber", CGM_PROFILE_INTERCHANGE, std::nan(""), "00 00 00 00 00 00"},
    {"BeyondAFloat", CGM_PROFILE_INTERCHANGE, 1e300, "00 00 00 00 00 00"},
    {"ExactStaysAbstract", CGM_PROFILE_EXACT, 0.25, "00 00 00 00 00 00"},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scales, PictureScale, testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

// The 256-entry ramp stays in target->palette although the metafile gets no COLOUR TABLE element
// for it.
TEST_F(InterchangeTest, GreySlotModeKeepsTheRampWithoutWritingIt) {
    picture.colourMode = 4;
    open();
    const std::optional<std::vector<WalkedElement>> walked = walkElements(stream());
    ASSERT_TRUE(walked.has_value());
    for (const WalkedElement& e : *walked) EXPECT_FALSE(e.code() == element::kColourTable);
    ASSERT_NE(target->palette, nullptr);
    EXPECT_EQ(target->palette->count, 256);
}

// ---- objects ----------------------------------------------------------------

Palette* paletteOf(TestPalette& palette, const std::vector<std::array<uint8_t, 3>>& colours) {
    // Entries are set from index 0 upwards. Callers size the TestPalette to the number of colours
    // and keep it in a local variable while the objects that refer to it are drawn.
    for (size_t i = 0; i < colours.size(); ++i) {
        palette.set(static_cast<int32_t>(i), colours[i][0], colours[i][1], colours[i][2]);
    }
    return palette.get();
}

// Index 5 selects the last entry, {10, 20, 30}, written as 0A 14 1E. The colours in force use
// index 1, which this palette leaves black, so the palette itself causes no output.
TEST_F(InterchangeTest, AnIndexColourIsWrittenAsItsTableEntry) {
    open();
    TestPalette table(6);
    Object<PaletteParams> palette(OBJ_PALETTE);
    palette.params = {0, paletteOf(table, {{255, 255, 255}, {0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 20, 30}})};
    Object<LineAttributes> line(OBJ_LINE_ATTR);
    line.params.type = 1;
    line.params.width = -1;
    line.params.colour = {{5, 0, 0, 0}};
    const auto elements = elementsOf({palette.get(), line.get()});
    ASSERT_EQ(elements.size(), 1u);  // no COLOUR TABLE: the palette changed no colour in force
    EXPECT_EQ(elements[0].first, element::kLineColour);
    EXPECT_EQ(toHex(elements[0].second), "0A 14 1E");
}

// No palette object is drawn here, so index 5 is looked up in the default table, which gives
// yellow, FF FF 00. The edge settings add no element of their own.
TEST_F(InterchangeTest, AnIndexBeyondEveryPaletteTakesTheDefaultTable) {
    open();
    Object<FillAttributes> fill(OBJ_FILL_ATTR);
    fill.params.edgeType = 1;
    fill.params.edgeWidth = -1;
    fill.params.style = 2;
    fill.params.colour = {{5, 0, 0, 0}};
    fill.params.edgeColour = {{0xFF, 0xFF, 0xFF, 0xFF}};
    const auto elements = elementsOf({fill.get()});
    ASSERT_EQ(elements.size(), 1u);  // and no private fill record
    EXPECT_EQ(elements[0].first, element::kFillColour);
    EXPECT_EQ(toHex(elements[0].second), "FF FF 00");
}

// The exact profile's primitives after a palette draw with the new entry of
// their index, so the colour element is written again.
TEST_F(InterchangeTest, APaletteRewritesTheColoursWhoseEntryItChanges) {
    // The attribute colours in force after the prologue refer to index 1. The palette turns that
    // entry from black into {10, 20, 30}, so all five colour elements follow, in the order listed
    // below.
    open();
    TestPalette table(2);
    Object<PaletteParams> palette(OBJ_PALETTE);
    palette.params = {0, paletteOf(table, {{255, 255, 255}, {10, 20, 30}})};
    const auto elements = elementsOf({palette.get()});
    const std::vector<cgmformat::ElementCode> expected{
        element::kLineColour, element::kMarkerColour, element::kTextColour, element::kFillColour, element::kEdgeColour};
    ASSERT_EQ(elements.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(elements[i].first, expected[i]);
        EXPECT_EQ(toHex(elements[i].second), "0A 14 1E");
    }
}

// The bytes 255, 0, 0 are taken as red, green and blue and come out as FF 00 00, neither looked up
// as an index nor turned into a grey.
TEST_F(InterchangeTest, GreySlotColoursAreTheRequestedColours) {
    picture.colourMode = 4;
    open();
    Object<LineAttributes> line(OBJ_LINE_ATTR);
    line.params.type = 1;
    line.params.width = -1;
    line.params.colour = {{255, 0, 0, 0}};
    const auto elements = elementsOf({line.get()});
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].first, element::kLineColour);
    EXPECT_EQ(toHex(elements[0].second), "FF 00 00");
}

struct PieceCase {
    const char* name;
    int32_t type;
    size_t length;
    std::vector<size_t> pieces;  // string lengths of the elements written
};

// The string of a TEXT or APPEND TEXT in either form: (length, offset of its bytes).
std::pair<size_t, size_t> stringAt(const Bytes& data, size_t at) {
    // A first byte of up to 254 is the length itself. The value 255 marks the long form, where a
    // 16-bit length follows: FF 01 2C means 300 bytes, starting three bytes after the marker.
    if (data[at] != 255) return {data[at], at + 1};
    return {static_cast<size_t>(data[at + 1] << 8 | data[at + 2]), at + 3};  // bit 15 clear: not continued
}

class TextPieceTest : public InterchangeTest, public ::testing::WithParamInterface<PieceCase> {};

// No string continued in segments: each piece's element fits one partition.
TEST_P(TextPieceTest, LongStringsBecomeAppendTextPieces) {
    open();
    const PieceCase& c = GetParam();
    std::string text(c.length, 'x');
    // Running through the alphabet, and not repeating one letter, lets a lost or misplaced piece
    // show up in the joined string.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    Object<TextParams> textObject(OBJ_TEXT);
    textObject.params = {1, {10, 20}, {0, 0}, text.c_str()};
    Object<AppendTextParams> appendObject(OBJ_APPEND_TEXT);
    appendObject.params = {1, text.c_str()};
    const auto elements = elementsOf({c.type == OBJ_TEXT ? textObject.get() : appendObject.get()});
    ASSERT_EQ(elements.size(), c.pieces.size());
    std::string joined;
    for (size_t i = 0; i < elements.size(); ++i) {
        // A text longer than one piece starts with TEXT, which carries the position, and goes on
        // with APPEND TEXT. An append object uses APPEND TEXT from its first piece.
        const bool first = i == 0 && c.type == OBJ_TEXT;
        EXPECT_EQ(elements[i].first, first ? element::kText : element::kAppendText);
        const Bytes& data = elements[i].second;
        // Bytes before the string: TEXT has a point of two 16-bit coordinates and a 16-bit final
        // flag, 6 in all; APPEND TEXT has just the flag, 2. The flag's low byte is therefore at
        // words - 1.
        const size_t words = first ? 6 : 2;
        const int final = data[words - 1];
        // The final flag is 1 on the last piece and 0 on those before it, which tells a reader
        // that more text follows.
        EXPECT_EQ(final, i + 1 == elements.size() ? 1 : 0) << "piece " << i;
        EXPECT_EQ(data[words] == 255, c.pieces[i] > 254) << "piece " << i << ": the short form below 255";
        const auto [length, from] = stringAt(data, words);
        EXPECT_EQ(length, c.pieces[i]) << "piece " << i;
        // 32767 is the largest length that the 15 bits of a long-form partition header can hold.
        EXPECT_LE(data.size(), 32767u);
        joined.append(data.begin() + static_cast<std::ptrdiff_t>(from),
                      data.begin() + static_cast<std::ptrdiff_t>(from + length));
    }
    EXPECT_EQ(joined, text);
}

// The piece limits follow from the 32767-byte partition. TEXT leaves 32767 - 6 - 3 = 32758 bytes
// for the string and APPEND TEXT 32767 - 2 - 3 = 32762, the 3 being the long-form length. So 70000
// splits into 32758 + 32762 and a rest of 4480.
INSTANTIATE_TEST_SUITE_P(Lengths, TextPieceTest,
                         ::testing::Values(PieceCase{"EmptyText", OBJ_TEXT, 0, {0}},
                                           PieceCase{"LongestShortForm", OBJ_TEXT, 254, {254}},
                                           PieceCase{"ShortestLongForm", OBJ_TEXT, 255, {255}},
                                           PieceCase{"ShortAppendText", OBJ_APPEND_TEXT, 200, {200}},
                                           PieceCase{"ShortText", OBJ_TEXT, 300, {300}},
                                           PieceCase{"TextOfOnePiece", OBJ_TEXT, 32758, {32758}},
                                           PieceCase{"TextOfTwoPieces", OBJ_TEXT, 32759, {32758, 1}},
                                           PieceCase{"TextOfThreePieces", OBJ_TEXT, 70000, {32758, 32762, 4480}},
                                           PieceCase{"AppendTextOfTwoPieces", OBJ_APPEND_TEXT, 40000, {32762, 7238}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- images -----------------------------------------------------------------

struct OneRowImage {
    // Tests hand over just the address of header, so params has to stay directly behind it for the
    // target to find it.
    DrawObject header{OBJ_IMAGE, {}};
    ImageParams params{};
    Bytes row;
    static int32_t fetch(ImageParams* image, uint8_t* out) {
        // The callback receives a pointer to params and steps back to the enclosing object to
        // reach row. This relies on the target passing the address of this very member and not of
        // a copy.
        auto* self = reinterpret_cast<OneRowImage*>(reinterpret_cast<char*>(image) - offsetof(OneRowImage, params));
        std::memcpy(out, self->row.data(), self->row.size());
        return 0;
    }
    OneRowImage(int32_t bits, int32_t columns, Bytes cells, const Palette* colours) : row(std::move(cells)) {
        params.bitsPerPixel = bits;
        params.columns = columns;
        params.rows = 1;
        // Taken from the cells supplied, so a test includes any row padding itself, and fetch
        // copies exactly this many bytes.
        params.rowBytes = static_cast<int32_t>(row.size());
        // P is (0, 10) and R is (columns, 10). Of the opposite corner just qY is set; in the CELL
        // ARRAY it appears with the x of R, for instance (4, 0) for four columns.
        params.pX = 0;
        params.pY = 10;
        params.rX = columns;
        params.rY = 10;
        params.qY = 0;
        params.rowOrder = 1;
        params.colours = colours;
        params.fetchRow = fetch;
    }
};

// With a table before the image, the exact profile puts it back: the colours
// in force stay as they were.
TEST_F(InterchangeTest, IndexCellsAreExpandedThroughTheImagePalette) {
    open();
    TestPalette table(2);
    Object<PaletteParams> palette(OBJ_PALETTE);
    palette.params = {0, paletteOf(table, {{255, 255, 255}, {0, 0, 0}})};
    TestPalette imagePalette(2);
    OneRowImage image(1, 4, {0xA0}, paletteOf(imagePalette, {{1, 2, 3}, {200, 100, 50}}));  // cells 1 0 1 0
    const auto elements = elementsOf({palette.get(), &image.header});
    ASSERT_EQ(elements.size(), 1u);  // no record, no colour table, no mode change, no colour again
    EXPECT_EQ(elements[0].first, element::kCellArray);
    // Corners P, Q and R come first, then 4 by 1 cells, a colour precision of 8 bits and mode 1,
    // packed. Bits 1 0 1 0 of A0 select entries 1, 0, 1, 0, so C8 64 32 and 01 02 03 alternate.
    EXPECT_EQ(toHex(elements[0].second), toHex(hex("00 00 00 0A 00 04 00 00 00 04 00 0A | 00 04 00 01 00 08 00 01"
                                                   "| C8 64 32 01 02 03 C8 64 32 01 02 03")));
}

TEST_F(InterchangeTest, DirectCellsStayAsTheyAreWithNoModeChange) {
    open();
    OneRowImage image(24, 1, {9, 8, 7}, nullptr);
    const auto elements = elementsOf({&image.header});
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].first, element::kCellArray);
    // The cell bytes 9, 8, 7 pass through unchanged. The trailing 00 fills the 3-byte row up to a
    // 16-bit boundary.
    EXPECT_EQ(toHex(elements[0].second), toHex(hex("00 00 00 0A 00 01 00 00 00 01 00 0A | 00 01 00 01 00 08 00 01"
                                                   "| 09 08 07 00")));
}

// Where no table existed, the exact profile leaves the image palette as the
// table: the colour in force for index 1 becomes its entry 1.
TEST_F(InterchangeTest, AnImagePaletteThatStaysTheTableRewritesTheColoursInForce) {
    open();
    TestPalette imagePalette(2);
    OneRowImage image(8, 1, {0, 0}, paletteOf(imagePalette, {{1, 2, 3}, {200, 100, 50}}));
    const auto elements = elementsOf({&image.header});
    // One CELL ARRAY followed by the five attribute colours. The cell itself uses entry 0; the
    // colours take entry 1, {200, 100, 50}, which is C8 64 32. With a palette object drawn before
    // the image, as in IndexCellsAreExpandedThroughTheImagePalette, the cell array stands alone.
    ASSERT_EQ(elements.size(), 6u);
    EXPECT_EQ(elements[0].first, element::kCellArray);
    EXPECT_EQ(elements[1].first, element::kLineColour);
    EXPECT_EQ(toHex(elements[5].second), "C8 64 32");
}

}  // namespace
}  // namespace cgmtest
