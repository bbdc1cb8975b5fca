// Text beyond Latin-1 drawn as the characters its character sets give:
// Greek through a 96-character set, in G1 or shifted in, UTF-8 and UTF-16
// switched in by their escape sequences, and a string mixing them. Each is
// drawn as the same characters written in UTF-8, and Greek capitals as
// the Latin capitals they look like.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "format/enumerations.h"
#include "reader/input_file.h"
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

namespace set = cgmformat::character_set_type;

constexpr int kWidth = 200;

// The sets a string may use, by index: ASCII, Greek, UTF-8 and Cyrillic.
constexpr int kAscii = 1;
constexpr int kGreek = 2;
constexpr int kUtf8 = 3;
constexpr int kCyrillic = 4;

struct Coding {
    std::string bytes;
    int index = kAscii;      // CHARACTER SET INDEX
    int alternate = kAscii;  // ALTERNATE CHARACTER SET INDEX
    int font = 1;            // 1 Helvetica, 2 Symbol, 3 Times
};

// One line of text in a 200 by 100 picture.
MetafileBuilder& textPicture(MetafileBuilder& builder, const Coding& coding) {
    builder.add(element::kCharacterSetList, Data()
                                                .word(set::k94)
                                                .string("B")
                                                .word(set::k96)
                                                .string("F")
                                                .word(set::kCompleteCode)
                                                .string("I")
                                                .word(set::k96)
                                                .string("L"));
    builder.add(element::kFontList, Data().string("Helvetica").string("Symbol").string("Times"));
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kCharacterSetIndex, Data().word(coding.index));
    builder.add(element::kAlternateCharacterSetIndex, Data().word(coding.alternate));
    builder.add(element::kTextFontIndex, Data().word(coding.font));
    builder.add(element::kCharacterHeight, Data().word(30));
    return builder;
}

Bytes textMetafile(const Coding& coding) {
    MetafileBuilder builder;
    textPicture(builder, coding).add(element::kText, Data().point(20, 40).word(1).longString(coding.bytes));
    return builder.endPicture().finish();
}

bool inked(const Rgb8& c) { return c.r < 128; }

struct UnicodeCase {
    const char* name;
    Coding coded;
    Coding expected;
};

class RenderUnicodeText : public ::testing::TestWithParam<UnicodeCase> {};

TEST_P(RenderUnicodeText, DrawsTheCharactersTheSetsGive) {
    cgmrender::RenderReport report;
    const cgmrender::Raster coded = renderRaster(textMetafile(GetParam().coded), kWidth, &report);
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
    const cgmrender::Raster expected = renderRaster(textMetafile(GetParam().expected), kWidth);
    EXPECT_GT(countPixels(expected, wholeRaster(expected), inked), 50);
    EXPECT_EQ(coded.pixels, expected.pixels);
}

// αβγ in UTF-8, HαβI and ЦЖ.
const Coding kUtf8Greek{"\xCE\xB1\xCE\xB2\xCE\xB3", kUtf8};
const Coding kUtf8Mixed{"H\xCE\xB1\xCE\xB2I", kUtf8};
const Coding kUtf8Cyrillic{"\xD0\xA6\xD0\x96", kUtf8};

INSTANTIATE_TEST_SUITE_P(
    Codings, RenderUnicodeText,
    ::testing::Values(
        UnicodeCase{"GreekInG1", {"\xE1\xE2\xE3", kAscii, kGreek}, kUtf8Greek},
        UnicodeCase{"GreekShiftedOut",
                    {"\x0E"
                     "abc\x0F",
                     kAscii, kGreek},
                    kUtf8Greek},
        UnicodeCase{"GreekDesignated", {"\x1B-F\xE1\xE2\xE3"}, kUtf8Greek},
        UnicodeCase{"Utf8Escape", {"\x1B%G\xCE\xB1\xCE\xB2\xCE\xB3"}, kUtf8Greek},
        UnicodeCase{"Utf16Escape", {std::string("\x1B%/L\x03\xB1\x03\xB2\x03\xB3", 10)}, kUtf8Greek},
        UnicodeCase{"Utf8AsTheSymbolFontsLetters", kUtf8Greek, {"abg", kAscii, kAscii, 2}},
        UnicodeCase{"BeyondTheSymbolEncodingAsThemselves",
                    {"\xCE\xB1\xCE\xB2\xCE\xB3", kUtf8, kAscii, 2},
                    {"abg", kAscii, kAscii, 2}},
        UnicodeCase{"HebrewFromTheFaceThatHasIt", {"\xD7\x90\xD7\x91", kUtf8, kAscii, 3}, {"\xD7\x90\xD7\x91", kUtf8}},
        UnicodeCase{"CyrillicInG1", {"\xC6\xB6", kAscii, kCyrillic}, kUtf8Cyrillic},
        UnicodeCase{"MixedThroughShifts",
                    {"H\x1B-F\xE1\x0E"
                     "b\x0FI"},
                    kUtf8Mixed},
        UnicodeCase{"MixedThroughUtf8AndBack", {"H\x1B%G\xCE\xB1\x1B%@\x1B-F\xE2I"}, kUtf8Mixed}),
    [](const auto& info) { return std::string(info.param.name); });

