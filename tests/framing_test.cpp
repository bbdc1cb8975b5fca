// The prologue and epilogue of the metafile, byte for byte.
#include <cstring>
#include <string>
#include <vector>

#include "format/start_state.h"
#include "reader/decoder.h"
#include "tests/support/draw_objects.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

// Compares the start and end of the metafile with bytes written out by hand. Tests set up the
// picture or host first and open the target afterwards, because the prologue is written on opening
// and later changes would not reach it. They then read the buffered stream, or send an end object
// and look at what the host received. This text is 49 bytes long, the count byte 31 in the
// reference prologue.
const std::string kDescriptionWithSize = "KEYWORD ODX: TAVO V4.3.0 [image size: 640 by 480]";

std::string asciiHex(const std::string& text) { return toHex(Bytes(text.begin(), text.end())); }

// The prologue of metafile "M", picture "P", kind 2, frame (0,0)-(640,480),
// index mode, relative arcs off.
Bytes referencePrologue() {
    // The bars are only for reading and do not always stand at element borders: a 00 that opens a
    // group can be the pad of the odd element before it, as after 11 21 FF. For the description,
    // 00 32 is the element length 50, one count byte and 49 characters. In the 20 C8 element, 02
    // 80 and 01 E0 are 640 and 480.
    return hex("00 22 01 4D | 10 22 00 01 | 10 5F 00 32 31" + asciiHex(kDescriptionWithSize) +
               "| 11 66 00 01 FF FF 00 01 | 10 62 00 00 | 11 E2 00 01 | 10 82 00 10 | 10 A6 00 01 00 10 00 10"
               "| 10 C2 00 10 | 10 E2 00 08 | 11 02 00 08 | 11 21 FF | 00 11 46 00 00 00 FF FF FF | 70 43 03 00 00"
               "| 00 00 62 01 50 | 20 26 00 00 00 00 00 00 | 20 62 00 00 | 20 82 00 00 | 20 A2 00 00"
               "| 20 C8 00 00 00 00 02 80 01 E0 | 20 E3 FF FF FF | 00 00 80 | 30 22 00 10 | 30 C2 00 00");
}

class FramingTest : public TargetTest {
protected:
    // Only prepares the picture. Opening is left to each test, so that it can still change names,
    // frame or colour mode.
    void SetUp() override { picture.kind = 2; }
    Bytes prologue() {
        open();
        return stream();
    }
};

TEST_F(FramingTest, ReferencePrologueIs170Bytes) {
    const Bytes bytes = prologue();
    EXPECT_EQ(bytes.size(), 170u);
    EXPECT_EQ(toHex(bytes), toHex(referencePrologue()));
    EXPECT_TRUE(host.output.empty()) << "the prologue stays in the buffer";
}

TEST_F(FramingTest, EndObjectHandsEverythingOverInOneWrite) {
    open();
    Object<int32_t> end(OBJ_END);
    EXPECT_EQ(put(end.get()), 2);
    Bytes expected = referencePrologue();
    const Bytes tail = hex("00 A0 00 40");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(toHex(host.output), toHex(expected));
    // 170 bytes of prologue and two empty elements of 2 bytes each.
    EXPECT_EQ(host.writeSizes, std::vector<size_t>{174});
    EXPECT_EQ(target->bufferUsed, 0);
}

TEST_F(FramingTest, FailingFinalWriteKeepsBytesAndSecondEndHandsThemOver) {
    open();
    host.failWrite = 1;
    Object<int32_t> end(OBJ_END_ALT);
    EXPECT_EQ(put(end.get()), 0);
    // The epilogue is already in the buffer when the write fails: 170 + 4. The second end object
    // must therefore only repeat the write, not add the two elements again.
    EXPECT_EQ(target->bufferUsed, 174);
    EXPECT_TRUE(host.output.empty());
    EXPECT_EQ(target->failure, CGM_FAILURE_NONE);
    EXPECT_EQ(put(end.get()), 2);
    EXPECT_EQ(host.writeSizes, std::vector<size_t>{174});
    // The first two zeros are the tail of the prologue, which shows that a single epilogue follows
    // it.
    EXPECT_EQ(toHex(Bytes(host.output.end() - 6, host.output.end())), "00 00 00 A0 00 40") << "the epilogue once";
}

TEST_F(FramingTest, EpilogueThatWouldStraddleAHandOverGoesOutWhole) {
    open();
    // Fills the gap up to the chosen position with zeros, so that the bytes handed over are
    // defined.
    std::memset(target->buffer + target->bufferUsed, 0, static_cast<size_t>(20476 - target->bufferUsed));
    target->bufferUsed = 20476;  // END PICTURE fits, END METAFILE would not
    host.failWrite = 1;
    Object<int32_t> end(OBJ_END);
    EXPECT_EQ(put(end.get()), 0);
    EXPECT_EQ(target->bufferUsed, 20476) << "neither element went in";
    EXPECT_EQ(put(end.get()), 2);
    // On the retry the old bytes go out alone and both closing elements follow together in a
    // second write.
    EXPECT_EQ(host.writeSizes, (std::vector<size_t>{20476, 4}));
    EXPECT_EQ(toHex(Bytes(host.output.end() - 4, host.output.end())), "00 A0 00 40");
}

