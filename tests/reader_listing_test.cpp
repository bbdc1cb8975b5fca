// The plug-in's byte examples, decoded to their clear-text listing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/reader_samples.h"

namespace cgmtest {
namespace {

TEST(ReaderListingTest, ReferencePrologueAndEnd) {
    // The prologue leaves its picture open, so END PICTURE (00 A0) and END METAFILE (00 40) are
    // added to complete the file.
    const Bytes bytes = concat({referencePrologue(), hex("00 A0 00 40")});
    EXPECT_EQ(listingOf(bytes), std::string(kReferencePrologueListing) + "ENDPIC;\nENDMF;\n");
}

// The first two options add the offset and raw byte columns; the third, left off here, lists long
// colour tables in full.
TEST(ReaderListingTest, OffsetsAndRawBytes) {
    const Bytes bytes = concat({referencePrologue(), hex("00 A0 00 40")});
    const std::string listing = listingOf(bytes, {true, true, false});
    // The columns are the offset, the class and id, the clear text and the bytes. 11 21 splits
    // into class 1, id 9 and length 1. The pad byte after FF is not shown, though it counts
    // towards the next offset.
    EXPECT_NE(listing.find("%      102  1/9   % MAXCOLRINDEX 255; % 11 21 FF %\n"), std::string::npos) << listing;
    // The prologue is 170 bytes long and END PICTURE takes two, so END METAFILE is at 172.
    EXPECT_NE(listing.find("%      172  0/2   % ENDMF; % 00 40 %\n"), std::string::npos) << listing;
}

// An edit to the reference prologue, given once in bytes and once in listing text. Both have to
// describe the same change.
struct PrologueVariant {
    // Used as the test's name, so it must be unique and made of letters, digits and underscores.
    const char* name;
    std::string hex;  // replaces the bytes [from, to) of the reference prologue
    // Offsets count from the start of the unedited prologue. The range has to cover whole elements
    // including their pads, unless the pad is kept: RelativeArcs replaces 114 to 119 and leaves
    // the pad at 119 in place.
    size_t from;
    size_t to;
    // Need not be whole lines, but the first match in the listing is the one replaced, so the text
    // must be specific enough to hit the right place.
    std::string oldLines;  // the lines of the reference listing that change...
    std::string newLines;  // ...and what they become
};

class PrologueVariantTest : public ::testing::TestWithParam<PrologueVariant> {};

TEST_P(PrologueVariantTest, ListsAsExpected) {
    const PrologueVariant& variant = GetParam();
    // A copy made for this case, so edits do not reach the others.
    Bytes bytes = referencePrologue();
    const Bytes replacement = hex(variant.hex);
    // Erased and inserted separately because the replacement may differ in length: EmptyNames
    // keeps 4 bytes, while LongName puts 260 in their place.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(variant.from),
                bytes.begin() + static_cast<std::ptrdiff_t>(variant.to));
    // The position is computed again from begin(), since the erase invalidated iterators from that
    // point on.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(variant.from), replacement.begin(), replacement.end());
    std::string expected = kReferencePrologueListing;
    const size_t at = expected.find(variant.oldLines);
    // Without a match, replace() would throw on the position npos; stopping here reports a mistake
    // in the case itself.
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, variant.oldLines.size(), variant.newLines);
    // The whole listing is compared, so the elements after the edit must still be found and
    // decoded at their shifted offsets.
    EXPECT_EQ(listingOf(bytes), expected);
}

// Builds FONT LIST in the long form, 11 BF, with its data length fixed at 00 CB. The names have
// 187 characters and each of the 16 has a count byte, which makes 203. Changing a name means
// changing that length, the pad and kFontListLine too.
std::string fontListBytes() {
    std::string text = "11 BF 00 CB";
    for (const char* name :
         {"Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique", "Helvetica", "Helvetica-Oblique",
          "Helvetica-Bold", "Helvetica-BoldOblique", "Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic",
          "Symbol", "Symbol", "Symbol", "Symbol"}) {
        const std::string nameText = name;
        // Each name is a count byte followed by its characters, so Courier becomes 07 and seven
        // bytes.
        text += " " + toHex({static_cast<uint8_t>(nameText.size())}) + " " + asciiHex(nameText);
    }
    return text + " 00";  // pad after 203 bytes of data
}

