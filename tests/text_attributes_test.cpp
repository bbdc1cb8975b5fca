// The text attribute handler element by element, and font selection.
#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "format/start_state.h"
#include "plugin/handlers/text_attributes.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

using Attrs = std::array<int32_t, 9>;  // bold, italic, 2..5, family, pitch, charSet

// The attribute words of the font every target starts with.
constexpr Attrs startFontAttrs() {
    // The braces zero all nine words, so only the family, pitch and charSet words get a start
    // value; bold, italic and words 2 to 5 stay 0. The start font's record therefore ends in 00 00
    // 00 00 00 00 03 01 01.
    Attrs attrs{};
    attrs[cgm::start::kFontFamilyWord] = cgm::start::kFontFamily;
    attrs[cgm::start::kFontPitchWord] = cgm::start::kFontPitch;
    attrs[cgm::start::kFontCharSetWord] = cgm::start::kFontCharSet;
    return attrs;
}
constexpr Attrs kStartFontAttrs = startFontAttrs();
// The sum is an 8-byte pointer, the 132-byte key and a 4-byte index: 8 + 132 + 4 = 144. It holds
// for 64-bit builds, and cacheEntryAllocations() looks for this exact size in the host's log, so a
// change to the cache entry must be followed here.
constexpr size_t kFontCacheEntryBytes = 144;  // next, 132-byte key, index

// Clears the whole record before filling it, so the bytes behind the name's NUL are zero unless a
// test dirties them. The name is copied with strcpy and needs room for its NUL: at most 31
// characters. Tests that want all 32 bytes used pass an empty name and fill the field themselves.
FontSpec makeFont(const char* name, const Attrs& attrs = {}, uint8_t extraFill = 0) {
    FontSpec font;
    std::memset(&font, 0, sizeof font);
    std::strcpy(font.name, name);
    std::memcpy(font.attrs, attrs.data(), sizeof font.attrs);
    std::memset(font.extra, extraFill, sizeof font.extra);
    return font;
}

// The 32-byte name field of the font description record.
std::string nameField(const std::string& name) {
    // The resize pads a short name with zeros up to 32 bytes and would cut a longer one, so the
    // result is 64 hex digits whatever the name.
    Bytes field(name.begin(), name.end());
    field.resize(32, 0);
    return toHex(field);
}

class TextAttributesTest : public TargetTest {
protected:
    // An object that matches what a fresh target has written: it writes
    // nothing but the first CHARACTER ORIENTATION.
    static Object<TextAttributes> neutral() {
        // The remaining parameters stay zero: angle 0, path 0, alignment 0/0 and no font. Width 0
        // means that no expansion factor is worked out. Colour bytes of FF and height -1 equal
        // what the target holds before anything is written.
        Object<TextAttributes> object(OBJ_TEXT_ATTR);
        std::memset(object.params.colour.bytes, 0xFF, 4);
        object.params.height = -1;
        return object;
    }

    // Opens the target and writes the first orientation, angle 0.
    void openPrimed() {
        // After this the angle cache holds 0 and the orientation element is out of the way, so a
        // test sees just the elements its own changes cause.
        open();
        Object<TextAttributes> first = neutral();
        ASSERT_EQ(put(first.get()), 1);
    }

    // Takes the object by non-const reference because the handler writes the normalised angle back
    // into it; a second call with the same object starts from that value.
    std::string writtenHex(Object<TextAttributes>& object, int expectedResult = 1) {
        return toHex(written(object.get(), expectedResult));
    }
};

// ---- orientation ------------------------------------------------------------

struct OrientationCase {
    // Angles are in tenths of a degree, and the words are sine and cosine times 1000: up is (-sin,
    // cos), base is (cos, sin). For 900 that gives up x -1000 (FC 18) and base y 1000 (03 E8).
    int32_t angle;
    int32_t normalised;
    std::string words;  // up x, up y, base x, base y
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing case would be reported as raw bytes.
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << "angle " << c.angle; }