TEST_F(FramingTest, KindOneHasFontListAndNoSizeSuffix) {
    picture.kind = 1;
    const Bytes bytes = prologue();
    const std::string text = toHex(bytes);
    // 10 59 holds a length of 25, the count byte 18 and 24 characters. This is odd, so a 00 stands
    // before the next header, 11 66.
    EXPECT_NE(text.find("10 59 18 " + asciiHex("KEYWORD ODX: TAVO V4.3.0") + " 00 11 66"), std::string::npos);
    // The font list needs a length word: 00 CB is 203 bytes. Each name has its own count byte, 07
    // for Courier and 0F for Courier-Oblique.
    EXPECT_NE(text.find("10 62 00 00 11 BF 00 CB 07 " + asciiHex("Courier") + " 0F " + asciiHex("Courier-Oblique")),
              std::string::npos);
    EXPECT_NE(text.find(asciiHex("Symbol") + " 00 11 E2 00 01"), std::string::npos)
        << "odd FONT LIST data is padded before CHARACTER CODING ANNOUNCER";
}

struct DescriptionCase {
    int32_t kind;
    CgmFrame frame;
    std::string description;
};

class DescriptionTest : public TargetTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(DescriptionTest, SizeSuffixOnlyForKindTwoAtOrigin) {
    picture.kind = GetParam().kind;
    picture.frame = GetParam().frame;
    open();
    const Bytes bytes = stream();
    const std::string& text = GetParam().description;
    // The count byte adds one to the text length, so a text of even length makes odd data: 24
    // characters give 25 bytes and a pad, 49 give 50 and none.
    const std::string pad = text.size() % 2 == 0 ? " 00" : "";  // odd data length
    // The count byte in front and the next header behind pin down both ends, so an unexpected
    // suffix would not match.
    const std::string expected = toHex({static_cast<uint8_t>(text.size())}) + " " + asciiHex(text) + pad + " 11 66";
    EXPECT_NE(toHex(bytes).find(expected), std::string::npos) << text;
}

// The frame is moved along one axis at a time, as either offset alone must drop the suffix. The
// last case shows that a negative size is printed as it is.
INSTANTIATE_TEST_SUITE_P(Frames, DescriptionTest,
                         ::testing::Values(DescriptionCase{2, {0, 0, 640, 480}, kDescriptionWithSize},
                                           DescriptionCase{2, {10, 0, 640, 480}, "KEYWORD ODX: TAVO V4.3.0"},
                                           DescriptionCase{2, {0, 5, 640, 480}, "KEYWORD ODX: TAVO V4.3.0"},
                                           DescriptionCase{3, {0, 0, 640, 480}, "KEYWORD ODX: TAVO V4.3.0"},
                                           DescriptionCase{
                                               2, {0, 0, -3, 7}, "KEYWORD ODX: TAVO V4.3.0 [image size: -3 by 7]"}));

TEST_F(FramingTest, EmptyNamesGiveCountByteZero) {
    picture.metafileName = "";
    picture.pictureName = "";
    const std::string text = toHex(prologue());
    // Length 1 with a count byte of zero: an empty name still takes one data byte.
    EXPECT_EQ(text.substr(0, 8), "00 21 00");
    // After the three record bytes 03 00 00 comes a pad, then 00 61 with the empty picture name,
    // and another pad before 20 26.
    EXPECT_NE(text.find("70 43 03 00 00 00 00 61 00 00 20 26"), std::string::npos);
}

TEST_F(FramingTest, LongNameIsCutTo254AndPadded) {
    const std::string name(300, 'N');
    picture.metafileName = name.c_str();
    const Bytes bytes = prologue();
    EXPECT_EQ(toHex(Bytes(bytes.begin(), bytes.begin() + 5)), "00 3F 00 FF FE");
    // The last kept character: the header takes 4 bytes, the count byte 1, and the name fills
    // offsets 5 to 258. The pad follows at 259.
    EXPECT_EQ(bytes[5 + 253], 'N');
    EXPECT_EQ(toHex(Bytes(bytes.begin() + 259, bytes.begin() + 264)), "00 10 22 00 01")
        << "pad byte before METAFILE VERSION";
}

struct RelativeArcCase {
    int32_t flag;
    std::string record;
};

class RelativeArcRecordTest : public TargetTest, public ::testing::WithParamInterface<RelativeArcCase> {};

TEST_P(RelativeArcRecordTest, RecordCarriesLow16Bits) {
    host.relativeArcs = GetParam().flag;
    open();
    EXPECT_NE(toHex(stream()).find("70 43 " + GetParam().record), std::string::npos);
}

