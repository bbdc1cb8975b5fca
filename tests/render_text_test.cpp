// Text as drawn: the ink of a string around its text position under each
// alignment, orientation, path, expansion and height, APPEND TEXT joining
// the text before it, and the fonts of the FONT LIST. Pictures of 400 by
// 200 VDC drawn 400 pixels wide: VDC (x, y) is pixel (x, 200 - y). The
// checks allow a few pixels for the fonts' own side bearings.
#include "render/fonts.h"
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

constexpr int kWidth = 400;
constexpr int kSlack = 4;

const FontSpec kHelvetica = fontNamed("Helvetica");

// The ink of one text at (200, 100) in black on white.
Box inkOf(const std::function<void(PluginPicture&)>& draw) {
    PluginPicture picture({0, 0, 400, 200});
    picture.palette(0, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}});
    draw(picture);
    return boundsOf(renderRaster(picture.finish(), kWidth), notColour(kWhite, 100));
}

Box textInk(const TextStyle& style, const char* text) {
    return inkOf([&](PluginPicture& picture) {
        picture.textStyle(style);
        picture.text(200, 100, text);
    });
}

TextStyle styled(int32_t height = 30) {
    TextStyle style;
    style.height = height;
    style.font = &kHelvetica;
    return style;
}

TEST(RenderText, DefaultAlignmentStartsAtTheAnchorOnTheBaseline) {
    const Box ink = textInk(styled(), "HIH");
    EXPECT_NEAR(ink.left, 200, kSlack);
    EXPECT_NEAR(ink.bottom, 99, 1);    // the baseline is pixel row 100
    EXPECT_NEAR(ink.height(), 30, 2);  // character height is the cap height
    EXPECT_GT(ink.width(), 40);
}

struct AlignmentCase {
    const char* name;
    int32_t alignH;  // host codes: 1 left, 2 right, 3 centre
    int32_t alignV;  // 1 top, 2 cap, 3 half, 4 base, 5 bottom
};

class RenderTextAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(RenderTextAlignment, TheAlignmentPointLandsOnTheAnchor) {
    const AlignmentCase& c = GetParam();
    TextStyle style = styled();
    style.alignH = c.alignH;
    style.alignV = c.alignV;
    const Box ink = textInk(style, "HIH");
    switch (c.alignH) {
        case 1: EXPECT_NEAR(ink.left, 200, kSlack); break;
        case 2: EXPECT_NEAR(ink.right, 199, kSlack); break;
        default: EXPECT_NEAR((ink.left + ink.right) / 2.0, 200, kSlack); break;
    }
    // Cap letters have no descender: their ink spans cap line to baseline.
    switch (c.alignV) {
        case 1: EXPECT_GT(ink.top, 101); break;  // the top line is above the cap line
        case 2: EXPECT_NEAR(ink.top, 100, 1); break;
        case 3: EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 100, 2); break;
        case 4: EXPECT_NEAR(ink.bottom, 99, 1); break;
        default: EXPECT_LT(ink.bottom, 97); break;  // the bottom line is below the baseline
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, RenderTextAlignment,
                         ::testing::Values(AlignmentCase{"LeftBase", 1, 4}, AlignmentCase{"RightBase", 2, 4},
                                           AlignmentCase{"CentreBase", 3, 4}, AlignmentCase{"CentreHalf", 3, 3},
                                           AlignmentCase{"LeftTop", 1, 1}, AlignmentCase{"RightCap", 2, 2},
                                           AlignmentCase{"CentreBottom", 4, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderText, QuarterTurnRunsUpTheBaseline) {
    TextStyle style = styled();
    style.angle = 900;
    const Box ink = textInk(style, "HIH");
    EXPECT_GT(ink.height(), 40);
    EXPECT_NEAR(ink.width(), 30, 2);
    EXPECT_NEAR(ink.bottom, 99, kSlack);  // the text starts at the anchor and rises
    EXPECT_NEAR(ink.right, 199, 1);       // the glyphs' tops point to the left
}

TEST(RenderText, HalfTurnHangsUpsideDownLeftOfTheAnchor) {
    TextStyle style = styled();
    style.angle = 1800;
    const Box ink = textInk(style, "HIH");
    EXPECT_NEAR(ink.right, 199, kSlack);
    EXPECT_NEAR(ink.top, 100, 1);
    EXPECT_NEAR(ink.height(), 30, 2);
}

TEST(RenderText, ExpansionWidensAndHeightScales) {
    const Box plain = textInk(styled(), "HIH");
    TextStyle wide = styled();
    wide.width = 60;  // width / height = 2
    const Box expanded = textInk(wide, "HIH");
    EXPECT_NEAR(expanded.width(), 2.0 * plain.width(), 0.1 * plain.width());
    EXPECT_NEAR(expanded.height(), plain.height(), 1);
    const Box tall = textInk(styled(60), "HIH");
    EXPECT_NEAR(tall.height(), 2.0 * plain.height(), 2);
    EXPECT_NEAR(tall.width(), 2.0 * plain.width(), 0.1 * plain.width());
}

TEST(RenderText, PathDownStacksCharactersBelowTheAnchor) {
    TextStyle style = styled(20);
    style.path = 3;
    const Box ink = textInk(style, "HHH");
    EXPECT_GT(ink.height(), 3 * 20);
    EXPECT_LT(ink.width(), 25);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 200, kSlack);  // normal: centred
    EXPECT_GT(ink.top, 100);                                 // normal: top at the anchor
}

TEST(RenderText, PathUpStacksCharactersAboveTheAnchor) {
    TextStyle style = styled(20);
    style.path = 2;
    const Box ink = textInk(style, "HHH");
    EXPECT_GT(ink.height(), 3 * 20);
    EXPECT_NEAR(ink.bottom, 99, 1);  // normal: the first character's baseline
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 200, kSlack);
}

