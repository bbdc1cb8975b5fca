// Validation: broken metafiles, one fault each, give the expected problem at
// the expected offset; what the plug-in writes gives none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/validator.h"
#include "tests/support/metafile_builder.h"
#include "tests/support/reader_samples.h"
#include "tests/support/reference_picture.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

using cgmread::Problem;

// Checks the validator from two sides: hand-made byte streams with known faults must give an exact
// list of problems, and streams written by the target must give none. The broken files are mostly
// built by cutting, patching or extending a sound reference prologue, so the expected offsets
// depend on its exact length and layout. Tile array cases are assembled element by element with a
// builder instead, since only the order of elements matters there. The last groups drive a target,
// collect the bytes its host received and validate those.
const std::string kEnd = "00 A0 00 40";

// The reference prologue with its BEGIN PICTURE..END METAFILE framing and
// the given elements in the picture body.
Bytes inBody(const std::string& elements) { return concat({referencePrologue(), hex(elements + kEnd)}); }

// Overwrites bytes in place, so the length and all later offsets stay the same. The replacement
// has to be as long as what it replaces and has to fit behind the given position, because the copy
// checks neither. For example, 11 21 0F at 102 changes three bytes and leaves the pad byte after
// them alone.
Bytes replaced(Bytes bytes, size_t at, const std::string& replacement) {
    const Bytes with = hex(replacement);
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

struct BrokenFile {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    Bytes bytes;
    // In the order the validator reports them; a file that ends inside a picture gives two, both
    // at offset 170.
    std::vector<Problem> problems;
};

class BrokenFileTest : public ::testing::TestWithParam<BrokenFile> {};

// Gives one line of offset and message for each problem and an empty string for none. Comparing
// these texts checks number, order, offset and wording at once, and a failure shows readable
// lines.
std::string describe(const std::vector<Problem>& problems) {
    std::string text;
    for (const Problem& problem : problems) text += std::to_string(problem.offset) + ": " + problem.message + "\n";
    return text;
}

TEST_P(BrokenFileTest, GivesTheExpectedProblem) {
    EXPECT_EQ(describe(cgmread::validate(GetParam().bytes)), describe(GetParam().problems));
}

// The prologue takes 170 bytes and the two closing headers 4, so END PICTURE is at 170, END
// METAFILE at 172 and the input ends at 174. kEnd has to be defined above this line, because
// initialisers within a file run from top to bottom.
const Bytes kComplete = concat({referencePrologue(), hex(kEnd)});

// Elements added after the prologue start at 170, which is why most cases report that offset. A
// one-byte LINE COLOUR there fills 170 to 172, so without its pad the next header lands on the odd
// offset 173. In the cell arrays each row is padded to an even length: 3 cells of 8 bits take 4
// bytes, so 2 rows need 8 and the 6 given are too few. The colour table starts at index 14 and
// holds four colours, so it reaches 17, above the maximum of 15 patched in at 102.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenFileTest,
    ::testing::Values(
        BrokenFile{"TruncatedHeader",
                   Bytes(kComplete.begin(), kComplete.end() - 1),
                   {{172, "truncated element: the input ends inside an element header"}}},
        BrokenFile{"TruncatedLongFormHeader",
                   concat({referencePrologue(), hex("40 3F")}),
                   {{170, "truncated element: POLYLINE ends inside its long-form header"}}},
        BrokenFile{"LengthPastTheEnd",
                   concat({referencePrologue(), hex("50 8A 00 00")}),
                   {{170, "length past the end: LINE COLOUR declares 10 data bytes, 2 remain"}}},
        BrokenFile{"HeaderAtOddOffset",
                   inBody("50 81 05 | 40 28 00 0A 00 14 00 1E 00 28 |"),
                   {{173, "header at an odd offset: no pad byte after the odd-length data of LINE COLOUR at 170"}}},
        BrokenFile{"MissingPadBeforeEnd",
                   concat({referencePrologue(), hex("50 81 05"), hex(kEnd)}),
                   {{173, "header at an odd offset: no pad byte after the odd-length data of LINE COLOUR at 170"}}},
        // METAFILE DEFAULTS REPLACEMENT: its elements are checked too.
        BrokenFile{"DefaultsReplacementHoldsABadElement",
                   concat({hex("00 21 00 00 | 10 22 00 01 | 11 84 50 82 00 05"), hex("00 61 00 00 | 00 80 |" + kEnd)}),
                   {{8,
                     "METAFILE DEFAULTS REPLACEMENT: LINE COLOUR: data length 2 does not match its parameters (1 "
                     "byte left over)"}}},
        BrokenFile{"PictureDirectoryOfNoType",
                   concat({hex("00 21 00 00 | 10 22 00 04 | 13 04 00 02 00 00"), hex("00 61 00 00 | 00 80 |" + kEnd)}),
                   {{8, "PICTURE DIRECTORY: type 2 is not 0 or 1"}}},
        BrokenFile{"PadNotZero", inBody("50 81 05 07 |"), {{173, "the pad byte after LINE COLOUR at 170 is not zero"}}},
        BrokenFile{"PartitionChainEnds",
                   concat({referencePrologue(), hex("40 3F 80 04 00 01 00 02")}),
                   {{178, "broken partition chain: POLYLINE at 170 announces a further partition but the input ends"}}},
        BrokenFile{"OddPartition",
                   inBody("40 3F 80 03 00 01 00 00 05 02 00 03 00 04 |"),
                   {{177,
                     "broken partition chain: a partition of POLYLINE at 170 has odd length 3 and is followed "
                     "by a further partition"}}},
        BrokenFile{"FurtherPartitionPastTheEnd",
                   concat({referencePrologue(), hex("40 3F 80 04 00 01 00 02 00 08 00 03")}),
                   {{170, "length past the end: POLYLINE declares 8 data bytes in a further partition, 2 remain"}}},
        BrokenFile{"BeginMetafileNotFirst",
                   concat({hex("10 22 00 01"), kComplete}),
                   {{0, "BEGIN METAFILE is not the first element: the metafile starts with METAFILE VERSION"}}},
        BrokenFile{
            "SecondBeginMetafile", inBody("00 22 01 4D |"), {{170, "BEGIN METAFILE again after the first element"}}},
        BrokenFile{"EndMetafileNotLast",
                   concat({kComplete, hex("00 A0")}),
                   {{174, "END METAFILE is not the last element: END PICTURE follows it"}}},
        BrokenFile{"NoEndMetafile",
                   concat({referencePrologue(), hex("00 A0")}),
                   {{172, "no END METAFILE: the input ends without it"}}},
        BrokenFile{"EndMetafileInsidePicture",
                   concat({referencePrologue(), hex("00 40")}),
                   {{170, "unbalanced pictures at END METAFILE: BEGIN PICTURE at 120 has no END PICTURE"}}},
        BrokenFile{
            "EndPictureTwice", inBody("00 A0 |"), {{172, "unbalanced pictures: END PICTURE without BEGIN PICTURE"}}},
        BrokenFile{"BeginPictureInsidePicture",
                   inBody("00 62 01 51 00 80 |"),
                   {{170, "unbalanced pictures at BEGIN PICTURE: BEGIN PICTURE at 120 has no END PICTURE"}}},
        BrokenFile{"EndPictureBeforeBody",
                   concat({Bytes(kComplete.begin(), kComplete.begin() + 160), hex("00 A0 00 40")}),
                   {{160, "END PICTURE before BEGIN PICTURE BODY"}}},
        BrokenFile{"InputEndsInsidePicture",
                   referencePrologue(),
                   {{170, "unbalanced pictures at the end: BEGIN PICTURE at 120 has no END PICTURE"},
                    {170, "no END METAFILE: the input ends without it"}}},
        BrokenFile{"PrimitiveBeforePicture",
                   concat({hex("00 22 01 4D 40 28 00 0A 00 14 00 1E 00 28 00 40")}),
                   {{4, "picture element outside a picture body: POLYLINE"}}},
        BrokenFile{"AttributeInPictureDescriptor",
                   concat({Bytes(kComplete.begin(), kComplete.begin() + 160), hex("50 81 05 00"),
                           Bytes(kComplete.begin() + 160, kComplete.end())}),
                   {{160, "picture element outside a picture body: LINE COLOUR"}}},
        BrokenFile{"ElementAfterPicture",
                   concat({referencePrologue(), hex("00 A0 41 86 00 64 00 64 00 32 00 40")}),
                   {{172, "picture element outside a picture body: CIRCLE"}}},
        BrokenFile{"DataTooLong",
                   inBody("50 82 05 00 |"),
                   {{170, "LINE COLOUR: data length 2 does not match its parameters (1 byte left over)"}}},
        BrokenFile{
            "DataTooShort", inBody("50 80 |"), {{170, "LINE COLOUR: data length 0 is too short for its parameters"}}},
        BrokenFile{"HalfAPoint",
                   inBody("40 26 00 01 00 02 00 03 |"),
                   {{170, "POLYLINE: data length 6 does not match its parameters (2 bytes left over)"}}},
        BrokenFile{"StringPastItsElement",
                   inBody("40 8A 00 0A 00 14 00 01 FF 00 05 41 |"),
                   {{170, "TEXT: data length 10 is too short for its parameters"}}},
        BrokenFile{"EndWithData",
                   concat({referencePrologue(), hex("00 A2 00 00 00 40")}),
                   {{170, "END PICTURE: data length 2 does not match its parameters (2 bytes left over)"}}},
        BrokenFile{"PrivateRecordOfWrongLength",
                   inBody("70 44 02 00 0E 00 |"),
                   {{170, "APPLICATION DATA: private record of kind 2 has data length 4, not 3"}}},
        BrokenFile{"ColourIndexAboveMaximum",
                   concat({replaced(referencePrologue(), 102, "11 21 0F"), hex("50 81 20 00" + kEnd)}),
                   {{170, "LINE COLOUR: colour index 32 is above MAXIMUM COLOUR INDEX 15"}}},
        BrokenFile{"ColourTableAboveMaximum",
                   concat({replaced(referencePrologue(), 102, "11 21 0F"),
                           hex("54 4D 0E 00 00 00 01 01 01 02 02 02 03 03 03 00" + kEnd)}),
                   {{170, "COLOUR TABLE: colour index 17 is above MAXIMUM COLOUR INDEX 15"}}},
        BrokenFile{"CellIndexAboveMaximum",
                   concat({replaced(referencePrologue(), 102, "11 21 0F"),
                           hex("41 36 00 00 00 01 00 02 00 00 00 02 00 01 00 02 00 01 00 08 00 01 03 40" + kEnd)}),
                   {{170, "CELL ARRAY: colour index 64 is above MAXIMUM COLOUR INDEX 15"}}},
        BrokenFile{"CellArrayTooShort",
                   inBody("41 3A 00 00 00 02 00 03 00 00 00 03 00 02 00 03 00 02 00 08 00 01 01 02 03 00 04 05 |"),
                   {{170, "CELL ARRAY: 6 bytes of cells do not match 2 rows of 3 cells of 8 bits (8 bytes)"}}},
        BrokenFile{"CellArrayRowsNotPadded",
                   inBody("41 3F 00 1D 00 00 00 03 00 03 00 00 00 03 00 03 00 03 00 03 00 08 00 01 01 02 03 04 05 06 "
                          "07 08 09 00 |"),
                   {{170, "CELL ARRAY: 9 bytes of cells do not match 3 rows of 3 cells of 8 bits (12 bytes)"}}},
        BrokenFile{"CellArrayPrecision",
                   inBody("41 36 00 00 00 01 00 01 00 00 00 01 00 01 00 01 00 01 00 03 00 01 00 00 |"),
                   {{170, "CELL ARRAY: local colour precision 3 is not one of 0, 1, 2, 4, 8, 16, 24, 32"}}},
        BrokenFile{"RunLongerThanRow",
                   inBody("41 38 00 00 00 01 00 02 00 00 00 02 00 01 00 02 00 01 00 08 00 00 00 03 05 00 |"),
                   {{170, "CELL ARRAY: a run of 3 cells does not fit row 0 of 1 rows of 2 cells of 8 bits"}}},
        BrokenFile{"UndefinedIntegerPrecision",
                   replaced(kComplete, 78, "10 82 00 0C"),
                   {{78, "INTEGER PRECISION: 12 bits is not one of 8, 16, 24, 32"}}},
        BrokenFile{"UndefinedRealPrecision",
                   replaced(kComplete, 82, "10 A6 00 01 00 10 00 08"),
                   {{82,
                     "REAL PRECISION: form 1 with 16 and 8 bits is not a real format (floating 9/23 or 12/52, "
                     "fixed 16/16 or 32/32)"}}},
        BrokenFile{"ElementCountMismatch",
                   replaced(kComplete, 62, "11 66 00 02 FF FF 00 01"),
                   {{62, "METAFILE ELEMENT LIST: the count 2 does not match the 1 pairs that follow"}}},
        BrokenFile{"Empty", Bytes{}, {{0, "no BEGIN METAFILE: the input holds no element"}}}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.name); });