// 65537 is 0x10001, so only its low 1 reaches the record.
INSTANTIATE_TEST_SUITE_P(Flags, RelativeArcRecordTest,
                         ::testing::Values(RelativeArcCase{0, "03 00 00"}, RelativeArcCase{1, "03 00 01"},
                                           RelativeArcCase{65537, "03 00 01"}));

TEST_F(FramingTest, FrameBeyond16BitsKeepsLowBits) {
    picture.frame = {0, 0, 70000, 480};
    // 70000 is 0x11170, of which 11 70 is left.
    EXPECT_NE(toHex(prologue()).find("20 C8 00 00 00 00 11 70 01 E0"), std::string::npos);
}

TEST_F(FramingTest, GreySlotModeWritesRampAndFiveColours) {
    picture.colourMode = cgm::start::kGreySlotMode;
    const Bytes bytes = prologue();
    // 03 01 is 769 bytes: the start index 00 and 256 grey levels, each repeated for red, green and
    // blue.
    std::string ramp = "54 5F 03 01 00";
    for (int i = 0; i < 256; ++i) {
        const std::string level = toHex({static_cast<uint8_t>(i)});
        ramp += " " + level + " " + level + " " + level;
    }
    // The leading 00 pads the odd colour table. Then come the line, marker, text, fill and edge
    // colours, each one index byte of zero and a pad; the last has none because no header follows
    // yet.
    const std::string colours = " 00 50 81 00 00 51 01 00 00 51 C1 00 00 52 E1 00 00 53 A1 00";
    const std::string text = toHex(bytes);
    EXPECT_EQ(text.substr(text.size() - (ramp + colours).size()), ramp + colours);
    // Opening in this mode takes two palettes and gives one back, so the target still owns one
    // afterwards.
    EXPECT_EQ(host.callCount("allocatePalette 256"), 2);
    EXPECT_EQ(host.callCount("freePalette"), 1);
    ASSERT_NE(target->palette, nullptr);
    EXPECT_EQ(target->palette->count, 256);
    // Entries are three bytes each, so this is the first component of entry 200, whose grey level
    // equals its index.
    EXPECT_EQ(target->palette->entries[3 * 200], 200);
}

// The colour elements that black, given to every primitive class right
// after the prologue, writes.
std::vector<std::string> colourElementsForBlack(CgmTarget* target) {
    constexpr ColourSpec kBlack = {{0, 0, 0, 0}};
    StartAttributeObjects objects;
    objects.line.params.colour = objects.fill.params.colour = objects.fill.params.edgeColour = kBlack;
    objects.marker.params.colour = objects.text.params.colour = kBlack;
    // Marks where the new elements begin. The offset stays valid only while nothing is handed
    // over, since the bytes are read directly from the buffer below.
    const size_t from = static_cast<size_t>(target->bufferUsed);
    for (DrawObject* object : objects.all()) EXPECT_EQ(putCGMobject(target, object), 1);
    std::vector<std::string> written;
    for (const cgmread::Element& element :
         cgmread::decodeAll(Bytes(target->buffer + from, target->buffer + target->bufferUsed))) {
        if (element.name().find("COLOUR") != std::string::npos)
            written.push_back(element.name() + " " + std::to_string(element.params[0].colour().index));
    }
    return written;
}

TEST_F(FramingTest, GreySlotModeStartsWithIndexZeroSelected) {
    picture.colourMode = cgm::start::kGreySlotMode;
    open();
    // The prologue of this mode has already selected index 0 in all five classes, so choosing
    // black again must write nothing.
    EXPECT_EQ(colourElementsForBlack(target), std::vector<std::string>{});
}

TEST_F(FramingTest, IndexModeStartsWithNoColourWritten) {
    open();
    // Five colours from four objects: the fill object also carries the edge colour.
    EXPECT_EQ(colourElementsForBlack(target),
              (std::vector<std::string>{"LINE COLOUR 0", "FILL COLOUR 0", "EDGE COLOUR 0", "MARKER COLOUR 0",
                                        "TEXT COLOUR 0"}));
}

TEST_F(FramingTest, GreySlotModeWithoutPaletteFailsCreation) {
    picture.colourMode = cgm::start::kGreySlotMode;
    for (int failing : {1, 2}) {
        // The failing allocation is given as a running number, so the count so far is added. Each
        // pass then hits the first or second palette of its own attempt.
        host.failPaletteAllocation = host.paletteAllocations + failing;
        EXPECT_EQ(startTrgCGM(host.outputSink(), &picture, nullptr), nullptr) << "palette allocation " << failing;
        EXPECT_TRUE(host.output.empty());
        // When the second allocation fails, the first palette has to be given back along with the
        // rest.
        EXPECT_TRUE(host.balanced());
    }
}

}  // namespace
}  // namespace cgmtest
