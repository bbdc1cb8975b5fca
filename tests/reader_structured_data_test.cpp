// Structured data records: every member type decoded and listed, records
// that do not fit their length refused with a problem, and the nesting of
// application structures checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/listing.h"
#include "reader/strict_checks.h"
#include "reader/structured_data.h"
#include "reader/validator.h"
#include "tests/support/metafile_builder.h"
#include "tests/support/reader_samples.h"

namespace cgmtest {
namespace {

// A record of the given member bytes, written like a string.
Data record(const Bytes& members) {
    // The length goes into one byte, so this fits only fewer than 255 member bytes. The value 255
    // opens the long form with a 16-bit length, which NestingIsBounded writes by hand.
    Data data;
    data.byte(static_cast<int>(members.size()));
    return data.raw(members);
}

// APPLICATION STRUCTURE ATTRIBUTE "a" (or another name) with the record,
// in a picture body under the default precisions.
Bytes attributeFile(const Bytes& members, const std::string& name = "a") {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 100, 100);
    // The attribute has to stand between the begin of its structure and the begin of the body.
    // Anywhere else validate would report a nesting problem as well, and the tests that expect an
    // exact list of problems would fail.
    builder.add(element::kBeginApplicationStructure, Data().string("o").string("grobject").word(0));
    // The finished record is appended raw: its own length byte must follow the name directly, with
    // no second length around it.
    builder.add(element::kApplicationStructureAttribute, Data().string(name).raw(record(members).bytes()));
    builder.add(element::kBeginApplicationStructureBody).add(element::kEndApplicationStructure);
    return builder.endPicture().finish();
}

// Returns a reference into the caller's vector, which must outlive it and must not be empty. If
// there is no attribute, the first element comes back, so a test fails on the listing instead of
// on a missing object.
const cgmread::Element& attributeOf(const std::vector<cgmread::Element>& elements) {
    for (const cgmread::Element& e : elements)
        if (e.is(element::kApplicationStructureAttribute)) return e;
    return elements.front();
}

struct MemberCase {
    const char* name;
    // Hex of the members alone, each a 16-bit type, a 16-bit count and the values. The length byte
    // in front is added by record().
    const char* members;
    const char* listing;  // of the APSATTR line
};

class DataMemberTest : public ::testing::TestWithParam<MemberCase> {};

// The whole path is run, from built file to decoded element to listed text. The decoded flag is
// checked apart from the text, so a failure shows which of the two steps broke.
TEST_P(DataMemberTest, DecodesAndLists) {
    const std::vector<cgmread::Element> elements = cgmread::decodeAll(attributeFile(hex(GetParam().members)));
    const cgmread::Element& attribute = attributeOf(elements);
    EXPECT_TRUE(attribute.decoded);
    EXPECT_EQ(cgmread::listElement(attribute), std::string("APSATTR \"a\" ") + GetParam().listing + ";");
}

// In "Record", type 1 with count 2 holds two nested records: length 06 covers 000b 0001 0005,
// listed as [(IX 5)], and length 00 gives []. "Real" is a 16-bit whole part and a 16-bit fraction,
// 1 + 0x8000/65536 = 1.5. The count of "BitStreamOfTwelveBits" is in bits, 0x000c = 12, padded to
// the word abc0. "LongMemberShortened" has 0x12 = 18 values, of which 8 are listed and 10 counted.
const MemberCase kMemberCases[] = {
    {"Record", "0001 0002 06 000b00010005 00", "(SDR [(IX 5)] [])"},
    {"ColourIndex", "0002 0002 05 07", "(CI 5 7)"},
    {"ColourDirect", "0003 0001 ff 80 00", "(CD (255,128,0))"},
    {"Name", "0004 0001 0009", "(N 9)"},
    {"Enumerated", "0005 0001 0001", "(E 1)"},
    {"Integer", "0006 0001 fffe", "(I -2)"},
    {"ReservedEmpty", "0007 0000", "(RESERVED)"},
    {"SignedInteger8", "0008 0002 ff 7f", "(IF8 -1 127)"},
    {"SignedInteger16", "0009 0001 8000", "(IF16 -32768)"},
    {"SignedInteger32", "000a 0001 ffffffff", "(IF32 -1)"},
    {"Index", "000b 0001 0003", "(IX 3)"},
    {"Real", "000c 0001 00018000", "(R 1.5)"},
    {"String", "000d 0001 02 6162", "(S \"ab\")"},
    {"FixedString", "000e 0002 00 01 63", "(SF \"\" \"c\")"},
    {"LongFormString", "000e 0001 ff 0002 6869", "(SF \"hi\")"},
    {"ViewportCoordinate", "000f 0001 00008000", "(VC 0.5)"},
    {"Vdc", "0010 0002 000a fff6", "(VDC 10 -10)"},
    {"ColourComponent", "0011 0001 c8", "(CCO 200)"},
    {"UnsignedInteger8", "0012 0001 ff", "(UI8 255)"},
    {"UnsignedInteger32", "0013 0001 ffffffff", "(UI32 4294967295)"},
    {"BitStreamOfTwelveBits", "0014 000c abc0", "(BS AB C0)"},
    {"ColourList", "0015 0002 03 04", "(CL 3 4)"},
    {"UnsignedInteger16", "0016 0001 ffff", "(UI16 65535)"},
    {"RegionPairs", "000b 0001 0001 0010 0004 0000 0000 000a 000a", "(IX 1) (VDC 0 0 10 10)"},
    {"LongMemberShortened", "0012 0012 000102030405060708090a0b0c0d0e0f1011",
     "(UI8 0 1 2 3 4 5 6 7 % ... 10 more values %)"},
};

// The row's name becomes the test's suffix, so it must be unique in its table and made of letters,
// digits and underscores only, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(EveryType, DataMemberTest, ::testing::ValuesIn(kMemberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps the texts in the order reported, so that one comparison with an expected list pins the
// wording, the order and the number of problems.
std::vector<std::string> messagesOf(const std::vector<cgmread::Problem>& problems) {
    std::vector<std::string> messages;
    for (const cgmread::Problem& problem : problems) messages.push_back(problem.message);
    return messages;
}

struct BrokenRecordCase {
    const char* name;
    const char* members;
    // Only the end of the message; the test puts the element's name and "data record: " in front.
    const char* problem;
};

class BrokenRecordTest : public ::testing::TestWithParam<BrokenRecordCase> {};

// The expected list has exactly one entry, so a refused record must neither set off follow-up
// problems nor disturb the reading of the elements after it.
TEST_P(BrokenRecordTest, IsAProblemOfTheElement) {
    const std::vector<cgmread::Problem> problems = cgmread::validate(attributeFile(hex(GetParam().members)));
    EXPECT_EQ(
        messagesOf(problems),
        std::vector<std::string>{std::string("APPLICATION STRUCTURE ATTRIBUTE: data record: ") + GetParam().problem});
}

// Members are numbered from 1, and type 0x0017 is 23, one past the last type listed above. A count
// of 5 with 2 bytes left is refused by the count itself. A count of 2 with 3 bytes left gets as
// far as one whole 16-bit VDC, 000a, and the message then says the record ends after 1. The nested
// record claims 9 bytes where 2 remain.
const BrokenRecordCase kBrokenRecords[] = {
    {"UnknownType", "0017 0001 00", "member 1 (type 23) is not a data type"},
    {"CountPastTheEnd", "0010 0005 0001",
     "member 1 (VDC) counts 5 values, more than the 2 bytes left in the record hold"},
    {"ReservedWithValues", "000b 0001 0001 0007 0001 00", "member 2 (RESERVED) is reserved and can hold no values"},
    {"NegativeCount", "000b ffff", "member 1 (IX) has a negative count -1"},
    {"EndsInsideValues", "0010 0002 000a 00", "member 1 (VDC) counts 2 values; the record ends after 1"},
    {"EndsInsideTypeAndCount", "000b 00", "member 1 ends inside its data type and count"},
    {"NestedRecordPastItsParent", "0001 0001 09 000b", "its length runs past the end of the element"},
};

INSTANTIATE_TEST_SUITE_P(Refused, BrokenRecordTest, ::testing::ValuesIn(kBrokenRecords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StructuredDataTest, RecordLongerThanItsElementIsAProblem) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 100, 100);
    builder.add(element::kBeginApplicationStructure, Data().string("o").string("grobject").word(0));
    // The length byte says 10 but only 6 bytes follow. record() cannot build this, since it writes
    // the true size.
    builder.add(element::kApplicationStructureAttribute, Data().string("a").byte(10).raw(hex("000b 0001 0001")));
    builder.add(element::kBeginApplicationStructureBody).add(element::kEndApplicationStructure);
    EXPECT_EQ(messagesOf(cgmread::validate(builder.endPicture().finish())),
              std::vector<std::string>{
                  "APPLICATION STRUCTURE ATTRIBUTE: data record: its length runs past the end of the element"});
}

