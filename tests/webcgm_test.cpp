// The WebCGM profile: the frame it claims its profile with, the structures
// it writes, and what it refuses with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "format/elements.h"
#include "host/reference_host.h"
#include "plugin/webcgm/held_text.h"
#include "tests/support/draw_objects.h"
#include "tests/support/element_walker.h"
#include "tests/support/reference_picture.h"

namespace cgmtest {
namespace {

namespace element = cgmformat::element;
using cgmhost::HostObject;

// SetUp only fills in the host and the picture. A test starts the target itself with open(), after
// any further change to them, because the profile and its description are read at the start.
class WebCgmTest : public ObjectTest {
protected:
    void SetUp() override {
        host.profile = CGM_PROFILE_WEBCGM;
        picture.kind = 2;  // the kind that has no FONT LIST in the other profiles
    }

    // The whole stream is walked afresh at each call, so the result is a snapshot of what has been
    // written so far. A stream that cannot be walked is reported and gives an empty list, so the
    // caller can go on.
    std::vector<WalkedElement> elements() {
        const std::optional<std::vector<WalkedElement>> walked = walkElements(stream());
        EXPECT_TRUE(walked.has_value());
        return walked.value_or(std::vector<WalkedElement>{});
    }

    // The first element with the code decides. The data is returned as a copy, since the list it
    // comes from is gone when the method returns.
    std::optional<Bytes> dataOf(cgmformat::ElementCode code) {
        for (const WalkedElement& e : elements()) {
            if (e.code() == code) return e.data;
        }
        return std::nullopt;
    }

    // The result is the plug-in's own answer: 1 when the object is taken and 0 when it is refused,
    // with the reason in target->lastFailure.
    int begin(const StructureParams& params) {
        HostObject<StructureParams> object(OBJ_BEGIN_STRUCTURE);
        object.params = params;
        return put(object.get());
    }
    int end() {
        DrawObject object{OBJ_END_STRUCTURE, {}};
        return put(&object);
    }
    // A successful end of the metafile answers 2, not the 1 of other objects.
    int finish() {
        DrawObject object{OBJ_END, {}};
        return put(&object);
    }

