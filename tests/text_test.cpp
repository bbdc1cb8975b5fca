// TEXT and APPEND TEXT: the long string form at every length, and strings
// longer than the buffer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/element_walker.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

// The number of bytes the target's buffer takes before it must be handed over. It is also the
// upper limit for the size of a single write to the host.
constexpr size_t kFillLimit = 20480;

// Characters from 0x80 up may be negative as char; the conversion to unsigned bytes brings them
// back to 80 to FF.
std::string asciiHex(const std::string& text) { return toHex(Bytes(text.begin(), text.end())); }

// n bytes from 1 to 255, never a NUL, so that a misplaced byte shows.
std::string pattern(size_t n) {
    std::string text(n, '\0');
    // 7 and 255 have no common factor, so the sequence 1, 8, 15 and so on runs through all 255
    // values before it repeats. A string shifted by any distance that is not a multiple of 255
    // therefore compares unequal.
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>((i * 7) % 255 + 1);
    return text;
}

// A string parameter in the long form, segment by segment.
struct DecodedString {
    std::string text;
    std::vector<size_t> segments;
    size_t end = 0;  // offset after the last segment
};

// Reads from the marker byte 255 at offset at. Each segment starts with a big-endian word: bit 15
// says that another segment follows and the low 15 bits give the length, so FF FF means 32767
// bytes and more to come. Expects element data with the partition headers already taken out.
DecodedString decodeLongString(const Bytes& data, size_t at) {
    DecodedString decoded;
    EXPECT_EQ(data.at(at), 255);
    ++at;
    bool more = true;
    // Stops when no complete length word is left, so a stream that ends too early gives a short
    // result and fails the caller's comparison.
    while (more && at + 2 <= data.size()) {
        const unsigned word = static_cast<unsigned>(data[at] << 8 | data[at + 1]);
        at += 2;
        more = (word & 0x8000) != 0;
        // Limits the length to the bytes that are there, which keeps the append inside data when a
        // length word is too large.
        const size_t length = std::min<size_t>(word & 0x7FFF, data.size() - at);
        decoded.text.append(data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + length));
        decoded.segments.push_back(length);
        at += length;
    }
    decoded.end = at;
    return decoded;
}

class TextTest : public TargetTest {
protected:
    // Opening leaves the prologue pending in the buffer, so it is not empty when a test writes its
    // first string; tests on hand-overs have to count those bytes.
    void SetUp() override { open(); }

    Object<TextParams> text(const std::string& string, int32_t final = 1, CgmPoint position = {1, 2}) {
        Object<TextParams> object(OBJ_TEXT);
        object.params.final = final;
        object.params.position = position;
        object.params.string = keep(string);
        return object;
    }

    Object<AppendTextParams> appendText(const std::string& string, int32_t final = 1) {
        Object<AppendTextParams> object(OBJ_APPEND_TEXT);
        object.params.final = final;
        object.params.string = keep(string);
        return object;
    }

    // A string that lives as long as the test, as the host's does for a call.
    const char* keep(const std::string& string) {
        // Each string gets a heap object of its own. The vector may move its pointers as it grows,
        // but the strings stay in place, so character pointers given out earlier remain valid.
        strings.push_back(std::make_unique<std::string>(string));
        return strings.back()->c_str();
    }

    // Ends the picture and splits everything the sink took into elements.
    std::vector<WalkedElement> endAndWalk() {
        // Ending hands over whatever is still pending, which makes host.output complete before it
        // is walked. The expected result for this object is 2, where the text objects return 1.
        Object<int32_t> end(OBJ_END);
        EXPECT_EQ(put(end.get()), 2);
        auto elements = walkElements(host.output);
        EXPECT_TRUE(elements.has_value()) << "the stream is well formed";
        return elements.value_or(std::vector<WalkedElement>{});
    }