// Tiles stand in a tile array, and a tile array ends before its picture
// does: the problem and where it is, as the renderer's warnings put it.
struct TileArrayCase {
    const char* name;
    std::vector<std::string> body;  // "begin", "tile", "end"
    // Messages only, without offsets. "@1" stands for the offset of the first BEGIN TILE ARRAY,
    // which is known only once the metafile is built.
    std::vector<std::string> problems;
};

// Each faulty case expects a single problem. When a second array begins before the first has
// ended, the first is reported and the second, which is ended properly, adds nothing.
const TileArrayCase kTileArrays[] = {
    {"Whole", {"begin", "tile", "tile", "end"}, {}},
    {"TileAlone", {"tile"}, {"BITONAL TILE outside a tile array (BEGIN TILE ARRAY ... END TILE ARRAY)"}},
    {"TileAfterTheEnd",
     {"begin", "tile", "end", "tile"},
     {"BITONAL TILE outside a tile array (BEGIN TILE ARRAY ... END TILE ARRAY)"}},
    {"EndAlone", {"end"}, {"END TILE ARRAY without BEGIN TILE ARRAY"}},
    {"NotEndedBeforeTheNext",
     {"begin", "tile", "begin", "tile", "end"},
     {"BEGIN TILE ARRAY at @1 has no END TILE ARRAY before the next BEGIN TILE ARRAY"}},
    {"NotEndedBeforeEndPicture",
     {"begin", "tile"},
     {"BEGIN TILE ARRAY at @1 has no END TILE ARRAY before END PICTURE"}},
};