TEST(RenderText, PathLeftEndsAtTheAnchor) {
    TextStyle style = styled();
    style.path = 1;
    const Box left = textInk(style, "HIH");
    EXPECT_NEAR(left.right, 199, kSlack);
    const Box right = textInk(styled(), "HIH");
    EXPECT_NEAR(left.width(), right.width(), 2);
}

TEST(RenderText, AppendTextContinuesTheTextBeforeIt) {
    TextStyle style = styled();
    style.alignH = 3;  // centred: the whole string, not its first piece
    const Box whole = textInk(style, "HIHIH");
    const Box pieces = inkOf([&](PluginPicture& picture) {
        picture.textStyle(style);
        picture.text(200, 100, "HI", false);
        picture.appendText("HIH");
    });
    EXPECT_NEAR(pieces.left, whole.left, 1);
    EXPECT_NEAR(pieces.right, whole.right, 1);
    EXPECT_NEAR(pieces.top, whole.top, 1);
}

TEST(RenderText, AppendTextTakesItsOwnColourAndHeight) {
    PluginPicture picture({0, 0, 400, 200});
    picture.palette(0, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}});
    picture.textStyle(styled(20));
    picture.text(20, 100, "HHH", false);
    TextStyle second = styled(40);
    second.colour = index(2);
    picture.textStyle(second);
    picture.appendText("HHH");
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth);
    const Box black = boundsOf(raster, isColour(kBlack, 60));
    const Box red = boundsOf(raster, isColour(kRed, 60));
    ASSERT_FALSE(black.empty());
    ASSERT_FALSE(red.empty());
    EXPECT_LT(black.right, red.left);
    EXPECT_NEAR(black.height(), 20, 2);
    EXPECT_NEAR(red.height(), 40, 2);
    EXPECT_NEAR(black.bottom, red.bottom, 1);  // one baseline
}

TEST(RenderText, UnfinishedTextIsDrawnWithAWarning) {
    PluginPicture picture({0, 0, 400, 200});
    picture.textStyle(styled());
    picture.text(200, 100, "HIH", false);
    picture.rectangle(0, 0, 10, 10);
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(picture.finish(), kWidth, &report);
    EXPECT_GT(countPixels(raster, {200, 60, 300, 100}, isColour(kBlack, 60)), 50);
    ASSERT_EQ(report.warnings.size(), 1u) << joined(report.warnings);
    EXPECT_NE(report.warnings[0].find("not finished by a final APPEND TEXT"), std::string::npos);
}

int inkPixels(const FontSpec& font, const char* text) {
    PluginPicture picture({0, 0, 400, 200});
    TextStyle style = styled();
    style.font = &font;
    picture.textStyle(style);
    picture.text(20, 100, text);
    return countPixels(renderRaster(picture.finish(), kWidth), {0, 0, 399, 199}, isColour(kBlack, 100));
}

int inkWidth(const FontSpec& font, const char* text) {
    TextStyle style = styled();
    style.font = &font;
    return textInk(style, text).width();
}

