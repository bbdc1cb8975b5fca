// Line, fill and edge attributes: the mapping tables, the difference rules
// against the caches, the in-place changes and the private records.
#include <cstring>
#include <ostream>
#include <string>

#include "tests/support/draw_objects.h"

namespace cgmtest {
namespace {

// Objects equal to what a fresh target's caches hold in index mode.
LineAttributes restingLine() {
    // Fields not set here stay 0, which is also what the caches hold for the two extra values. If
    // the start state of a target changes, this has to follow, or tests that expect one element
    // will see several.
    LineAttributes line{};
    line.type = 1;
    line.width = -1;
    line.colour = kUnwrittenColour;
    return line;
}

// Style 2 with pattern 0 and an invisible edge match a new target. The three colours use the
// marker for a colour not written yet, so no colour element appears until a test sets one.
FillAttributes restingFill() {
    FillAttributes fill{};
    fill.edgeType = 1;
    fill.edgeWidth = -1;
    fill.edgeColour = kUnwrittenColour;
    fill.style = 2;
    fill.colour = kUnwrittenColour;
    fill.altColour = kUnwrittenColour;
    return fill;
}

class AttributeTest : public ObjectTest {
protected:
    // The handler gets these objects by pointer and may change them. Such changes stay for the
    // next put in the same test, and some tests check them.
    Object<LineAttributes> line{OBJ_LINE_ATTR};
    Object<FillAttributes> fill{OBJ_FILL_ATTR};