class TileArrayCheckTest : public ::testing::TestWithParam<TileArrayCase> {};

// Turns the words of the case into elements between one picture's begin and end. Each "begin" and
// each "tile" uses the same data, so the cases differ only in the order of their elements.
TEST_P(TileArrayCheckTest, TilesStandInATileArray) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // The angle 270 is stored as 270 / 90 = 3, its number of quarter turns.
    const Data layout = Data()
                            .point(20, 80)
                            .word(0)
                            .word(270 / 90)
                            .word(1)
                            .word(1)
                            .word(8)
                            .word(4)
                            .real(10)
                            .real(10)
                            .word(0)
                            .word(0)
                            .word(8)
                            .word(4);
    const Data tile = Data().word(0).word(0).byte(1).byte(0).string("");
    std::vector<size_t> begins;
    for (const std::string& element : GetParam().body) {
        // The size has to be read before the element is added: at that moment it is the offset at
        // which the BEGIN TILE ARRAY header will stand.
        if (element == "begin") begins.push_back(builder.bytes().size());
        if (element == "begin") builder.add(cgmformat::element::kBeginTileArray, layout);
        if (element == "tile") builder.add(cgmformat::element::kBitonalTile, tile);
        if (element == "end") builder.add(cgmformat::element::kEndTileArray);
    }
    std::vector<std::string> messages;
    for (const Problem& problem : cgmread::validate(builder.endPicture().finish())) messages.push_back(problem.message);
    // A copy, because the parameter is const and the placeholder has to be replaced.
    std::vector<std::string> expected = GetParam().problems;
    for (std::string& message : expected) {
        const size_t at = message.find("@1");
        // The first recorded begin is the unended one in both cases that use "@1". A case with the
        // placeholder needs at least one "begin" in its body, since front() on an empty vector is
        // undefined.
        if (at != std::string::npos) message.replace(at, 2, std::to_string(begins.front()));
    }
    EXPECT_EQ(messages, expected);
}

