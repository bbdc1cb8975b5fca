// Decoding under the precisions and modes a metafile declares, as other
// writers use them, and reading nothing past the input whatever it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/header.h"
#include "fuzz/reader_fuzz.h"
#include "reader/decoder.h"
#include "reader/validator.h"
#include "tests/support/draw_objects.h"
#include "tests/support/reader_samples.h"

namespace cgmtest {
namespace {

namespace element = cgmformat::element;

// One element: header in the short or long form, data, pad byte.
Bytes encoded(cgmformat::ElementCode code, const std::string& dataHex) {
    // Callers write only the data; its length is taken from the parsed bytes, so no test has to
    // count it. Empty text gives a bare header with length zero.
    const Bytes data = hex(dataHex);
    const auto length = static_cast<uint32_t>(data.size());
    Bytes bytes;
    // Words go out high byte first, so 0x5081 becomes 50 81.
    auto word = [&bytes](uint16_t value) {
        bytes.push_back(static_cast<uint8_t>(value >> 8));
        bytes.push_back(static_cast<uint8_t>(value));
    };
    // Up to this limit the length fits in the header word itself: LINE COLOUR with data 05 becomes
    // 50 81 05 00, where the low five bits of 0x5081 hold the length 1.
    if (length <= cgmformat::kMaxShortFormLength) {
        word(cgmformat::packHeaderWord(code, length));
    } else {
        // Here the length field holds a marker instead of a length, and the true length follows in
        // a partition word. The false says that no further partition comes after it, so this
        // helper never splits an element; PartitionsAreJoined writes such an element out by hand.
        word(cgmformat::packHeaderWord(code, cgmformat::kLongFormLength));
        word(cgmformat::packPartitionWord(length, false));
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    // Headers must start at even offsets, so odd data gets a zero byte. The length was written
    // before it and does not count it.
    if (data.size() % 2 == 1) bytes.push_back(0);
    return bytes;
}

// A string is a count byte and its characters, so 01 4D is "M". With its header this element takes
// four bytes and kPicture adds six, which puts a body that follows both at offset 10.
const Bytes kBegin = concat({encoded(element::kBeginMetafile, "01 4D")});
// This opens the body at once, so it leaves no place for picture descriptor elements. Tests that
// need those encode the two delimiters separately.
const Bytes kPicture = concat({encoded(element::kBeginPicture, "01 50"), encoded(element::kBeginPictureBody, "")});
const Bytes kEnd = concat({encoded(element::kEndPicture, ""), encoded(element::kEndMetafile, "")});

// The listing of the body elements of a metafile whose descriptor and
// picture descriptor hold the given elements.
std::string bodyListing(const Bytes& descriptor, const Bytes& pictureDescriptor, const Bytes& body) {
    // Order matters here: the descriptor has to precede BEGIN PICTURE and the picture descriptor
    // has to stand between it and BEGIN PICTURE BODY, because each setting applies to the elements
    // decoded after it.
    const Bytes prefix = concat({kBegin, descriptor, encoded(element::kBeginPicture, "01 50"), pictureDescriptor,
                                 encoded(element::kBeginPictureBody, "")});
    // The closing delimiters are added for validation only; the listing below is made without
    // them, so expected texts end with the last body element.
    const Bytes bytes = concat({prefix, body, kEnd});
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(cgmread::validate(bytes).empty()) << cgmread::validate(bytes).front().message;
    // The prefix is decoded for its settings but not listed, so a case states just the text of its
    // body.
    std::string listing = listingAfter(prefix, concat({body}));
    return listing;
}

// One set of declared settings with a body written under them. An empty descriptor or picture
// descriptor leaves the defaults in force.
struct PrecisionCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char* name;
    // A precision applies from the next element on, even within the descriptor. After INTEGER
    // PRECISION 32 the index precision is written in four bytes, 00 00 00 20, and after INTEGER
    // PRECISION 8 in one, 08.
    Bytes descriptor;
    // These modes change how body data is read. With line width mode 0 the width is a VDC value,
    // so under float VDCs 40 20 00 00 is 2.5; in the Defaults case it is a fixed-point factor, and
    // 00 01 80 00 is 1.5.
    Bytes pictureDescriptor;
    // VDC precisions are set here, ahead of the coordinates they govern. With 24 bits, 80 00 00 is
    // the lowest value, -8388608.
    Bytes body;
    // Real values are listed with a decimal point and integers without one, so the text also shows
    // which type was decoded. It is empty when the body is empty.
    std::string listing;
};

class PrecisionTest : public ::testing::TestWithParam<PrecisionCase> {};

// Each case is checked twice: bodyListing expects the whole metafile to validate without problems,
// and the text must then match exactly. CmykBackground has no body, so validation is its real
// check.
TEST_P(PrecisionTest, DecodesUnderTheDeclaredPrecisions) {
    const PrecisionCase& test = GetParam();
    EXPECT_EQ(bodyListing(test.descriptor, test.pictureDescriptor, test.body), test.listing);
}

// Fixed-point values are a signed whole part plus an unsigned fraction: FF FF C0 00 is -1 + 0.75 =
// -0.25, and with 32-bit halves FF FF FF FF 80 00 00 00 is -0.5. In EightBitIntegers the cell
// counts and cell precision shrink to one byte each (01 01 08), while the corner points and the
// representation flag 00 01 keep 16 bits. In ContinuedString, FF announces a long string, 80 02 a
// piece of two characters with more to follow, and 00 01 the last piece, giving "abc".
INSTANTIATE_TEST_SUITE_P(
    OtherWriters, PrecisionTest,
    ::testing::Values(
        PrecisionCase{"Defaults",
                      {},
                      {},
                      concat({encoded(element::kLineWidth, "00 01 80 00"), encoded(element::kLineColour, "05"),
                              encoded(element::kPolyline, "00 01 FF FF")}),
                      "LINEWIDTH 1.5;\nLINECOLR 5;\nPOLYLINE (1,-1);\n"},
        PrecisionCase{
            "ThirtyTwoBitIntegersAndIndexes",
            concat({encoded(element::kIntegerPrecision, "00 20"), encoded(element::kIndexPrecision, "00 00 00 20"),
                    encoded(element::kMetafileVersion, "00 00 00 03")}),
            {},
            concat({encoded(element::kLineType, "FF FF FF FE"), encoded(element::kTextFontIndex, "00 01 00 00")}),
            "LINETYPE -2;\nTEXTFONTINDEX 65536;\n"},
        PrecisionCase{
            "EightBitIntegers",
            concat({encoded(element::kIntegerPrecision, "00 08"), encoded(element::kIndexPrecision, "08")}),
            {},
            concat({encoded(element::kHatchIndex, "FE"),
                    encoded(element::kCellArray, "00 00 00 00 00 01 00 01 00 01 00 00 01 01 08 00 01 07 00")}),
            "HATCHINDEX -2;\nCELLARRAY (0,0) (1,1) (1,0) 1 1 8 % packed indexed cells, 1 by 1 %;\n"},
        PrecisionCase{
            "RealVdcFloat",
            concat({encoded(element::kVdcType, "00 01")}),
            {encoded(element::kLineWidthSpecificationMode, "00 00")},
            concat({encoded(element::kVdcRealPrecision, "00 00 00 09 00 17"),
                    encoded(element::kPolyline, "3F C0 00 00 C0 10 00 00"), encoded(element::kLineWidth, "40 20 00 00"),
                    encoded(element::kCircle, "00 00 00 00 00 00 00 00 3F 00 00 00")}),
            "VDCREALPREC FLOAT 9 23;\nPOLYLINE (1.5,-2.25);\nLINEWIDTH 2.5;\nCIRCLE (0.0,0.0) 0.5;\n"},
        PrecisionCase{"RealVdcDefaultFixed",
                      concat({encoded(element::kVdcType, "00 01")}),
                      {},
                      concat({encoded(element::kPolyline, "00 01 80 00 FF FF C0 00")}),
                      "POLYLINE (1.5,-0.25);\n"},
        PrecisionCase{"RealVdcDouble",
                      concat({encoded(element::kVdcType, "00 01")}),
                      {},
                      concat({encoded(element::kVdcRealPrecision, "00 00 00 0C 00 34"),
                              encoded(element::kPolyline, "3F F8 00 00 00 00 00 00 40 59 00 00 00 00 00 00")}),
                      "VDCREALPREC FLOAT 12 52;\nPOLYLINE (1.5,100.0);\n"},
        PrecisionCase{"RealVdcFixed64",
                      concat({encoded(element::kVdcType, "00 01")}),
                      {},
                      concat({encoded(element::kVdcRealPrecision, "00 01 00 20 00 20"),
                              encoded(element::kPolyline, "FF FF FF FF 80 00 00 00 00 00 00 02 40 00 00 00")}),
                      "VDCREALPREC FIXED 32 32;\nPOLYLINE (-0.5,2.25);\n"},
        PrecisionCase{"VdcIntegers32",
                      {},
                      {},
                      concat({encoded(element::kVdcIntegerPrecision, "00 20"),
                              encoded(element::kRectangle, "00 01 00 00 FF FF FF FF 00 00 00 02 00 00 00 03")}),
                      "VDCINTEGERPREC 32;\nRECT (65536,-1) (2,3);\n"},
        PrecisionCase{
            "VdcIntegers24",
            {},
            {},
            concat({encoded(element::kVdcIntegerPrecision, "00 18"), encoded(element::kPolyline, "80 00 00 00 00 01")}),
            "VDCINTEGERPREC 24;\nPOLYLINE (-8388608,1);\n"},
        PrecisionCase{"DirectColourAttributes",
                      concat({encoded(element::kColourPrecision, "00 10")}),
                      {encoded(element::kColourSelectionMode, "00 01")},
                      concat({encoded(element::kLineColour, "FF FF 00 00 80 00"),
                              encoded(element::kFillColour, "00 01 00 02 00 03")}),
                      "LINECOLR (65535,0,32768);\nFILLCOLR (1,2,3);\n"},
        PrecisionCase{
            "SixteenBitColourIndexes",
            concat({encoded(element::kColourIndexPrecision, "00 10"), encoded(element::kMaximumColourIndex, "01 00")}),
            {},
            concat({encoded(element::kLineColour, "01 00"), encoded(element::kColourTable, "00 FF 01 02 03 04 05 06")}),
            "LINECOLR 256;\nCOLRTABLE 255 (1,2,3) (4,5,6);\n"},
        PrecisionCase{"CmykBackground",
                      concat({encoded(element::kColourModel, "00 04")}),
                      {encoded(element::kBackgroundColour, "01 02 03 04")},
                      {},
                      ""},
        PrecisionCase{"FloatReals",
                      concat({encoded(element::kRealPrecision, "00 00 00 0C 00 34")}),
                      {},
                      concat({encoded(element::kCharacterExpansionFactor, "3F E0 00 00 00 00 00 00"),
                              encoded(element::kLineWidth, "40 00 00 00 00 00 00 00")}),
                      "CHAREXPAN 0.5;\nLINEWIDTH 2.0;\n"},
        PrecisionCase{"SingleFloatReals",
                      concat({encoded(element::kRealPrecision, "00 00 00 09 00 17")}),
                      {encoded(element::kMarkerSizeSpecificationMode, "00 01")},
                      concat({encoded(element::kMarkerSize, "BF 80 00 00")}),
                      "MARKERSIZE -1.0;\n"},
        PrecisionCase{"Fixed64Reals",
                      concat({encoded(element::kRealPrecision, "00 01 00 20 00 20")}),
                      {},
                      concat({encoded(element::kCharacterSpacing, "00 00 00 01 40 00 00 00")}),
                      "CHARSPACE 1.25;\n"},
        PrecisionCase{"ContinuedString",
                      {},
                      {},
                      concat({encoded(element::kText, "00 01 00 02 00 01 FF 80 02 61 62 00 01 63")}),
                      "TEXT (1,2) FINAL \"abc\";\n"},
        PrecisionCase{"RunLengthCells",
                      {},
                      {},
                      concat({encoded(element::kCellArray,
                                      "00 00 00 02 00 03 00 00 00 03 00 02 00 03 00 02 00 08 00 00"
                                      "00 02 05 00 01 06 00 03 07 00")}),
                      "CELLARRAY (0,2) (3,0) (3,2) 3 2 8 % run length indexed cells, 3 by 2 %;\n"},
        PrecisionCase{"PackedFourBitCells",
                      {},
                      {},
                      concat({encoded(element::kCellArray,
                                      "00 00 00 02 00 03 00 00 00 03 00 02 00 03 00 02 00 04 00 01 12 30 45 60")}),
                      "CELLARRAY (0,2) (3,0) (3,2) 3 2 4 % packed indexed cells, 3 by 2 %;\n"},
        PrecisionCase{"StandardApplicationData",
                      {},
                      {},
                      concat({encoded(element::kApplicationData, "01 2C 03 61 62 63")}),
                      "APPLDATA 300 \"abc\";\n"},
        PrecisionCase{
            "DrawingPrimitive",
            {},
            {},
            concat({encoded(element::kGeneralizedDrawingPrimitive, "00 07 00 02 00 01 00 02 00 03 00 04 01 7A")}),
            "GDP 7 2 (1,2) (3,4) \"z\";\n"},
        PrecisionCase{"PolygonSet",
                      {},
                      {},
                      concat({encoded(element::kPolygonSet, "00 01 00 02 00 01 00 03 00 04 00 03")}),
                      "POLYGONSET (1,2) VIS (3,4) CLOSEVIS;\n"}),
    [](const ::testing::TestParamInfo<PrecisionCase>& info) { return std::string(info.param.name); });

// The listing only summarises cells, so their values are checked on the decoded elements.
TEST(ReaderDecoderTest, CellsDecodeInBothRepresentations) {
    // Both arrays are 3 by 2 and differ in cell precision and in the representation flag, 0 for
    // run lengths and 1 for packed cells.
    const Bytes runs =
        concat({kBegin, kPicture,
                encoded(element::kCellArray,
                        "00 00 00 02 00 03 00 00 00 03 00 02 00 03 00 02 00 08 00 00"
                        "00 02 05 00 01 06 00 03 07 00"),
                encoded(element::kCellArray, "00 00 00 02 00 03 00 00 00 03 00 02 00 03 00 02 00 04 00 01 12 30 45 60"),
                kEnd});
    const std::vector<cgmread::Element> elements = cgmread::decodeAll(runs);
    // An assertion, since the lines below index the list. The three opening delimiters take
    // indexes 0 to 2, so the arrays are at 3 and 4.
    ASSERT_GE(elements.size(), 5u);
    // A run is a 16-bit count and a colour: 00 02 05 and 00 01 06 fill the first row with 5 5 6,
    // and 00 03 07 fills the second. The zero after it pads that row to a whole word and must not
    // become a cell.
    EXPECT_EQ(elements[3].params[0].cellArray().cells, (std::vector<uint32_t>{5, 5, 6, 7, 7, 7}));
    // At four bits a row of three cells takes a byte and a half and is padded to two bytes: 12 30
    // is 1 2 3 and 45 60 is 4 5 6. Reading the padding as a cell would shift the second row.
    EXPECT_EQ(elements[4].params[0].cellArray().cells, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}

// Elements of nothing but points keep them packed in one parameter; a point
// the data ends inside is left over.
TEST(ReaderDecoderTest, PointListsArePackedIntoOneParameter) {
    // The polygon has 14 bytes, three points of four bytes and a lone coordinate 7. The polymarker
    // has a single coordinate, so not even one point.
    const Bytes bytes =
        concat({kBegin, kPicture, encoded(element::kPolygon, "00 01 00 02 00 03 00 04 00 05 00 06 00 07"),
                encoded(element::kPolymarker, "00 09"), kEnd});
    const std::vector<cgmread::Element> elements = cgmread::decodeAll(bytes);
    ASSERT_GE(elements.size(), 6u);
    // The next lines take params[0], so the test stops here if the points were not packed
    // together.
    ASSERT_EQ(elements[3].params.size(), 1u);
    EXPECT_EQ(elements[3].params[0].type, cgmread::ParameterType::PointList);
    EXPECT_EQ(elements[3].params[0].pointList(), (std::vector<cgmread::Point>{{1, 2}, {3, 4}, {5, 6}}));
    // points() must agree with the packed parameter, so callers can use either.
    EXPECT_EQ(elements[3].points(), elements[3].params[0].pointList());
    // The whole points are kept, but the leftover coordinate stops the element from counting as
    // decoded.
    EXPECT_FALSE(elements[3].decoded);
    // With no whole point the list parameter still exists and is empty; the leftover bytes are
    // reported as one problem.
    EXPECT_TRUE(elements[4].params[0].pointList().empty());
    EXPECT_EQ(elements[4].problems.size(), 1u);
    // The same kind of element without leftover bytes lists its points normally.
    const Bytes whole = concat({kBegin, kPicture, encoded(element::kPolyline, "00 01 00 02 00 03 00 04"), kEnd});
    EXPECT_EQ(cgmread::listElement(cgmread::decodeAll(whole)[3]), "POLYLINE (1,2) (3,4);");
}

TEST(ReaderDecoderTest, CmykColoursHaveFourComponents) {
    // COLOUR MODEL 4 has to come before the picture, so that BACKGROUND COLOUR takes all four
    // bytes as one colour instead of three components and a leftover byte.
    const Bytes bytes =
        concat({kBegin, encoded(element::kColourModel, "00 04"), encoded(element::kBeginPicture, "01 50"),
                encoded(element::kBackgroundColour, "01 02 03 04"), encoded(element::kBeginPictureBody, ""), kEnd});
    const std::vector<cgmread::Element> elements = cgmread::decodeAll(bytes);
    // Two delimiters open the file and the picture, two elements carry the colour settings, and
    // three more open the body and close everything. That puts BACKGROUND COLOUR at index 3.
    ASSERT_EQ(elements.size(), 7u);
    EXPECT_EQ(cgmread::listElement(elements[3]), "BACKCOLR (1,2,3,4);");
}

TEST(ReaderDecoderTest, PictureSettingsGoBackToDefaultsAtEachPicture) {
    // The first picture switches to 32-bit coordinates and direct colours. The second is written
    // for the defaults: if the settings carried over, 00 01 00 02 would be one coordinate and no
    // point, and 07 one component of three.
    const Bytes bytes =
        concat({kBegin, kPicture, encoded(element::kVdcIntegerPrecision, "00 20"),
                encoded(element::kColourSelectionMode, "00 01"), encoded(element::kEndPicture, ""), kPicture,
                encoded(element::kPolyline, "00 01 00 02"), encoded(element::kLineColour, "07"), kEnd});
    std::string listing;
    for (const cgmread::Element& decoded : cgmread::decodeAll(bytes)) listing += cgmread::listElement(decoded) + "\n";
    // Searching for the two lines together keeps the test independent of how the delimiters and
    // settings are listed; a failure prints the whole listing.
    EXPECT_NE(listing.find("POLYLINE (1,2);\nLINECOLR 7;\n"), std::string::npos) << listing;
}

TEST(ReaderDecoderTest, UndefinedPrecisionLeavesTheOldOneInForce) {
    // The value 0x0C asks for 12-bit integers, which is not a precision the format defines.
    const Bytes bytes = concat({kBegin, encoded(element::kIntegerPrecision, "00 0C"), kPicture,
                                encoded(element::kCircle, "00 01 00 02 00 03"), kEnd});
    const std::vector<cgmread::Element> elements = cgmread::decodeAll(bytes);
    // The element with the undefined value still counts as one, so the circle is at index 4, after
    // it and the three opening delimiters.
    ASSERT_EQ(elements.size(), 7u);
    EXPECT_EQ(cgmread::listElement(elements[4]), "CIRCLE (1,2) 3;");
}

TEST(ReaderDecoderTest, PartitionsAreJoined) {
    // POLYLINE of 3 points in partitions of 4 and 8 bytes.
    const Bytes bytes = concat({kBegin, kPicture, hex("40 3F 80 04 00 01 00 02 00 08 00 03 00 04 00 05 00 06"), kEnd});
    // The walker is used directly because partitions are visible only in raw elements; decoded
    // elements show just the joined result.
    cgmread::ElementWalker walker(bytes);
    cgmread::RawElement raw;
    std::vector<cgmread::RawElement> elements;
    while (walker.next(raw)) elements.push_back(raw);
    ASSERT_EQ(elements.size(), 6u);
    // In 80 04 the top bit says that another partition follows and the rest gives 4 bytes; 00 08
    // has the bit clear and ends the element.
    EXPECT_EQ(elements[3].partitions, 2);
    // The partition words are dropped from the data, so the second one is not mistaken for a
    // coordinate.
    EXPECT_EQ(toHex(elements[3].data), "00 01 00 02 00 03 00 04 00 05 00 06");
    // The extent covers the framing as well: a 2-byte header, two 2-byte partition words and 4 + 8
    // bytes of data make 18.
    EXPECT_EQ(elements[3].end, elements[3].offset + 18);
    EXPECT_TRUE(walker.problems().empty());
    EXPECT_EQ(cgmread::listElement(cgmread::decodeAll(bytes)[3]), "POLYLINE (1,2) (3,4) (5,6);");
}

TEST(ReaderDecoderTest, MissingPadBeforeADelimiterIsFound) {
    // LINE COLOUR without its pad byte, then END PICTURE, whose header starts
    // with a zero byte.
    const Bytes bytes = concat({kBegin, kPicture, hex("50 81 05 | 00 A0 | 00 40")});
    // LINE COLOUR starts at 10 and its data ends at 13, an odd offset. Skipping the zero there as
    // a pad would give A0 00 as the next header instead of 00 A0.
    const std::vector<cgmread::Problem> problems = cgmread::validate(bytes);
    // Exactly one problem means that reading recovered at the delimiter: END PICTURE and END
    // METAFILE were still recognised.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].message,
              "header at an odd offset: no pad byte after the odd-length data of LINE COLOUR at 10");
}

// A metafile with some of everything, from the plug-in.
class ReaderTruncationTest : public TargetTest {};

TEST_F(ReaderTruncationTest, EveryPrefixIsReadSafelyAndReportsAProblem) {
    open();
    cgmhost::OwnedPointList points({{1, 2}, {3, 4}, {5, 6}});
    Object<PolylineParams> polyline(OBJ_POLYLINE);
    // Only a pointer to the points is stored here, so the list must outlive the put() below.
    polyline.params = {0, points.get()};
    put(polyline.get());
    Object<TextParams> text(OBJ_TEXT);
    text.params.position = {7, 8};
    text.params.string = "odd";
    put(text.get());
    Object<int32_t> end(OBJ_END);
    put(end.get());
    const Bytes whole = host.output;
    // The complete output must validate first; otherwise a problem in a prefix would not show that
    // the cut caused it.
    ASSERT_TRUE(cgmread::validate(whole).empty());
    // Starts with empty input and stops one byte short of the whole, so cuts also fall inside
    // headers, data and padding.
    for (size_t size = 0; size < whole.size(); ++size) {
        // Each prefix gets its own buffer of that length, so a read past its end leaves the vector
        // instead of landing on the bytes that were cut off.
        const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(cgmread::validate(prefix).empty()) << size;
        // Runs for every prefix, including size 0, where data() may be a null pointer.
        cgmfuzz::fuzzReaderInput(prefix.data(), prefix.size());
    }
}

// A changed file may still be valid, so nothing is expected of its problems; the fuzz check alone
// judges the outcome.
TEST_F(ReaderTruncationTest, EveryByteFlipIsReadSafely) {
    open();
    Object<int32_t> end(OBJ_END);
    put(end.get());
    const Bytes whole = host.output;
    for (size_t at = 0; at < whole.size(); ++at) {
        // In the low byte of a header 0x1F inverts the whole length field, turning 50 81 with
        // length 1 into 50 9E with length 30. In the high byte of a partition word 0x80 flips the
        // flag for a further partition.
        for (const uint8_t flip : {0x01, 0x1F, 0x80, 0xFF}) {
            // A fresh copy for each flip keeps every input exactly one byte away from the
            // original.
            Bytes changed = whole;
            changed[at] ^= flip;
            cgmfuzz::fuzzReaderInput(changed.data(), changed.size());
        }
    }
}

}  // namespace
}  // namespace cgmtest