    void SetUp() override {
        line.params = restingLine();
        fill.params = restingFill();
        open();
    }
    // Each call puts the object and returns only the bytes it added. The caches move on with it,
    // so the order of calls within a test matters.
    std::string lineBytes() { return toHex(written(line.get())); }
    std::string fillBytes() { return toHex(written(fill.get())); }
};

// ---- mapping tables --------------------------------------------------------

struct LineTypeCase {
    int32_t code;
    std::string lineType;
    std::string edgeType;
};
// GoogleTest finds this by argument type and uses it to show the host code when a case fails.
void PrintTo(const LineTypeCase& c, std::ostream* os) { *os << "host code " << c.code; }

class LineTypeMappingTest : public AttributeTest, public ::testing::WithParamInterface<LineTypeCase> {};

TEST_P(LineTypeMappingTest, LineAndEdgeShareTheMapping) {
    line.params.type = 9999;  // a code outside the list, so that every listed code is a change
    fill.params.edgeType = 9999;
    // The unlisted code itself falls back to type 1 but is cached as 9999. Without this step, host
    // code 1 would equal the fresh cache and write nothing.
    ASSERT_EQ(lineBytes(), "50 42 00 01");
    ASSERT_EQ(fillBytes(), "53 62 00 01");
    line.params.type = GetParam().code;
    fill.params.edgeType = GetParam().code;
    EXPECT_EQ(lineBytes(), toHex(hex(GetParam().lineType)));
    EXPECT_EQ(fillBytes(), toHex(hex(GetParam().edgeType)));
}

// Codes 1 to 5 map to themselves and 6 shares type 4. The others listed, negative, zero or too
// large, fall back to type 1.
INSTANTIATE_TEST_SUITE_P(
    HostCodes, LineTypeMappingTest,
    ::testing::Values(LineTypeCase{-5, "50 42 00 01", "53 62 00 01"}, LineTypeCase{0, "50 42 00 01", "53 62 00 01"},
                      LineTypeCase{1, "50 42 00 01", "53 62 00 01"}, LineTypeCase{2, "50 42 00 02", "53 62 00 02"},
                      LineTypeCase{3, "50 42 00 03", "53 62 00 03"}, LineTypeCase{4, "50 42 00 04", "53 62 00 04"},
                      LineTypeCase{5, "50 42 00 05", "53 62 00 05"}, LineTypeCase{6, "50 42 00 04", "53 62 00 04"},
                      LineTypeCase{7, "50 42 00 01", "53 62 00 01"}, LineTypeCase{1000, "50 42 00 01", "53 62 00 01"}));

struct FillCase {
    int32_t code;
    std::string expected;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << "host code " << c.code; }

class FillStyleMappingTest : public AttributeTest, public ::testing::WithParamInterface<FillCase> {};

// A new pattern makes every code a change, the code of a fresh target's
// cache (2) included: INTERIOR STYLE, then HATCH INDEX and the kind-0 record
// with the host code and the pattern where the mapping calls for them.
TEST_P(FillStyleMappingTest, InteriorHatchAndRecord) {
    fill.params.style = GetParam().code;
    // A value with two different bytes, so that the record shows both the place and the byte order
    // of the pattern: 12 34.
    fill.params.pattern = 0x1234;
    EXPECT_EQ(fillBytes(), toHex(hex(GetParam().expected)));
}

// Codes 0, 1, 2 and 5 need no record. The others get one because the mapping loses detail: 12 and
// 15 both become hatch 6, and only the record tells them apart. In 70 45 00 00 07 12 34 the five
// data bytes are the kind 00, the code 00 07 and the pattern 12 34. The code keeps its low 16
// bits, so -1 appears as FF FF and 1000 as 03 E8.
INSTANTIATE_TEST_SUITE_P(HostCodes, FillStyleMappingTest,
                         ::testing::Values(FillCase{0, "52 C2 00 04"}, FillCase{1, "52 C2 00 01"},
                                           FillCase{2, "52 C2 00 00"},
                                           FillCase{3, "52 C2 00 01 | 70 45 00 00 03 12 34"},
                                           FillCase{4, "52 C2 00 01 | 70 45 00 00 04 12 34"},
                                           FillCase{5, "52 C2 00 01"},
                                           FillCase{6, "52 C2 00 01 | 70 45 00 00 06 12 34"},
                                           FillCase{7, "52 C2 00 03 | 53 02 00 01 | 70 45 00 00 07 12 34"},
                                           FillCase{8, "52 C2 00 03 | 53 02 00 02 | 70 45 00 00 08 12 34"},
                                           FillCase{9, "52 C2 00 03 | 53 02 00 03 | 70 45 00 00 09 12 34"},
                                           FillCase{10, "52 C2 00 03 | 53 02 00 04 | 70 45 00 00 0A 12 34"},
                                           FillCase{11, "52 C2 00 03 | 53 02 00 05 | 70 45 00 00 0B 12 34"},
                                           FillCase{12, "52 C2 00 03 | 53 02 00 06 | 70 45 00 00 0C 12 34"},
                                           FillCase{13, "52 C2 00 03 | 53 02 00 05 | 70 45 00 00 0D 12 34"},
                                           FillCase{14, "52 C2 00 03 | 53 02 00 05 | 70 45 00 00 0E 12 34"},
                                           FillCase{15, "52 C2 00 03 | 53 02 00 06 | 70 45 00 00 0F 12 34"},
                                           FillCase{16, "52 C2 00 03 | 53 02 00 06 | 70 45 00 00 10 12 34"},
                                           FillCase{17, "52 C2 00 03 | 53 02 00 06 | 70 45 00 00 11 12 34"},
                                           FillCase{18, "52 C2 00 03 | 53 02 00 06 | 70 45 00 00 12 12 34"},
                                           FillCase{19, "52 C2 00 03 | 53 02 00 05 | 70 45 00 00 13 12 34"},
                                           FillCase{20, "52 C2 00 03 | 53 02 00 05 | 70 45 00 00 14 12 34"},
                                           FillCase{21, "52 C2 00 03 | 53 02 00 06 | 70 45 00 00 15 12 34"},
                                           FillCase{22, "52 C2 00 03 | 53 02 00 06 | 70 45 00 00 16 12 34"},
                                           FillCase{23, "52 C2 00 03 | 53 02 00 06 | 70 45 00 00 17 12 34"},
                                           FillCase{24, "52 C2 00 03 | 53 02 00 06 | 70 45 00 00 18 12 34"},
                                           FillCase{25, "52 C2 00 01 | 70 45 00 00 19 12 34"},
                                           FillCase{26, "52 C2 00 03 | 53 02 00 01 | 70 45 00 00 1A 12 34"},
                                           FillCase{27, "52 C2 00 03 | 53 02 00 01 | 70 45 00 00 1B 12 34"},
                                           FillCase{28, "52 C2 00 03 | 53 02 00 05 | 70 45 00 00 1C 12 34"},
                                           FillCase{29, "52 C2 00 01 | 70 45 00 00 1D 12 34"},
                                           FillCase{-1, "52 C2 00 01 | 70 45 00 FF FF 12 34"},
                                           FillCase{1000, "52 C2 00 01 | 70 45 00 03 E8 12 34"}));

// ---- line attributes -------------------------------------------------------

TEST_F(AttributeTest, LineEqualToCachesWritesNothing) { EXPECT_EQ(lineBytes(), ""); }

TEST_F(AttributeTest, LineWritesChangedAttributesInOrder) {
    // The values follow the field order of the struct: type, width and colour come first, the
    // fifth is auxA and the last is auxB.
    line.params = {2, 3, colourIndex(5), 0, 1, {0, 0}, 2};
    // Elements start on an even byte. The colour has a single data byte, so a 00 is needed before
    // the next header. That filler is written with the following element and not at the end of the
    // odd one, which is why some expected strings begin with 00.
    EXPECT_EQ(lineBytes(), toHex(hex("50 42 00 02 | 50 62 00 03 | 50 81 05 | 00 70 45 01 00 01 00 02")));
    EXPECT_EQ(toHex(written(line.get())), "") << "the same object again";
}

TEST_F(AttributeTest, LineColourAloneWritesOnlyLineColour) {
    line.params.colour = colourIndex(5);
    EXPECT_EQ(lineBytes(), "50 81 05");
}

TEST_F(AttributeTest, HostCodeZeroDiffersFromCachedOne) {
    // Code 0 gives the same line type as the cached 1, yet the element is written because the host
    // codes differ.
    line.params.type = 0;
    EXPECT_EQ(lineBytes(), "50 42 00 01");
}

// The cache holds host codes, so codes with the same line type still count
// as changes.
TEST_F(AttributeTest, CodesWithTheSameLineTypeRewriteIt) {
    for (int32_t code : {0, 1, 0}) {
        line.params.type = code;
        EXPECT_EQ(lineBytes(), "50 42 00 01") << code;
    }
    for (int32_t code : {4, 6, 4}) {
        line.params.type = code;
        EXPECT_EQ(lineBytes(), "50 42 00 04") << code;
    }
}

TEST_F(AttributeTest, LineWidthAndExtrasKeepLow16Bits) {
    line.params.width = 70000;
    line.params.auxA = 65537;
    line.params.auxB = -2;
    // 70000 is 0x11170 and keeps 11 70, 65537 is 0x10001 and keeps 00 01, and -2 becomes FF FE.
    EXPECT_EQ(lineBytes(), "50 62 11 70 70 45 01 00 01 FF FE");
}

TEST_F(AttributeTest, EitherExtraValueWritesThePair) {
    line.params.auxB = 9;
    EXPECT_EQ(lineBytes(), "70 45 01 00 00 00 09");
    line.params.auxA = 8;
    // auxB is still 9 and unchanged, but the record always carries both values. The leading 00
    // evens out the five data bytes of the record before it.
    EXPECT_EQ(lineBytes(), "00 70 45 01 00 08 00 09");
}

// ---- fill and edge attributes ----------------------------------------------

TEST_F(AttributeTest, FillEqualToCachesWritesNothing) { EXPECT_EQ(fillBytes(), ""); }

TEST_F(AttributeTest, FillWritesChangedAttributesInOrder) {
    fill.params.style = 7;
    fill.params.colour = colourIndex(5);
    fill.params.edgeType = 2;
    fill.params.edgeWidth = 3;
    fill.params.edgeColour = colourIndex(6);
    fill.params.edgeVisible = 1;
    // The order is interior style, hatch, record, fill colour, then edge type, width, colour and
    // visibility. Each 00 after a bar fills up an element with an odd number of data bytes, such
    // as the record with five or a colour with one.
    EXPECT_EQ(fillBytes(), toHex(hex("52 C2 00 03 | 53 02 00 01 | 70 45 00 00 07 00 00 | 00 52 E1 05"
                                     "| 00 53 62 00 02 | 53 82 00 03 | 53 A1 06 | 00 53 C2 00 01")));
    EXPECT_EQ(fillBytes(), "") << "the same object again";
}

TEST_F(AttributeTest, PatternChangeAloneRewritesInteriorStyle) {
    fill.params.pattern = 4;
    // Style 2 has no record, so the new pattern cannot be seen in the output. It is cached all the
    // same, and the repeat on the next line writes nothing.
    EXPECT_EQ(fillBytes(), "52 C2 00 00");
    EXPECT_EQ(fillBytes(), "");
    fill.params.style = 8;
    EXPECT_EQ(fillBytes(), "52 C2 00 03 53 02 00 02 70 45 00 00 08 00 04");
    fill.params.pattern = 5;
    // The style is 8 as before. The pattern shares its cache with the style, so interior style and
    // hatch are written again along with the record that holds the new value.
    EXPECT_EQ(fillBytes(), "00 52 C2 00 03 53 02 00 02 70 45 00 00 08 00 05");
}

// Code 5 takes its colour from altColour, in the object too, and leaves code
// 1 in the cache: every code-5 object writes INTERIOR STYLE again.
TEST_F(AttributeTest, FillCodeFiveTakesAltColourEveryTime) {
    fill.params.style = 5;
    fill.params.colour = colourIndex(3);
    fill.params.altColour = colourIndex(9);
    EXPECT_EQ(fillBytes(), "52 C2 00 01 52 E1 09");
    // The handler copies altColour over the object's own colour, so the caller finds 9 where it
    // had put 3.
    EXPECT_EQ(toHex(Bytes(fill.params.colour.bytes, fill.params.colour.bytes + 4)), "09 00 00 00");

    // Puts back the value the handler replaced. The next put overwrites it with 9 again, and since
    // 9 is cached, only the interior style is written.
    fill.params.colour = colourIndex(3);
    EXPECT_EQ(fillBytes(), "00 52 C2 00 01") << "the colour is 9 again, which is cached";
    EXPECT_EQ(fill.params.colour.bytes[0], 9);

    fill.params.altColour = colourIndex(10);
    EXPECT_EQ(fillBytes(), "52 C2 00 01 52 E1 0A");

    // The code-5 put before this left code 1 and colour 10 in the caches, so a real code-1 object
    // with those values has nothing to write.
    fill.params.style = 1;
    fill.params.colour = colourIndex(10);
    EXPECT_EQ(fillBytes(), "") << "code 1 with the same pattern matches the cache";
}

TEST_F(AttributeTest, EdgeCodeZeroSwitchesTheEdgeOff) {
    fill.params.edgeVisible = 1;
    EXPECT_EQ(fillBytes(), "53 C2 00 01");
    fill.params.edgeType = 0;
    // The change to code 0 writes edge type 1 and also clears the object's visibility. The cached
    // visibility was 1, so the cleared value counts as a change and goes out as 00 00.
    EXPECT_EQ(fillBytes(), "53 62 00 01 53 C2 00 00");
    EXPECT_EQ(fill.params.edgeVisible, 0);
    // With code 0 already cached, the object's own visibility counts.
    fill.params.edgeVisible = 1;
    EXPECT_EQ(fillBytes(), "53 C2 00 01");
    EXPECT_EQ(fill.params.edgeVisible, 1);
}

TEST_F(AttributeTest, EdgeVisibilityComparesRawValues) {
    fill.params.edgeVisible = 1;
    EXPECT_EQ(fillBytes(), "53 C2 00 01");
    fill.params.edgeVisible = 2;
    // 1 and 2 both mean visible and give the same bytes, but the cache holds the raw value, so
    // going from one to the other writes the element again.
    EXPECT_EQ(fillBytes(), "53 C2 00 01");
    fill.params.edgeVisible = 0;
    EXPECT_EQ(fillBytes(), "53 C2 00 00");
}

TEST_F(AttributeTest, EdgeWidthKeepsLow16Bits) {
    fill.params.edgeWidth = 70000;
    EXPECT_EQ(fillBytes(), "53 82 11 70");
}

// ---- failures --------------------------------------------------------------

// The cache takes the new value before its element is written; the first
// failure ends the handler.
TEST_F(AttributeTest, FailedLineWriteKeepsTheValueLastWritten) {
    // With the buffer full, the next element needs a flush first, and the following call makes
    // that write fail. The element therefore never gets into the buffer.
    fillBuffer();
    failNextWrite();
    line.params.type = 2;
    line.params.width = 5;
    EXPECT_EQ(put(line.get()), 0);
    // After the refusal the cache still holds the old type, and the width was not reached. Sending
    // the same object again therefore finds both different and writes both.
    EXPECT_EQ(target->lineType, 1);
    EXPECT_EQ(target->lineWidth, -1);
    EXPECT_EQ(toHex(written(line.get())), "50 42 00 02 50 62 00 05") << "the retry writes the type too";
}

TEST_F(AttributeTest, FailedFillWriteKeepsTheValueLastWritten) {
    fillBuffer();
    failNextWrite();
    fill.params.style = 7;
    fill.params.edgeWidth = 5;
    EXPECT_EQ(put(fill.get()), 0);
    EXPECT_EQ(target->fillStyle, 2);
    // The edge width comes after the style in the handler, so it is not tried once the style has
    // failed.
    EXPECT_EQ(target->edgeWidth, -1);
}

// INTERIOR STYLE, HATCH INDEX and the kind-0 record share one cache: they go
// in together, so a refusal between them cannot leave the hatch unwritten.
TEST_F(AttributeTest, FillStyleElementsReachTheBufferTogether) {
    // Zeroes the part of the buffer that is skipped by moving bufferUsed, so that no undefined
    // bytes are sent when the buffer is written out.
    std::memset(target->buffer + target->bufferUsed, 0, static_cast<size_t>(20474 - target->bufferUsed));
    target->bufferUsed = 20474;  // INTERIOR STYLE would fit, HATCH INDEX would not
    failNextWrite();
    fill.params.style = 7;
    EXPECT_EQ(put(fill.get()), 0);
    // Interior style takes 4 bytes, hatch 4 and the record 7, so the group would end at 20474 + 15
    // = 20489. The position has not moved, which shows that none of the three went in on its own.
    EXPECT_EQ(target->bufferUsed, 20474);
    // The style cache was left unchanged by the refusal, so the retry writes the complete group.
    EXPECT_EQ(toHex(written(fill.get())), "52 C2 00 03 53 02 00 01 70 45 00 00 07 00 00");
}

TEST_F(AttributeTest, FailedColourWriteEndsTheFillHandler) {
    fillBuffer();
    failNextWrite();
    fill.params.colour = colourIndex(4);
    fill.params.edgeWidth = 5;
    EXPECT_EQ(put(fill.get()), 0);
    // The edge attributes follow the fill colour, so the width must still be the cached -1. It is
    // written when the object is sent again.
    EXPECT_EQ(target->edgeWidth, -1);
}

}  // namespace
}  // namespace cgmtest