INSTANTIATE_TEST_SUITE_P(Arrays, TileArrayCheckTest, ::testing::ValuesIn(kTileArrays),
                         [](const auto& info) { return std::string(info.param.name); });

// The control for the table above: the file that most cases start from has no problem of its own,
// so what they report comes from the change they make.
TEST(ReaderCheckTest, ReferenceMetafileIsWellFormed) { EXPECT_TRUE(cgmread::validate(kComplete).empty()); }

// One no-op stands before BEGIN METAFILE, one with two data bytes in the picture body and two
// after END METAFILE. The rules about the first and the last element therefore have to pass over
// them, while another element in those places is a problem.
TEST(ReaderCheckTest, NoOpElementsMayStandAnywhere) {
    const Bytes bytes = concat({hex("00 00"), referencePrologue(), hex("00 02 00 00 00 A0 00 40 00 00 00 00")});
    EXPECT_EQ(describe(cgmread::validate(bytes)), "");
}

// The two headers are class 10, id 1 and class 5, id 43, each with two data bytes. Their framing
// is sound, so an element the validator does not know is no fault even within a class it does
// know.
TEST(ReaderCheckTest, UnknownElementsAreKeptNotReported) {
    EXPECT_EQ(describe(cgmread::validate(inBody("A0 22 01 02 | 55 62 03 04 |"))), "");
}