    // The bytes of grobject "w1" named "N" with one link, begun and ended.
    Bytes namedLinkedStructure() {
        // The parameters only point at the link, so it has to stay alive until begin() has
        // returned.
        const StructureLink link{"a.xml", "A", "_self"};
        StructureParams params{};
        params.id = "w1";
        params.structureType = CGM_STRUCTURE_GROBJECT;
        params.name = "N";
        params.linkCount = 1;
        params.links = &link;
        // Elements start at even offsets, and the pad byte after an odd one is written together
        // with the next element. An odd mark therefore means that the first byte taken from here
        // is still padding.
        const size_t from = mark();
        EXPECT_EQ(begin(params), 1);
        EXPECT_EQ(end(), 1);
        Bytes bytes = since(from);
        if (from % 2 == 1) bytes.erase(bytes.begin());  // the pad byte of the element before
        return bytes;
    }
};

// A short-form string parameter.
Bytes shortString(const std::string& text) {
    // This builds what a walked element holds as its data: the length byte and the text, without
    // padding. It suits texts of up to 254 bytes.
    Bytes bytes(1 + text.size());
    bytes[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    return bytes;
}

// All other fields are zero or null, so the structure has no name, links or regions until a test
// sets them. The id is borrowed, and its text must outlive the parameters.
StructureParams grobject(const char* id) {
    StructureParams params{};
    params.id = id;
    params.structureType = CGM_STRUCTURE_GROBJECT;
    return params;
}

struct DescriptionCase {
    const char* label;
    ProfileDescription description;
    bool given;
    const char* beginMetafile;
    const char* text;
};

// The description's fields are claim, edition, source, date and ICN. Without a description the
// target claims WebCGM 2.1. A null edition takes the claim's default, and a null source or date
// leaves its item out. The ICN replaces the name "M" for S1000D but not for ATA.
const DescriptionCase kDescriptions[] = {
    {"None", {}, false, "M", R"("ProfileId:WebCGM","ProfileEd:2.1","ColourClass:colour")"},
    {"WebCgmSourceDate",
     {CGM_CLAIM_WEBCGM, nullptr, "cgmtarget 0.1", "20261226", nullptr},
     true,
     "M",
     R"("ProfileId:WebCGM","ProfileEd:2.1","ColourClass:colour","Source:cgmtarget 0.1","Date:20261226")"},
    {"S1000dIcn",
     {CGM_CLAIM_S1000D, nullptr, nullptr, nullptr, "ICN-S1000DBIKE-AAA-D000000-0-U8025-00536-A-04-1"},
     true,
     "ICN-S1000DBIKE-AAA-D000000-0-U8025-00536-A-04-1",
     R"("ProfileId:S1000D","ProfileEd:4.1","ColourClass:colour")"},
    {"AtaEdition",
     {CGM_CLAIM_ATA_GREXCHANGE, "2.7", nullptr, "20260101", "ICN-not-for-ata"},
     true,
     "M",
     R"("ProfileId:ATA GRAPHICS.GREXCHANGE","ProfileEd:2.7","ColourClass:colour","Date:20260101")"},
};

class WebCgmDescriptionTest : public WebCgmTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(WebCgmDescriptionTest, ClaimsTheProfileInTheVersion4Frame) {
    const DescriptionCase& c = GetParam();
    // The pointer has to be set before open(), which writes the frame. It refers to the test's
    // parameter, which lives as long as the test.
    if (c.given) host.profileDescription = &c.description;
    open();
    EXPECT_EQ(dataOf(element::kBeginMetafile), shortString(c.beginMetafile));
    EXPECT_EQ(dataOf(element::kMetafileVersion), hex("00 04"));
    EXPECT_EQ(dataOf(element::kMetafileDescription), shortString(c.text));
    EXPECT_EQ(dataOf(element::kMetafileElementList), hex("00 02 FF FF 00 00 FF FF 00 06"));  // drawing, version 4
    // The fixture picks the picture kind that goes without a FONT LIST elsewhere, so this shows
    // that the profile writes one for it all the same.
    EXPECT_TRUE(dataOf(element::kFontList).has_value());
    EXPECT_FALSE(dataOf(element::kApplicationData).has_value());
}

INSTANTIATE_TEST_SUITE_P(Claims, WebCgmDescriptionTest, ::testing::ValuesIn(kDescriptions),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(WebCgmTest, TextIsRestrictedTextInABoxedCapBox) {
    open();
    EXPECT_EQ(dataOf(element::kRestrictedTextType), hex("00 02"));
    HostObject<TextParams> text(OBJ_TEXT);
    text.params.position = {100, 200};
    text.params.final = 1;
    text.params.string = "Bolt";
    const size_t from = mark();
    ASSERT_EQ(put(text.get()), 1);
    // The header 40 AF holds class 4, element 5 and a length of 15: four bytes for the box, four
    // for the position, two for the final flag, one for the string's length and four for "Bolt".
    Bytes bytes = since(from);
    if (from % 2 == 1) bytes.erase(bytes.begin());
    // Four characters of the start height 1 in Courier (1.07 cap heights
    // each): width 4, height 1; position, final, the string in the short
    // form (its pad byte comes with the next element).
    EXPECT_EQ(bytes, hex("40 AF 00 04 00 01 00 64 00 C8 00 01 04 42 6F 6C 74"));
}

// A text in pieces: what the target writes from the first piece on.
struct PieceStep {
    int32_t type;  // OBJ_TEXT, OBJ_APPEND_TEXT, OBJ_TEXT_ATTR (the attributes in force) or OBJ_END
    int32_t final;
    const char* string;
};

// The steps are sent in order and their bytes are compared as one run. The bars in the expected
// text part the elements for the reader.
struct PiecesCase {
    const char* label;
    std::vector<PieceStep> steps;
    const char* expected;
};

// A box around two characters of 1.07 is 2 wide. Its element has 4 + 4 + 2 + 1 + 2 = 13 bytes, an
// odd number, so a 00 follows once another element is written. The 15 bytes of the first case are
// odd too, but nothing comes after them, so no pad byte shows.
const PiecesCase kPieces[] = {
    // One box for the whole text: "abcd", width 4, height 1, at 100, 200, final.
    {"HeldToTheFinalPiece",
     {{OBJ_TEXT, 0, "ab"}, {OBJ_APPEND_TEXT, 0, ""}, {OBJ_APPEND_TEXT, 1, "cd"}},
     "40 AF 00 04 00 01 00 64 00 C8 00 01 04 61 62 63 64"},
    // Another object between the pieces: what is held goes out before it,
    // not final, and the rest follows as APPEND TEXT.
    {"WrittenBeforeAnotherObject",
     {{OBJ_TEXT, 0, "ab"}, {OBJ_TEXT_ATTR, 0, nullptr}, {OBJ_APPEND_TEXT, 1, "cd"}},
     "40 AD 00 02 00 01 00 64 00 C8 00 00 02 61 62 00 | 40 C5 00 01 02 63 64"},
    // The end object closes it: final, then END PICTURE and END METAFILE.
    {"ClosedByTheEnd",
     {{OBJ_TEXT, 0, "ab"}, {OBJ_END, 0, nullptr}},
     "40 AD 00 02 00 01 00 64 00 C8 00 01 02 61 62 00 | 00 A0 | 00 40"},
};

class WebCgmPiecesTest : public WebCgmTest, public ::testing::WithParamInterface<PiecesCase> {
protected:
    // The text's position is fixed at 100, 200, which is the 00 64 00 C8 of the expected bytes. A
    // step that is none of the three text objects ends the metafile.
    int send(const PieceStep& step) {
        switch (step.type) {
            case OBJ_TEXT: {
                HostObject<TextParams> text(OBJ_TEXT);
                text.params = {step.final, {100, 200}, {0, 0}, step.string};
                return put(text.get());
            }
            case OBJ_APPEND_TEXT: {
                HostObject<AppendTextParams> more(OBJ_APPEND_TEXT);
                more.params = {step.final, step.string};
                return put(more.get());
            }
            case OBJ_TEXT_ATTR: {
                HostObject<TextAttributes> attributes(OBJ_TEXT_ATTR);
                attributes.params = textAttributesInForce();
                return put(attributes.get());
            }
            default: return finish();
        }
    }

    // The text attributes in force: an object that changes none.
    TextAttributes textAttributesInForce() const {
        // The values are read from the target at the moment of the call, so the target must have
        // been started.
        TextAttributes attributes{};
        attributes.colour = target->textColour;
        attributes.height = target->charHeight;
        attributes.alignH = target->textAlignH;
        attributes.alignV = target->textAlignV;
        attributes.path = target->textPath;
        attributes.angle = target->textAngle;
        return attributes;
    }
};

TEST_P(WebCgmPiecesTest, OneBoxForWhatIsHeld) {
    open();
    ASSERT_EQ(send({OBJ_TEXT_ATTR, 0, nullptr}), 1);  // written once, so that the same again writes nothing
    const size_t from = mark();
    // The answers differ, 1 for a piece and 2 for the end, so the check is only that no step is
    // refused. A piece that is merely held is also answered as taken.
    for (const PieceStep& step : GetParam().steps) ASSERT_NE(send(step), 0);
    Bytes bytes = since(from);
    if (from % 2 == 1) bytes.erase(bytes.begin());
    EXPECT_EQ(bytes, hex(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, WebCgmPiecesTest, ::testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(WebCgmTest, TextTooLongToHoldGoesOutAsItStands) {
    open();
    // With the two bytes of "ab" already held, this piece brings the sum to kLongestHeldText + 1.
    const std::string longest(cgm::kLongestHeldText - 1, 'c');
    HostObject<TextParams> text(OBJ_TEXT);
    text.params = {0, {100, 200}, {0, 0}, "ab"};
    ASSERT_EQ(put(text.get()), 1);
    HostObject<AppendTextParams> more(OBJ_APPEND_TEXT);
    more.params = {1, longest.c_str()};  // one byte more than a held text holds
    ASSERT_EQ(put(more.get()), 1);
    std::vector<cgmformat::ElementCode> codes;
    // Both the order and the number of the text elements count: the held text goes out first in a
    // box of its own, and the long piece follows as APPEND TEXT without being held.
    for (const WalkedElement& e : elements()) {
        if (e.code() == element::kRestrictedText || e.code() == element::kAppendText) codes.push_back(e.code());
    }
    EXPECT_EQ(codes, (std::vector<cgmformat::ElementCode>{element::kRestrictedText, element::kAppendText}));
    // The box is 2 wide and 1 high, measured on "ab" alone, and the final flag is 0 because more
    // text follows.
    EXPECT_EQ(dataOf(element::kRestrictedText), hex("00 02 00 01 00 64 00 C8 00 00 02 61 62"));
}

TEST_F(WebCgmTest, RefusedFinalPieceKeepsTheTextHeldForItsResend) {
    open();
    // The buffer is filled before the text, so that the final piece cannot be written without
    // handing bytes to the host. Holding "ab" writes nothing and still succeeds.
    fillBuffer();
    HostObject<TextParams> text(OBJ_TEXT);
    text.params = {0, {100, 200}, {0, 0}, "ab"};
    ASSERT_EQ(put(text.get()), 1);
    const Bytes before = stream();
    HostObject<AppendTextParams> more(OBJ_APPEND_TEXT);
    more.params = {1, "cd"};
    // The refusal must undo the whole step: the stream stays as it was, and the held text is still
    // "ab" without the new piece. Otherwise the same piece sent again would give "abcdcd" or lose
    // its beginning.
    failNextWrite();
    EXPECT_EQ(put(more.get()), 0);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_REFUSED_HAND_OVER);
    EXPECT_EQ(stream(), before);
    ASSERT_EQ(put(more.get()), 1);
    EXPECT_EQ(dataOf(element::kRestrictedText), hex("00 04 00 01 00 64 00 C8 00 01 04 61 62 63 64"));
}

// Shut down with a text still held: its memory goes back to the host (the
// fixture checks every block is returned).
TEST_F(WebCgmTest, TextHeldAtShutDownIsReturned) {
    open();
    HostObject<TextParams> text(OBJ_TEXT);
    text.params = {0, {100, 200}, {0, 0}, "ab"};
    // This is counted after open(), so that the target's own blocks are not taken for the held
    // text. No end object is sent, and the text is still held when the fixture shuts the target
    // down.
    const size_t before = host.liveBlocks.size();
    ASSERT_EQ(put(text.get()), 1);
    EXPECT_GT(host.liveBlocks.size(), before);  // held in the host's memory
}

TEST_F(WebCgmTest, TextThatCannotBeHeldFailsWithNothingWritten) {
    open();
    HostObject<TextParams> text(OBJ_TEXT);
    text.params = {0, {100, 200}, {0, 0}, "ab"};
    const size_t from = mark();
    // The number names the next allocation to come, counted over both kinds: after five of one and
    // two of the other it would be 8.
    host.failAllocation = host.allocations + host.paletteAllocations + 1;
    EXPECT_EQ(put(text.get()), 0);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_NO_MEMORY);
    // The same object is sent again after the failure. The bytes below hold "abcd" once, so the
    // failed attempt left no text behind and wrote nothing.
    ASSERT_EQ(put(text.get()), 1);
    HostObject<AppendTextParams> more(OBJ_APPEND_TEXT);
    more.params = {1, "cd"};
    ASSERT_EQ(put(more.get()), 1);
    Bytes bytes = since(from);
    if (from % 2 == 1) bytes.erase(bytes.begin());
    EXPECT_EQ(bytes, hex("40 AF 00 04 00 01 00 64 00 C8 00 01 04 61 62 63 64"));
}

// The reference picture, structures included, as the web profiles take it:
// no TEXT, no private record, no escape, message, segment, GDP or pick
// identifier, and every structure closed.
TEST_F(WebCgmTest, ReferencePictureHoldsNothingTheProfileProhibits) {
    // The replacements have to be known to the host before open(), because the font list is
    // written with the frame.
    for (const auto& [from, to] : ReferencePicture::fontReplacements()) host.fontReplacements[from] = to;
    const ReferencePicture reference({0, true, true, true});
    open();
    int result = 0;
    // Only the last answer is kept: 2 shows that the end object was reached and taken.
    for (DrawObject* object : reference.objects()) result = put(object);
    ASSERT_EQ(result, 2);
    const std::optional<std::vector<WalkedElement>> walked = walkElements(host.output);
    ASSERT_TRUE(walked.has_value());
    const cgmformat::ElementCode prohibited[] = {element::kText,          element::kApplicationData,
                                                 element::kEscape,        element::kMessage,
                                                 element::kBeginSegment,  element::kGeneralizedDrawingPrimitive,
                                                 element::kPickIdentifier};
    // This count hides the fixture's open(), which has already been called. Begins add one and
    // ends take one away, so 0 after the walk means that they balance.
    int open = 0;
    int restricted = 0;
    for (const WalkedElement& e : *walked) {
        for (const cgmformat::ElementCode& code : prohibited) EXPECT_FALSE(e.code() == code) << e.offset;
        EXPECT_NE(e.elementClass, 8) << e.offset;
        open += e.code() == element::kBeginApplicationStructure ? 1 : 0;
        open -= e.code() == element::kEndApplicationStructure ? 1 : 0;
        restricted += e.code() == element::kRestrictedText ? 1 : 0;
    }
    EXPECT_EQ(open, 0);
    // Without this the test could pass on a picture that has lost its text altogether.
    EXPECT_GT(restricted, 0);
}

TEST_F(WebCgmTest, DescriptionThatDoesNotFitFailsTheStart) {
    const std::string source(250, 's');
    const ProfileDescription description{CGM_CLAIM_WEBCGM, nullptr, source.c_str(), nullptr, nullptr};
    host.profileDescription = &description;
    // The start is called directly, because its null answer is what is tested. The three fixed
    // items take 55 bytes and the source 10 + 250, so the description would need 315 bytes where
    // 254 fit.
    EXPECT_EQ(startTrgCGM(host.outputSink(), &picture, nullptr), nullptr);
}

TEST_F(WebCgmTest, StructureBecomesBeginAttributesBodyAndEnd) {
    open();
    // The lengths can be checked by hand. In 02 AE the length is 14: three bytes for "w1", nine
    // for "grobject" and two for the STLIST. In 90 3B it is 27: eight for "linkuri", one for the
    // record's length and 18 for the record. 27 is odd, hence the pad byte at its end.
    const std::string expected =
        "02 AE 02 77 31 08 67 72 6F 62 6A 65 63 74 00 00"  // BEGIN APS "w1" "grobject" STLIST
        "| 90 2C 04 6E 61 6D 65 06 00 0E 00 01 01 4E"      // "name": (SF, 1) "N"
        "| 90 3B 07 6C 69 6E 6B 75 72 69 12 00 0E 00 03"   // "linkuri": (SF, 3)
        "  05 61 2E 78 6D 6C 01 41 05 5F 73 65 6C 66 00"   //  "a.xml" "A" "_self", pad
        "| 02 C0 | 02 E0";                                 // BEGIN APS BODY, END APS
    EXPECT_EQ(namedLinkedStructure(), hex(expected));
}

TEST_F(WebCgmTest, AtaClaimLeavesLinksOut) {
    const ProfileDescription ata{CGM_CLAIM_ATA_GREXCHANGE, nullptr, nullptr, nullptr, nullptr};
    host.profileDescription = &ata;
    open();
    // The structure sent is the same one with a link as in the test before, and only the "linkuri"
    // attribute is absent.
    const std::string expected =
        "02 AE 02 77 31 08 67 72 6F 62 6A 65 63 74 00 00"  // BEGIN APS "w1" "grobject" STLIST
        "| 90 2C 04 6E 61 6D 65 06 00 0E 00 01 01 4E"      // "name": (SF, 1) "N"
        "| 02 C0 | 02 E0";                                 // BEGIN APS BODY, END APS
    EXPECT_EQ(namedLinkedStructure(), hex(expected));
    // A link without a destination is refused even where links are not written, so a host gets the
    // same answer under each claim tried here.
    const StructureLink broken{nullptr, "A", "_self"};
    StructureParams params = grobject("w2");
    params.linkCount = 1;
    params.links = &broken;
    EXPECT_EQ(begin(params), 0);  // still checked
}

TEST_F(WebCgmTest, EndObjectClosesWhatIsStillOpen) {
    open();
    StructureParams layer{};
    layer.id = "L";
    layer.structureType = CGM_STRUCTURE_LAYER;
    ASSERT_EQ(begin(layer), 1);
    ASSERT_EQ(begin(grobject("g")), 1);
    // The mark is taken after both begins. BEGIN APS BODY is not among the bytes that follow, so
    // it was already written with each begin. The layer and the object in it each need an END APS
    // before the picture can end.
    const size_t from = mark();
    ASSERT_EQ(finish(), 2);
    Bytes bytes = since(from);
    if (from % 2 == 1) bytes.erase(bytes.begin());
    EXPECT_EQ(bytes, hex("02 E0 02 E0 00 A0 00 40"));  // END APS twice, END PICTURE, END METAFILE
}

TEST_F(WebCgmTest, IdsAreUniqueOverTheMetafile) {
    open();
    ASSERT_EQ(begin(grobject("same")), 1);
    ASSERT_EQ(end(), 1);
    const size_t from = mark();
    // The first structure is already closed, so an id stays taken after its structure has ended.
    EXPECT_EQ(begin(grobject("same")), 0);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_UNWRITABLE_OBJECT);
    EXPECT_EQ(mark(), from);
    // The refusal shows in lastFailure only. The target's lasting failure stays clear, so the
    // metafile can go on.
    EXPECT_EQ(target->failure, CGM_FAILURE_NONE);
}

TEST_F(WebCgmTest, ManyIdsAreAllKept) {
    open();
    std::vector<std::string> ids;
    // So many ids make whatever stores them grow. The first, a middle and the last one are then
    // sent again, to show that none of these was lost on the way.
    for (int i = 0; i < 3000; ++i) ids.push_back("id" + std::to_string(i));
    for (const std::string& id : ids) {
        ASSERT_EQ(begin(grobject(id.c_str())), 1) << id;
        ASSERT_EQ(end(), 1);
    }
    for (const std::string& id : {std::string("id0"), std::string("id1234"), std::string("id2999")})
        EXPECT_EQ(begin(grobject(id.c_str())), 0) << id;
}

// Structures the profile cannot carry, each refused with nothing written.
struct RefusalCase {
    const char* label;
    // This is a plain function pointer, so the lambdas in the table can capture nothing. The
    // shapes and links they point to are constants at namespace scope for that reason, and they
    // outlive the calls.
    void (*make)(StructureParams& params);
    bool insideLayer;  // opened in a layer rather than at the top
};

// Two points are one too few for a polygon, which needs three to enclose an area.
const CgmPoint kTwoPoints[] = {{0, 0}, {5, 5}};
const RegionShape kShortPolygon{CGM_REGION_POLYGON, 2, kTwoPoints};
// A rectangle is given by two points, so the number is right here and only the range is wrong:
// 40000 does not fit a signed 16-bit coordinate, which ends at 32767.
const CgmPoint kFarPoints[] = {{0, 0}, {40000, 5}};
const RegionShape kFarRectangle{CGM_REGION_RECTANGLE, 2, kFarPoints};
const StructureLink kNoDestination{nullptr, "t", "_self"};

// Each row changes a valid grobject so that it breaks a rule. Some rows set another type first,
// because the rule belongs to that type: a grnode takes no name and a layer takes no screentip.
// RegionCountWithoutShapes leaves the region pointer null while the count says 1.
const RefusalCase kRefusals[] = {
    {"EmptyId", [](StructureParams& p) { p.id = ""; }, false},
    {"NullId", [](StructureParams& p) { p.id = nullptr; }, false},
    {"IdStartsWithDigit", [](StructureParams& p) { p.id = "7a"; }, false},
    {"IdWithDot", [](StructureParams& p) { p.id = "a.b"; }, false},
    {"IdWithSpace", [](StructureParams& p) { p.id = "a b"; }, false},
    {"IdWithParenthesis", [](StructureParams& p) { p.id = "id(a)"; }, false},
    {"IdWithHash", [](StructureParams& p) { p.id = "a#b"; }, false},
    {"UnknownType", [](StructureParams& p) { p.structureType = 6; }, false},
    {"LayerInLayer", [](StructureParams& p) { p.structureType = CGM_STRUCTURE_LAYER; }, true},
    {"SubparaAtTheTop", [](StructureParams& p) { p.structureType = CGM_STRUCTURE_SUBPARA; }, false},
    {"GrnodeWithName",
     [](StructureParams& p) {
         p.structureType = CGM_STRUCTURE_GRNODE;
         p.name = "n";
     },
     false},
    {"LayerWithScreentip",
     [](StructureParams& p) {
         p.structureType = CGM_STRUCTURE_LAYER;
         p.screentip = "t";
     },
     false},
    {"GrobjectWithLayerName", [](StructureParams& p) { p.layerName = "l"; }, false},
    {"GrobjectWithContent", [](StructureParams& p) { p.content = "c"; }, false},
    {"PolygonOfTwoPoints",
     [](StructureParams& p) {
         p.regionCount = 1;
         p.region = &kShortPolygon;
     },
     false},
    {"RegionPastVdc",
     [](StructureParams& p) {
         p.regionCount = 1;
         p.region = &kFarRectangle;
     },
     false},
    {"RegionCountWithoutShapes", [](StructureParams& p) { p.regionCount = 1; }, false},
    {"NegativeLinkCount", [](StructureParams& p) { p.linkCount = -1; }, false},
    {"LinkWithoutDestination",
     [](StructureParams& p) {
         p.linkCount = 1;
         p.links = &kNoDestination;
     },
     false},
    {"VisibilityOutOfRange", [](StructureParams& p) { p.visibility = 3; }, false},
};

class WebCgmRefusalTest : public WebCgmTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WebCgmRefusalTest, RefusedWithNothingWritten) {
    open();
    if (GetParam().insideLayer) {
        // The layer itself must be accepted, so that the refusal below is about what is put into
        // it.
        StructureParams layer{};
        layer.id = "outer";
        layer.structureType = CGM_STRUCTURE_LAYER;
        ASSERT_EQ(begin(layer), 1);
    }
    // The parameters are valid until make() changes them, so the refusal can only come from that
    // change.
    StructureParams params = grobject("ok");
    GetParam().make(params);
    const size_t from = mark();
    EXPECT_EQ(begin(params), 0);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_UNWRITABLE_OBJECT);
    EXPECT_EQ(target->failure, CGM_FAILURE_NONE);
    EXPECT_EQ(mark(), from);
    // The same id is accepted straight after the refusal. This also proves that the unchanged
    // structure is allowed at this place, in the layer or at the top.
    EXPECT_EQ(begin(grobject("ok")), 1);  // the id stays free
}

INSTANTIATE_TEST_SUITE_P(Structures, WebCgmRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.label); });