// Greek capitals that look like Latin ones are drawn as those: the glyph
// extents of the characters expected, where the bytes as Latin-1 would be
// other letters.
TEST(RenderUnicodeText, GreekCapitalsHaveTheExtentsOfTheirLatinTwins) {
    const cgmrender::Raster greek = renderRaster(textMetafile({"\xC1\xC2\xC5\xC7\xCA", kAscii, kGreek}), kWidth);
    const cgmrender::Raster latin = renderRaster(textMetafile({"ABEHK"}), kWidth);
    const int latinInk = countPixels(latin, wholeRaster(latin), inked);
    EXPECT_GT(latinInk, 50);
    const Box greekBox = boundsOf(greek, inked);
    const Box latinBox = boundsOf(latin, inked);
    EXPECT_EQ(std::tie(greekBox.left, greekBox.top, greekBox.right, greekBox.bottom),
              std::tie(latinBox.left, latinBox.top, latinBox.right, latinBox.bottom))
        << greekBox << " " << latinBox;
    EXPECT_NEAR(countPixels(greek, wholeRaster(greek), inked), latinInk, latinInk / 50);
}

// A character that no installed face has is reported and not drawn, not
// even as the face's box for a missing glyph.
TEST(RenderUnicodeText, ACharacterNoFaceHasIsReportedAndNotDrawn) {
    cgmrender::RenderReport report;
    const cgmrender::Raster drawn = renderRaster(textMetafile({"A\xE4\xB8\x80H", kUtf8}), kWidth, &report);
    EXPECT_NE(joined(report.warnings).find("no installed font has 1 of the characters of this text"), std::string::npos)
        << joined(report.warnings);
    EXPECT_EQ(drawn.pixels, renderRaster(textMetafile({"AH"}), kWidth).pixels);
}

// The fault this guards against: Greek bytes drawn as the Latin-1 letters
// of the same bytes.
TEST(RenderUnicodeText, GreekIsNotDrawnAsItsBytes) {
    const cgmrender::Raster greek = renderRaster(textMetafile({"\xE1\xE2\xE3", kAscii, kGreek}), kWidth);
    const cgmrender::Raster latin1 = renderRaster(textMetafile({"\xE1\xE2\xE3"}), kWidth);
    EXPECT_GT(countPixels(latin1, wholeRaster(latin1), inked), 50);
    EXPECT_NE(greek.pixels, latin1.pixels);
}

// APPEND TEXT continues in the characters of its own string.
TEST(RenderUnicodeText, AppendTextContinuesWithItsCharacters) {
    MetafileBuilder builder;
    textPicture(builder, {"", kUtf8})
        .add(element::kText, Data().point(20, 40).word(0).string("H\xCE\xB1"))
        .add(element::kAppendText, Data().word(1).string("\xCE\xB2I"));
    cgmrender::RenderReport report;
    const cgmrender::Raster appended = renderRaster(builder.endPicture().finish(), kWidth, &report);
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
    EXPECT_EQ(appended.pixels, renderRaster(textMetafile(kUtf8Mixed), kWidth).pixels);
}

// RESTRICTED TEXT fits the characters, not the bytes, into its box: the
// two bytes of each UTF-8 letter fill it as the one byte of each Greek one.
Bytes restrictedText(const Coding& coding) {
    MetafileBuilder builder;
    textPicture(builder, coding)
        .add(element::kRestrictedText, Data().word(160).word(60).point(20, 20).word(1).string(coding.bytes));
    return builder.endPicture().finish();
}