// What a fresh target writes, in each framing variant, is well formed.
class PluginOutputCheckTest : public TargetTest {
protected:
    // Sets the picture's fields before open() and then puts only the end object, so the output is
    // a complete metafile without any drawing. The end is needed because the validator reports a
    // missing END METAFILE. A put that does not return 2 fails the test, but the output is still
    // validated.
    std::vector<Problem> problemsOf(int32_t kind, int32_t colourMode) {
        picture.kind = kind;
        picture.colourMode = colourMode;
        open();
        Object<int32_t> end(OBJ_END);
        EXPECT_EQ(put(end.get()), 2);
        return cgmread::validate(host.output);
    }
};

TEST_F(PluginOutputCheckTest, IndexModeKindOne) { EXPECT_EQ(describe(problemsOf(1, 0)), ""); }
TEST_F(PluginOutputCheckTest, IndexModeKindTwo) { EXPECT_EQ(describe(problemsOf(2, 0)), ""); }
TEST_F(PluginOutputCheckTest, GreySlotMode) { EXPECT_EQ(describe(problemsOf(1, 4)), ""); }

// A second end object is refused with 0 and adds no bytes, so the target cannot produce this fault
// itself. The test appends a second END PICTURE and END METAFILE to a copy of the output. The
// problem is expected at the old length, where the first surplus header starts, and the second
// surplus header gives no further problem.
TEST_F(PluginOutputCheckTest, ObjectsAfterTheEndAreReported) {
    open();
    Object<int32_t> end(OBJ_END);
    EXPECT_EQ(put(end.get()), 2);
    Bytes output = host.output;
    const size_t firstEnd = output.size();
    EXPECT_EQ(put(end.get()), 0) << "the target writes nothing after the end";
    EXPECT_EQ(host.output, output);
    const Bytes closing = {0x00, 0xA0, 0x00, 0x40};
    output.insert(output.end(), closing.begin(), closing.end());
    EXPECT_EQ(describe(cgmread::validate(output)),
              std::to_string(firstEnd) + ": END METAFILE is not the last element: END PICTURE follows it\n");
}

// A picture with every type code of the dispatch table is well formed in both
// colour modes.
class ReferencePictureCheckTest : public TargetTest, public ::testing::WithParamInterface<int32_t> {};

// The colour mode goes both to the target and to the reference picture, so that the objects suit
// the mode the target was opened in. The font replacements are given to the host before any object
// is put. No end object is put separately: the list has to close the metafile itself, or the
// validator would report that END METAFILE is missing.
TEST_P(ReferencePictureCheckTest, HasNoProblems) {
    for (const auto& [name, replacement] : ReferencePicture::fontReplacements())
        host.fontReplacements[name] = replacement;
    picture.colourMode = GetParam();
    open();
    ReferencePicture reference({GetParam(), true});
    for (DrawObject* object : reference.objects()) EXPECT_NE(put(object), 0);
    EXPECT_EQ(describe(cgmread::validate(host.output)), "");
}

// 0 is the index mode and 4 the grey slot mode, as in the tests of an empty picture above.
INSTANTIATE_TEST_SUITE_P(ColourModes, ReferencePictureCheckTest, ::testing::Values(0, 4));

}  // namespace
}  // namespace cgmtest