// The target keeps track of what is open, and an end without a begin is refused like any other
// object it cannot write.
TEST_F(WebCgmTest, EndStructureWithNothingOpenIsRefused) {
    open();
    const size_t from = mark();
    EXPECT_EQ(end(), 0);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_UNWRITABLE_OBJECT);
    EXPECT_EQ(mark(), from);
}

TEST_F(WebCgmTest, RefusedHandOverWritesNothingAndTheResendWritesItWhole) {
    open();
    const StructureLink link{"a.xml", "A", "_self"};
    StructureParams params = grobject("w1");
    params.linkCount = 1;
    params.links = &link;
    // A full buffer forces the structure's elements to be handed to the host, where the next write
    // is made to fail.
    fillBuffer();
    const Bytes before = stream();
    failNextWrite();
    EXPECT_EQ(begin(params), 0);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_REFUSED_HAND_OVER);
    EXPECT_EQ(stream(), before);
    // The id must not be recorded by the failed attempt, or this resend would be refused as a
    // duplicate.
    ASSERT_EQ(begin(params), 1);
    ASSERT_EQ(end(), 1);
    EXPECT_EQ(finish(), 2);
    const std::optional<std::vector<WalkedElement>> walked = walkElements(host.output);
    ASSERT_TRUE(walked.has_value());
    int begins = 0;
    for (const WalkedElement& e : *walked) begins += e.code() == element::kBeginApplicationStructure ? 1 : 0;
    // A single begin in the finished file shows that no part of the first attempt reached the
    // host.
    EXPECT_EQ(begins, 1);
}

// One host stream serves every profile: the others write nothing for
// structures, and their bytes stay those of the same stream without them.
class OtherProfilesTest : public ObjectTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(OtherProfilesTest, StructuresWriteNothing) {
    host.profile = GetParam();
    open();
    const size_t from = mark();
    HostObject<StructureParams> object(OBJ_BEGIN_STRUCTURE);
    object.params = grobject("a b");  // not even checked
    EXPECT_EQ(put(object.get()), 1);
    DrawObject endObject{OBJ_END_STRUCTURE, {}};
    EXPECT_EQ(put(&endObject), 1);
    // The second end has no structure to close. WebCGM refuses that, while these profiles take it,
    // since they keep no account of structures.
    EXPECT_EQ(put(&endObject), 1);
    EXPECT_EQ(mark(), from);
}

INSTANTIATE_TEST_SUITE_P(Profiles, OtherProfilesTest, ::testing::Values(CGM_PROFILE_EXACT, CGM_PROFILE_INTERCHANGE));

}  // namespace
}  // namespace cgmtest
