// Text drawn under the metafile's character sets: a string that reaches its
// Latin-1 letters through a shift or a complete code is drawn as the same
// letters written plainly.
#include "format/enumerations.h"
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

namespace set = cgmformat::character_set_type;

// One line of text in a 200 by 100 picture, under ASCII, the Latin-1 right
// half and UTF-8.
Bytes textPicture(const std::string& bytes, int characterSetIndex) {
    MetafileBuilder builder;
    builder.add(element::kCharacterSetList,
                Data().word(set::k94).string("B").word(set::k96).string("A").word(set::kCompleteCode).string("I"));
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kCharacterSetIndex, Data().word(characterSetIndex));
    builder.add(element::kAlternateCharacterSetIndex, Data().word(2));
    builder.add(element::kCharacterHeight, Data().word(30));
    builder.add(element::kText, Data().point(20, 40).word(1).string(bytes));
    return builder.endPicture().finish();
}

struct CodedText {
    const char* name;
    std::string bytes;
    int characterSetIndex;
};

class RenderCharacterSets : public ::testing::TestWithParam<CodedText> {};

TEST_P(RenderCharacterSets, DrawsTheLettersTheSetsGive) {
    const cgmrender::Raster plain = renderRaster(textPicture("caf\xE9", 1), 200);
    cgmrender::RenderReport report;
    const cgmrender::Raster coded =
        renderRaster(textPicture(GetParam().bytes, GetParam().characterSetIndex), 200, &report);
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
    EXPECT_GT(countPixels(plain, wholeRaster(plain), [](const Rgb8& c) { return c.r < 128; }), 50);
    EXPECT_EQ(coded.pixels, plain.pixels);
}

INSTANTIATE_TEST_SUITE_P(Codings, RenderCharacterSets,
                         ::testing::Values(CodedText{"ShiftOut", "caf\x0Ei\x0F", 1},
                                           CodedText{"Utf8Set", "caf\xC3\xA9", 3},
                                           CodedText{"Utf8Escape", "caf\x1B%/I\xC3\xA9", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cgmtest