TEST(RenderText, FontListSelectsFamilyAndWeight) {
    const FontSpec bold = fontNamed("Helvetica", 1);
    EXPECT_GT(inkPixels(bold, "HIH"), 1.2 * inkPixels(kHelvetica, "HIH"));
    // Courier's characters are all as wide as each other; Helvetica's not.
    FontSpec courier = fontNamed("Courier");
    courier.attrs[7] = 1;
    EXPECT_NEAR(inkWidth(courier, "W.....W"), inkWidth(courier, "WWWWWWW"), 3);
    EXPECT_LT(inkWidth(kHelvetica, "W.....W"), 0.8 * inkWidth(kHelvetica, "WWWWWWW"));
}

TEST(RenderText, SymbolFontDrawsGreekLetters) {
    FontSpec symbol = fontNamed("Symbol");
    const Box greek = textInk(
        [&] {
            TextStyle style = styled();
            style.font = &symbol;
            return style;
        }(),
        "p");
    const Box latin = textInk(styled(), "p");
    // Latin p has a descender below the baseline; the Symbol font's pi has none.
    EXPECT_GT(latin.bottom, 103);
    EXPECT_LE(greek.bottom, 100);
}

// Two texts, one above the other, under a budget of laid-out characters.
struct BudgetedText {
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
};

BudgetedText budgetedTexts(int64_t characters) {
    PluginPicture picture({0, 0, 400, 200});
    picture.palette(0, {{255, 255, 255}, {0, 0, 0}});
    picture.textStyle(styled());
    picture.text(20, 130, "HIHIHIHIHI");
    picture.text(20, 40, "HIHIHIHIHI");
    BudgetedText result;
    cgmrender::RenderOptions options;
    options.width = kWidth;
    options.budgets.characters = characters;
    EXPECT_TRUE(cgmrender::renderToRaster(picture.finish(), options, result.raster, result.report));
    return result;
}

TEST(RenderText, CharactersBeyondThePicturesBudgetAreNotDrawn) {
    const BudgetedText whole = budgetedTexts(cgmrender::kPictureCharacterBudget);
    const BudgetedText cut = budgetedTexts(14);
    EXPECT_TRUE(whole.report.warnings.empty()) << joined(whole.report.warnings);
    const Box upper{0, 0, kWidth - 1, 99};
    const Box lower{0, 100, kWidth - 1, 199};
    const Box wholeUpper = boundsIn(whole.raster, upper, notColour(kWhite, 100));
    const Box cutUpper = boundsIn(cut.raster, upper, notColour(kWhite, 100));
    EXPECT_EQ(cutUpper.left, wholeUpper.left);
    EXPECT_EQ(cutUpper.right, wholeUpper.right);
    const Box wholeLower = boundsIn(whole.raster, lower, notColour(kWhite, 100));
    const Box cutLower = boundsIn(cut.raster, lower, notColour(kWhite, 100));
    EXPECT_EQ(cutLower.left, wholeLower.left);
    EXPECT_LT(cutLower.right, wholeLower.left + wholeLower.width() / 2);
    EXPECT_NE(joined(cut.report.warnings)
                  .find("TEXT: the picture's budget of 14 laid-out characters is spent; 6 characters are not drawn"),
              std::string::npos)
        << joined(cut.report.warnings);
}

// Bytes of a Symbol font stand for the characters of its encoding, which
// the renderer draws from whatever face has them.
TEST(SymbolEncoding, BytesStandForTheirCharacters) {
    const std::pair<const char32_t*, std::vector<std::string>> cases[] = {
        {U"apG", {"\u03B1", "\u03C0", "\u0393"}},
        {U"\x22\x24\x2D\x40", {"\u2200", "\u2203", "\u2212", "\u2245"}},
        {U"\xA5\xB9\xB3\xD6\xE5\xF2", {"\u221E", "\u2260", "\u2265", "\u221A", "\u2211", "\u222B"}},
        {U"1+\xF0\xFF", {"1", "+"}},
        {U"\u03A9", {"\u03A9"}},
    };
    for (const auto& [text, characters] : cases) EXPECT_EQ(cgmrender::textCharacters(text, true), characters);
    EXPECT_EQ(cgmrender::textCharacters(U"\xA5", false), std::vector<std::string>{"\u00A5"});
}

TEST(SymbolEncoding, TheFaceChosenHasTheCharacters) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cairo = cairo_create(surface);
    const cgmrender::ChosenFace face =
        cgmrender::coveringFace(cairo, cgmrender::chooseFont("Symbol"), U"abg\xA5\xB9\xD6");
    EXPECT_NE(face.face, nullptr);
    EXPECT_EQ(face.missing, 0);
    cairo_font_face_destroy(face.face);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace cgmtest
