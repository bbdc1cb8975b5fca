// The parameter forms, element headers, padding and hand-over points of the
// output buffer.
#include <string>
#include <vector>

#include "plugin/encoder/buffer.h"
#include "plugin/encoder/element_writer.h"
#include "tests/support/element_walker.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

// Checks the encoder byte by byte: first headers, words, fixed-point numbers and strings written
// straight to the buffer, then elements of any length written through ElementWriter. The target is
// opened normally and its fill count set back to zero, so pendingHex shows just what a test wrote
// and the host has not yet received. Tests of the 20480-byte limit set bufferUsed by hand to
// choose where a hand-over falls. Setting host.failWrite makes the host refuse one, and the checks
// after it show which bytes must survive for a retry.
class EncoderTest : public TargetTest {
protected:
    void SetUp() override {
        open();
        target->bufferUsed = 0;  // drop the prologue: each test starts empty
    }
    std::string pendingHex() const { return toHex(Bytes(target->buffer, target->buffer + target->bufferUsed)); }
};

namespace element = cgmformat::element;

// The largest class and id that the header's fields hold.
constexpr cgmformat::ElementCode kLargestFields{15, 127};

struct HeaderCase {
    cgmformat::ElementCode code;
    uint32_t length;
    std::string bytes;
};

class HeaderTest : public EncoderTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, ShortAndLongForms) {
    const HeaderCase& c = GetParam();
    ASSERT_EQ(cgm::putElementHeader(target, c.code, c.length), 1);
    EXPECT_EQ(pendingHex(), c.bytes);
}

// A header word holds the class in 4 bits, the id in 7 and the length in 5. A length field of 31
// means that a separate length word follows, so 30 is the longest short form. The colour table
// lengths are one start index byte plus three bytes an entry: 1 + 3 = 4 and 1 + 3 * 256 = 769, or
// 03 01.
INSTANTIATE_TEST_SUITE_P(Elements, HeaderTest,
                         ::testing::Values(HeaderCase{element::kEndPicture, 0, "00 A0"},
                                           HeaderCase{element::kEndMetafile, 0, "00 40"},
                                           HeaderCase{element::kColourTable, 4, "54 44"},          // one entry
                                           HeaderCase{element::kColourTable, 769, "54 5F 03 01"},  // 256 entries
                                           HeaderCase{element::kCellArray, 30, "41 3E"},           // longest short form
                                           HeaderCase{element::kCellArray, 31, "41 3F 00 1F"},
                                           HeaderCase{kLargestFields, 32767, "FF FF 7F FF"}));

TEST_F(EncoderTest, OddLengthIsPaddedBeforeTheNextHeader) {
    target->bufferUsed = 17;
    // A marker in the byte where the pad belongs: the pad has to be written as zero, not just
    // skipped over, or AA would show up in the stream.
    target->buffer[17] = 0xAA;
    ASSERT_EQ(cgm::putElementHeader(target, element::kEndPicture, 0), 1);
    EXPECT_EQ(target->bufferUsed, 20);
    EXPECT_EQ(toHex(Bytes(target->buffer + 17, target->buffer + 20)), "00 00 A0");
}

TEST_F(EncoderTest, HeaderHandsOverOnlyWhenTheWholeElementWouldNotFit) {
    target->bufferUsed = 20000;
    // 20000 pending bytes, a 4-byte long header and 476 data bytes make exactly 20480, so the
    // element still fits. One more data byte, as in the second call, forces the hand-over before
    // the header goes in.
    ASSERT_EQ(cgm::putElementHeader(target, element::kPolyline, 476), 1);
    EXPECT_EQ(host.writes, 0);
    target->bufferUsed = 20000;
    ASSERT_EQ(cgm::putElementHeader(target, element::kPolyline, 477), 1);
    // The braces build a vector with the single element 20000, not one of 20000 zeros; parentheses
    // would change the meaning.
    EXPECT_EQ(host.writeSizes, std::vector<size_t>{20000});
    EXPECT_EQ(pendingHex(), "40 3F 01 DD");
}

TEST_F(EncoderTest, ByteAndWordHandOverAtTheFillLimit) {
    target->bufferUsed = 20480;
    // The buffer is already full, so the 20480 bytes go out first and the new byte starts the next
    // load. Only the low 8 bits of 0x1FF are kept.
    ASSERT_EQ(cgm::putByte(target, 0x1FF), 1);
    EXPECT_EQ(host.writeSizes, std::vector<size_t>{20480});
    EXPECT_EQ(pendingHex(), "FF");
    target->bufferUsed = 20478;
    // A word that ends exactly at the limit stays pending: 20478 + 2 = 20480. The write count is
    // still 1 from the putByte above.
    ASSERT_EQ(cgm::putWord(target, 1), 1);
    EXPECT_EQ(target->bufferUsed, 20480);
    EXPECT_EQ(host.writes, 1);
}

