// Text strings become Unicode characters under the metafile's character
// sets: 94- and 96-character sets in G0 and G1, shifts, designations and
// the complete codes switched in by escape sequences.
#include <gtest/gtest.h>

#include <string>

#include "reader/character_sets.h"
#include "reader/listing.h"
#include "tests/support/reader_samples.h"

namespace cgmtest {
namespace {

namespace set = cgmread::character_set_type;

// What the samples declare: ASCII, the Latin-1 right half, UTF-8 and UTF-16.
const std::vector<cgmread::CharacterSet> kSampleSets = {
    {set::k94, "B"}, {set::k96, "A"}, {set::kCompleteCode, "I"}, {set::kCompleteCode, "L"}};

struct CharacterCase {
    const char* name;
    std::vector<cgmread::CharacterSet> sets;
    int64_t index;
    int64_t alternate;
    std::string bytes;
    std::u32string characters;
};

class CharacterSetTest : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterSetTest, DecodesTheCharacters) {
    const CharacterCase& c = GetParam();
    EXPECT_EQ(cgmread::decodeCharacters(c.bytes, {c.sets, c.index, c.alternate}), c.characters);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, CharacterSetTest,
    ::testing::ValuesIn(std::vector<CharacterCase>{
        {"AsciiAlone", {{set::k94, "B"}}, 1, 1, "Ab 1", U"Ab 1"},
        // Undeclared right-half bytes keep their Latin-1 meaning.
        {"UndeclaredRightHalf", {{set::k94, "B"}}, 1, 1, "caf\xE9", U"caf\u00E9"},
        {"Latin1RightHalf", kSampleSets, 1, 2, "caf\xE9", U"caf\u00E9"},
        {"ShiftOutToLatin1", kSampleSets, 1, 2,
         "a\x0E"
         "i\x0F"
         "b",
         U"a\u00E9b"},
        {"Latin9Euro", {{set::k94, "B"}, {set::k96, "b"}}, 1, 2, "\xA4 5", U"\u20AC 5"},
        {"Latin5", {{set::k94, "B"}, {set::k96, "M"}}, 1, 2, "\xDD\xFD", U"\u0130\u0131"},
        {"Cyrillic", {{set::k94, "B"}, {set::k96, "L"}}, 1, 2, "\xB0\xD0\xF0", U"\u0410\u0430\u2116"},
        {"Greek", {{set::k94, "B"}, {set::k96, "F"}}, 1, 2, "\xC1\xE1\xB7", U"\u0391\u03B1\u00B7"},
        {"DesignatedInTheString", {{set::k94, "B"}}, 1, 1, "\x1B-L\xB0", U"\u0410"},
        {"Utf8AsTheSet", kSampleSets, 3, 2, "\xC3\xA9\xE2\x82\xAC", U"\u00E9\u20AC"},
        {"Utf8SwitchedInAndOut", kSampleSets, 1, 2, "a\x1B%/I\xCE\xA9\x1B%@\xE9", U"a\u03A9\u00E9"},
        {"Utf8WithStandardReturn", kSampleSets, 1, 2, "\x1B%G\xF0\x9F\x98\x80", U"\U0001F600"},
        {"InvalidUtf8StaysBytes", kSampleSets, 3, 2, "\xC3(", U"\u00C3("},
        {"Utf8SurrogateIsNoCharacter", kSampleSets, 3, 2,
         "\xED\xA0\x80"
         "a",
         U"\uFFFDa"},
        {"OverlongUtf8IsNoCharacter", kSampleSets, 3, 2,
         "\xE0\x80\xAF"
         "a",
         U"\uFFFDa"},
        {"Utf8BeyondUnicodeIsNoCharacter", kSampleSets, 3, 2, "\xF4\x90\x80\x80", U"\uFFFD"},
        {"Utf16AsTheSet", kSampleSets, 4, 2, std::string("\x04\x10\xD8\x3D\xDE\x00", 6), U"\u0410\U0001F600"},
        {"Utf16Return", kSampleSets, 1, 2, std::string("\x1B%/L\x03\xA9\0\x1B\0%\0@x", 13), U"\u03A9x"},
        {"Utf16OddByteLeftOver", kSampleSets, 4, 2, std::string("\0A\x42", 3), U"AB"},
        {"IndexOutsideTheList", kSampleSets, 9, 9, "a\xE9", U"a\u00E9"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// In a listing the characters show as \uXXXX where they are not Latin-1.
TEST(CharacterSetListing, TextShowsItsCharacters) {
    // CHARACTER SET LIST STD94 "B" COMPLETECODE "I", CHARACTER SET INDEX 2,
    // TEXT (1,2) FINAL in UTF-8.
    const Bytes bytes = hex("11 C8 00 00 01 42 00 04 01 49 | 52 62 00 02 | 40 8B 00 01 00 02 00 01 04 61 CE A9 22 00");
    EXPECT_EQ(listingAfter(referencePrologue(), bytes),
              "CHARSETLIST STD94 \"B\" COMPLETECODE \"I\";\nCHARSETINDEX 2;\nTEXT (1,2) FINAL \"a\\u03A9\"\"\";\n");
}

}  // namespace
}  // namespace cgmtest
