// Marker attributes: the marker type table with its private record, the
// code-0 size rule, the choice of the colour word and the difference rules.
#include <ostream>
#include <string>

#include "tests/support/draw_objects.h"

namespace cgmtest {
namespace {

// Each test edits one marker object, puts it to the target and compares the resulting bytes in
// hex; some also look at the target's caches or at the object itself afterwards. The target writes
// type, size or colour only where it differs from the value last written, so an expected string
// depends on the puts made earlier in the same test. The fixture starts with object and caches
// equal, which lets a test that changes one field expect that field's element alone.
class MarkerTest : public ObjectTest {
protected:
    Object<MarkerAttributes> marker{OBJ_MARKER_ATTR};

    // An object equal to what a fresh target's caches hold in index mode.
    void SetUp() override {
        marker.params = startMarkerAttributes();
        marker.params.edgeColour = kUnwrittenColour;
        marker.params.altColour = kUnwrittenColour;
        open();
    }
    std::string markerBytes() { return toHex(written(marker.get())); }
    // The values stay in the object, and the put itself may set size to 0, so a test that repeats
    // a size has to pass it again.
    std::string markerBytes(int32_t type, int32_t size) {
        marker.params.type = type;
        marker.params.size = size;
        return markerBytes();
    }
};

struct MarkerTypeCase {
    int32_t code;
    std::string expected;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of its type.
void PrintTo(const MarkerTypeCase& c, std::ostream* os) { *os << "host code " << c.code; }

class MarkerTypeMappingTest : public MarkerTest, public ::testing::WithParamInterface<MarkerTypeCase> {};

// 5000 is 13 88 in the private record. The record's 3 data bytes need the pad 00 before the size
// element. Size 7 is then already cached, so the second put shows a size only for code 0, which
// clears it.
TEST_P(MarkerTypeMappingTest, TypeAndRecord) {
    // A code outside the list first, so that every listed code is a change.
    ASSERT_EQ(markerBytes(5000, 7), "50 C2 00 03 70 43 02 13 88 00 50 E2 00 07");
    EXPECT_EQ(markerBytes(GetParam().code, 7), toHex(hex(GetParam().expected)));
}

// Codes outside the list fall back to type 3 and keep their low 16 bits in the record: 70000 is
// 0x11170, so 11 70 is stored. Codes 14, 15 and 17 share a type with another code and carry a
// record as well.
INSTANTIATE_TEST_SUITE_P(HostCodes, MarkerTypeMappingTest,
                         ::testing::Values(MarkerTypeCase{0, "50 C2 00 01 | 50 E2 00 00"},
                                           MarkerTypeCase{14, "50 C2 00 01 | 70 43 02 00 0E"},
                                           MarkerTypeCase{15, "50 C2 00 04 | 70 43 02 00 0F"},
                                           MarkerTypeCase{16, "50 C2 00 01"},
                                           MarkerTypeCase{17, "50 C2 00 05 | 70 43 02 00 11"},
                                           MarkerTypeCase{2056, "50 C2 00 02"}, MarkerTypeCase{2057, "50 C2 00 05"},
                                           MarkerTypeCase{2058, "50 C2 00 03"}, MarkerTypeCase{2064, "50 C2 00 04"},
                                           MarkerTypeCase{99, "50 C2 00 03 | 70 43 02 00 63"},
                                           MarkerTypeCase{1, "50 C2 00 03 | 70 43 02 00 01"},
                                           MarkerTypeCase{-1, "50 C2 00 03 | 70 43 02 FF FF"},
                                           MarkerTypeCase{70000, "50 C2 00 03 | 70 43 02 11 70"}));

TEST_F(MarkerTest, ObjectEqualToCachesWritesNothing) { EXPECT_EQ(markerBytes(), ""); }

TEST_F(MarkerTest, CodeZeroClearsTheSize) {
    EXPECT_EQ(markerBytes(0, 33), "50 C2 00 01 50 E2 00 00");
    EXPECT_EQ(marker.params.size, 0);
}

// The comparison is by host code, not by the type written: 16 and 0 both give type 1, yet each
// change writes it again.
TEST_F(MarkerTest, CodesWithTheSameTypeRewriteIt) {
    ASSERT_EQ(markerBytes(16, 0), "50 C2 00 01 50 E2 00 00");
    EXPECT_EQ(markerBytes(0, 0), "50 C2 00 01");
    EXPECT_EQ(markerBytes(16, 0), "50 C2 00 01");
    EXPECT_EQ(markerBytes(15, 0), "50 C2 00 04 70 43 02 00 0F");
    // The leading 00 pads the odd-length record of the previous put; it is written only once
    // another element follows.
    EXPECT_EQ(markerBytes(2064, 0), "00 50 C2 00 04");
    EXPECT_EQ(markerBytes(15, 0), "50 C2 00 04 70 43 02 00 0F");
}

// The size rule runs only when the code changes to 0: a second code-0
// object keeps its own size.
TEST_F(MarkerTest, SecondCodeZeroObjectKeepsItsSize) {
    ASSERT_EQ(markerBytes(2056, 7), "50 C2 00 02 50 E2 00 07");
    EXPECT_EQ(markerBytes(0, 12), "50 C2 00 01 50 E2 00 00");
    EXPECT_EQ(markerBytes(0, 12), "50 E2 00 0C");
    EXPECT_EQ(marker.params.size, 12);
}

// Type 2058 is already cached, so only the size goes out: 70000 is 0x11170, cut to 11 70.
TEST_F(MarkerTest, SizeKeepsLow16Bits) { EXPECT_EQ(markerBytes(2058, 70000), "50 E2 11 70"); }

struct MarkerColourCase {
    int32_t style;
    std::string expected;
};
void PrintTo(const MarkerColourCase& c, std::ostream* os) { *os << "style " << c.style; }

class MarkerColourTest : public MarkerTest, public ::testing::WithParamInterface<MarkerColourCase> {};

// edgeColour is index 1, colour 2 and altColour 3: the index shows which
// word the style chose. Changing the other two words then writes nothing.
TEST_P(MarkerColourTest, StyleChoosesTheColourWord) {
    marker.params.style = GetParam().style;
    marker.params.edgeColour = colourIndex(1);
    marker.params.colour = colourIndex(2);
    marker.params.altColour = colourIndex(3);
    EXPECT_EQ(markerBytes(), toHex(hex(GetParam().expected)));
    // The cache holds the word just written, and its first byte is the index that tells the three
    // words apart.
    const uint8_t chosen = target->markerColour.bytes[0];
    for (ColourSpec* word : {&marker.params.edgeColour, &marker.params.colour, &marker.params.altColour}) {
        if (word->bytes[0] != chosen) *word = colourIndex(9);
    }
    EXPECT_EQ(markerBytes(), "");
}

// Styles 0 and 2 take edgeColour and 5 takes altColour; the other values tried, including -1, take
// colour.
INSTANTIATE_TEST_SUITE_P(Styles, MarkerColourTest,
                         ::testing::Values(MarkerColourCase{0, "51 01 01"}, MarkerColourCase{1, "51 01 02"},
                                           MarkerColourCase{2, "51 01 01"}, MarkerColourCase{3, "51 01 02"},
                                           MarkerColourCase{4, "51 01 02"}, MarkerColourCase{5, "51 01 03"},
                                           MarkerColourCase{6, "51 01 02"}, MarkerColourCase{7, "51 01 02"},
                                           MarkerColourCase{-1, "51 01 02"}));

// A failed put leaves both the caches and the object's size as they were, so putting the same
// object again writes the type and then applies the size rule.
TEST_F(MarkerTest, FailedWriteKeepsTheValueLastWritten) {
    fillBuffer();
    failNextWrite();
    marker.params.type = 0;
    marker.params.size = 5;
    EXPECT_EQ(put(marker.get()), 0);
    EXPECT_EQ(target->markerType, 2058);
    EXPECT_EQ(marker.params.size, 5) << "the size rule runs once the type goes out";
    EXPECT_EQ(target->markerSize, -1);
    EXPECT_EQ(put(marker.get()), 1);
    EXPECT_EQ(target->markerType, 0);
    EXPECT_EQ(marker.params.size, 0);
}

}  // namespace
}  // namespace cgmtest