class OrientationTest : public TextAttributesTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(OrientationTest, FirstObjectWritesTheOrientationWordsAndNormalisesTheAngle) {
    // Plain open(), not openPrimed(): after priming with angle 0 the cases 0, 3600 and 7200 would
    // write nothing.
    open();
    Object<TextAttributes> object = neutral();
    object.params.angle = GetParam().angle;
    EXPECT_EQ(writtenHex(object), toHex(hex("52 08 " + GetParam().words)));
    EXPECT_EQ(object.params.angle, GetParam().normalised) << "the angle goes back normalised";
    EXPECT_EQ(target->textAngle, GetParam().normalised);
}

// Normalising keeps the sign of the remainder by 3600: 4500 becomes 900 and -4500 becomes -900,
// not 2700. The words fit adding a half and then cutting toward zero, which is uneven for
// negatives: cos 180 degrees gives -1000 + 0.5 = -999.5, so -999 (FC 19), and at 3599 the sine
// gives -1.745 + 0.5, so -1 (FF FF). Up x is the rounded sine negated, hence 999 (03 E7) at 2700.
// A change of rounding mode would break these cases.
INSTANTIATE_TEST_SUITE_P(
    Angles, OrientationTest,
    ::testing::Values(
        OrientationCase{0, 0, "00 00 03 E8 03 E8 00 00"}, OrientationCase{3600, 0, "00 00 03 E8 03 E8 00 00"},
        OrientationCase{7200, 0, "00 00 03 E8 03 E8 00 00"}, OrientationCase{900, 900, "FC 18 00 00 00 00 03 E8"},
        OrientationCase{4500, 900, "FC 18 00 00 00 00 03 E8"}, OrientationCase{450, 450, "FD 3D 02 C3 02 C3 02 C3"},
        OrientationCase{1350, 1350, "FD 3D FD 3E FD 3E 02 C3"}, OrientationCase{1800, 1800, "00 00 FC 19 FC 19 00 00"},
        OrientationCase{2700, 2700, "03 E7 00 00 00 00 FC 19"}, OrientationCase{-900, -900, "03 E7 00 00 00 00 FC 19"},
        OrientationCase{-4500, -900, "03 E7 00 00 00 00 FC 19"}, OrientationCase{1, 1, "FF FE 03 E8 03 E8 00 02"},
        OrientationCase{3599, 3599, "00 01 03 E8 03 E8 FF FF"}));

TEST_F(TextAttributesTest, SameAngleWritesNothingAndEquivalentAngleWritesAgain) {
    open();
    Object<TextAttributes> object = neutral();
    object.params.angle = 2700;
    EXPECT_EQ(writtenHex(object), "52 08 03 E7 00 00 00 00 FC 19");
    EXPECT_EQ(writtenHex(object), "");
    // The same direction as 2700, and the same eight data bytes, but normalising does not fold
    // negative angles into 0 to 3599, so 2700 and -900 differ in the cache.
    object.params.angle = -900;
    EXPECT_EQ(writtenHex(object), "52 08 03 E7 00 00 00 00 FC 19") << "the cache compares normalised angles";
    object.params.angle = -4500;  // -900 once normalised
    EXPECT_EQ(writtenHex(object), "");
}

// ---- expansion and height ---------------------------------------------------

struct ExpansionCase {
    int32_t width;
    int32_t height;
    // Spaces and bars only split the bytes into elements for the reader; the test runs the text
    // through hex() and toHex() so that both sides compare in one form.
    std::string bytes;
};

void PrintTo(const ExpansionCase& c, std::ostream* os) { *os << "width " << c.width << ", height " << c.height; }

class ExpansionTest : public TextAttributesTest, public ::testing::WithParamInterface<ExpansionCase> {};

TEST_P(ExpansionTest, WritesTheFactorWordsThenTheHeight) {
    openPrimed();
    Object<TextAttributes> object = neutral();
    object.params.width = GetParam().width;
    object.params.height = GetParam().height;
    EXPECT_EQ(writtenHex(object), toHex(hex(GetParam().bytes)));
}

