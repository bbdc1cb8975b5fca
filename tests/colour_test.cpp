// The colour table kept by the target and the choice of colour indexes in
// index mode and grey-slot mode.
#include <string>

#include "format/start_state.h"
#include "plugin/encoder/colour.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

// Gives palettes and colour selections to a target and checks the exact bytes that each call adds,
// along with the table the target keeps. putPalette() and select() return the bytes of their own
// call, so a repeated colour or palette shows as an empty result. The target must be opened before
// either is used. An element of odd length gets its pad byte only when the next element is
// written, so the expected bytes depend on what was written before. The failure tests arm the
// host's counters just before a call, then check that the table and caches kept their earlier
// contents.
class ColourTest : public TargetTest {
protected:
    // A palette object whose entry i is (base + i, i, 255 - i).
    Bytes putPalette(int32_t start, int32_t count, int base = 0, int expectedResult = 1) {
        TestPalette colours(count);
        for (int32_t i = 0; i < count; ++i) {
            colours.set(i, static_cast<uint8_t>(base + i), static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i));
        }
        Object<PaletteParams> object(OBJ_PALETTE);
        object.params = {start, colours.get()};
        return written(object.get(), expectedResult);
    }
    Bytes select(ColourSpec* cache, ColourSpec colour, cgmformat::ElementCode code = cgmformat::element::kLineColour) {
        const size_t from = mark();
        // The call must report success even when it writes nothing; a test that expects a refusal
        // calls cgm::selectColour() itself.
        EXPECT_EQ(cgm::selectColour(target, cache, &colour, code), 1);
        return since(from);
    }
};

TEST_F(ColourTest, FirstPaletteWritesTableAndKeepsACopy) {
    open();
    const Bytes bytes = putPalette(0, 16);
    // The data is one start index and 16 entries of three bytes, 1 + 48 = 49 (0x31). That is too
    // long for the short header, so the length follows in two more bytes, which makes the header
    // four.
    ASSERT_EQ(bytes.size(), 4u + 49u);
    EXPECT_EQ(toHex(Bytes(bytes.begin(), bytes.begin() + 6)), "54 5F 00 31 00 00");
    ASSERT_NE(target->palette, nullptr);
    EXPECT_EQ(target->palette->count, 16);
}

TEST_F(ColourTest, SamePaletteAgainWritesNothingAndAChangeWritesItAll) {
    open();
    putPalette(0, 16);
    EXPECT_TRUE(putPalette(0, 16).empty());
    const Bytes changed = putPalette(0, 16, 1);
    EXPECT_EQ(changed.size(), 1u + 4u + 49u) << "pad, header, the whole palette";
}

TEST_F(ColourTest, PaletteBeyondTheTableGrowsIt) {
    open();
    putPalette(0, 16);
    const Bytes bytes = putPalette(16, 16);
    // The last byte, 0x10, is the start index 16: just the 16 new entries are written, although
    // the table grows to 32.
    EXPECT_EQ(toHex(Bytes(bytes.begin(), bytes.begin() + 6)), "00 54 5F 00 31 10");
    ASSERT_EQ(target->palette->count, 32);
    EXPECT_EQ(target->palette->entries[3 * 15], 15) << "old entries copied";
    EXPECT_EQ(target->palette->entries[3 * 16 + 2], 255) << "new entries stored";
    // Growing replaces the table by a larger one, so the smaller one must have been released by
    // now.
    EXPECT_EQ(host.livePalettes.size(), 1u);
}

TEST_F(ColourTest, PaletteInsideALargeTableComparesItsEntriesOnly) {
    picture.colourMode = cgm::start::kGreySlotMode;  // a 256-entry ramp
    open();
    TestPalette colours(5);
    for (int32_t i = 0; i < 5; ++i)
        colours.set(i, static_cast<uint8_t>(10 + i), static_cast<uint8_t>(10 + i), static_cast<uint8_t>(10 + i));
    Object<PaletteParams> object(OBJ_PALETTE);
    // Entries 10 to 14 equal the ramp's greys at the same indexes. The palette's five entries are
    // compared at their offset, and a shorter palette doesn't shrink the table.
    object.params = {10, colours.get()};
    EXPECT_TRUE(written(object.get()).empty());
    EXPECT_EQ(target->palette->count, 256);
}