    // A TEXT that brings the pending bytes to exactly used.
    void fillBufferTo(size_t used) {
        // The 13 bytes are a 4-byte long header, 6 bytes of position and final, and 3 bytes of
        // string length. The sum holds when the pending count is even, so that no pad byte is
        // added, and when the string has 22 to 32767 bytes, so that the header is long and one
        // segment is enough. The assertion on bufferUsed catches a wrong sum.
        const size_t textBytes = used - static_cast<size_t>(target->bufferUsed) - 13;  // header, words, length
        auto filler = text(pattern(textBytes));
        ASSERT_EQ(put(filler.get()), 1);
        ASSERT_EQ(static_cast<size_t>(target->bufferUsed), used);
        ASSERT_TRUE(host.writeSizes.empty());
    }

    std::vector<std::unique_ptr<std::string>> strings;
};

// ---- short strings, byte for byte ------------------------------------------------

TEST_F(TextTest, EmptyStringsAndThePadByteAfterOddData) {
    // Six word bytes and FF 00 00 make nine data bytes. The pad byte is not written until another
    // element follows, so it shows up at the front of the APPEND TEXT bytes.
    auto first = text("", 1, {1, 2});
    EXPECT_EQ(toHex(written(first.get())), "40 89 00 01 00 02 00 01 FF 00 00");
    auto next = appendText("", 0);
    EXPECT_EQ(toHex(written(next.get())), "00 40 C5 00 00 FF 00 00") << "pad byte of the odd TEXT first";
}

TEST_F(TextTest, NullStringIsWrittenAsAnEmptyString) {
    // The object is left as constructed: null string, position 0/0 and final 0.
    Object<TextParams> object(OBJ_TEXT);
    EXPECT_EQ(toHex(written(object.get())), "40 89 00 00 00 00 00 00 FF 00 00");
    Object<AppendTextParams> append(OBJ_APPEND_TEXT);
    EXPECT_EQ(toHex(written(append.get())), "00 40 C5 00 00 FF 00 00");
}

struct FinalCase {
    int32_t final;
    std::string flag;
};

void PrintTo(const FinalCase& c, std::ostream* os) { *os << "final " << c.final; }

class FinalFlagTest : public TextTest, public ::testing::WithParamInterface<FinalCase> {};

TEST_P(FinalFlagTest, AnyNonzeroFinalIsWrittenAsOne) {
    // Any nonzero value, negative ones included, has to become 00 01 and not its own low 16 bits,
    // which for 7 would be 00 07. The position shows the opposite rule: -1 and 300 go out as FF FF
    // and 01 2C.
    auto object = text("", GetParam().final, {-1, 300});
    EXPECT_EQ(toHex(written(object.get())), toHex(hex("40 89 FF FF 01 2C " + GetParam().flag + " FF 00 00")));
    auto append = appendText("", GetParam().final);
    EXPECT_EQ(toHex(written(append.get())), toHex(hex("00 40 C5 " + GetParam().flag + " FF 00 00")));
}

INSTANTIATE_TEST_SUITE_P(Flags, FinalFlagTest,
                         ::testing::Values(FinalCase{0, "00 00"}, FinalCase{1, "00 01"}, FinalCase{-1, "00 01"},
                                           FinalCase{7, "00 01"}));

struct HeaderCase {
    int32_t type;
    size_t length;
    std::string header;
    std::string stringLength;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << "type " << c.type << ", " << c.length << " bytes"; }

class HeaderFormTest : public TextTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderFormTest, ShortHeaderBelow31DataBytesLongFromThereOn) {
    const std::string string = pattern(GetParam().length);
    Bytes bytes;
    std::string words;
    if (GetParam().type == OBJ_TEXT) {
        auto object = text(string, 1, {70000, -2});
        bytes = written(object.get());
        words = "11 70 FF FE 00 01";  // low 16 bits of x and y, final
    } else {
        auto object = appendText(string, 1);
        bytes = written(object.get());
        words = "00 01";
    }
    EXPECT_EQ(toHex(bytes),
              toHex(hex(GetParam().header + words + " FF " + GetParam().stringLength + asciiHex(string))));
}