struct WordCase {
    int32_t value;
    std::string bytes;
};

class WordTest : public EncoderTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(WordTest, Low16BitsHighByteFirst) {
    ASSERT_EQ(cgm::putWord(target, GetParam().value), 1);
    EXPECT_EQ(pendingHex(), GetParam().bytes);
}

// 65537 is 0x10001 and loses its top bit, leaving 00 01. Values above 32767 are not refused: 32768
// goes out as 80 00.
INSTANTIATE_TEST_SUITE_P(Values, WordTest,
                         ::testing::Values(WordCase{-1, "FF FF"}, WordCase{65537, "00 01"}, WordCase{300, "01 2C"},
                                           WordCase{32768, "80 00"}));

struct FixedCase {
    double value;
    std::string bytes;  // empty: refused
};

class FixedTest : public EncoderTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedTest, WholePartThenFraction) {
    const bool accepted = !GetParam().bytes.empty();
    EXPECT_EQ(cgm::putFixed(target, GetParam().value), accepted ? 1 : 0);
    // Also checked for refused values, which must leave no half-written number behind.
    EXPECT_EQ(pendingHex(), GetParam().bytes);
}

// The whole part is rounded down and the fraction, in 1/65536 units, is added to it, so it is
// never negative. Thus -1.5 is -2 + 0.5, or FF FE 80 00, and -0.25 is -1 + 0.75, or FF FF C0 00.
// 32767.5 is refused although its whole part alone would fit.
INSTANTIATE_TEST_SUITE_P(Values, FixedTest,
                         ::testing::Values(FixedCase{0.0, "00 00 00 00"}, FixedCase{1.5, "00 01 80 00"},
                                           FixedCase{2.25, "00 02 40 00"}, FixedCase{-1.5, "FF FE 80 00"},
                                           FixedCase{-0.25, "FF FF C0 00"}, FixedCase{32767.0, "7F FF 00 00"},
                                           FixedCase{-32767.0, "80 01 00 00"}, FixedCase{32767.5, ""},
                                           FixedCase{-40000.0, ""}));

TEST_F(EncoderTest, RefusedHandOverKeepsBytesForTheNextTry) {
    target->bufferUsed = 20480;
    host.failWrite = 1;
    EXPECT_EQ(cgm::putWord(target, 7), 0);
    // The refused call stores nothing of the 7, so the caller can repeat the same call without
    // writing the word twice.
    EXPECT_EQ(target->bufferUsed, 20480);
    EXPECT_EQ(host.refusedSizes, std::vector<size_t>{20480});
    EXPECT_EQ(cgm::putWord(target, 7), 1);
    EXPECT_EQ(host.writeSizes, std::vector<size_t>{20480});
    EXPECT_EQ(pendingHex(), "00 07");
}

TEST_F(EncoderTest, RefusedHandOverInAHeaderKeepsThePad) {
    target->bufferUsed = 20001;
    host.failWrite = 1;
    EXPECT_EQ(cgm::putElementHeader(target, element::kPolyline, 1000), 0);
    // The pad went in before the hand-over was tried: 20001 + 1 = 20002. The count is now even, so
    // the retry adds no second pad and hands over the same 20002 bytes.
    EXPECT_EQ(target->bufferUsed, 20002);
    EXPECT_EQ(cgm::putElementHeader(target, element::kPolyline, 1000), 1);
    EXPECT_EQ(host.writeSizes, std::vector<size_t>{20002});
}

TEST_F(EncoderTest, EmptyBufferIsNeverHandedOver) {
    EXPECT_EQ(cgm::flushBuffer(target), 1);
    // Header and data together exceed the buffer, but with nothing pending there is nothing to
    // send, so the header is simply stored.
    EXPECT_EQ(cgm::putElementHeader(target, element::kPolyline, 20480), 1);
    EXPECT_EQ(host.writes, 0);
}