struct BoundsCase {
    int32_t start;
    int32_t count;
    int result;
};

// The end of the palette, start + count, may reach 256 but not pass it: 249 + 7 = 256 is taken and
// 250 + 7 = 257 is refused. The last case would overflow a 32-bit sum, and must be refused too.
class PaletteBoundsTest : public ColourTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(PaletteBoundsTest, PalettesMustStayWithin256Entries) {
    open();
    const Bytes bytes = putPalette(GetParam().start, GetParam().count, 0, GetParam().result);
    EXPECT_EQ(bytes.empty(), GetParam().result == 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, PaletteBoundsTest,
                         ::testing::Values(BoundsCase{250, 7, 0}, BoundsCase{249, 7, 1}, BoundsCase{0, 256, 1},
                                           BoundsCase{-1, 4, 0}, BoundsCase{0, -3, 0}, BoundsCase{2147483647, 1, 0}));

TEST_F(ColourTest, EmptyPaletteWithinTheTableWritesNothing) {
    open();
    putPalette(0, 16);
    EXPECT_TRUE(putPalette(8, 0).empty());
}

TEST_F(ColourTest, FailedTableAllocationWritesNothing) {
    open();
    // Allocations are counted from one, so this makes the very next one fail.
    host.failPaletteAllocation = host.paletteAllocations + 1;
    EXPECT_TRUE(putPalette(0, 4, 0, 0).empty()) << "the table is obtained before the element is written";
    EXPECT_EQ(target->palette, nullptr);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_NO_MEMORY);
    // The failure belongs to that call alone: the target stays usable, which the repeated palette
    // below depends on.
    EXPECT_EQ(target->failure, CGM_FAILURE_NONE);
    EXPECT_FALSE(putPalette(0, 4).empty()) << "the same palette again is written";
}

TEST_F(ColourTest, RefusedTableWriteKeepsTheOldTable) {
    open();
    putPalette(0, 4);
    Palette* before = target->palette;
    target->bufferUsed = 20480;
    // Going from 4 to 8 entries needs a new table before the write is tried, so the refusal comes
    // when two tables exist. Base 9 would put 9 into entry 0; the 0 checked below shows that the
    // old contents survived.
    host.failWrite = host.writes + 1;
    EXPECT_TRUE(putPalette(0, 8, 9, 0).empty());
    EXPECT_EQ(target->palette, before) << "the grown table was given back";
    EXPECT_EQ(target->palette->count, 4);
    EXPECT_EQ(target->palette->entries[0], 0);
    EXPECT_TRUE(host.balanced() || host.livePalettes.size() == 1);
}

TEST_F(ColourTest, FailedWriteLeavesTheTableUnchanged) {
    open();
    target->bufferUsed = 20480;
    host.failWrite = 1;
    putPalette(0, 4, 0, 0);
    EXPECT_EQ(target->palette, nullptr);
}

TEST_F(ColourTest, NullPaletteIsRefused) {
    open();
    Object<PaletteParams> object(OBJ_PALETTE);
    object.params = {0, nullptr};
    EXPECT_TRUE(written(object.get(), 0).empty());
}

// Byte 0 alone is written as the index, but a change in another byte still counts as a new colour,
// so index 5 goes out twice.
TEST_F(ColourTest, IndexModeComparesAllFourBytes) {
    open();
    EXPECT_EQ(toHex(select(&target->lineColour, {{5, 0, 0, 0}})), "50 81 05");
    EXPECT_EQ(toHex(select(&target->lineColour, {{5, 1, 0, 0}})), "00 50 81 05");
    EXPECT_TRUE(select(&target->lineColour, {{5, 1, 0, 0}}).empty());
}

// The cache of a fresh target already compares equal to four bytes of 255.
TEST_F(ColourTest, IndexModeNoColourValueWritesNothingOnAFreshTarget) {
    open();
    EXPECT_TRUE(select(&target->lineColour, {{255, 255, 255, 255}}).empty());
}