// TEXT has 9 data bytes besides the string and APPEND TEXT has 5, so 21 and 25 characters both
// make 30, the last length for the short header. At 31 the five length bits are all set, which
// marks the long form, and the real length follows in a word: 22 + 9 = 31 is 00 1F.
INSTANTIATE_TEST_SUITE_P(Boundary, HeaderFormTest,
                         ::testing::Values(HeaderCase{OBJ_TEXT, 21, "40 9E", "00 15"},
                                           HeaderCase{OBJ_TEXT, 22, "40 9F 00 1F", "00 16"},
                                           HeaderCase{OBJ_TEXT, 300, "40 9F 01 35", "01 2C"},
                                           HeaderCase{OBJ_APPEND_TEXT, 25, "40 DE", "00 19"},
                                           HeaderCase{OBJ_APPEND_TEXT, 26, "40 DF 00 1F", "00 1A"}));

TEST_F(TextTest, HighBytesAreCopiedAndTheStringEndsAtItsFirstNul) {
    std::string high;
    for (int byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
    std::string withTail = high;
    // std::string keeps the NUL and the tail behind it, while the target sees a C string and stops
    // at the NUL. That leaves 128 characters (00 80) and 128 + 9 = 137 data bytes (00 89).
    withTail += '\0';
    withTail += "tail";
    auto object = text("");
    object.params.string = withTail.c_str();
    EXPECT_EQ(toHex(written(object.get())), toHex(hex("40 9F 00 89 00 01 00 02 00 01 FF 00 80" + asciiHex(high))));
}

// ---- the largest strings the buffer takes in one piece ------------------------------

TEST_F(TextTest, LargestTextIntoANearlyFullBufferHandsOverFirstAndFitsWhole) {
    // Ten bytes remain free, too few for the element, so the pending bytes go to the host and the
    // element starts in an empty buffer.
    fillBufferTo(20470);
    // 20467 + 13 bytes of header, words and string length is exactly 20480. The data length is
    // 20480 - 4 = 20476, or 4F FC.
    const std::string string = pattern(20467);
    auto object = text(string, 0, {3, 4});
    ASSERT_EQ(put(object.get()), 1);
    EXPECT_EQ(host.writeSizes, std::vector<size_t>{20470}) << "handed over before the header";
    ASSERT_EQ(static_cast<size_t>(target->bufferUsed), kFillLimit) << "the element fills the buffer exactly";
    const Bytes expected = hex("40 9F 4F FC 00 03 00 04 00 00 FF 4F F3" + asciiHex(string));
    EXPECT_EQ(toHex(Bytes(target->buffer, target->buffer + kFillLimit)), toHex(expected));

    const auto elements = endAndWalk();
    EXPECT_EQ(host.writeSizes, (std::vector<size_t>{20470, 20480, 4}));
    ASSERT_GE(elements.size(), 3u);
    // END PICTURE and END METAFILE are the last two elements, two bytes each, so the third from
    // the end is the large TEXT.
    EXPECT_EQ(elements[elements.size() - 3].data.size(), 20476u);
}

TEST_F(TextTest, LargestAppendTextIntoANearlyFullBufferFitsWhole) {
    fillBufferTo(20470);
    // APPEND TEXT has no position, so it needs 4 bytes less than TEXT: 4 + 2 + 3 + 20471 = 20480.
    const std::string string = pattern(20471);
    auto object = appendText(string, 1);
    ASSERT_EQ(put(object.get()), 1);
    EXPECT_EQ(host.writeSizes, std::vector<size_t>{20470});
    ASSERT_EQ(static_cast<size_t>(target->bufferUsed), kFillLimit);
    const Bytes expected = hex("40 DF 4F FC 00 01 FF 4F F7" + asciiHex(string));
    EXPECT_EQ(toHex(Bytes(target->buffer, target->buffer + kFillLimit)), toHex(expected));
}

// ---- strings beyond the buffer ----------------------------------------------------------

TEST_F(TextTest, Text30000BytesIsHandedOverAsTheBufferFillsAndDecodesWhole) {
    // Saved before the put because these bytes are handed over on their own: the element is too
    // long for the buffer in any case and starts in an empty one.
    const size_t prologue = static_cast<size_t>(target->bufferUsed);
    const std::string string = pattern(30000);
    auto object = text(string, 1, {-5, 6});
    ASSERT_EQ(put(object.get()), 1);
    EXPECT_EQ(host.writeSizes, (std::vector<size_t>{prologue, 20480}));
    // Header and data are 4 + 30009 = 30013 bytes. One full buffer of 20480 goes out while the
    // string is copied and 9533 remain pending.
    EXPECT_EQ(target->bufferUsed, 4 + 30009 - 20480);

    const auto elements = endAndWalk();
    EXPECT_EQ(host.writeSizes, (std::vector<size_t>{prologue, 20480, 9533 + 1 + 4}))
        << "pad, END PICTURE, END METAFILE";
    const auto found = std::find_if(elements.begin(), elements.end(),
                                    [](const WalkedElement& e) { return e.code() == cgmformat::element::kText; });
    ASSERT_NE(found, elements.end());
    EXPECT_EQ(toHex(Bytes(found->data.begin(), found->data.begin() + 6)), "FF FB 00 06 00 01");
    EXPECT_EQ(found->partitions, 1);
    const DecodedString decoded = decodeLongString(found->data, 6);
    EXPECT_EQ(decoded.segments, std::vector<size_t>{30000});
    EXPECT_TRUE(decoded.text == string) << "the string comes back whole";
    EXPECT_EQ(decoded.end, found->data.size());
}

struct LongCase {
    int32_t type;
    size_t length;
    // Segments count string bytes and partitions count all data bytes of the element. Both have a
    // limit of 32767, but the two splits fall in different places.
    std::vector<size_t> segments;
    int partitions;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << "type " << c.type << ", " << c.length << " bytes"; }

class LongStringTest : public TextTest, public ::testing::WithParamInterface<LongCase> {};

TEST_P(LongStringTest, WrittenWholeThroughTheEncoderNeverPastTheFillLimit) {
    const std::string string = pattern(GetParam().length);
    const bool isText = GetParam().type == OBJ_TEXT;
    if (isText) {
        auto object = text(string, 0, {7, 8});
        ASSERT_EQ(put(object.get()), 1);
    } else {
        auto object = appendText(string, 0);
        ASSERT_EQ(put(object.get()), 1);
    }
    // If the long element ended at the wrong offset or lost its pad byte, this one would not
    // decode, so it checks the end of the long string from the outside.
    auto trailer = appendText("end", 1);  // an element right behind the long one
    ASSERT_EQ(put(trailer.get()), 1);
    const auto elements = endAndWalk();

    for (size_t size : host.writeSizes) EXPECT_LE(size, kFillLimit);
    // With even hand-overs an offset in the buffer is odd exactly when the offset in the stream
    // is, so padding worked out inside the buffer also holds for the whole stream.
    for (size_t size : host.writeSizes) EXPECT_EQ(size % 2, 0u) << "hand-overs keep headers at even offsets";
    const cgmformat::ElementCode code = isText ? cgmformat::element::kText : cgmformat::element::kAppendText;
    // Takes the first match, which matters for APPEND TEXT: the trailer has the same code and
    // comes after the long element.
    const auto found =
        std::find_if(elements.begin(), elements.end(), [code](const WalkedElement& e) { return e.code() == code; });
    ASSERT_NE(found, elements.end());
    const std::string words = isText ? "00 07 00 08 00 00" : "00 00";
    const size_t wordBytes = isText ? 6 : 2;
    EXPECT_EQ(toHex(Bytes(found->data.begin(), found->data.begin() + static_cast<std::ptrdiff_t>(wordBytes))), words);
    EXPECT_EQ(found->partitions, GetParam().partitions);
    const DecodedString decoded = decodeLongString(found->data, wordBytes);
    EXPECT_EQ(decoded.segments, GetParam().segments);
    EXPECT_TRUE(decoded.text == string) << "the string comes back whole";
    EXPECT_EQ(decoded.end, found->data.size());
    ASSERT_LT(found + 1, elements.end());
    EXPECT_EQ(toHex((found + 1)->data), "00 01 FF 00 03 65 6E 64");
}

// One partition holds 32767 data bytes. TEXT adds 9 to the string, so 32758 just fits and 32759
// needs a second partition though the string is still one segment. At 32768 characters the string
// splits as well, and each further segment adds a 2-byte length word: 70000 characters make 6 + 1
// + 3 * 2 + 70000 = 70013 data bytes in three partitions.
INSTANTIATE_TEST_SUITE_P(Lengths, LongStringTest,
                         ::testing::Values(LongCase{OBJ_TEXT, 20468, {20468}, 1},     // one past the direct copy
                                           LongCase{OBJ_TEXT, 32758, {32758}, 1},     // 32767 data bytes
                                           LongCase{OBJ_TEXT, 32759, {32759}, 2},     // one string, two partitions
                                           LongCase{OBJ_TEXT, 32767, {32767}, 2},     // the longest segment
                                           LongCase{OBJ_TEXT, 32768, {32767, 1}, 2},  // continued segments
                                           LongCase{OBJ_TEXT, 70000, {32767, 32767, 4466}, 3},
                                           LongCase{OBJ_APPEND_TEXT, 20472, {20472}, 1},
                                           LongCase{OBJ_APPEND_TEXT, 32762, {32762}, 1},
                                           LongCase{OBJ_APPEND_TEXT, 32763, {32763}, 2},
                                           LongCase{OBJ_APPEND_TEXT, 65535, {32767, 32767, 1}, 3}));

TEST_F(TextTest, ContinuedSegmentsSetBit15OnAllButTheLastLengthWord) {
    const std::string string = pattern(32768);
    auto object = text(string, 1, {0, 0});
    ASSERT_EQ(put(object.get()), 1);
    const auto elements = endAndWalk();
    const auto found = std::find_if(elements.begin(), elements.end(),
                                    [](const WalkedElement& e) { return e.code() == cgmformat::element::kText; });
    ASSERT_NE(found, elements.end());
    const Bytes& data = found->data;
    // Bytes 0 to 5 are position and final. Byte 6 is the marker and bytes 7 and 8 are the length
    // word, 0x8000 + 32767 = FF FF, so all three are FF.
    EXPECT_EQ(toHex(Bytes(data.begin() + 6, data.begin() + 9)), "FF FF FF");
    // The second length word comes right after the 32767 bytes of the first segment. It has bit 15
    // clear and length 1, with the last character behind it.
    EXPECT_EQ(toHex(Bytes(data.begin() + 9 + 32767, data.end())),
              toHex(hex("00 01 " + asciiHex(string.substr(32767)))));
    EXPECT_EQ(data.size(), 6u + 3 + 32767 + 2 + 1);
}

TEST_F(TextTest, RefusedHandOverInsideALongStringFails) {
    host.failWrite = 2;  // the pending prologue goes, the first full buffer does not
    auto object = text(pattern(30000));
    EXPECT_EQ(put(object.get()), 0);
    // Only the accepted write is recorded: the prologue. The refused one leaves no entry.
    EXPECT_EQ(host.writeSizes.size(), 1u);
    EXPECT_EQ(static_cast<size_t>(target->bufferUsed), kFillLimit) << "the refused bytes stay pending";
}

}  // namespace
}  // namespace cgmtest
