// check --profile: a clean web-profile file passes, each file that breaks
// one rule is reported for that rule alone (a problem where the profile
// texts confirm the rule, a warning where they do not), and the real
// samples are reported for what they break.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "reader/profile_checks.h"
#include "reader/strict_checks.h"
#include "reader/validator.h"
#include "tests/support/metafile_builder.h"
#include "tests/support/test_files.h"

namespace cgmtest {
namespace {

using cgmread::Profile;

// Type codes of a structured data record: Record writes a code, then how many values of that type
// follow, then the values.
constexpr int kFixedString = 14;
constexpr int kIndex = 11;
constexpr int kVdc = 16;

// Items are key:value pairs, here each in its own quotes with commas between. A case that drops
// one of these five keys gets a message for that key, so the clean text has to carry all five.
const std::string kWebDescription =
    "\"ProfileId:WebCGM\",\"ProfileEd:2.1\",\"ColourClass:colour\",\"Source:tests\",\"Date:20260101\"";
// Serves two ways: as the right claim in the ATA case, and as the wrong one in a web-profile case,
// which then expects messages on both ProfileId and ProfileEd.
const std::string kAtaDescription =
    "\"ProfileId:ATA GRAPHICS.GREXCHANGE\",\"ProfileEd:2.8\",\"ColourClass:colour\",\"Source:tests\","
    "\"Date:20260101\"";
const std::string kS1000dDescription =
    "\"ProfileId:S1000D\",\"ProfileEd:4.1\",\"ColourClass:colour\",\"Source:tests\",\"Date:20260101\"";

// A data record of string-like members.
class Record {
public:
    // Appends one run of strings and returns the record, so that runs can be chained. The three
    // linkuri texts become 14, 3, then the three strings.
    Record& strings(const std::vector<std::string>& texts) {
        members_.word(kFixedString).word(static_cast<int>(texts.size()));
        for (const std::string& text : texts) members_.string(text);
        return *this;
    }
    // Appends two runs: one index that names the kind of shape, then the coordinates.
    // Record().shape(1, {0, 0, 100, 100}) gives the words 11, 1, 1, 16, 4, 0, 0, 100, 100.
    Record& shape(int kind, const std::vector<int>& values) {
        members_.word(kIndex).word(1).word(kind).word(kVdc).word(static_cast<int>(values.size()));
        for (int value : values) members_.word(value);
        return *this;
    }
    Data parameter(const std::string& name) const {
        Data data;
        // The record goes in as a string: a length byte, then the bytes. One length byte can say
        // at most 254 in this format (255 opens the long form), so records built here have to stay
        // that short.
        data.string(name).byte(static_cast<int>(members_.bytes().size())).raw(members_.bytes());
        return data;
    }

private:
    // The runs without the length in front of them, since the length is known only once the record
    // is complete.
    Data members_;
};

// Writes one attribute of the structure opened last. It has to come after beginStructure and
// before that structure's body begins.
void attribute(MetafileBuilder& b, const std::string& name, const Record& record) {
    b.add(element::kApplicationStructureAttribute, record.parameter(name));
}

// Writes the opening element alone. The caller still owes the attributes, BEGIN APPLICATION
// STRUCTURE BODY, the content and the matching END APPLICATION STRUCTURE.
void beginStructure(MetafileBuilder& b, const std::string& id, const std::string& type) {
    b.add(element::kBeginApplicationStructure, Data().string(id).string(type).word(0));
}

// The clean file draws its text this way because a plain TEXT element would bring a warning under
// the web profile. The box of 100 by 20 comes first, then the position, the final flag and the
// string.
void restrictedText(MetafileBuilder& b) {
    b.add(element::kRestrictedText, Data().word(100).word(20).point(10, 10).word(1).string("A"));
}

using Edit = std::function<void(MetafileBuilder&)>;

// What a case changes in the clean file.
struct FileShape {
    // Goes into BEGIN METAFILE. The S1000D rules want an ICN here that equals the file's own name,
    // so two of those cases replace it.
    std::string name = "built";
    // Application structures are version-4 elements, so a lower number turns each kind of
    // structure element in the file into a problem.
    int version = 4;
    std::string description = kWebDescription;
    int elementSet = 6;  // METAFILE ELEMENT LIST's set; -1: no list
    std::string font = "Helvetica";
    // Also the identifier that the reuse case gives to a second, nested grobject to make a
    // duplicate.
    std::string objectId = "hot1";
    bool layerName = true;
    // An empty Edit adds nothing: profileFile tests the three edits before it calls them.
    Edit objectAttributes;  // more attributes of the grobject
    Edit objectBody;        // more in the grobject's body
    Edit pictureBody;       // more in the picture body
    // Further pictures repeat the same content with the same identifiers, so 2 brings duplicate
    // identifiers as well as the picture count problem.
    int pictures = 1;
};

// A layer holding a grobject with a name, a region, a link and a tooltip,
// over a RESTRICTED TEXT: what a web-profile writer makes.
Bytes profileFile(const FileShape& shape) {
    MetafileBuilder b(shape.name, shape.version);
    b.add(element::kMetafileDescription, Data().string(shape.description));
    // The list has one entry, a pair: -1 says that the number after it is a set and not an element
    // of some class. Set 6 covers the structure elements, set 1 does not.
    if (shape.elementSet >= 0) b.add(element::kMetafileElementList, Data().word(1).word(-1).word(shape.elementSet));
    b.add(element::kFontList, Data().string(shape.font));
    for (int picture = 0; picture < shape.pictures; ++picture) {
        b.beginPicture(0, 0, 1000, 1000);
        beginStructure(b, "layer1", "layer");
        if (shape.layerName) attribute(b, "layername", Record().strings({"Parts"}));
        b.add(element::kBeginApplicationStructureBody);
        beginStructure(b, shape.objectId, "grobject");
        attribute(b, "name", Record().strings({"bolt"}));
        attribute(b, "region", Record().shape(1, {0, 0, 100, 100}));
        attribute(b, "linkuri", Record().strings({"parts.xml#bolt", "Bolt", "_self"}));
        attribute(b, "screentip", Record().strings({"Bolt M6"}));
        // Extra attributes have to be written here, before the body begins. They add to the four
        // above, so a case that writes a bad region leaves the good one in place.
        if (shape.objectAttributes) shape.objectAttributes(b);
        b.add(element::kBeginApplicationStructureBody);
        restrictedText(b);
        // Still inside the grobject, so a structure that this edit opens has the grobject as its
        // parent. The nesting cases depend on that.
        if (shape.objectBody) shape.objectBody(b);
        // The first END closes the grobject, the second the layer.
        b.add(element::kEndApplicationStructure);
        b.add(element::kEndApplicationStructure);
        // Both structures are closed by now, so what this edit adds belongs to the picture and to
        // no structure.
        if (shape.pictureBody) shape.pictureBody(b);
        b.endPicture();
    }
    return b.finish();
}

// A structure of one attribute and an empty body.
Edit nested(const std::string& id, const std::string& type, const std::string& attributeName = "",
            const Record& record = Record()) {
    // Captures by copy, the record included: the edit runs later in profileFile, when the
    // temporaries passed to nested are gone.
    return [=](MetafileBuilder& b) {
        beginStructure(b, id, type);
        if (!attributeName.empty()) attribute(b, attributeName, record);
        b.add(element::kBeginApplicationStructureBody);
        b.add(element::kEndApplicationStructure);
    };
}

// Keeps the texts and their order and drops the offsets. An offset is therefore compared only
// where a message quotes one, as in "first at 190".
std::vector<std::string> messages(const std::vector<cgmread::Problem>& problems) {
    std::vector<std::string> texts;
    for (const cgmread::Problem& problem : problems) texts.push_back(problem.message);
    return texts;
}

// One change to the clean file and the complete report expected for it. The lists are compared
// whole and in order, so a message from a second rule fails the case too.
struct RuleCase {
    const char* rule;
    Profile profile;
    std::function<void(FileShape&)> change;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
    // The file name without its extension, which the S1000D rule compares with the name in BEGIN
    // METAFILE. The three S1000D cases set it.
    std::string baseName = "";
};

// Lets the test framework print a failing case by its rule.
std::ostream& operator<<(std::ostream& out, const RuleCase& c) { return out << c.rule; }

// Has to stand above kRuleCases, which copies it while it is being built: objects at namespace
// scope in one source file are initialised in the order of their definitions.
const std::string kIcn = "ICN-S1000DBIKE-AAA-D000000-0-U8025-00502-A-04-1";

// The offsets 146 and 190 in the messages are where the clean file opens layer1 and hot1. Between
// them lie BEGIN APPLICATION STRUCTURE (18 bytes with its header and padding), the layername
// attribute (24) and BEGIN APPLICATION STRUCTURE BODY (2), and 146 + 44 = 190. A change to what
// profileFile or FileShape puts ahead of these structures moves both numbers.
const std::vector<RuleCase> kRuleCases = {
    {"clean", Profile::WebCgm, [](FileShape&) {}, {}, {}},
    {"version below the elements",
     Profile::WebCgm,
     [](FileShape& f) { f.version = 3; },
     {"BEGIN APPLICATION STRUCTURE is a version-4 element, but METAFILE VERSION is 3",
      "APPLICATION STRUCTURE ATTRIBUTE is a version-4 element, but METAFILE VERSION is 3",
      "BEGIN APPLICATION STRUCTURE BODY is a version-4 element, but METAFILE VERSION is 3",
      "END APPLICATION STRUCTURE is a version-4 element, but METAFILE VERSION is 3"},
     {}},
    {"version out of range",
     Profile::WebCgm,
     [](FileShape& f) { f.version = 5; },
     {"METAFILE VERSION 5 is not 1 to 4"},
     {}},
    {"element list of version 1 elements",
     Profile::WebCgm,
     [](FileShape& f) { f.elementSet = 1; },
     {},
     {"BEGIN APPLICATION STRUCTURE is not covered by METAFILE ELEMENT LIST",
      "APPLICATION STRUCTURE ATTRIBUTE is not covered by METAFILE ELEMENT LIST",
      "BEGIN APPLICATION STRUCTURE BODY is not covered by METAFILE ELEMENT LIST",
      "END APPLICATION STRUCTURE is not covered by METAFILE ELEMENT LIST"}},
    {"no element list", Profile::WebCgm, [](FileShape& f) { f.elementSet = -1; }, {}, {"no METAFILE ELEMENT LIST"}},
    {"description without the profile's items",
     Profile::WebCgm,
     [](FileShape& f) { f.description = "drawn by hand"; },
     {"METAFILE DESCRIPTION has no ProfileId item", "METAFILE DESCRIPTION has no ProfileEd item",
      "METAFILE DESCRIPTION has no ColourClass item"},
     {"METAFILE DESCRIPTION has no Source item", "METAFILE DESCRIPTION has no Date item"}},
    {"description of another profile",
     Profile::WebCgm,
     [](FileShape& f) { f.description = kAtaDescription; },
     {"METAFILE DESCRIPTION claims ProfileId \"ATA GRAPHICS.GREXCHANGE\", not \"WebCGM\""},
     {"METAFILE DESCRIPTION claims ProfileEd \"2.8\", an edition not known"}},
    {"description keys in other cases, values unknown",
     Profile::WebCgm,
     [](FileShape& f) { f.description = "ProfileID:WebCGM ProfileED:2.1 ColourClass:sepia Date:yesterday"; },
     {},
     {"METAFILE DESCRIPTION has ColourClass \"sepia\", not monochrome, greyscale or colour",
      "METAFILE DESCRIPTION has no Source item", "METAFILE DESCRIPTION has the Date \"yesterday\", not YYYYMMDD"}},
    {"two pictures",
     Profile::WebCgm,
     [](FileShape& f) { f.pictures = 2; },
     {"2 pictures, and the profile allows exactly one",
      "application structure identifier \"layer1\" is not unique (first at 146)",
      "application structure identifier \"hot1\" is not unique (first at 190)"},
     {}},
    {"a segment",
     Profile::WebCgm,
     [](FileShape& f) { f.pictureBody = [](MetafileBuilder& b) { b.add(element::kBeginSegment, Data().word(1)); }; },
     {"BEGIN SEGMENT is not permitted in the profile: segments are prohibited"},
     {}},
    {"TEXT",
     Profile::WebCgm,
     [](FileShape& f) {
         f.pictureBody = [](MetafileBuilder& b) { b.add(element::kText, Data().point(1, 1).word(1).string("T")); };
     },
     {},
     {"TEXT is not permitted in the profile: text is written as RESTRICTED TEXT, fitted to its box"}},
    {"TEXT and a link in ATA",
     Profile::Ata,
     [](FileShape& f) {
         // With the ATA description in place, the claim itself is in order and adds no message to
         // the one under test.
         f.description = kAtaDescription;
         f.objectAttributes = {};
         // TEXT brings no message under this profile, though the web profile warns of it. The
         // problem expected is for the linkuri that profileFile gives the grobject.
         f.pictureBody = [](MetafileBuilder& b) { b.add(element::kText, Data().point(1, 1).word(1).string("T")); };
     },
     {"the profile carries no links (linkuri)"},
     {}},
    {"a font not of the core set",
     Profile::WebCgm,
     [](FileShape& f) { f.font = "Arial"; },
     {},
     {"FONT LIST names \"Arial\", not one of the 13 core fonts"}},
    {"a private structure type",
     Profile::WebCgm,
     [](FileShape& f) { f.objectBody = nested("h2", "hotspot"); },
     {"application structure \"h2\" has the type \"hotspot\", not layer, grobject, para, subpara or grnode"},
     {}},
    {"a private attribute",
     Profile::WebCgm,
     [](FileShape& f) {
         // The record is a well-formed single string, so the attribute's name is all there is to
         // report.
         f.objectAttributes = [](MetafileBuilder& b) { attribute(b, "colour", Record().strings({"red"})); };
     },
     {"application structure attribute \"colour\" is not one of the profile's"},
     {}},
    {"an attribute its type does not carry",
     Profile::WebCgm,
     [](FileShape& f) { f.objectBody = nested("g1", "grnode", "name", Record().strings({"group"})); },
     {"a grnode carries no attribute \"name\""},
     {}},
    {"a region of the wrong layout",
     Profile::WebCgm,
     [](FileShape& f) {
         // Kind 3 with four values is refused, while the clean file's kind 1 with the same number
         // of values passes.
         f.objectAttributes = [](MetafileBuilder& b) { attribute(b, "region", Record().shape(3, {0, 0, 5, 5})); };
     },
     {"attribute \"region\" has a polygon of 4 VDC values"},
     {}},
    {"a content attribute of two strings",
     Profile::WebCgm,
     [](FileShape& f) {
         // A para may carry content, so the rule on attributes per type stays silent and the count
         // of strings is what gets reported.
         f.objectBody = nested("p1", "para", "content", Record().strings({"a", "b"}));
     },
     {},
     {"attribute \"content\" is not one string (SF, 1)"}},
    {"a reused identifier",
     Profile::WebCgm,
     [](FileShape& f) { f.objectBody = nested("hot1", "grobject"); },
     {"application structure identifier \"hot1\" is not unique (first at 190)"},
     {}},
    {"an identifier a link cannot address",
     Profile::WebCgm,
     [](FileShape& f) { f.objectId = "hot.1"; },
     {"application structure identifier \"hot.1\" holds a character of the link fragment syntax (. ( ) , # % or a "
      "space)"},
     {}},
    {"an identifier starting with a digit",
     Profile::WebCgm,
     [](FileShape& f) { f.objectId = "1hot"; },
     {},
     {"application structure identifier \"1hot\" is not a letter or _ followed by letters, digits, _ and -"}},
    {"a layer in a grobject",
     Profile::WebCgm,
     [](FileShape& f) { f.objectBody = nested("l2", "layer", "layername", Record().strings({"inner"})); },
     {},
     {"a layer inside a grobject: layers are top level only"}},
    {"a subpara in a grobject",
     Profile::WebCgm,
     [](FileShape& f) { f.objectBody = nested("s1", "subpara"); },
     {},
     {"a subpara inside a grobject"}},
    {"a layer without a name",
     Profile::WebCgm,
     [](FileShape& f) { f.layerName = false; },
     {},
     {"a layer without a layername attribute"}},
    {"S1000D with its ICN",
     Profile::S1000d,
     [](FileShape& f) {
         // The name equals this case's baseName and the description claims S1000D, so both lists
         // stay empty. The next case leaves the name out and gets the ICN problem.
         f.name = kIcn;
         f.description = kS1000dDescription;
     },
     {},
     {},
     kIcn},
    {"S1000D without an ICN",
     Profile::S1000d,
     [](FileShape& f) { f.description = kS1000dDescription; },
     {"BEGIN METAFILE names \"built\", not an ICN (\"ICN-...\")"},
     {},
     kIcn},
    {"S1000D with another file's ICN",
     Profile::S1000d,
     [](FileShape& f) {
         // The name is a proper ICN, so the check gets past its form and fails on the comparison
         // with baseName.
         f.name = kIcn;
         f.description = kS1000dDescription;
     },
     {"BEGIN METAFILE names the ICN \"" + kIcn + "\", but the file is \"ICN-OTHER\""},
     {},
     "ICN-OTHER"},
};

class ProfileRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ProfileRuleTest, ReportsTheRuleBroken) {
    FileShape shape;
    // Starts from a fresh clean shape, so no case sees what another one changed.
    GetParam().change(shape);
    const cgmread::ProfileReport report =
        cgmread::checkProfile(profileFile(shape), GetParam().profile, GetParam().baseName);
    EXPECT_EQ(messages(report.problems), GetParam().problems);
    EXPECT_EQ(messages(report.warnings), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileRuleTest, ::testing::ValuesIn(kRuleCases));

// The fixture itself is sound: what the rules find is the profile's alone.
TEST(ProfileFixture, IsWellFormedAndStrictlyClean) {
    const Bytes file = profileFile(FileShape());
    // If the clean file were malformed, the rule cases would be testing the profile rules on a
    // file that breaks others. Both checkers have to find nothing in it.
    EXPECT_TRUE(cgmread::validate(file).empty());
    const cgmread::StrictReport strict = cgmread::checkStrictly(file);
    EXPECT_TRUE(strict.interchange.empty());
    EXPECT_TRUE(strict.semantic.empty());
}

TEST(ProfileNames, AreTheOptionsValues) {
    EXPECT_EQ(cgmread::findProfile("webcgm"), Profile::WebCgm);
    EXPECT_EQ(cgmread::findProfile("s1000d"), Profile::S1000d);
    EXPECT_EQ(cgmread::findProfile("ata"), Profile::Ata);
    // The lookup minds upper and lower case: the spelling used in ProfileId is not an option
    // value.
    EXPECT_FALSE(cgmread::findProfile("WebCGM"));
}

// ---- real samples -------------------------------------------------------------

struct SampleCase {
    // Path below the samples directory. Its stem also becomes the base name given to checkProfile,
    // so an S1000D sample has to keep its ICN as file name.
    const char* sample;
    Profile profile;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
};

std::ostream& operator<<(std::ostream& out, const SampleCase& c) { return out << c.sample; }

// The item is present with an empty value, which is reported as a bad value and not as a missing
// item. Stands above kSampleCases, which copies it.
const std::string kEmptyColourClass = "METAFILE DESCRIPTION has ColourClass \"\", not monochrome, greyscale or colour";

// Warnings are listed in the order of the report, and that order varies with the file: the missing
// Source comes before the font in items.cgm and after the fonts in techdraw.cgm.
const std::vector<SampleCase> kSampleCases = {
    // The bike ICNs leave ColourClass empty and name fonts by other names
    // than the core set's.
    {"s1000d/ICN-S1000DBIKE-AAA-D000000-0-U8025-00502-A-04-1.CGM",
     Profile::S1000d,
     {},
     {kEmptyColourClass, "FONT LIST names \"HELVETICA\", not one of the 13 core fonts"}},
    {"s1000d/ICN-S1000DBIKE-AAA-DA24000-0-C0419-12345-A-04-1.CGM",
     Profile::S1000d,
     {},
     {kEmptyColourClass, "FONT LIST names \"Arial\", not one of the 13 core fonts"}},
    // Claimed for S1000D, the file is no web-profile file.
    {"s1000d/ICN-S1000DBIKE-AAA-D000000-0-U8025-00502-A-04-1.CGM",
     Profile::WebCgm,
     {"METAFILE DESCRIPTION claims ProfileId \"S1000D\", not \"WebCGM\""},
     {"METAFILE DESCRIPTION claims ProfileEd \"2.3\", an edition not known", kEmptyColourClass,
      "FONT LIST names \"HELVETICA\", not one of the 13 core fonts"}},
    // Two grobjects share an identifier, which ATA does not confirm as wrong.
    {"ata/col_disassembly.cgm",
     Profile::Ata,
     {},
     {"METAFILE DESCRIPTION has no Date item",
      "application structure identifier \"DETL_B_1\" is not unique (first at 28932)"}},
    {"ata/items.cgm",
     Profile::Ata,
     {},
     {"METAFILE DESCRIPTION has no Source item", "METAFILE DESCRIPTION has no Date item",
      "FONT LIST names \"OCRB\", not one of the 13 core fonts"}},
    // A description of an older ATA edition, without the keyword items.
    {"ata/techdraw.cgm",
     Profile::Ata,
     {"METAFILE DESCRIPTION has no ProfileId item", "METAFILE DESCRIPTION has no ProfileEd item",
      "METAFILE DESCRIPTION has no ColourClass item"},
     {"FONT LIST names \"NOT_USED\", not one of the 13 core fonts",
      "FONT LIST names \"HelveticaOblique\", not one of the 13 core fonts", "METAFILE DESCRIPTION has no Source item",
      "METAFILE DESCRIPTION has no Date item"}},
};

class ProfileSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(ProfileSampleTest, ReportsWhatTheSampleBreaks) {
    // CGMTARGET_TEST_DATA comes from the build and names the test data directory.
    const std::filesystem::path path = std::filesystem::path(CGMTARGET_TEST_DATA) / "samples" / GetParam().sample;
    const cgmread::ProfileReport report =
        cgmread::checkProfile(readTestFile(path), GetParam().profile, path.stem().string());
    EXPECT_EQ(messages(report.problems), GetParam().problems);
    EXPECT_EQ(messages(report.warnings), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(Samples, ProfileSampleTest, ::testing::ValuesIn(kSampleCases));

}  // namespace
}  // namespace cgmtest