TEST_F(EncoderTest, ShortStringIsCutTo254Bytes) {
    const std::string text(300, 't');
    // The element length is the count byte plus the cut text, 1 + 254 = 255, or 00 FF. It has to
    // come from shortStringLength, as the 300 bytes of the source text would not match what
    // appendShortString writes.
    ASSERT_EQ(cgm::putElementHeader(target, element::kBeginMetafile,
                                    static_cast<uint32_t>(cgm::shortStringLength(text.c_str()) + 1)),
              1);
    cgm::appendShortString(target, text.c_str());
    EXPECT_EQ(pendingHex().substr(0, 14), "00 3F 00 FF FE");
    EXPECT_EQ(target->bufferUsed, 4 + 255);
}

TEST_F(EncoderTest, LongStringHasLengthWord) {
    const std::string text(300, 't');
    cgm::appendLongString(target, reinterpret_cast<const uint8_t*>(text.data()), 300);
    // FF announces the long form, 01 2C is the length 300 and 74 is the first 't'. That makes 1 +
    // 2 + 300 = 303 bytes.
    EXPECT_EQ(pendingHex().substr(0, 11), "FF 01 2C 74");
    EXPECT_EQ(target->bufferUsed, 303);
}

// ---- elements of any length ----------------------------------------------

class ElementWriterTest : public EncoderTest {
protected:
    // Writes an element of n words 0, 1, 2, ... and returns the whole stream.
    Bytes writeWords(uint32_t words, size_t pending = 0) {
        // Pretends that this many bytes are waiting ahead of the element. Their contents don't
        // matter; callers that pass a count skip them.
        target->bufferUsed = static_cast<int32_t>(pending);
        std::vector<int32_t> values(words);
        for (uint32_t i = 0; i < words; ++i) values[i] = static_cast<int32_t>(i);
        cgm::ElementWriter writer(target);
        // The length is declared in bytes, hence two for each word.
        EXPECT_EQ(writer.begin(element::kPolyline, 2 * words), 1);
        EXPECT_EQ(writer.putWords(values.data(), values.size()), 1);
        return stream();
    }
};

TEST_F(ElementWriterTest, ShortElementMatchesHeaderAndWords) {
    const Bytes bytes = writeWords(3);
    EXPECT_EQ(toHex(bytes), "40 26 00 00 00 01 00 02");
}

TEST_F(ElementWriterTest, ElementLongerThanTheBufferStreamsOut) {
    const Bytes bytes = writeWords(12000, 100);  // 24000 data bytes
    // The 100 waiting bytes go out first because the element can't fit behind them. The element
    // then takes 4 + 24000 bytes, of which one full buffer is handed over and 3524 bytes stay
    // pending.
    EXPECT_EQ(host.writeSizes, (std::vector<size_t>{100, 20480}));
    const Bytes element(bytes.begin() + 100, bytes.end());
    EXPECT_EQ(toHex(Bytes(element.begin(), element.begin() + 4)), "40 3F 5D C0");
    auto walked = walkElements(element);
    ASSERT_TRUE(walked.has_value());
    ASSERT_EQ(walked->size(), 1u);
    EXPECT_EQ((*walked)[0].data.size(), 24000u);
    // Low byte of the last word. Each word holds its own position, so bytes lost or repeated at a
    // hand-over would show here.
    EXPECT_EQ((*walked)[0].data[2 * 11999 + 1], 11999 & 0xFF);
}

TEST_F(ElementWriterTest, LongestUnpartitionedElement) {
    cgm::ElementWriter writer(target);
    ASSERT_EQ(writer.begin(element::kText, 32767), 1);
    const std::vector<uint8_t> data(32767, 0x41);
    ASSERT_EQ(writer.putBytes(data.data(), data.size()), 1);
    const Bytes bytes = stream();
    EXPECT_EQ(toHex(Bytes(bytes.begin(), bytes.begin() + 4)), "40 9F 7F FF");
    // The data length is odd, yet no pad follows: it is left to the header of the next element.
    EXPECT_EQ(bytes.size(), 4u + 32767u);
}