// Records inside records, one level more than allowed: refused, not a deep
// recursion.
TEST(StructuredDataTest, NestingIsBounded) {
    // Built from the inside out, because each length depends on the finished bytes it encloses.
    // This innermost record holds a single IX member.
    Bytes members = hex("000b 0001 0001");
    // Each pass wraps the members in one more record. The attribute's own record is the outermost,
    // so a limit of 16 gives 17 records in all.
    for (int level = 0; level < cgmread::kMaximumRecordNesting; ++level) {
        Bytes outer = hex("0001 0001");
        // The long form, 255 and then a 16-bit length with the high byte first, keeps the header
        // the same at every depth. Each pass adds 7 bytes, so 16 passes grow the 6 bytes to 118.
        outer.push_back(static_cast<uint8_t>(255));
        outer.push_back(static_cast<uint8_t>(members.size() >> 8));
        outer.push_back(static_cast<uint8_t>(members.size()));
        outer.insert(outer.end(), members.begin(), members.end());
        members = outer;
    }
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 100, 100);
    builder.add(element::kBeginApplicationStructure, Data().string("o").string("grobject").word(0));
    // A record is framed like a string, so longString can write the outermost one from the same
    // bytes.
    builder.add(element::kApplicationStructureAttribute,
                Data().string("a").longString(std::string(members.begin(), members.end())));
    builder.add(element::kBeginApplicationStructureBody).add(element::kEndApplicationStructure);
    const std::vector<std::string> messages = messagesOf(cgmread::validate(builder.endPicture().finish()));
    // Stops the test here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(messages.size(), 1u);
    // Only this part of the message is pinned. The 16 is written out, so a change of
    // kMaximumRecordNesting has to be made here too.
    EXPECT_NE(messages[0].find("records nest deeper than 16 levels"), std::string::npos) << messages[0];
}