// Names appear in file order and repeats are kept, because fonts are selected by their position in
// the list; the four Symbol entries are four separate indexes.
const std::string kFontListLine =
    "FONTLIST \"Courier\" \"Courier-Oblique\" \"Courier-Bold\" \"Courier-BoldOblique\" \"Helvetica\" "
    "\"Helvetica-Oblique\" \"Helvetica-Bold\" \"Helvetica-BoldOblique\" \"Times-Roman\" \"Times-Italic\" "
    "\"Times-Bold\" \"Times-BoldItalic\" \"Symbol\" \"Symbol\" \"Symbol\" \"Symbol\";\n";

// In LongName, 00 FF is a data length of 255: the count byte FE and 254 characters. A count of FF
// would announce a long string instead, so 254 is the longest name in this form. FrameLow16Bits
// has 11 70, which is 4464, the low 16 bits of 70000. KindOne replaces bytes 8 to 74 with a
// shorter description and adds a font list after VDC TYPE, so it checks both a changed and an
// additional line.
INSTANTIATE_TEST_SUITE_P(
    Framing, PrologueVariantTest,
    ::testing::Values(
        PrologueVariant{
            "KindOne",
            "10 59 18" + asciiHex("KEYWORD ODX: TAVO V4.3.0") + "00 | 11 66 00 01 FF FF 00 01 | 10 62 00 00 |" +
                fontListBytes(),
            8, 74,
            "MFDESC \"KEYWORD ODX: TAVO V4.3.0 [image size: 640 by 480]\";\nMFELEMLIST \"DRAWINGPLUS\";\nVDCTYPE "
            "INTEGER;\n",
            "MFDESC \"KEYWORD ODX: TAVO V4.3.0\";\nMFELEMLIST \"DRAWINGPLUS\";\nVDCTYPE INTEGER;\n" + kFontListLine},
        PrologueVariant{"NegativeSize",
                        "10 5F 00 2F 2E" + asciiHex("KEYWORD ODX: TAVO V4.3.0 [image size: -3 by 7]") + "00", 8, 62,
                        "[image size: 640 by 480]", "[image size: -3 by 7]"},
        PrologueVariant{"EmptyNames", "00 21 00 00", 0, 4, "BEGMF \"M\";", "BEGMF \"\";"},
        PrologueVariant{"EmptyPictureName", "00 61 00 00", 120, 124, "BEGPIC \"P\";", "BEGPIC \"\";"},
        PrologueVariant{"LongName", "00 3F 00 FF FE" + asciiHex(std::string(254, 'N')) + "00", 0, 4, "BEGMF \"M\";",
                        "BEGMF \"" + std::string(254, 'N') + "\";"},
        PrologueVariant{"RelativeArcs", "70 43 03 00 01", 114, 119, "relativeArcs=0", "relativeArcs=1"},
        PrologueVariant{"FrameLow16Bits", "20 C8 00 00 00 00 11 70 01 E0", 144, 154, "VDCEXT (0,0) (640,480);",
                        "VDCEXT (0,0) (4464,480);"}),
    [](const ::testing::TestParamInfo<PrologueVariant>& info) { return std::string(info.param.name); });

// Elements of the byte examples, listed after the reference prologue, whose
// precisions and modes they are written under.
struct ElementCase {
    // Used as the test's name, so it must be unique and made of letters, digits and underscores.
    const char* name;
    // Holds one or more complete elements with their headers and pads; the bars only separate them
    // for the eye. Several in one case show that the next header is found where it should be.
    std::string hex;
    // Fixed-point fractions are listed exactly: 00 01 55 55 is 1 + 21845/65536, so it reads
    // 1.3333282470703125 and not 1.3333. Text doubles a quote, doubles a backslash and shows bytes
    // such as 80 as \x80.
    std::string listing;
};