struct GreyCase {
    uint8_t red, green, blue;
    int32_t level;
};

class GreyLevelTest : public ::testing::TestWithParam<GreyCase> {};

// With weights 0.299, 0.587 and 0.114, full green gives 149.685 and must become 150; cutting off
// the fraction would give 149.
TEST_P(GreyLevelTest, WeightedSumRounded) {
    const ColourSpec colour{{GetParam().red, GetParam().green, GetParam().blue, 0}};
    EXPECT_EQ(cgm::greyLevel(&colour), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(Colours, GreyLevelTest,
                         ::testing::Values(GreyCase{255, 0, 0, 76}, GreyCase{0, 255, 0, 150}, GreyCase{0, 0, 255, 29},
                                           GreyCase{255, 255, 0, 226}, GreyCase{255, 255, 255, 255},
                                           GreyCase{0, 0, 0, 0}));

// The weights must add up to one after rounding, or a grey would land on a neighbour's slot and
// force a table write.
TEST(GreyLevel, EveryGreyMeetsItsOwnSlot) {
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        const ColourSpec grey{{v, v, v, 0}};
        EXPECT_EQ(cgm::greyLevel(&grey), i);
    }
}

class GreySlotTest : public ColourTest {
protected:
    void SetUp() override {
        // The mode must be set before open(), which fills the table with the grey ramp.
        picture.colourMode = cgm::start::kGreySlotMode;
        open();
    }
};

TEST_F(GreySlotTest, GreyColourUsesItsSlotAsItIs) {
    // Each leading 00 is the pad byte of the prologue's last, odd-length element.
    EXPECT_EQ(toHex(select(&target->lineColour, {{128, 128, 128, 0}})), "00 50 81 80");
}

TEST_F(GreySlotTest, ColourRewritesItsSlotOnce) {
    // Red has level 76 (0x4C), whose slot holds grey 76, so a COLOUR TABLE of one entry comes
    // first and the index after it. Its four data bytes need no pad.
    EXPECT_EQ(toHex(select(&target->lineColour, {{255, 0, 0, 0}})), "00 54 44 4C FF 00 00 50 81 4C");
    EXPECT_TRUE(select(&target->lineColour, {{255, 0, 0, 0}}).empty());
    EXPECT_TRUE(select(&target->lineColour, {{255, 0, 0, 9}}).empty()) << "byte 3 is ignored";
    EXPECT_EQ(target->palette->entries[3 * 76], 255);
}

TEST_F(GreySlotTest, AnotherClassTakesTheSlotBack) {
    select(&target->lineColour, {{255, 0, 0, 0}});
    // Grey 76 shares slot 76 with red, so the slot is set back to 4C 4C 4C before the fill colour
    // refers to it.
    EXPECT_EQ(toHex(select(&target->fillColour, {{76, 76, 76, 0}}, cgmformat::element::kFillColour)),
              "00 54 44 4C 4C 4C 4C 52 E1 4C");
    EXPECT_TRUE(select(&target->lineColour, {{255, 0, 0, 0}}).empty()) << "the line cache still holds red";
}

TEST_F(GreySlotTest, FailedWriteKeepsTheColourLastWritten) {
    target->bufferUsed = 20480;
    host.failWrite = 1;
    ColourSpec red{{255, 0, 0, 0}};
    EXPECT_EQ(cgm::selectColour(target, &target->lineColour, &red, cgmformat::element::kLineColour), 0);
    EXPECT_EQ(target->lineColour.bytes[0], 0);
    EXPECT_EQ(target->palette->entries[3 * 76], 76) << "the slot's COLOUR TABLE never went out";
    // Marked after the failed call, so that the bytes compared below are those of the retry alone.
    const size_t from = mark();
    EXPECT_EQ(cgm::selectColour(target, &target->lineColour, &red, cgmformat::element::kLineColour), 1);
    EXPECT_EQ(toHex(since(from)), "54 44 4C FF 00 00 50 81 4C") << "the same colour again is written whole";
}

}  // namespace
}  // namespace cgmtest