// The factor is width / height, written as a 16-bit whole part and a 16-bit fraction cut to whole
// steps: 0.7 * 65536 = 45875.2, so B3 33. Both values are divided as unsigned numbers, so -1
// counts as 4294967295. Only the low 16 bits of the whole part are kept: 70000 is 0x11170 and
// gives 11 70. The factor is compared with the cached one before writing, and 10 / 10 equals the
// initial 1.0.
INSTANTIATE_TEST_SUITE_P(
    Ratios, ExpansionTest,
    ::testing::Values(ExpansionCase{10, 10, "51 E2 00 0A"},                     // 1.0: what a fresh target holds
                      ExpansionCase{5, 10, "51 84 00 00 80 00 | 51 E2 00 0A"},  // 0.5
                      ExpansionCase{4, 3, "51 84 00 01 55 55 | 51 E2 00 03"},   // 1.333...
                      ExpansionCase{7, 10, "51 84 00 00 B3 33 | 51 E2 00 0A"},  // 0.7
                      ExpansionCase{0, 10, "51 E2 00 0A"},                      // no width: no factor
                      ExpansionCase{5, 0, "51 E2 00 00"},                       // no height: no factor
                      ExpansionCase{1, -1, "51 84 00 00 00 00"},                // 1 / 4294967295; height unchanged
                      ExpansionCase{-1, 1, "51 84 FF FF 00 00 | 51 E2 00 01"},  // 4294967295: low 16 bits
                      ExpansionCase{70000, 1, "51 84 11 70 00 00 | 51 E2 00 01"}));

TEST_F(TextAttributesTest, ZeroHeightKeepsTheCachedExpansion) {
    openPrimed();
    Object<TextAttributes> object = neutral();
    object.params.width = 5;
    object.params.height = 10;
    EXPECT_EQ(writtenHex(object), "51 84 00 00 80 00 51 E2 00 0A");
    // A zero height skips the division altogether, so the cached 0.5 survives, while the height
    // itself is still a change and is written.
    object.params.height = 0;
    EXPECT_EQ(writtenHex(object), "51 E2 00 00");
    EXPECT_EQ(target->charExpansion, 0.5);
    // 6 / 12 is again 0.5, which shows that the cache compares the ratio and not width and height
    // separately.
    object.params.width = 6;
    object.params.height = 12;
    EXPECT_EQ(writtenHex(object), "51 E2 00 0C") << "the same ratio is not written again";
}

// ---- path and alignment -------------------------------------------------------

struct CodeCase {
    // One code as the host passes it and the low byte of the word expected for it; the high byte
    // is 0 in every case.
    int32_t hostCode;
    int32_t written;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << "host code " << c.hostCode; }

class PathTest : public TextAttributesTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(PathTest, MapsTheHostCode) {
    openPrimed();
    Object<TextAttributes> object = neutral();
    object.params.path = GetParam().hostCode + 100;  // another code first, so that every case writes
    put(object.get());
    object.params.path = GetParam().hostCode;
    const std::string word = toHex(Bytes{0, static_cast<uint8_t>(GetParam().written)});
    EXPECT_EQ(writtenHex(object), "52 22 " + word);
    EXPECT_EQ(target->textPath, GetParam().hostCode) << "the cache holds the host code";
}

// Codes 0 to 3 go through unchanged and the others here become 0. Because the cache holds the host
// code, two codes that map to one word still count as a change: in the case for 4, the test goes
// from 104 to 4, both outside 0 to 3, and the element is written again.
INSTANTIATE_TEST_SUITE_P(Codes, PathTest,
                         ::testing::Values(CodeCase{0, 0}, CodeCase{1, 1}, CodeCase{2, 2}, CodeCase{3, 3},
                                           CodeCase{4, 0}, CodeCase{-1, 0}, CodeCase{255, 0}));

struct AlignmentCase {
    int32_t alignH;
    int32_t alignV;
    std::string words;  // horizontal, vertical
};

void PrintTo(const AlignmentCase& c, std::ostream* os) { *os << "alignH " << c.alignH << ", alignV " << c.alignV; }