class ElementListingTest : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ElementListingTest, ListsAsExpected) {
    // The prologue is decoded first, so its modes decide how the bytes are read: LINE WIDTH FF FF
    // is the integer -1 here and not a real factor.
    EXPECT_EQ(listingAfter(referencePrologue(), hex(GetParam().hex)), GetParam().listing);
}

// Application data starts with a one-byte kind, then 16-bit values high byte first: 04 | 00 09 |
// 00 05 is an image of 9 columns and 5 rows. The font record has a 32-byte name field, Helvetica
// and 23 zeros, before its nine attribute bytes. SplineShorterThanItsCounts declares 2 and 5,
// which needs seven knots of four bytes, 28 in all, but has 12 bytes, so it is listed raw with a
// problem. DefaultsReplacement nests 30 22 00 20 as data, and the following extent then takes four
// 32-bit coordinates.
INSTANTIATE_TEST_SUITE_P(
    Examples, ElementListingTest,
    ::testing::Values(
        ElementCase{"End", "00 A0 00 40", "ENDPIC;\nENDMF;\n"},
        ElementCase{"LineColour", "50 81 05 00", "LINECOLR 5;\n"},
        ElementCase{"ColourTableEntry", "54 44 4C FF 00 00 | 50 81 4C 00", "COLRTABLE 76 (255,0,0);\nLINECOLR 76;\n"},
        ElementCase{"ColourTableGrey", "54 44 4C 4C 4C 4C | 52 E1 4C 00", "COLRTABLE 76 (76,76,76);\nFILLCOLR 76;\n"},
        ElementCase{"ExpansionHalf", "51 84 00 00 80 00", "CHAREXPAN 0.5;\n"},
        ElementCase{"ExpansionOneAndAHalf", "51 84 00 01 80 00", "CHAREXPAN 1.5;\n"},
        ElementCase{"ExpansionFourThirds", "51 84 00 01 55 55", "CHAREXPAN 1.3333282470703125;\n"},
        ElementCase{"ExpansionSevenTenths", "51 84 00 00 B3 33", "CHAREXPAN 0.6999969482421875;\n"},
        ElementCase{"NegativeFixed", "51 84 FF FE 80 00 | 51 84 FF FF C0 00", "CHAREXPAN -1.5;\nCHAREXPAN -0.25;\n"},
        ElementCase{"LargestFixed", "51 84 7F FF 00 00", "CHAREXPAN 32767.0;\n"},
        ElementCase{"Orientation900", "52 08 FC 18 00 00 00 00 03 E8", "CHARORI -1000 0 0 1000;\n"},
        ElementCase{"Orientation450", "52 08 FD 3D 02 C3 02 C3 02 C3", "CHARORI -707 707 707 707;\n"},
        ElementCase{"TextAlignment", "52 4C 00 03 00 04 00 00 00 00 00 00 00 00", "TEXTALIGN RIGHT BASE 0.0 0.0;\n"},
        ElementCase{"TextPathHeightFont", "52 22 00 02 | 51 E2 00 0C | 51 42 00 07",
                    "TEXTPATH UP;\nCHARHEIGHT 12;\nTEXTFONTINDEX 7;\n"},
        ElementCase{"LineAttributes", "50 42 00 04 | 50 62 FF FF | 70 45 01 00 0B 00 0C 00",
                    "LINETYPE 4;\nLINEWIDTH -1;\nAPPLDATA 1 % line extra % auxA=11 auxB=12;\n"},
        ElementCase{
            "HatchFill", "52 C2 00 03 | 53 02 00 03 | 70 45 00 00 09 00 06 00 | 52 E1 04 00",
            "INTSTYLE HATCH;\nHATCHINDEX 3;\nAPPLDATA 0 % fill extra % fillStyle=9 fillPattern=6;\nFILLCOLR 4;\n"},
        ElementCase{"Edge", "53 62 00 01 | 53 82 00 03 | 53 A1 09 00 | 53 C2 00 00",
                    "EDGETYPE 1;\nEDGEWIDTH 3;\nEDGECOLR 9;\nEDGEVIS OFF;\n"},
        ElementCase{"MarkerWithRecord", "50 C2 00 01 | 70 43 02 00 0E 00 | 50 E2 11 70",
                    "MARKERTYPE 1;\nAPPLDATA 2 % marker code % markerType=14;\nMARKERSIZE 4464;\n"},
        ElementCase{"FontRecord",
                    "70 5F 00 2A 05" + asciiHex("Helvetica") + toHex(Bytes(23, 0)) + "01 00 00 00 00 00 02 02 00",
                    "APPLDATA 5 % font % name=\"Helvetica\" bold=1 italic=0 attr2=0 attr3=0 attr4=0 attr5=0 family=2 "
                    "pitch=2 charSet=0;\n"},
        ElementCase{"ImageRecord", "70 51 04 00 09 00 05 00 00 00 32 00 5A 00 00 00 5A 00 32 00",
                    "APPLDATA 4 % image % columns=9 rows=5 pX=0 pY=50 qX=90 qY=0 rX=90 rY=50;\n"},
        ElementCase{"BeginTileArray",
                    "02 7F 00 20 00 0A 00 14 00 01 00 01 00 02 00 01 00 08 00 04 00 0A 00 00 00 0A 00 00 00 00 00 00 "
                    "00 10 00 04",
                    "BEGTILEARRAY (10,20) 90 270 2 1 8 4 10.0 10.0 0 0 16 4;\n"},
        ElementCase{"BitonalTile", "43 8A 00 02 00 00 00 01 00 AA BB CC", "BITONALTILE 2 0 0 1 \"\" % 3 bytes %;\n"},
        ElementCase{"Tile", "43 A9 00 09 00 00 00 08 00 89 50 00", "TILE 9 0 8 \"\" % 2 bytes %;\n"},
        ElementCase{"Polyline", "40 28 00 0A 00 14 00 1E 00 28", "POLYLINE (10,20) (30,40);\n"},
        ElementCase{"EmptyPolyline", "40 20", "POLYLINE;\n"},
        ElementCase{"DisjointPolyline", "40 4C 00 01 00 02 00 03 00 04 FF FF 00 01", "DISJTLINE (1,2) (3,4) (-1,1);\n"},
        ElementCase{"EightPointsLongForm",
                    "40 FF 00 20 00 00 00 00 00 01 00 01 00 02 00 02 00 03 00 03 00 04 00 04 00 05 00 05 00 06 00 06 "
                    "00 07 00 07",
                    "POLYGON (0,0) (1,1) (2,2) (3,3) (4,4) (5,5) (6,6) (7,7);\n"},
        ElementCase{"PolymarkerThenPolyline", "40 68 00 01 00 02 00 03 00 04 | 40 28 00 01 00 02 00 03 00 04",
                    "POLYMARKER (1,2) (3,4);\nPOLYLINE (1,2) (3,4);\n"},
        ElementCase{"Rectangle", "41 68 00 01 00 02 01 2C 01 90", "RECT (1,2) (300,400);\n"},
        ElementCase{"Circle", "41 86 00 64 00 64 00 32", "CIRCLE (100,100) 50;\n"},
        ElementCase{"ArcCentreRelative", "41 EE 00 64 00 64 00 32 00 00 00 00 00 32 00 32",
                    "ARCCTR (100,100) 50 0 0 50 50;\n"},
        ElementCase{"ArcThreePointClose", "41 CE 00 00 00 00 00 0A 00 0A 00 14 00 00 00 01",
                    "ARC3PTCLOSE (0,0) (10,10) (20,0) CHORD;\n"},
        ElementCase{"ArcCentreClose", "42 10 00 64 00 64 00 32 00 00 00 00 00 32 00 32 00 00",
                    "ARCCTRCLOSE (100,100) 50 0 0 50 50 PIE;\n"},
        ElementCase{"Ellipse", "42 2C 00 C8 00 C8 01 04 00 C8 00 C8 00 E6", "ELLIPSE (200,200) (260,200) (200,230);\n"},
        ElementCase{"EllipticalArcClose", "42 76 00 C8 00 C8 01 04 00 C8 00 C8 00 E6 00 3C 00 00 00 00 00 1E 00 01",
                    "ELLIPARCCLOSE (200,200) (260,200) (200,230) 60 0 0 30 CHORD;\n"},
        ElementCase{"EmptyText", "40 89 00 0A 00 14 00 01 FF 00 00 00", "TEXT (10,20) FINAL \"\";\n"},
        ElementCase{"EmptyAppendText", "40 C5 00 00 FF 00 00 00", "APNDTEXT NOTFINAL \"\";\n"},
        ElementCase{"TextLongForm",
                    "40 9F 00 1F 00 01 00 02 00 00 FF 00 16" + asciiHex("abcdefghijklmnopqrstu\"") + "00",
                    "TEXT (1,2) NOTFINAL \"abcdefghijklmnopqrstu\"\"\";\n"},
        ElementCase{"TextHighBytes", "40 8C 00 01 00 02 00 01 FF 00 03 80 5C FF",
                    "TEXT (1,2) FINAL \"\\x80\\\\\\xFF\";\n"},
        ElementCase{"LineAndEdgeTypeDefinition", "22 2A FF FD 00 28 00 01 00 02 00 01",
                    "LINEEDGETYPEDEF -3 40 1 2 1;\n"},
        ElementCase{"HatchStyleDefinition", "22 54 FF FF 00 01 00 01 00 00 00 00 00 01 00 0A 00 01 00 01 00 01",
                    "HATCHSTYLEDEF -1 CROSSHATCH 1 0 0 1 10 1 1 1;\n"},
        ElementCase{"PatternTable", "54 0A 00 01 00 02 00 01 00 00 02 04", "PATTABLE 1 2 1 0 % 2 indexed colours %;\n"},
        ElementCase{"PatternSize", "54 28 00 00 00 64 00 64 00 00", "PATSIZE 0 100 100 0;\n"},
        ElementCase{"NonUniformBSpline",
                    "43 1F 00 24 00 02 00 02 00 00 00 00 00 0A 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00"
                    " 00 00 00 00 00 01 00 00",
                    "NUB 2 2 (0,0) (10,0) 0.0 0.0 1.0 1.0 0.0 1.0;\n"},
        ElementCase{"NonUniformRationalBSpline",
                    "43 3F 00 2C 00 02 00 02 00 00 00 00 00 0A 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00"
                    " 00 00 00 00 00 01 00 00 00 01 00 00 00 02 80 00",
                    "NURB 2 2 (0,0) (10,0) 0.0 0.0 1.0 1.0 0.0 1.0 1.0 2.5;\n"},
        ElementCase{"SplineShorterThanItsCounts", "43 0C 00 02 00 05 00 00 00 00 00 0A 00 00",
                    "NUB % 12 data bytes: 00 02 00 05 00 00 00 00 00 0A 00 00 %; % problem: NON-UNIFORM B-SPLINE: "
                    "data length 12 is too short for its parameters %\n"},
        // The metric factor is a 32-bit float under the fixed-point REAL
        // PRECISION of the prologue: 0.1 mm a unit.
        ElementCase{"ScalingModeMetric", "20 26 00 01 3D CC CC CD", "SCALEMODE METRIC 0.1 % mm per VDC unit %;\n"},
        ElementCase{"ScalingModeMetricDouble", "10 A6 00 00 00 0C 00 34 | 20 2A 00 01 3F D0 00 00 00 00 00 00",
                    "REALPREC FLOAT 12 52;\nSCALEMODE METRIC 0.25 % mm per VDC unit %;\n"},
        ElementCase{"DeviceViewportFractions",
                    "21 26 00 00 3F 80 00 00 | 21 10 00 00 40 00 00 00 80 00 00 01 00 00 00 00 C0 00",
                    "DEVVPMODE FRACTION 1.0;\nDEVVP 0.25 0.5 1.0 0.75;\n"},
        ElementCase{"DeviceViewportDeviceCoordinates", "21 26 00 02 3F 80 00 00 | 21 08 00 0A 00 14 01 2C 01 90",
                    "DEVVPMODE PHYDEVCOORD 1.0;\nDEVVP 10 20 300 400;\n"},
        ElementCase{"PictureDirectory", "13 10 00 00 02 50 31 00 64 00 C8 02 50 32 01 2C 01 90",
                    "PICDIR UI16 \"P1\" 100 200 \"P2\" 300 400;\n"},
        ElementCase{"StructureDirectory", "22 8A 00 01 03 68 6F 74 00 01 00 00", "APSDIR UI32 \"hot\" 65536;\n"},
        ElementCase{"GeometricPattern", "22 6C 00 03 00 07 00 00 00 00 00 0A 00 0A", "GEOPATDEF 3 7 (0,0) (10,10);\n"},
        ElementCase{"TextScoreType", "55 28 00 01 00 01 00 03 00 00", "TEXTSCORETYPE 1 ON 3 OFF;\n"},
        ElementCase{"CopySegment", "80 38 00 05 00 01 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 0A 00 14 00 01",
                    "COPYSEG 5 1.0 0.0 0.0 1.0 10 20 YES;\n"},
        ElementCase{"InheritanceFilter", "80 48 00 00 00 01 00 05 00 00", "INHFILTER 0 SEG 5 STLIST;\n"},
        ElementCase{"SegmentTransformation", "80 96 00 05 00 01 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 0A 00 14",
                    "SEGTRAN 5 1.0 0.0 0.0 1.0 10 20;\n"},
        // The replaced VDC INTEGER PRECISION reads the next picture's extent.
        ElementCase{"DefaultsReplacement",
                    "11 84 30 22 00 20 | 00 61 00 00 | 20 D0 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 01",
                    "BEGMFDEFAULTS; VDCINTEGERPREC 32; ENDMFDEFAULTS;\nBEGPIC \"\";\nVDCEXT (0,0) (65536,1);\n"},
        ElementCase{"DirectColourImage",
                    "20 42 00 01 | 41 3F 00 1A 00 00 00 01 00 02 00 01 00 02 00 00 00 02 00 01 00 08 00 01"
                    " 01 02 03 04 05 06 | 20 42 00 00",
                    "COLRMODE DIRECT;\nCELLARRAY (0,1) (2,1) (2,0) 2 1 8 % packed direct cells, 2 by 1 %;\n"
                    "COLRMODE INDEXED;\n"}),
    [](const ::testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

TEST(ReaderListingTest, GreyRampIsShortenedUnlessFull) {
    // 03 01 is a data length of 769: one byte for the start index 0 and three for each of 256
    // colours.
    std::string ramp = "54 5F 03 01 00";
    for (int i = 0; i < 256; ++i)
        ramp += " " + toHex({static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
    // 769 is odd, so a pad byte comes first. The five colour attributes that follow, all with
    // index 0, show that the reader finds the next header after so long a table.
    const Bytes bytes = hex(ramp + " 00 50 81 00 00 51 01 00 00 51 C1 00 00 52 E1 00 00 53 A1 00 00");
    // Eight colours are shown and the other 248 are only counted, which keeps a full table on one
    // readable line.
    EXPECT_EQ(listingAfter(referencePrologue(), bytes),
              "COLRTABLE 0 (0,0,0) (1,1,1) (2,2,2) (3,3,3) (4,4,4) (5,5,5) (6,6,6) (7,7,7) % ... 248 more colours %;\n"
              "LINECOLR 0;\nMARKERCOLR 0;\nTEXTCOLR 0;\nFILLCOLR 0;\nEDGECOLR 0;\n");
    // The third option lifts the limit.
    const std::string full = listingAfter(referencePrologue(), bytes, {false, false, true});
    // The list now runs to the last colour and closes directly, with no remark about omitted ones.
    EXPECT_NE(full.find("(254,254,254) (255,255,255);\n"), std::string::npos);
}

TEST(ReaderListingTest, SixteenEntriesStayWhole) {
    // 00 31 is 49 bytes, the start index and 16 colours of three bytes.
    std::string table = "54 5F 00 31 00";
    // Steps of 16 end at 240, so each value fits in a byte and differs from the others, which
    // makes a missing colour visible.
    for (int i = 0; i < 16; ++i) table += " " + toHex({static_cast<uint8_t>(16 * i), 0, 0});
    const std::string listing = listingAfter(referencePrologue(), hex(table + " 00"));
    // The semicolon straight after the sixteenth colour shows that a table of this size is not
    // shortened.
    EXPECT_NE(listing.find("(224,0,0) (240,0,0);\n"), std::string::npos) << listing;
}

TEST(ReaderListingTest, CellArrayOfOddRowsListsItsBand) {
    // 17 rows of 311 bytes at 8 bits, each row padded to 312: data length 5324.
    Bytes element = hex("41 3F 14 CC 00 00 00 11 01 37 00 00 01 37 00 11 01 37 00 11 00 08 00 01");
    // The parameters before the cells take 20 bytes, three points and four 16-bit values. With 17
    // rows of 312 bytes that gives the 5324 (14 CC) declared in the partition word, so the loops
    // must write exactly this many.
    for (int row = 0; row < 17; ++row) {
        // Values depend on row and column and wrap at 256, so neighbouring rows differ and a shift
        // by one byte would change what is found at a given cell.
        for (int i = 0; i < 311; ++i) element.push_back(static_cast<uint8_t>(row + i));
        // 311 one-byte cells end on an odd byte, so each row needs its own pad, not just the
        // element as a whole.
        element.push_back(0);
    }
    EXPECT_EQ(listingAfter(referencePrologue(), element),
              "CELLARRAY (0,17) (311,0) (311,17) 311 17 8 % packed indexed cells, 311 by 17 %;\n");
    // The listing gives only the dimensions, so the cells are read from the decoded element. The
    // start is given as an offset here, past the prologue.
    const std::vector<cgmread::Element> elements = elementsAfter(kPrologueSize, concat({referencePrologue(), element}));
    ASSERT_EQ(elements.size(), 1u);
    // A reference into elements, valid as long as that vector is left unchanged.
    const cgmread::CellArray& cells = elements[0].params[0].cellArray();
    // 5287 cells from 5304 bytes: the 17 row pads are left out. The assertion also guards the
    // index below.
    ASSERT_EQ(cells.cells.size(), 311u * 17u);
    // The last cell, at index 5286, holds 326 & 0xFF = 70. A pad kept as a cell in any earlier row
    // would have moved it.
    EXPECT_EQ(cells.cells[311 * 16 + 310], static_cast<uint32_t>((16 + 310) & 0xFF));
}

TEST(ReaderListingTest, UnknownAndRawElementsShowTheirBytes) {
    // A0 22 has class 10 and id 1, which has no name here, so class and id are listed in its
    // place. 55 62 does have a name, but its parameters are not interpreted. Both keep their bytes
    // in the listing, and neither is reported as a problem.
    EXPECT_EQ(listingAfter(referencePrologue(), hex("A0 22 01 02 | 55 62 03 04")),
              "UNKNOWN % class 10 id 1, 2 data bytes: 01 02 %;\nINTERPINT % 2 data bytes: 03 04 %;\n");
}

TEST(ReaderListingTest, ProblemsFollowTheElement) {
    // Under the prologue's settings a colour index is one byte, but 50 82 declares two. The value
    // 5 is not listed on its own; all the data is shown raw and the problem follows on the same
    // line, so nothing is lost.
    EXPECT_EQ(listingAfter(referencePrologue(), hex("50 82 05 00")),
              "LINECOLR % 2 data bytes: 05 00 %; % problem: LINE COLOUR: data length 2 does not match its parameters "
              "(1 byte left over) %\n");
}

}  // namespace
}  // namespace cgmtest