// One value more than a record may keep: refused before it is read.
TEST(StructuredDataTest, ValuesKeptAreBounded) {
    const size_t values = cgmread::kMaximumRecordValues + 1;
    // A count above 16 bits: INTEGER PRECISION 32.
    MetafileBuilder builder;
    // This must come before the record it affects. With 16 bits the largest positive count is
    // 32767, too small to pass the limit of 65536.
    builder.add(element::kIntegerPrecision, Data().word(32));
    builder.beginPicture(0, 0, 100, 100);
    builder.add(element::kBeginApplicationStructure, Data().string("o").string("grobject").word(0));
    // The type stays 16 bits wide, since it is an index and INTEGER PRECISION does not touch it;
    // the count takes 32 bits, 0x00010001 = 65537. That count is a literal and must be changed
    // together with kMaximumRecordValues.
    Bytes wide = hex("0012 0001 0001");  // UI8, 65537 of them
    // Appends one byte for each counted value, so the count agrees with the data and the limit is
    // the only ground for refusal.
    wide.resize(wide.size() + values, 7);
    // The record is 6 + 65537 = 65543 bytes long, more than a single 16-bit length can state.
    builder.add(element::kApplicationStructureAttribute,
                Data().longString("a").longString(std::string(wide.begin(), wide.end())));
    builder.add(element::kBeginApplicationStructureBody).add(element::kEndApplicationStructure);
    const std::vector<std::string> messages = messagesOf(cgmread::validate(builder.endPicture().finish()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "APPLICATION STRUCTURE ATTRIBUTE: data record: more than 65536 values in one record");
}

// Two more elements that end in a data record, here in the metafile descriptor and not in a
// picture. The record must be read from the right place after the parameters before it, which the
// full listing shows.
TEST(StructuredDataTest, FontPropertiesAndGlyphMappingCarryRecords) {
    MetafileBuilder builder;
    builder.add(element::kFontProperties, Data().word(4).word(1).raw(record(hex("0006 0001 0002")).bytes()));
    builder.add(element::kGlyphMapping,
                Data().word(1).word(4).string("I").word(1).word(2).raw(record(hex("0012 0001 41")).bytes()));
    builder.beginPicture(0, 0, 100, 100).endPicture();
    const std::vector<cgmread::Element> elements = cgmread::decodeAll(builder.finish());
    // Indexes 2 and 3 count the elements that the builder writes ahead of the first one added, so
    // they shift if its opening elements change.
    EXPECT_EQ(cgmread::listElement(elements[2]), "FONTPROP 4 1 (I 2);");
    EXPECT_EQ(cgmread::listElement(elements[3]), "GLYPHMAP 1 COMPLETECODE \"I\" 1 2 (UI8 65);");
}

// ---- the layouts of the web profiles' attributes ----------------------------

struct LayoutCase {
    const char* name;
    const char* attribute;
    const char* members;
    const char* warning;  // "" when the layout is right
};

class AttributeLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// A wrong layout is still a well-formed record: validate must stay silent, and only the semantic
// part of the strict check may speak, with one warning at most.
TEST_P(AttributeLayoutTest, IsAStrictWarning) {
    const Bytes file = attributeFile(hex(GetParam().members), GetParam().attribute);
    EXPECT_TRUE(cgmread::validate(file).empty());
    const std::vector<std::string> warnings = messagesOf(cgmread::checkStrictly(file).semantic);
    EXPECT_EQ(warnings,
              *GetParam().warning == 0 ? std::vector<std::string>{} : std::vector<std::string>{GetParam().warning});
}

// A region is a run of pairs, an IX shape and then its VDC values, and one attribute may hold
// several, as "PolygonAndEllipse" does with shapes 3 and 2. Points take two values each, so 6
// values make a polygon of 3 points and 5 cannot be paired. "PrivateAttribute" holds the same
// member as "NameAsIndex" but draws no warning, as its name has no layout to keep.
const LayoutCase kLayoutCases[] = {
    {"Rectangle", "region", "000b 0001 0001 0010 0004 0000 0000 000a 000a", ""},
    {"PolygonAndEllipse", "region",
     "000b 0001 0003 0010 0006 0000 0000 000a 0000 0000 000a 000b 0001 0002 0010 0006 0005 0005 0009 0005 0005 0008",
     ""},
    {"Polybezier", "region", "000b 0001 0004 0010 0008 0000 0000 0001 0001 0002 0001 0003 0000", ""},
    {"OddPolygon", "region", "000b 0001 0003 0010 0005 0000 0000 000a 0000 0000",
     "attribute \"region\" has a polygon of 5 VDC values"},
    {"UnknownShape", "region", "000b 0001 0005 0010 0004 0000 0000 000a 000a",
     "attribute \"region\" has the shape 5, not one of 1 to 4"},
    {"PointsWithoutShape", "region", "0010 0004 0000 0000 000a 000a",
     "attribute \"region\" is not pairs of a shape (IX) and its points (VDC)"},
    {"ViewContext", "viewcontext", "0010 0004 0000 0000 000a 000a", ""},
    {"ViewContextOfOnePoint", "viewcontext", "0010 0002 0000 0000",
     "attribute \"viewcontext\" is not two corners (VDC, 4)"},
    {"Link", "linkuri", "000e 0003 01 61 00 00", ""},
    {"LinkWithoutBehaviour", "linkuri", "000e 0002 01 61 00",
     "attribute \"linkuri\" is not a destination, a title and a behaviour (SF, 3)"},
    {"NameAsIndex", "name", "000b 0001 0001", "attribute \"name\" is not one string (SF, 1)"},
    {"PrivateAttribute", "mine", "000b 0001 0001", ""},
};

INSTANTIATE_TEST_SUITE_P(WebProfiles, AttributeLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the nesting of application structures ---------------------------------

struct NestingCase {
    const char* name;
    std::vector<cgmformat::ElementCode> structure;  // between BEGIN PICTURE BODY and END PICTURE
    std::vector<std::string> problems;
};

// Writes the codes in the order given, even where that order is wrong. Every structure gets the
// same identifier "o", which validate accepts and the reuse test at the end relies on.
Bytes nestingFile(const std::vector<cgmformat::ElementCode>& codes) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 100, 100);
    for (const cgmformat::ElementCode code : codes) {
        if (code == element::kBeginApplicationStructure) {
            builder.add(code, Data().string("o").string("grobject").word(0));
        } else if (code == element::kApplicationStructureAttribute) {
            // The record is one SF string, "A", the layout that the strict check wants for "name",
            // so the attribute is wrong at most in its place.
            builder.add(code, Data().string("name").raw(record(hex("000e 0001 01 41")).bytes()));
        } else {
            builder.add(code);
        }
    }
    // END PICTURE is written whatever the codes were, so structures left open are found there.
    return builder.endPicture().finish();
}