class AlignmentTest : public TextAttributesTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(AlignmentTest, MapsBothHostCodesAndWritesZeroContinuousAlignment) {
    openPrimed();
    Object<TextAttributes> object = neutral();
    // No case uses 99, so the second put differs from the cache each time. Without this step the
    // 0/0 case would match a fresh target and write nothing.
    object.params.alignH = 99;
    object.params.alignV = 99;
    put(object.get());
    object.params.alignH = GetParam().alignH;
    object.params.alignV = GetParam().alignV;
    EXPECT_EQ(writtenHex(object), toHex(hex("52 4C " + GetParam().words + " 00 00 00 00 00 00 00 00")));
}

// Horizontal codes are not passed straight through: 2 becomes 3, and 3 and 4 both become 2.
// Vertical codes 0 to 5 keep their value. Values outside the known range become 0 on both axes.
// The twelve data bytes are the two code words followed by two 4-byte continuous alignments, all
// zero.
INSTANTIATE_TEST_SUITE_P(Codes, AlignmentTest,
                         ::testing::Values(AlignmentCase{0, 0, "00 00 00 00"}, AlignmentCase{1, 0, "00 01 00 00"},
                                           AlignmentCase{2, 0, "00 03 00 00"}, AlignmentCase{3, 0, "00 02 00 00"},
                                           AlignmentCase{4, 0, "00 02 00 00"}, AlignmentCase{5, 0, "00 00 00 00"},
                                           AlignmentCase{-1, 0, "00 00 00 00"}, AlignmentCase{0, 1, "00 00 00 01"},
                                           AlignmentCase{0, 2, "00 00 00 02"}, AlignmentCase{0, 3, "00 00 00 03"},
                                           AlignmentCase{0, 4, "00 00 00 04"}, AlignmentCase{0, 5, "00 00 00 05"},
                                           AlignmentCase{0, 6, "00 00 00 00"}, AlignmentCase{0, -2, "00 00 00 00"},
                                           AlignmentCase{4, 5, "00 02 00 05"}));

TEST_F(TextAttributesTest, EitherAlignmentCodeChangingWritesTheElement) {
    openPrimed();
    Object<TextAttributes> object = neutral();
    object.params.alignH = 3;
    EXPECT_EQ(writtenHex(object), "52 4C 00 02 00 00 00 00 00 00 00 00 00 00");
    // The host code changes from 3 to 4 but the mapped word does not, so the same bytes appear
    // again: the comparison is made on host codes, before mapping.
    object.params.alignH = 4;
    EXPECT_EQ(writtenHex(object), "52 4C 00 02 00 00 00 00 00 00 00 00 00 00") << "codes 3 and 4 are both centre";
    object.params.alignV = 4;
    EXPECT_EQ(writtenHex(object), "52 4C 00 02 00 04 00 00 00 00 00 00 00 00");
    EXPECT_EQ(writtenHex(object), "");
}

// ---- the whole object ----------------------------------------------------------

TEST_F(TextAttributesTest, FreshTargetWritesOnlyOrientationForAnObjectMatchingItsCaches) {
    open();
    Object<TextAttributes> object = neutral();
    EXPECT_EQ(writtenHex(object), "52 08 00 00 03 E8 03 E8 00 00");
    // Width was 0 until now, which switched the factor off. With both values nonzero the ratio is
    // worked out, and it differs from the cached 1.0 even though it is written as zero.
    object.params.width = 1;  // 1 / 4294967295
    EXPECT_EQ(writtenHex(object), "51 84 00 00 00 00");
}

TEST_F(TextAttributesTest, EveryAttributeInElementOrder) {
    open();
    Object<TextAttributes> object(OBJ_TEXT_ATTR);
    object.params.colour = ColourSpec{{5, 0, 0, 0}};
    object.params.angle = 900;
    object.params.width = 5;
    object.params.height = 10;
    object.params.path = 2;
    object.params.alignH = 1;
    object.params.alignV = 1;
    // The whole-name rule for Times gives 9 and the bold flag adds 2, so the index element carries
    // 11 (00 0B).
    const FontSpec font = makeFont("Times", {1, 0, 0, 0, 0, 0, 0, 2, 0});
    object.params.font = &font;
    // The colour element has one data byte, so a zero pad byte is due to bring the next header to
    // an even offset. It is written with the next element, which is why 00 stands in front of 52
    // 08. In the font record 00 2A is 42: one leading byte, 32 name bytes and 9 attribute bytes.
    EXPECT_EQ(writtenHex(object),
              toHex(hex("51 C1 05 | 00 52 08 FC 18 00 00 00 00 03 E8 | 51 84 00 00 80 00 | 51 E2 00 0A"
                        "| 52 22 00 02 | 52 4C 00 01 00 01 00 00 00 00 00 00 00 00 | 51 42 00 0B"
                        "| 70 5F 00 2A 05" +
                        nameField("Times") + "01 00 00 00 00 00 00 02 00")));
}