TEST_F(ElementWriterTest, LongElementIsPartitioned) {
    const uint32_t words = 50000;  // 100000 data bytes: partitions of 32764, 32764, 32764, 1708
    const Bytes bytes = writeWords(words);
    // The top bit of the length word says that another partition follows: 0x8000 + 32764 = FF FC.
    EXPECT_EQ(toHex(Bytes(bytes.begin(), bytes.begin() + 4)), "40 3F FF FC");
    for (size_t size : host.writeSizes) EXPECT_EQ(size, 20480u);
    auto walked = walkElements(bytes);
    ASSERT_TRUE(walked.has_value());
    ASSERT_EQ(walked->size(), 1u);
    const WalkedElement& element = (*walked)[0];
    EXPECT_EQ(element.partitions, 4);
    ASSERT_EQ(element.data.size(), 2u * words);
    for (uint32_t i = 0; i < words; i += 997) {
        EXPECT_EQ(element.data[2 * i] << 8 | element.data[2 * i + 1], static_cast<int>(i & 0xFFFF)) << i;
    }
    // Skips the header and first length word (4 bytes), three full partitions and the length words
    // of the second and third. The fourth length word is 1708, or 06 AC, with the top bit clear
    // because it is the last.
    const size_t lastLengthWord = 4 + 3 * 32764 + 2 * 2;
    EXPECT_EQ(toHex(Bytes(bytes.begin() + lastLengthWord, bytes.begin() + lastLengthWord + 2)), "06 AC");
}

TEST_F(ElementWriterTest, MixedBytesAndWordsKeepHandOversEven) {
    cgm::ElementWriter writer(target);
    ASSERT_EQ(writer.begin(element::kText, 40001), 1);
    // This single byte puts all later words at odd offsets. After 4 + 1 + 2 * 10237 = 20479 bytes
    // one byte is free, so the next word has to be divided between two loads to keep the hand-over
    // even.
    ASSERT_EQ(writer.putByte(1), 1);
    std::vector<int32_t> values(20000, 0x0102);
    ASSERT_EQ(writer.putWords(values.data(), values.size()), 1);
    for (size_t size : host.writeSizes) EXPECT_EQ(size % 2, 0u);
    auto walked = walkElements(stream());
    ASSERT_TRUE(walked.has_value());
    EXPECT_EQ((*walked)[0].data.size(), 40001u);
}

TEST_F(ElementWriterTest, RefusedHandOverInsideAnElementFailsAndKeepsBytes) {
    host.failWrite = 1;
    cgm::ElementWriter writer(target);
    ASSERT_EQ(writer.begin(element::kPolyline, 24000), 1);
    std::vector<int32_t> values(12000, 5);
    EXPECT_EQ(writer.putWords(values.data(), values.size()), 0);
    // The full buffer is kept after the refusal, and the writer reports 0 instead of dropping data
    // to make room.
    EXPECT_EQ(target->bufferUsed, 20480);
    EXPECT_EQ(host.refusedSizes, std::vector<size_t>{20480});
}

// A handler that writes past an element's declared length, or leaves it
// short on a target that still takes objects, fails an assertion where the
// build keeps them.
struct MiscountCase {
    const char* name;
    uint32_t declared;
    size_t written;
};

class ElementWriterMiscountTest : public ElementWriterTest, public ::testing::WithParamInterface<MiscountCase> {};

TEST_P(ElementWriterMiscountTest, FailsAnAssertion) {
    if (!cgm::checksElementLengths()) GTEST_SKIP() << "assertions are off in this build";
    // The threadsafe style starts the test program afresh for the child process instead of going
    // on from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const MiscountCase c = GetParam();
    const std::vector<uint8_t> data(c.written, 0x41);
    // The inner block matters: in the short cases nothing is called after putBytes, so the missing
    // byte can only be noticed when the writer is destroyed. The partitioned cases repeat both
    // miscounts above the 32767-byte limit of a single partition.
    EXPECT_DEATH(
        {
            cgm::ElementWriter writer(target);
            writer.begin(element::kText, c.declared);
            writer.putBytes(data.data(), data.size());
        },
        "Assertion");
}

// The last argument makes the case names part of the test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lengths, ElementWriterMiscountTest,
                         ::testing::Values(MiscountCase{"Short", 6, 5}, MiscountCase{"Past", 6, 7},
                                           MiscountCase{"PartitionedShort", 40000, 39999},
                                           MiscountCase{"PartitionedPast", 40000, 40001}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElementWriterTest, ElementCutShortByARefusalBreaksTheTargetWithoutAnAssertion) {
    host.failWrite = 1;
    {
        // The block ends the writer's life before the failure is read. The element is 30004 bytes
        // with its header, so putBytes meets the refusal at the first full buffer and the element
        // stays incomplete; that is a broken target, not a handler's miscount.
        cgm::ElementWriter writer(target);
        ASSERT_EQ(writer.begin(element::kText, 30000), 1);
        const std::vector<uint8_t> data(30000, 0x41);
        EXPECT_EQ(writer.putBytes(data.data(), data.size()), 0);
    }
    EXPECT_EQ(target->failure, CGM_FAILURE_BROKEN_ELEMENT);
}

}  // namespace
}  // namespace cgmtest