class StructureNestingTest : public ::testing::TestWithParam<NestingCase> {};

// Each faulty sequence must give its one problem and no echo. In "BeginAmongAttributes" the
// misplaced inner structure still counts as open, so the first body and end belong to it and the
// second pair closes the outer one.
TEST_P(StructureNestingTest, IsChecked) {
    EXPECT_EQ(messagesOf(cgmread::validate(nestingFile(GetParam().structure))), GetParam().problems);
}

constexpr cgmformat::ElementCode kBegin = element::kBeginApplicationStructure;
constexpr cgmformat::ElementCode kAttribute = element::kApplicationStructureAttribute;
constexpr cgmformat::ElementCode kBody = element::kBeginApplicationStructureBody;
constexpr cgmformat::ElementCode kEnd = element::kEndApplicationStructure;

// The first BEGIN APPLICATION STRUCTURE is at offset 34, just after BEGIN
// PICTURE BODY.
const NestingCase kNestingCases[] = {
    {"WellNested", {kBegin, kAttribute, kBody, kBegin, kBody, kEnd, kEnd}, {}},
    {"EndWithoutBegin", {kEnd}, {"END APPLICATION STRUCTURE without BEGIN APPLICATION STRUCTURE"}},
    {"AttributeAfterBody",
     {kBegin, kBody, kAttribute, kEnd},
     {"APPLICATION STRUCTURE ATTRIBUTE after BEGIN APPLICATION STRUCTURE BODY (BEGIN APPLICATION STRUCTURE at 34)"}},
    {"AttributeOutsideEveryStructure",
     {kAttribute},
     {"APPLICATION STRUCTURE ATTRIBUTE without BEGIN APPLICATION STRUCTURE"}},
    {"BodyTwice",
     {kBegin, kBody, kBody, kEnd},
     {"BEGIN APPLICATION STRUCTURE BODY again (BEGIN APPLICATION STRUCTURE at 34)"}},
    {"EndBeforeBody",
     {kBegin, kEnd},
     {"END APPLICATION STRUCTURE before BEGIN APPLICATION STRUCTURE BODY (BEGIN APPLICATION STRUCTURE at 34)"}},
    {"BeginAmongAttributes",
     {kBegin, kBegin, kBody, kEnd, kBody, kEnd},
     {"BEGIN APPLICATION STRUCTURE inside the attributes of the one at 34"}},
    {"TwoNotClosedByEndPicture",
     {kBegin, kBody, kBegin, kBody},
     {"BEGIN APPLICATION STRUCTURE at 34 and 1 more inside it have no END APPLICATION STRUCTURE before END PICTURE"}},
    {"NotClosedByEndPicture",
     {kBegin, kBody},
     {"BEGIN APPLICATION STRUCTURE at 34 has no END APPLICATION STRUCTURE before END PICTURE"}},
};

INSTANTIATE_TEST_SUITE_P(Structures, StructureNestingTest, ::testing::ValuesIn(kNestingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StructureIdTest, AReusedIdentifierIsAWarning) {
    // Two structures side by side, both closed, so the nesting is right and the shared identifier
    // is all that is left to report.
    const Bytes file = nestingFile({kBegin, kBody, kEnd, kBegin, kBody, kEnd});
    EXPECT_TRUE(cgmread::validate(file).empty());
    EXPECT_EQ(messagesOf(cgmread::checkStrictly(file).semantic),
              std::vector<std::string>{"application structure identifier \"o\" is used again (first at 34): a "
                                       "continued structure, which readers take as a second object"});
}

}  // namespace
}  // namespace cgmtest