TEST_F(TextAttributesTest, FailedWriteEndsTheObjectWithTheCachesLastWritten) {
    openPrimed();
    // Fills the rest of the buffer by hand and sets the count to match, so the very first element
    // of the next object cannot be added without handing the pending bytes to the host.
    std::memset(target->buffer + target->bufferUsed, 0, static_cast<size_t>(20480 - target->bufferUsed));
    target->bufferUsed = 20480;  // the next element needs a hand-over
    host.failWritesFrom = 1;
    Object<TextAttributes> object = neutral();
    object.params.height = 12;
    object.params.path = 1;
    // Orientation comes before height and path in the element order, so it is the one that meets
    // the refused write. The handler normalises 4500 to 900 in the object before it writes, which
    // is why the object changes although the call fails.
    object.params.angle = 4500;
    EXPECT_EQ(put(object.get()), 0);
    EXPECT_EQ(object.params.angle, 900);
    EXPECT_EQ(target->textAngle, 0) << "stored once its element is in";
    EXPECT_EQ(target->charHeight, -1) << "attributes after the failure are not examined";
    EXPECT_EQ(target->bufferUsed, 20480);
    // Zero ends the refusals. The same object can then be sent again: the caches were left at the
    // last written values, so the angle, height and path still count as changes.
    host.failWritesFrom = 0;
    EXPECT_EQ(put(object.get()), 1);
    EXPECT_EQ(target->textAngle, 900);
    EXPECT_EQ(target->charHeight, 12);
}

// ---- font selection -------------------------------------------------------------

struct FontIndexCase {
    const char* name;
    Attrs attrs;
    // Indexes come in groups of four starting at 1, 5, 9 and 13. Within a group italic adds 1 and
    // bold adds 2, so Helvetica with both is 5 + 1 + 2 = 8.
    int32_t index;
};

void PrintTo(const FontIndexCase& c, std::ostream* os) {
    *os << '"' << c.name << "\" bold " << c.attrs[0] << " italic " << c.attrs[1] << " family " << c.attrs[6]
        << " pitch " << c.attrs[7] << " charSet " << c.attrs[8];
}

class ChooseFontIndexTest : public TextAttributesTest, public ::testing::WithParamInterface<FontIndexCase> {};

// The cases fix the order of the rules. A whole, case-sensitive match on Courier, Helvetica, Times
// or Symbol comes first, then charSet 3 picks the Symbol group, then pitch 2 picks Helvetica for
// family 2 and Times for other families; what is left gets Courier. A replacement name from the
// host goes through the same rules with the host's own attributes: Garamond becomes Times-Roman,
// which is no whole-name match, so pitch 2 with family 1 leads to 9.
TEST_P(ChooseFontIndexTest, FirstMatchingRuleThenItalicAndBold) {
    host.fontReplacements = {{"Arial", "Helvetica"}, {"Garamond", "Times-Roman"}, {"Dingbats", "Symbol"}};
    open();
    const FontSpec font = makeFont(GetParam().name, GetParam().attrs);
    EXPECT_EQ(cgm::chooseFontIndex(target, &font), GetParam().index);
    // The host is asked about the name in every case, even when the name itself matches a rule,
    // and its last logged call carries the original name, not the replacement.
    EXPECT_EQ(host.calls.back(), std::string("mapFontName ") + GetParam().name + " (no map)");
}