TEST(RenderUnicodeText, RestrictedTextFitsTheCharacters) {
    const cgmrender::Raster utf8 = renderRaster(restrictedText(kUtf8Greek), kWidth);
    const cgmrender::Raster greek = renderRaster(restrictedText({"\xE1\xE2\xE3", kAscii, kGreek}), kWidth);
    const Box ink = boundsOf(utf8, inked);
    EXPECT_NEAR(ink.width(), 160, kWidth / 20) << ink;
    EXPECT_EQ(utf8.pixels, greek.pixels);
}

// A piece that only switches codes draws nothing of its escape sequence.
TEST(RenderUnicodeText, APieceOfEscapeSequencesAloneDrawsNothing) {
    MetafileBuilder builder;
    textPicture(builder, {""})
        .add(element::kText, Data().point(20, 40).word(0).string("\x1B%G"))
        .add(element::kAppendText, Data().word(1).string("H"));
    const cgmrender::Raster appended = renderRaster(builder.endPicture().finish(), kWidth);
    EXPECT_EQ(appended.pixels, renderRaster(textMetafile({"H"}), kWidth).pixels);
}

std::string svgOf(const Coding& coding) {
    std::vector<uint8_t> svg;
    cgmrender::RenderReport report;
    EXPECT_TRUE(cgmrender::renderToBytes(textMetafile(coding), cgmrender::OutputFormat::Svg, {}, svg, report))
        << report.error;
    // cairo numbers its surfaces across the process; the number is dropped.
    std::string text(svg.begin(), svg.end());
    const size_t surface = text.find("id=\"surface");
    if (surface != std::string::npos) text.erase(surface, text.find('"', surface + 4) - surface);
    return text;
}

// SVG draws the glyphs of the characters, as the raster does.
TEST(RenderUnicodeText, SvgDrawsTheCharactersTheSetsGive) {
    const std::string greek = svgOf({"\xE1\xE2\xE3", kAscii, kGreek});
    EXPECT_NE(greek.find("<path"), std::string::npos);
    EXPECT_EQ(greek, svgOf(kUtf8Greek));
    EXPECT_NE(greek, svgOf({"\xE1\xE2\xE3"}));
}

// PDF keeps the characters as text: a reader extracts the Greek letters.
TEST(RenderUnicodeText, PdfTextIsTheCharactersTheSetsGive) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("cgmtarget-unicode-pdf-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<uint8_t> pdf;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToBytes(textMetafile({"\x1B-F\xE1\xE2\xE3 \x1B-L\xC6\xB6"}),
                                         cgmrender::OutputFormat::Pdf, {}, pdf, report))
        << report.error;
    std::ofstream(folder / "greek.pdf", std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    const std::string command =
        "pdftotext -enc UTF-8 '" + (folder / "greek.pdf").string() + "' '" + (folder / "greek.txt").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> text;
    cgmread::readWholeFile(folder / "greek.txt", text);
    std::filesystem::remove_all(folder);
    EXPECT_NE(std::string(text.begin(), text.end()).find("\u03B1\u03B2\u03B3 \u0426\u0416"), std::string::npos)
        << std::string(text.begin(), text.end());
}

// A million-character UTF-16 string costs the picture's character budget
// in characters, not in bytes, and is cut where the budget ends.
TEST(RenderUnicodeText, ALongUtf16StringIsCutAtTheCharacterBudget) {
    constexpr int64_t kCharacters = int64_t{1} << 20;
    constexpr int64_t kBudget = 1000;
    std::string bytes = "\x1B%/L";
    bytes.reserve(static_cast<size_t>(2 * kCharacters) + bytes.size());
    for (int64_t i = 0; i < kCharacters; ++i) {
        const auto code = static_cast<char16_t>(0x0391 + i % 0x170);  // Greek and Cyrillic
        bytes.push_back(static_cast<char>(code >> 8));
        bytes.push_back(static_cast<char>(code & 0xFF));
    }
    cgmrender::RenderOptions options;
    options.width = kWidth;
    options.budgets.characters = kBudget;
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    ASSERT_TRUE(cgmrender::renderToRaster(textMetafile({bytes}), options, raster, report)) << report.error;
    const std::string expected = "TEXT: the picture's budget of 1000 laid-out characters is spent; " +
                                 std::to_string(kCharacters - kBudget) + " characters are not drawn";
    EXPECT_NE(joined(report.warnings).find(expected), std::string::npos) << joined(report.warnings);
}

}  // namespace
}  // namespace cgmtest