// attrs: bold, italic, 2..5, family, pitch, charSet
INSTANTIATE_TEST_SUITE_P(
    Rules, ChooseFontIndexTest,
    ::testing::Values(FontIndexCase{"Courier", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
                      FontIndexCase{"Courier", {0, 1, 0, 0, 0, 0, 0, 0, 0}, 2},
                      FontIndexCase{"Courier", {1, 0, 0, 0, 0, 0, 0, 0, 0}, 3},
                      FontIndexCase{"Courier", {700, -1, 0, 0, 0, 0, 0, 0, 0}, 4},  // any nonzero flag
                      FontIndexCase{"Courier", {0, 0, 0, 0, 0, 0, 2, 2, 3}, 1},     // the name wins over charSet
                      FontIndexCase{"Helvetica", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 5},
                      FontIndexCase{"Helvetica", {1, 1, 0, 0, 0, 0, 0, 0, 3}, 8},
                      FontIndexCase{"Times", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 9},
                      FontIndexCase{"Times", {0, 1, 0, 0, 0, 0, 0, 0, 0}, 10},
                      FontIndexCase{"Times", {1, 0, 0, 0, 0, 0, 0, 0, 0}, 11},
                      FontIndexCase{"Times", {1, 1, 0, 0, 0, 0, 0, 0, 0}, 12},
                      FontIndexCase{"Symbol", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 13},
                      FontIndexCase{"Symbol", {1, 0, 0, 0, 0, 0, 0, 0, 0}, 15},
                      FontIndexCase{"Wingdings", {0, 1, 0, 0, 0, 0, 2, 2, 3}, 14},   // charSet before pitch
                      FontIndexCase{"Futura", {1, 1, 0, 0, 0, 0, 2, 2, 0}, 8},       // proportional sans-serif
                      FontIndexCase{"Futura", {0, 0, 0, 0, 0, 0, 1, 2, 0}, 9},       // proportional, not sans-serif
                      FontIndexCase{"Futura", {0, 0, 0, 0, 0, 0, 2, 1, 0}, 1},       // fixed pitch
                      FontIndexCase{"Times-Roman", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},  // whole names only
                      FontIndexCase{"Helvetica-Bold", {0, 0, 0, 0, 0, 0, 2, 2, 0}, 5},
                      FontIndexCase{"courier", {0, 0, 0, 0, 0, 0, 0, 2, 0}, 9},  // with case
                      FontIndexCase{"", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
                      FontIndexCase{"Arial", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 5},  // the replacement's name rule
                      FontIndexCase{"Arial", {0, 1, 0, 0, 0, 0, 0, 0, 0}, 6},
                      FontIndexCase{"Garamond", {0, 0, 0, 0, 0, 0, 1, 2, 0}, 9},  // replacement matches no name rule
                      FontIndexCase{"Dingbats", {1, 1, 0, 0, 0, 0, 0, 0, 0}, 16}));

TEST_F(TextAttributesTest, FontMapGetsTheOpenMapAndANameOfAtMost32Characters) {
    const std::vector<char> source = {0, 0, 0, 0, 'm', 'a', 'p', 0};
    // Set before open(), and the vector lives to the end of the test, so the pointer stays good
    // for as long as the target may use it. With a source present the logged call no longer ends
    // in "(no map)".
    picture.fontMapSource = source.data();
    open();
    FontSpec font = makeFont("");
    std::memset(font.name, 'N', sizeof font.name);  // no NUL in the name field
    // Pitch 2 alone would lead to the Times group; charSet 3 is tested earlier and gives 13.
    font.attrs[7] = 2;
    font.attrs[8] = 3;
    EXPECT_EQ(cgm::chooseFontIndex(target, &font), 13);
    EXPECT_EQ(host.calls.back(), "mapFontName " + std::string(32, 'N'));
}

class FontChangeTest : public TextAttributesTest {
protected:
    // Priming here means that select() returns nothing but font bytes.
    void SetUp() override { openPrimed(); }

    // The object only points to the font during the call. The target keeps a copy of its own in
    // currentFont, so a test may alter its record afterwards and have the next call compared with
    // the old contents.
    std::string select(const FontSpec& font) {
        Object<TextAttributes> object = neutral();
        object.params.font = &font;
        return writtenHex(object);
    }

    std::string fontRecord(const std::string& name, const std::string& attrBytes) {
        return toHex(hex("70 5F 00 2A 05" + nameField(name) + attrBytes));
    }

    // Counts log lines by the allocation's size, so it relies on no other cleared allocation of
    // 144 bytes being made in these tests.
    int cacheEntryAllocations() const {
        return host.callCount("allocateCleared 1 " + std::to_string(kFontCacheEntryBytes));
    }
};

TEST_F(FontChangeTest, NewFontWritesIndexAndRecordWithLowAttributeBytes) {
    // Words 2, 4 and 5 do not fit in a byte: 0x102 gives 02, -4 gives FC and 0x1FF gives FF. The
    // name rule and the bold flag make index 5 + 2 = 7.
    const FontSpec font = makeFont("Helvetica", {1, 0, 0x102, 3, -4, 0x1FF, 2, 2, 0});
    EXPECT_EQ(select(font), "51 42 00 07 " + fontRecord("Helvetica", "01 00 02 03 FC FF 02 02 00"));
    EXPECT_EQ(target->fontIndex, 7);
    EXPECT_STREQ(target->currentFont.name, "Helvetica");
}

TEST_F(FontChangeTest, CurrentFontWritesNothing) {
    const FontSpec courier = makeFont(cgm::start::kFontName, kStartFontAttrs);
    EXPECT_EQ(select(courier), "") << "every target starts with this Courier";
    // The comparison with the current font comes before any look-up, so an unchanged font costs no
    // call to the host.
    EXPECT_EQ(host.callCount("mapFontName"), 0);
    Object<TextAttributes> object = neutral();
    EXPECT_EQ(writtenHex(object), "") << "no font: no change";
}

TEST_F(FontChangeTest, ChangeThatKeepsTheIndexWritesOnlyTheRecord) {
    Attrs attrs = kStartFontAttrs;  // the start font with word 3 changed
    // Word 3 plays no part in choosing the index, which stays 1, so the index element is left out;
    // it does count as a font change, so the record is written.
    attrs[3] = 9;
    EXPECT_EQ(select(makeFont("Courier", attrs)), fontRecord("Courier", "00 00 00 09 00 00 03 01 01"));
    EXPECT_EQ(target->fontIndex, 1);
}

TEST_F(FontChangeTest, RecordNameHoldsNothingPastTheNul) {
    // This name matches no whole-name rule, so pitch 2 and family 2 choose 5. The style words
    // inside the name have no effect on the index; only the two flag words do.
    FontSpec font = makeFont("Helvetica-BoldOblique", {0, 0, 0, 0, 0, 0, 2, 2, 0});
    ASSERT_EQ(select(font), "51 42 00 05 " + fontRecord("Helvetica-BoldOblique", "00 00 00 00 00 00 02 02 00"));
    // The host reuses its record: a shorter name over the longer one, and
    // its own bytes behind the NUL.
    std::strcpy(font.name, "Times");
    // "Times" and its NUL take bytes 0 to 5. Bytes 6 to 15 now hold AA and 16 to 20 still hold
    // "lique" from the longer name, so the record must be built from the characters before the
    // NUL, not by copying the field.
    std::memset(font.name + 6, 0xAA, 10);
    font.attrs[7] = 2;
    font.attrs[6] = 0;
    EXPECT_EQ(select(font), "51 42 00 09 " + fontRecord("Times", "00 00 00 00 00 00 00 02 00"));
    EXPECT_EQ(toHex(Bytes(target->currentFont.name, target->currentFont.name + 32)), nameField("Times"));
}

TEST_F(FontChangeTest, NameOf32CharactersFillsTheField) {
    FontSpec font = makeFont("");
    // All attributes are 0 and no rule matches, so the index is 1, as already selected, and only
    // the record appears. The second call shows that a name without a NUL also compares equal to
    // its stored copy.
    std::memset(font.name, 'W', sizeof font.name);
    EXPECT_EQ(select(font), fontRecord(std::string(32, 'W'), "00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(select(font), "");
}

TEST_F(FontChangeTest, ExtraBytesDoNotChangeTheFontButKeyTheCache) {
    const FontSpec first = makeFont("Futura", {0, 0, 0, 0, 0, 0, 2, 2, 0}, 0x11);
    const FontSpec sameFontOtherExtra = makeFont("Futura", {0, 0, 0, 0, 0, 0, 2, 2, 0}, 0x22);
    const FontSpec other = makeFont("Times");
    ASSERT_NE(select(first), "");
    EXPECT_EQ(select(sameFontOtherExtra), "") << "extra plays no part in the font-change test";
    EXPECT_EQ(host.callCount("mapFontName"), 1);

    // Going through Times makes the return to Futura a font change, so the cache is consulted. Its
    // Futura entry was made with extra bytes of 11, the key now has 22, and the third look-up and
    // entry follow.
    ASSERT_NE(select(other), "");
    EXPECT_EQ(select(sameFontOtherExtra), "51 42 00 05 " + fontRecord("Futura", "00 00 00 00 00 00 02 02 00"));
    EXPECT_EQ(host.callCount("mapFontName"), 3) << "another extra is another cache key";
    EXPECT_EQ(cacheEntryAllocations(), 3);
}

TEST_F(FontChangeTest, ReturningToAKnownFontUsesTheCache) {
    const FontSpec futura = makeFont("Futura", {1, 0, 0, 0, 0, 0, 2, 2, 0});
    const FontSpec times = makeFont("Times");
    const std::string toFutura = "51 42 00 07 " + fontRecord("Futura", "01 00 00 00 00 00 02 02 00");
    EXPECT_EQ(select(futura), toFutura);
    EXPECT_EQ(select(times), "51 42 00 09 " + fontRecord("Times", "00 00 00 00 00 00 00 00 00"));
    // The stream has no memory of earlier fonts, so index and record are written again in full;
    // what the cache saves is the call to the host.
    EXPECT_EQ(select(futura), toFutura);
    EXPECT_EQ(host.callCount("mapFontName"), 2) << "no second look-up for a font met before";
    EXPECT_EQ(cacheEntryAllocations(), 2) << "and no second entry";
}

TEST_F(FontChangeTest, BytesPastTheNameNulDoNotMakeANewCacheKey) {
    FontSpec futura = makeFont("Futura");
    const FontSpec times = makeFont("Times");
    select(futura);
    select(times);
    // "Futura" ends with its NUL at byte 6, so bytes 7 to 14 are behind it. A key made from the
    // raw field would miss the entry and raise the count to 3.
    std::memset(futura.name + 7, 0x5A, 8);
    select(futura);
    EXPECT_EQ(host.callCount("mapFontName"), 2);
}

TEST_F(FontChangeTest, ReplacementChoosesTheIndexWhileTheRecordKeepsTheHostName) {
    host.fontReplacements = {{"Arial", "Helvetica"}};
    // The replacement Helvetica gives 5 and italic adds 1. Only the index depends on the
    // replacement; the stored font keeps "Arial", so a later comparison is made against the name
    // the host sends.
    const FontSpec arial = makeFont("Arial", {0, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(select(arial), "51 42 00 06 " + fontRecord("Arial", "00 01 00 00 00 00 00 00 00"));
    EXPECT_STREQ(target->currentFont.name, "Arial");
}

TEST_F(FontChangeTest, FailedCacheAllocationStillUsesTheChosenIndex) {
    const FontSpec times = makeFont("Times");
    const FontSpec courier = makeFont("Courier");
    // Picks the very next allocation, which is the cache entry for Times. The font is still chosen
    // and written, because the cache is only a shortcut.
    host.failBlockAllocation = host.allocations + 1;
    EXPECT_EQ(select(times), "51 42 00 09 " + fontRecord("Times", "00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(target->fontCache, nullptr);
    // This Courier has all-zero attributes and so differs from the start font too; selecting it
    // makes the second Times a real change that has to be looked up again.
    select(courier);
    select(times);
    EXPECT_EQ(host.callCount("mapFontName Times"), 2) << "nothing was cached for Times";
}

}  // namespace
}  // namespace cgmtest
