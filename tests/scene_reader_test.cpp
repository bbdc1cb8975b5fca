// Scene files: what each object becomes, and the message for each kind of
// mistake.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "scene/scene.h"
#include "tests/support/test_files.h"

namespace {

using cgmscene::ObjectRecord;
using cgmscene::Scene;

// Both arguments are pasted in as raw JSON: objects is a comma-separated run of entries or
// nothing, and picture is a run of fields without its braces. Passing picture replaces the default
// frame, so a caller that does so has to supply a frame again if it needs one.
std::string sceneWith(const std::string& objects, const std::string& picture = R"("frame": [0, 0, 100, 100])") {
    return R"({"picture": {)" + picture + R"(}, "objects": [)" + objects + "]}";
}

// A folder of its own for the files a test scene names.
std::string testFolder() { return cgmtest::ownTestFolder().string(); }

// The name test.json is what messages start with; no such file is read. Relative file names in the
// scene are looked up in testFolder().
std::unique_ptr<Scene> parse(const std::string& text, cgmscene::ReadOptions options = {}) {
    return cgmscene::parseScene(text, "test.json", testFolder(), options);
}

// A scene that parses gives "(no error)", so a test expecting a mistake fails with a readable
// comparison. An exception of another type is not caught here and fails the test by itself.
std::string errorOf(const std::string& text, cgmscene::ReadOptions options = {}) {
    try {
        parse(text, options);
    } catch (const cgmscene::SceneError& error) {
        return error.what();
    }
    return "(no error)";
}

// The first words of an object's payload.
std::vector<int32_t> payloadWords(const ObjectRecord& record, size_t count) {
    std::vector<int32_t> words(count);
    // The payload is read as raw 32-bit words from the start of params, whichever member is in
    // use. The count must stay within the size of params.
    std::memcpy(words.data(), &record.params, count * sizeof(int32_t));
    return words;
}

// An object without an explicit end is followed by one the reader adds, hence the two entries. The
// check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value. The reference points into the scene, so the caller must keep the scene alive while using
// it.
const ObjectRecord& only(const Scene& scene) {
    EXPECT_EQ(scene.objects.size(), 2u) << "one object and the end";
    return scene.objects.front().record;
}

// ---- payloads ---------------------------------------------------------------

struct PayloadCase {
    const char* name;
    const char* object;
    int32_t type;
    // Words are compared as a prefix of the payload, so a row may stop early: MarkerStyleCode
    // checks two words and says nothing about the rest. A colour index stands as a plain number
    // here, 5 for the bytes 5, 0, 0, 0, which holds on a little-endian machine.
    std::vector<int32_t> words;
};

class ScenePayload : public testing::TestWithParam<PayloadCase> {};

// For ArcCentreForm the centre is 100, 100 and the start 150, 100, so the start is expected as 50,
// 0 and the end 100, 150 as 0, 50. In EllipticalArc the centre 1, 2 turns start 7, 8 into 6, 6 and
// end 9, 10 into 8, 8, while cd1 and cd2 stay points. Arcs through three points keep their points
// as given.
TEST_P(ScenePayload, FillsThePayloadWords) {
    const PayloadCase& c = GetParam();
    const auto scene = parse(sceneWith(c.object));
    const ObjectRecord& record = only(*scene);
    EXPECT_EQ(record.header.type, c.type);
    EXPECT_EQ(payloadWords(record, c.words.size()), c.words);
}

// Colours in index mode are the index byte and three zero bytes. Arc ends
// reach the payload as vectors from the centre, as the metafile holds them.
const PayloadCase kPayloadCases[] = {
    {"Rectangle", R"({"rectangle": {"corners": [[1, 2], [30, -40]]}})", OBJ_RECTANGLE, {1, 2, 30, -40}},
    {"Circle", R"({"circle": {"centre": [50, 60], "radius": 25}})", OBJ_CIRCLE, {50, 60, 25}},
    {"Ellipse", R"({"ellipse": {"centre": [5, 6], "cd1": [15, 6], "cd2": [5, 9]}})", OBJ_ELLIPSE, {5, 6, 15, 6, 5, 9}},
    {"ArcCentreForm",
     R"({"arc": {"centre": [100, 100], "start": [150, 100], "end": [100, 150], "radius": 50}})",
     OBJ_ARC,
     {1, 100, 100, 50, 0, 0, 50, 50}},
    {"ArcThreePoints",
     R"({"arc": {"start": [0, 0], "middle": [5, 5], "end": [10, 0]}})",
     OBJ_ARC,
     {0, 0, 0, 5, 5, 10, 0, 0}},
    {"ArcFormCode",
     R"({"arc": {"form": 2, "start": [0, 0], "middle": [5, 5], "end": [10, 0]}})",
     OBJ_ARC,
     {2, 0, 0, 5, 5, 10, 0, 0}},
    {"ClosedArcChord",
     R"({"closed-arc": {"centre": [1, 2], "start": [3, 4], "end": [5, 6], "radius": 7, "closure": "chord"}})",
     OBJ_CLOSED_ARC,
     {1, 1, 1, 2, 2, 2, 4, 4, 7}},
    {"ClosedArcPieByDefault",
     R"({"closed-arc": {"start": [1, 2], "middle": [3, 4], "end": [5, 6]}})",
     OBJ_CLOSED_ARC,
     {0, 0, 1, 2, 3, 4, 5, 6, 0}},
    {"EllipticalArc",
     R"({"elliptical-arc": {"centre": [1, 2], "cd1": [3, 4], "cd2": [5, 6], "start": [7, 8], "end": [9, 10]}})",
     OBJ_ELLIPTICAL_ARC,
     {1, 2, 3, 4, 5, 6, 6, 6, 8, 8}},
    {"ClosedEllipticalArc",
     R"({"closed-elliptical-arc": {"centre": [1, 2], "cd1": [3, 4], "cd2": [5, 6], "start": [7, 8], "end": [9, 10],
         "closure": 7}})",
     OBJ_CLOSED_ELLIPTICAL_ARC,
     {7, 1, 2, 3, 4, 5, 6, 6, 6, 8, 8}},
    {"LineStyle",
     R"({"line-style": {"type": "dash-dot", "width": 3, "colour": 5, "auxA": 11, "auxB": -12}})",
     OBJ_LINE_ATTR,
     {4, 3, 5, 0, 11, 0, 0, -12}},
    {"LineStyleCodes", R"({"line-style": {"type": 6}})", OBJ_LINE_ATTR, {6, -1, -1, 0, 0, 0, 0, 0}},
    {"FillStyle",
     R"({"fill-style": {"style": "hatch-vertical", "colour": 3, "altColour": 9, "pattern": 4, "edgeType": "dot",
         "edgeWidth": 2, "edgeColour": 1, "edgeVisible": true}})",
     OBJ_FILL_ATTR,
     {3, 2, 1, 1, 8, 3, 0, 0, 4, 0, 0, 0, 0, 0, 9}},
    {"FillStyleStart", R"({"fill-style": {}})", OBJ_FILL_ATTR, {1, -1, -1, 0, 2, -1, 0, 0, 0, 0, 0, 0, 0, 0, -1}},
    {"TextStyle",
     R"({"text-style": {"colour": 2, "height": 20, "width": 10, "alignH": "centre", "alignV": "base",
         "path": "up", "angle": 900}})",
     OBJ_TEXT_ATTR,
     {2, 20, 10, 3, 4, 2, 900}},
    {"MarkerStyle",
     R"({"marker-style": {"type": "cross", "size": 8, "colour": 4, "edgeColour": 5, "altColour": 6,
         "style": "hollow"}})",
     OBJ_MARKER_ATTR,
     {2057, 8, 0, 0, 5, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 6}},
    {"MarkerStyleCode", R"({"marker-style": {"type": 14}})", OBJ_MARKER_ATTR, {14, -1}},
};

// The row's name becomes part of the test name, so gtest needs it to be unique in the table and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Objects, ScenePayload, testing::ValuesIn(kPayloadCases),
                         [](const testing::TestParamInfo<PayloadCase>& info) { return info.param.name; });

// A host that asks for relative arcs gets the ends as points, for the target
// to subtract the centre.
TEST(SceneObjects, ArcEndsStayPointsForATargetThatMakesThemRelative) {
    // These are the arcs of ArcCentreForm and ClosedEllipticalArc again, now with relativeArcs
    // set, so the two sets of expected words can be held side by side.
    const auto scene = parse(sceneWith(R"({"arc": {"centre": [100, 100], "start": [150, 100], "end": [100, 150],
        "radius": 50}}, {"closed-elliptical-arc": {"centre": [1, 2], "cd1": [3, 4], "cd2": [5, 6], "start": [7, 8],
        "end": [9, 10]}})",
                                       R"("frame": [0, 0, 100, 100], "relativeArcs": true)"));
    // The start stays 150, 100 where the table above expects 50, 0. In the second record the
    // leading 0 is the closure used when the scene names none.
    EXPECT_EQ(payloadWords(scene->objects[0].record, 8), (std::vector<int32_t>{1, 100, 100, 150, 100, 100, 150, 50}));
    EXPECT_EQ(payloadWords(scene->objects[1].record, 11), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(SceneObjects, PointListsKeepTheirPointsAndFlags) {
    const auto scene = parse(sceneWith(R"({"polyline": {"points": [[0, 0], [10, -20], [30, 40]], "disjoint": true}},
        {"polygon": {"points": [[1, 1], [2, 2]]}},
        {"polymarker": {"points": [[7, 8]], "connect": 3}})"));
    // Three objects and the added end. This is an ASSERT because the lines below index into the
    // vector.
    ASSERT_EQ(scene->objects.size(), 4u);
    const PolylineParams& polyline = scene->objects[0].record.params.polyline;
    // A flag given as true is stored as 1, while connect below is given as a number and arrives
    // unchanged as 3.
    EXPECT_EQ(polyline.disjoint, 1);
    ASSERT_EQ(polyline.points->count, 3u);
    EXPECT_EQ(polyline.points->xy[1].x, 10);
    EXPECT_EQ(polyline.points->xy[1].y, -20);
    EXPECT_EQ(scene->objects[1].record.params.polygon.points->count, 2u);
    const PolymarkerParams& markers = scene->objects[2].record.params.polymarker;
    EXPECT_EQ(markers.connect, 3);
    EXPECT_EQ(markers.points->xy[0].y, 8);
}

TEST(SceneObjects, TextIsLatin1AndFinalUnlessSaid) {
    // The source strings are UTF-8, where ü, ß, ± and Ø take two bytes each; in the payload each
    // must be one Latin-1 byte. The first object leaves final out and gets 1, the second turns it
    // off.
    const auto scene = parse(sceneWith(R"({"text": {"position": [3, 4], "string": "Grüße ±"}},
        {"append-text": {"string": "Ø", "final": false}})"));
    const TextParams& text = scene->objects[0].record.params.textString;
    EXPECT_EQ(text.position.x, 3);
    EXPECT_EQ(text.final, 1);
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
    // and the next letter is an e.
    EXPECT_EQ(std::string(text.string),
              "Gr\xFC\xDF"
              "e \xB1");
    const AppendTextParams& append = scene->objects[1].record.params.appendText;
    EXPECT_EQ(append.final, 0);
    EXPECT_EQ(std::string(append.string), "\xD8");
}

TEST(SceneObjects, PaletteEntriesAreRgbInEitherMode) {
    // This picture is in the default index mode, where a style takes a colour as an index, yet the
    // palette accepts "#rrggbb" and [r, g, b].
    const auto scene = parse(sceneWith(R"({"palette": {"start": 16, "colours": ["#102030", [255, 0, 1]]}})"));
    const PaletteParams& palette = only(*scene).params.palette;
    EXPECT_EQ(palette.startIndex, 16);
    ASSERT_EQ(palette.colours->count, 2);
    // Entries lie one after another at three bytes a colour without padding, so two colours fill
    // six bytes.
    const std::vector<uint8_t> entries(palette.colours->entries, palette.colours->entries + 6);
    EXPECT_EQ(entries, (std::vector<uint8_t>{0x10, 0x20, 0x30, 255, 0, 1}));
}

TEST(SceneObjects, ColoursMayBeNamedOrShort) {
    // A short colour doubles each digit: #f80 becomes ff, 88, 00, which is 255, 0x88, 0. Hex
    // digits may be in either case, as #0A0b0c giving 10, 11, 12 shows.
    const auto scene = parse(sceneWith(R"({"palette": {"colours": ["red", "navy", "grey", "#f80", "#0A0b0C"]}})"));
    const PaletteParams& palette = only(*scene).params.palette;
    ASSERT_EQ(palette.colours->count, 5);
    const std::vector<uint8_t> entries(palette.colours->entries, palette.colours->entries + 15);
    EXPECT_EQ(entries, (std::vector<uint8_t>{255, 0, 0, 0, 0, 128, 128, 128, 128, 255, 0x88, 0, 10, 11, 12}));
}

TEST(SceneObjects, AFontWithoutANameIsChosenByFamilyAndPitch) {
    const auto scene =
        parse(sceneWith(R"({"text-style": {"font": {"family": "sans-serif", "pitch": "proportional"}}})"));
    const FontSpec* font = only(*scene).params.text.font;
    ASSERT_NE(font, nullptr);
    // A font given without a name has an empty string there, not a null pointer. The record itself
    // exists because the style has a font object.
    EXPECT_STREQ(font->name, "");
    EXPECT_EQ(font->attrs[6], 2);
    EXPECT_EQ(font->attrs[7], 2);
}

TEST(SceneObjects, FontDescriptionFillsEveryByte) {
    const auto scene = parse(sceneWith(R"({"text-style": {"font": {"name": "Arial", "bold": true, "italic": 0,
        "family": "sans-serif", "pitch": "proportional", "charSet": "symbol", "hostWords": [1, 2, 3, 4],
        "extra": "00ff10"}}})"));
    const FontSpec* font = only(*scene).params.text.font;
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->name, "Arial");
    // The order is bold, italic, the four hostWords, then the codes for family, pitch and charSet.
    // Bold is written as true and italic as 0, so a switch may be a boolean or a number.
    EXPECT_EQ(std::vector<int32_t>(font->attrs, font->attrs + 9), (std::vector<int32_t>{1, 0, 1, 2, 3, 4, 2, 2, 3}));
    // The hex text fills extra from its first byte: 00 lands in extra[0], ff in extra[1] and 10 in
    // extra[2]. The bytes after it are zero.
    EXPECT_EQ(font->extra[1], 0xFF);
    EXPECT_EQ(font->extra[2], 0x10);
    EXPECT_EQ(font->extra[3], 0);
}

TEST(SceneObjects, StylesKeepWhatTheyLeaveOut) {
    const auto scene = parse(sceneWith(R"({"line-style": {"type": "dash", "width": 4, "colour": 2}},
        {"line-style": {"colour": 3}},
        {"text-style": {"height": 12, "font": {"name": "Times"}}},
        {"text-style": {"angle": 450}})"));
    // The second line style sets the colour alone and takes type 2 and width 4 from the first one.
    // Styles therefore depend on the order of the objects, and reading one on its own would give
    // other words.
    EXPECT_EQ(payloadWords(scene->objects[1].record, 3), (std::vector<int32_t>{2, 4, 3}));
    const TextAttributes& text = scene->objects[3].record.params.text;
    // Height 12 carries over from the earlier text style in the same way, but the font given
    // beside it does not.
    EXPECT_EQ(text.height, 12);
    EXPECT_EQ(text.angle, 450);
    EXPECT_EQ(text.font, nullptr) << "a font is a change for one object only";
}

TEST(SceneObjects, GreySlotColoursAreRgb) {
    const auto scene =
        parse(sceneWith(R"({"line-style": {"colour": "#ff8000"}}, {"fill-style": {"colour": [1, 2, 3]}})",
                        R"("frame": [0, 0, 10, 10], "colourMode": "rgb")"));
    // The name "rgb" is stored as mode 4; the number can also be written directly, as the scene
    // order test does.
    EXPECT_EQ(scene->picture.colourMode, 4);
    const ColourSpec line = scene->objects[0].record.params.line.colour;
    // A colour takes four bytes in this mode: red, green, blue and a zero. #ff8000 gives 255, 128,
    // 0, 0.
    EXPECT_EQ(std::vector<uint8_t>(line.bytes, line.bytes + 4), (std::vector<uint8_t>{255, 128, 0, 0}));
    const FillAttributes& fill = scene->objects[1].record.params.fill;
    EXPECT_EQ(std::vector<uint8_t>(fill.colour.bytes, fill.colour.bytes + 4), (std::vector<uint8_t>{1, 2, 3, 0}));
    // The edge colour was never set. In index mode the same unset colour is -1, as FillStyleStart
    // expects, so the starting value depends on the colour mode.
    EXPECT_EQ(fill.edgeColour.bytes[0], 0) << "a grey-slot target starts with colour index 0";
}

TEST(ScenePicture, TakesEverySetting) {
    // The font map must exist before the scene is read, since a map that cannot be read is a
    // mistake. The stream is a temporary, so the file is written out and closed at the end of this
    // statement.
    std::ofstream(testFolder() + "/fonts.map") << "Arial = Helvetica\n";
    const auto scene = parse(sceneWith("", R"("metafileName": "Métafile", "pictureName": "P", "kind": "image",
        "frame": [-10, -20, 640, 480], "colourMode": 7, "fontMap": "fonts.map", "relativeArcs": true,
        "reals": [1.5, -2])"));
    const cgmscene::PictureSettings& picture = scene->picture;
    // The name is converted to Latin-1 like the text strings, so é becomes the single byte E9.
    EXPECT_EQ(picture.metafileName, "M\xE9tafile");
    EXPECT_EQ(picture.pictureName, "P");
    EXPECT_EQ(picture.kind, 2);
    EXPECT_EQ(picture.frame.x1, -10);
    EXPECT_EQ(picture.frame.y2, 480);
    EXPECT_EQ(picture.colourMode, 7);
    // The relative name in the scene comes back joined to the folder that was passed to the
    // reader.
    EXPECT_EQ(picture.fontMap, testFolder() + "/fonts.map");
    EXPECT_TRUE(picture.relativeArcs);
    EXPECT_EQ(picture.reals[0], 1.5);
    EXPECT_EQ(picture.reals[1], -2.0);
}

TEST(ScenePicture, NamesDefaultToTheFileName) {
    // This calls parseScene directly because the parse helper fixes the name as test.json. The
    // names drop both the folder and the extension.
    const auto scene = cgmscene::parseScene(sceneWith(""), "charts/sales.json", testFolder(), {});
    EXPECT_EQ(scene->picture.metafileName, "sales");
    EXPECT_EQ(scene->picture.pictureName, "sales");
    EXPECT_EQ(scene->picture.kind, 1);
}

TEST(SceneEnd, AddedWhenMissingOnly) {
    EXPECT_EQ(parse(sceneWith(""))->objects.back().record.header.type, OBJ_END);
    // An end written in the scene is kept as it is and no second one follows, so the circle and
    // its end make two entries.
    const auto ended = parse(sceneWith(R"({"circle": {"centre": [0, 0], "radius": 1}}, {"end": {}})"));
    EXPECT_EQ(ended->objects.size(), 2u);
    // With alt set, the end becomes OBJ_END_ALT and still counts as the end, so nothing is added
    // after it.
    const auto alt = parse(sceneWith(R"({"end": {"alt": true}})"));
    ASSERT_EQ(alt->objects.size(), 1u);
    EXPECT_EQ(alt->objects[0].record.header.type, OBJ_END_ALT);
}

TEST(SceneValues, WrapPassesWideValuesOn) {
    // The {true} turns wrapping on. Values past 16 bits are then accepted, and the payload keeps
    // them whole: 65537 stays 65537 here and is not cut to its low 16 bits, 1.
    const auto scene = parse(sceneWith(R"({"circle": {"centre": [40000, -70000], "radius": 65537}})"), {true});
    EXPECT_EQ(payloadWords(only(*scene), 3), (std::vector<int32_t>{40000, -70000, 65537}));
    // Wrapping lifts the 16-bit limit but not the 32-bit one. 4294967296 is 2 to the power 32, the
    // first value that needs a 33rd bit.
    EXPECT_EQ(errorOf(sceneWith(R"({"circle": {"centre": [0, 0], "radius": 4294967296}})"), {true}),
              "test.json: objects[0].circle.radius: 4294967296 does not fit a 32-bit word");
}

TEST(SceneValues, WholeNumbersWrittenAsFloatsAreIntegers) {
    // Here 1.0 and 3e1 have no fractional part and become 1 and 30. FractionalInteger below shows
    // 2.5 being refused.
    const auto scene = parse(sceneWith(R"({"circle": {"centre": [1.0, 2], "radius": 3e1}})"));
    EXPECT_EQ(payloadWords(only(*scene), 3), (std::vector<int32_t>{1, 2, 30}));
}

// ---- mistakes ---------------------------------------------------------------

struct MistakeCase {
    const char* name;
    // The scene and the message are std::string, unlike the pointers in PayloadCase, because many
    // rows are joined from sceneWith, repeated characters or the test folder.
    std::string scene;
    // Some expected messages contain testFolder(), called while the table is built and again when
    // the scene is parsed. Both calls have to give the same path for MissingFontMap and
    // UnreadablePng to match.
    std::string message;
};

// Lengths in the table sit just past their limits: a pictureName of 255 bytes against 254, a font
// name of 33 against 31, two palette colours from index 255 against 256 entries. In
// ImageBeyondTheRange the position 32000 and the size 1000 are each in range, but their sum 33000
// is not, and it is reported at size.
class SceneMistake : public testing::TestWithParam<MistakeCase> {};

// The whole message is compared, so a change of wording, or a new object type or field in an
// "expected one of" list, has to be made in the table as well.
TEST_P(SceneMistake, SaysWhatAndWhere) { EXPECT_EQ(errorOf(GetParam().scene), GetParam().message); }

// A syntax error is placed at the last character read: 1e400 starts at column 12 of its line and
// is reported at 16, and an unclosed string of 102 characters at 103. Quoted input is cut after 60
// bytes, which in UnterminatedStringCut are the opening quote and 59 letters. In FieldGivenTwice
// the first circle also lacks its radius, yet the message names the repeated field, so a repeated
// field takes precedence over a missing one.
const MistakeCase kMistakes[] = {
    {"SyntaxError", "{\"picture\": {\"frame\": [0, 0, 1, 1]},\n \"objects\": [\n  {\"circle\": {\"radius\" 1}}\n]}",
     "test.json:3:24: invalid JSON: syntax error while parsing object separator - unexpected number literal; "
     "expected ':'"},
    {"EmptyFile", "",
     "test.json:1:1: invalid JSON: syntax error while parsing value - unexpected end of input; "
     "expected '[', '{', or a literal"},
    {"NumberBeyondDouble", "3e308", "test.json:1:5: invalid JSON: the number 3e308 is beyond the range of a double"},
    {"RealBeyondDouble", "{\"picture\": {\"frame\": [0, 0, 1, 1],\n \"reals\": [1e400, 0]}, \"objects\": []}",
     "test.json:2:16: invalid JSON: the number 1e400 is beyond the range of a double"},
    {"UnterminatedStringCut", "[\"" + std::string(100, 'x'),
     "test.json:1:103: invalid JSON: syntax error while parsing value - invalid string: missing closing quote; "
     "last read: '\"" +
         std::string(59, 'x') + "…'"},
    {"LongValueQuotedInPart", sceneWith(R"({"line-style": {"type": ")" + std::string(100, 'd') + R"("}})"),
     "test.json: objects[0].line-style.type: unknown line type \"" + std::string(60, 'd') +
         "…\"; expected one of solid, dash, dot, dash-dot, dash-dot-dot or an integer code"},
    {"LongStringDescribedInPart",
     sceneWith(R"({"circle": {"centre": [0, 0], "radius": ")" + std::string(100, 'r') + R"("}})"),
     "test.json: objects[0].circle.radius: expected an integer, found the string \"" + std::string(60, 'r') +
         "…\" (100 bytes)"},
    {"FieldGivenTwiceInAPoint", sceneWith(R"({"polyline": {"points": [[0, 0], {"a": 1, "a": 2}]}})"),
     "test.json: objects[0].polyline.points[1]: the field \"a\" is given twice"},
    {"PointOfThreeAmongPairs", sceneWith(R"({"polyline": {"points": [[0, 0], [1, 1], [2, 2, 2]]}})"),
     "test.json: objects[0].polyline.points[2]: expected two integers, found an array of 3"},
    {"PointBeyond32Bits", sceneWith(R"({"polyline": {"points": [[0, 0], [1, 4294967296]]}})"),
     "test.json: objects[0].polyline.points[1][1]: 4294967296 does not fit a 32-bit word"},
    {"IntegerBeyond64Bits", sceneWith(R"({"circle": {"centre": [0, 0], "radius": 1e23}})"),
     "test.json: objects[0].circle.radius: 1e+23 is out of range for an integer"},
    {"UnsignedBeyond64Bits", sceneWith(R"({"circle": {"centre": [0, 0], "radius": 18446744073709551615}})"),
     "test.json: objects[0].circle.radius: 18446744073709551615 is out of range for an integer"},
    {"PointsNotAList", sceneWith(R"({"polyline": {"points": 3}})"),
     "test.json: objects[0].polyline.points: expected an array, found the number 3"},
    {"PairsWhereAPointIsExpected", sceneWith(R"({"circle": {"centre": [[0, 0], [1, 1]], "radius": 1}})"),
     "test.json: objects[0].circle.centre: expected two integers, found an array of 2"},
    {"UnknownObjectType", sceneWith(R"({"polyine": {}})"),
     "test.json: objects[0]: unknown object type \"polyine\"; expected one of end, polyline, arc, elliptical-arc, "
     "polygon, rectangle, circle, ellipse, closed-arc, closed-elliptical-arc, text, append-text, polymarker, image, "
     "line-style, fill-style, text-style, marker-style, palette, group"},
    {"TwoObjectTypes", sceneWith(R"({"circle": {}, "ellipse": {}})"),
     "test.json: objects[0]: expected one key naming the object type, found \"circle\", \"ellipse\""},
    {"ObjectNotAnObject", sceneWith(R"("circle")"),
     "test.json: objects[0]: expected an object such as {\"polyline\": {...}}, found the string \"circle\""},
    {"PointNotTwoIntegers",
     sceneWith(
         R"({"circle": {"centre": [0, 0], "radius": 1}}, {"polyline": {"points": [[0, 0], [1, 1], [2, 2], [3]]}})"),
     "test.json: objects[1].polyline.points[3]: expected two integers, found an array of 1"},
    {"WrongFieldType", sceneWith(R"({"circle": {"centre": [0, 0], "radius": "big"}})"),
     "test.json: objects[0].circle.radius: expected an integer, found the string \"big\""},
    {"FractionalInteger", sceneWith(R"({"circle": {"centre": [0, 0], "radius": 2.5}})"),
     "test.json: objects[0].circle.radius: expected an integer, found the number 2.5"},
    {"FieldGivenTwice", sceneWith(R"({"circle": {"centre": [0, 0]}}, {"circle": {"radius": 1, "radius": 2}})"),
     "test.json: objects[1].circle: the field \"radius\" is given twice"},
    {"TopLevelFieldGivenTwice", R"({"picture": {}, "picture": {}})", "test.json: the field \"picture\" is given twice"},
    {"UnknownField", sceneWith(R"({"circle": {"centre": [0, 0], "radius": 1, "colour": 3}})"),
     "test.json: objects[0].circle: unknown field \"colour\"; expected one of centre, radius"},
    {"MissingField", sceneWith(R"({"circle": {"centre": [0, 0]}})"),
     "test.json: objects[0].circle: missing field \"radius\""},
    {"CoordinateOutOfRange", sceneWith(R"({"polyline": {"points": [[0, 0], [40000, 5]]}})"),
     "test.json: objects[0].polyline.points[1][0]: 40000 is outside -32768..32767, the range of a 16-bit value in "
     "the metafile (--wrap passes on its low 16 bits)"},
    {"FrameOutOfRange", sceneWith("", R"("frame": [0, 0, 70000, 10])"),
     "test.json: picture.frame[2]: 70000 is outside -32768..32767, the range of a 16-bit value in the metafile "
     "(--wrap passes on its low 16 bits)"},
    {"UnknownEnumerationName", sceneWith(R"({"line-style": {"type": "dashed"}})"),
     "test.json: objects[0].line-style.type: unknown line type \"dashed\"; expected one of solid, dash, dot, "
     "dash-dot, dash-dot-dot or an integer code"},
    {"UnknownFillName", sceneWith(R"({"fill-style": {"style": "hatched"}})"),
     "test.json: objects[0].fill-style.style: unknown fill style \"hatched\"; expected one of empty, solid, hollow, "
     "solid-alt, hatch-horizontal, hatch-vertical, hatch-positive-slope, hatch-negative-slope, hatch-cross, "
     "hatch-diagonal-cross or an integer code"},
    {"NotLatin1", sceneWith(R"({"text": {"position": [0, 0], "string": "5 €"}})"),
     "test.json: objects[0].text.string: \"€\" (U+20AC) is not in ISO 8859-1 (Latin-1), the character set of the "
     "metafile"},
    {"NulCharacter", sceneWith(R"({"append-text": {"string": "a\u0000b"}})"),
     "test.json: objects[0].append-text.string: contains the character U+0000, which would end the string"},
    {"RgbColourInIndexMode", sceneWith(R"({"line-style": {"colour": "#ff0000"}})"),
     "test.json: objects[0].line-style.colour: expected a colour index 0..255, found the string \"#ff0000\" (the "
     "picture is in index colour mode; \"#rrggbb\" and [r, g, b] need \"colourMode\": \"rgb\")"},
    {"IndexInGreySlotMode",
     sceneWith(R"({"line-style": {"colour": 3}})", R"("frame": [0, 0, 1, 1], "colourMode": "rgb")"),
     "test.json: objects[0].line-style.colour: expected a colour \"#rrggbb\", \"#rgb\", a name such as \"red\" or "
     "[r, g, b], found the number 3 (the "
     "picture is in grey-slot RGB colour mode, where colours are not indexes)"},
    {"ColourIndexTooLarge", sceneWith(R"({"marker-style": {"colour": 256}})"),
     "test.json: objects[0].marker-style.colour: 256 is outside 0..255"},
    {"BadHexColour", sceneWith(R"({"palette": {"colours": ["#12345"]}})"),
     "test.json: objects[0].palette.colours[0]: expected a colour \"#rrggbb\", \"#rgb\" or a name (black, silver, "
     "gray, grey, white, maroon, red, purple, fuchsia, magenta, green, lime, olive, yellow, navy, blue, teal, aqua, "
     "cyan), found the string \"#12345\""},
    {"CommentNotAString", sceneWith(R"({"circle": {"centre": [0, 0], "radius": 1, "comment": 5}})"),
     "test.json: objects[0].circle.comment: a comment is a string, found the number 5"},
    {"EntryCommentNotAString", sceneWith(R"({"comment": ["a"], "circle": {"centre": [0, 0], "radius": 1}})"),
     "test.json: objects[0].comment: a comment is a string, found an array of 1"},
    {"PaletteTooLong", sceneWith(R"({"palette": {"start": 255, "colours": ["#000000", "#ffffff"]}})"),
     "test.json: objects[0].palette.colours: 2 colours from index 255 reach past the 256 entries of the colour table"},
    {"EndNotLast", sceneWith(R"({"end": {}}, {"circle": {"centre": [0, 0], "radius": 1}})"),
     "test.json: objects[0]: the end object must be the last one, but objects[1] follows it"},
    {"MissingPicture", R"({"objects": []})", "test.json: missing field \"picture\""},
    {"UnknownTopLevelField", R"({"picture": {"frame": [0, 0, 1, 1]}, "objects": [], "object": []})",
     "test.json: unknown field \"object\"; expected one of picture, objects"},
    {"FrameNotFourIntegers", sceneWith("", R"("frame": [0, 0, 1])"),
     "test.json: picture.frame: expected four integers [x1, y1, x2, y2]"},
    {"NameTooLong", sceneWith("", R"("frame": [0, 0, 1, 1], "pictureName": ")" + std::string(255, 'n') + "\""),
     "test.json: picture.pictureName: is 255 bytes long; a name in the metafile holds at most 254"},
    {"FontNameTooLong", sceneWith(R"({"text-style": {"font": {"name": "A font name of thirty-two letters"}}})"),
     "test.json: objects[0].text-style.font.name: is 33 bytes long; a font name holds at most 31"},
    {"FontAttributeBeyondAByte", sceneWith(R"({"text-style": {"font": {"name": "Times", "bold": 300}}})"),
     "test.json: objects[0].text-style.font.bold: 300 is outside 0..255; the metafile's font record holds one byte "
     "of each attribute (--wrap passes on its low byte)"},
    {"MissingFontMap", sceneWith("", R"("frame": [0, 0, 1, 1], "fontMap": "no-such.map")"),
     "test.json: picture.fontMap: cannot read \"" + testFolder() + "/no-such.map\": No such file or directory"},
    {"ArcFieldOfTheOtherForm", sceneWith(R"({"arc": {"centre": [0, 0], "start": [1, 0], "middle": [0, 1], "end": [0, 1],
        "radius": 1}})"),
     "test.json: objects[0].arc.middle: not used in the centre form, which has centre, start, end and radius"},
    {"UnreadablePng", sceneWith(R"({"image": {"file": "missing.png"}})"),
     "test.json: objects[0].image.file: cannot read \"" + testFolder() + "/missing.png\": No such file or directory"},
    {"InlineRowOfTheWrongLength",
     sceneWith(R"({"image": {"columns": 3, "bitsPerPixel": 8, "palette": ["#000000"], "hex": ["000102", "0001"]}})"),
     "test.json: objects[0].image.hex[1]: 2 bytes, expected 3 (rowBytes)"},
    {"InlineRowsNotHex",
     sceneWith(R"({"image": {"columns": 1, "bitsPerPixel": 8, "palette": ["#000000"], "hex": ["0g"]}})"),
     "test.json: objects[0].image.hex[0]: expected pairs of hex digits"},
    {"InlineDepth", sceneWith(R"({"image": {"columns": 1, "bitsPerPixel": 2, "hex": ["00"]}})"),
     "test.json: objects[0].image.bitsPerPixel: expected 1, 4, 8 or 24 bits per pixel, found 2"},
    {"InlinePaletteMissing", sceneWith(R"({"image": {"columns": 1, "bitsPerPixel": 8, "hex": ["00"]}})"),
     "test.json: objects[0].image: missing field \"palette\""},
    {"InlineRowBytesTooSmall",
     sceneWith(R"({"image": {"columns": 9, "bitsPerPixel": 1, "rowBytes": 1, "palette": [], "hex": []}})"),
     "test.json: objects[0].image.rowBytes: 1 is less than the 2 bytes that 9 cells of 1 bits need"},
    {"ImageWithoutRows", sceneWith(R"({"image": {"columns": 1}})"),
     "test.json: objects[0].image: expected a PNG \"file\", or rows given as \"hex\" or \"base64\""},
    {"ImageBeyondTheRange",
     sceneWith(R"({"image": {"columns": 1, "bitsPerPixel": 24, "hex": ["000000"], "position": [32000, 0],
        "size": [1000, 10]}})"),
     "test.json: objects[0].image.size: 33000 is outside -32768..32767, the range of a 16-bit value in the "
     "metafile (--wrap passes on its low 16 bits)"},
};

INSTANTIATE_TEST_SUITE_P(Scenes, SceneMistake, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<MistakeCase>& info) { return info.param.name; });

// The counterpart of errorOf for scenes with several mistakes: it returns the error's separate
// messages. An empty list means that the scene was accepted.
std::vector<std::string> mistakesOf(const std::string& text) {
    try {
        parse(text);
    } catch (const cgmscene::SceneError& error) {
        return error.messages();
    }
    return {};
}

TEST(SceneMistakes, EveryMistakeOfAPictureAndItsObjectsIsReported) {
    // The frame is short of a number, and objects 0, 2 and 3 each have a mistake of a different
    // kind. The rectangle and the last circle are sound and must add nothing to the list, which
    // shows that reading goes on after a mistake.
    const std::string text =
        sceneWith(R"({"circle": {"centre": [0, 0], "radius": "r"}}, {"rectangle": {"corners": [[0, 0], [1, 1]]}},
                     {"polyine": {}}, {"end": {}}, {"circle": {"centre": [0, 0], "radius": 1}})",
                  R"("frame": [0, 0, 1])");
    // The picture comes first and the objects follow in order. The misplaced end is reported at
    // its own index, 3, and names the object that follows it.
    EXPECT_EQ(mistakesOf(text),
              (std::vector<std::string>{
                  "test.json: picture.frame: expected four integers [x1, y1, x2, y2]",
                  "test.json: objects[0].circle.radius: expected an integer, found the string \"r\"",
                  "test.json: objects[2]: unknown object type \"polyine\"; expected one of end, polyline, arc, "
                  "elliptical-arc, polygon, rectangle, circle, ellipse, closed-arc, closed-elliptical-arc, text, "
                  "append-text, polymarker, image, line-style, fill-style, text-style, marker-style, palette, group",
                  "test.json: objects[3]: the end object must be the last one, but objects[4] follows it",
              }));
}

TEST(SceneMistakes, ListsTheFirstTwentyAndCountsTheRest) {
    std::string objects;
    // The separator goes before every circle except the first, because JSON allows no trailing
    // comma. Every circle lacks its radius, which makes 25 mistakes.
    for (int i = 0; i < 25; ++i) objects += std::string(i ? ", " : "") + R"({"circle": {"centre": [0, 0]}})";
    const std::vector<std::string> mistakes = mistakesOf(sceneWith(objects));
    // The list holds the first twenty mistakes, at indexes 0 to 19, and one closing line that
    // counts the other 25 - 20 = 5. The indexes below assume that kListedMistakes is 20.
    ASSERT_EQ(mistakes.size(), cgmscene::kListedMistakes + 1);
    EXPECT_EQ(mistakes[19], "test.json: objects[19].circle: missing field \"radius\"");
    EXPECT_EQ(mistakes[20], "test.json: and 5 more mistakes");
}

struct DegenerateCase {
    const char* name;
    std::string scene;
    // Unlike an error message, a warning starts at the path inside the scene, without the file
    // name.
    std::string warning;
};

class SceneDegenerate : public testing::TestWithParam<DegenerateCase> {};

// Written as the scene says, since a host may mean them, but named.
TEST_P(SceneDegenerate, IsKeptAndNamedAsDrawingNothing) {
    // parse must not throw here, since these scenes are accepted. The whole warning list is
    // compared, so a second warning for the same scene would also fail.
    const auto scene = parse(GetParam().scene);
    EXPECT_EQ(scene->warnings, std::vector<std::string>{GetParam().warning});
}

// FlatEllipse has its centre at the origin and diameter ends 2, 2 and -3, -3. The cross product 2
// * -3 - 2 * -3 is 0, so both lie on one line. EmptyFrame is 100 high but 0 wide. A marker list
// may be empty and still be read, with a warning.
const DegenerateCase kDegenerate[] = {
    {"OnePointLine", sceneWith(R"({"polyline": {"points": [[0, 0]]}})"),
     "objects[0].polyline: a line of fewer than two points draws nothing"},
    {"TwoPointPolygon", sceneWith(R"({"polygon": {"points": [[0, 0], [1, 1]]}})"),
     "objects[0].polygon: a polygon of fewer than three points draws nothing"},
    {"NoMarkers", sceneWith(R"({"polymarker": {"points": []}})"),
     "objects[0].polymarker: a marker list without points draws nothing"},
    {"CircleOfRadiusZero", sceneWith(R"({"circle": {"centre": [5, 5], "radius": 0}})"),
     "objects[0].circle: a radius that is not positive draws nothing"},
    {"ArcOfNegativeRadius", sceneWith(R"({"arc": {"centre": [0, 0], "start": [1, 0], "end": [0, 1], "radius": -1}})"),
     "objects[0].arc: a radius that is not positive draws nothing"},
    {"FlatEllipse", sceneWith(R"({"ellipse": {"centre": [0, 0], "cd1": [2, 2], "cd2": [-3, -3]}})"),
     "objects[0].ellipse: an ellipse whose conjugate diameters lie on one line draws nothing"},
    {"EmptyFrame", sceneWith("", R"("frame": [0, 0, 0, 100])"),
     "picture.frame: a frame without area; the picture it frames is empty"},
};

INSTANTIATE_TEST_SUITE_P(Scenes, SceneDegenerate, testing::ValuesIn(kDegenerate),
                         [](const auto& info) { return std::string(info.param.name); });

// Objects after the picture are read as the parser completes each; before
// it, from the whole document. Either way the scene is the same.
TEST(SceneOrder, ThePictureMayComeBeforeOrAfterTheObjects) {
    // The colour "#808080" can be read only once the colour mode is known, and that is a setting
    // of the picture. This is what makes the objects depend on the picture when they come first in
    // the text. The circle lacks its centre on purpose, to compare the mistakes of both orders.
    const std::string objects =
        R"([{"line-style": {"colour": "#808080"}}, {"polyline": {"points": [[0, 0], [5, 5]]}}, {"circle": {"radius": 1}}])";
    const std::string picture = R"({"frame": [0, 0, 10, 10], "colourMode": 4})";
    const std::string first = R"({"picture": )" + picture + R"(, "objects": )" + objects + "}";
    const std::string last = R"({"objects": )" + objects + R"(, "picture": )" + picture + "}";
    EXPECT_EQ(mistakesOf(first), (std::vector<std::string>{"test.json: objects[2].circle: missing field \"centre\""}));
    // Both orders must give the same messages in the same sequence, whichever way the objects were
    // read.
    EXPECT_EQ(mistakesOf(first), mistakesOf(last));
    const std::string good = R"({"circle": {"centre": [1, 1], "radius": 1}})";
    // The last ", {" in the text starts the broken circle, so the cut removes that circle and the
    // closing bracket. The good circle and a new bracket take their place.
    const std::string fixedObjects = objects.substr(0, objects.rfind(", {")) + ", " + good + "]";
    const auto a = parse(R"({"picture": )" + picture + R"(, "objects": )" + fixedObjects + "}");
    const auto b = parse(R"({"objects": )" + fixedObjects + R"(, "picture": )" + picture + "}");
    // The loop indexes both scenes with one counter, so it must not run when the counts differ.
    ASSERT_EQ(a->objects.size(), b->objects.size());
    for (size_t i = 0; i < a->objects.size(); ++i) {
        // The comparison covers the header bytes and leaves out the payload. A polyline's payload
        // holds a pointer to its points, which differs between two scenes even when the points are
        // equal.
        EXPECT_EQ(std::memcmp(&a->objects[i].record.header, &b->objects[i].record.header, sizeof(DrawObject)), 0);
        EXPECT_EQ(a->objects[i].label(), b->objects[i].label());
    }
    // The line style's colour is compared on its own, as it is the value that needed the picture's
    // colour mode.
    EXPECT_EQ(a->objects[0].record.params.line.colour.bytes[0], b->objects[0].record.params.line.colour.bytes[0]);
}

struct PageCase {
    const char* name;
    const char* frame;
    // Both this and frame are JSON text pasted into the scene, so a page name carries its own
    // quotes while a width and height pair is an array.
    const char* pageSize;
    double millimetresPerUnit;
};

class ScenePageSize : public testing::TestWithParam<PageCase> {};

// The scale is the smaller of page width over frame width and page height over frame height, so
// that the frame fits both ways. For Millimetres these are 300 / 100 = 3 and 100 / 50 = 2, and 2
// is taken.
TEST_P(ScenePageSize, FitsTheFrameOntoThePage) {
    const auto scene = parse(
        sceneWith("", std::string(R"("frame": )") + GetParam().frame + R"(, "pageSize": )" + GetParam().pageSize));
    // The expected values are decimals such as 0.1 and 0.2159 that a double cannot hold exactly,
    // hence the small tolerance.
    EXPECT_NEAR(scene->picture.millimetresPerUnit, GetParam().millimetresPerUnit, 1e-9);
}

const PageCase kPages[] = {
    {"A4Portrait", "[0, 0, 2100, 2970]", R"("a4")", 0.1},
    {"A4TurnedToALandscapeFrame", "[0, 0, 2970, 2100]", R"("A4")", 0.1},
    {"LetterByItsNarrowSide", "[0, 0, 1000, 1000]", R"("letter")", 0.2159},
    {"Millimetres", "[0, 0, 100, 50]", R"("300x100mm")", 2.0},
    {"Inches", "[0, 0, 254, 254]", R"("10x10in")", 1.0},
    {"WidthAndHeight", "[100, 100, 0, 0]", "[50, 50]", 0.5},
};

INSTANTIATE_TEST_SUITE_P(Pages, ScenePageSize, testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

// Zero stands for a picture without a page size. It is set and not calculated, so an exact
// comparison is right.
TEST(ScenePageSize, AbstractUnlessGiven) { EXPECT_EQ(parse(sceneWith(""))->picture.millimetresPerUnit, 0.0); }

TEST(ScenePageSize, MistakesSayWhatIsExpected) {
    EXPECT_EQ(errorOf(sceneWith("", R"("frame": [0, 0, 10, 10], "pageSize": "b4")")),
              "test.json: picture.pageSize: expected a page size a3, a4, a5, letter, legal or WxHmm such as 210x297mm "
              "(or WxHin), found the string \"b4\"");
    // A width of 0 is refused even though the height is positive.
    EXPECT_EQ(errorOf(sceneWith("", R"("frame": [0, 0, 10, 10], "pageSize": [0, 5])")),
              "test.json: picture.pageSize: a page's width and height are positive numbers of millimetres");
    // A frame without area is just a warning elsewhere, but with a page size it becomes an error:
    // the scale divides by the frame's width, which is 0 here.
    EXPECT_EQ(errorOf(sceneWith("", R"("frame": [0, 0, 0, 10], "pageSize": "a4")")),
              "test.json: picture.pageSize: a page size needs a frame with area");
}

TEST(SceneFile, UnreadableSceneNamesTheFile) {
    try {
        // loadScene reads from disk, so errorOf, which takes the scene as text, cannot be used
        // here.
        cgmscene::loadScene(testFolder() + "/absent.json", {});
        FAIL() << "no error";
    } catch (const cgmscene::SceneError& error) {
        // The message has no file name and colon in front, because the path is already part of it.
        EXPECT_EQ(std::string(error.what()),
                  "cannot read \"" + testFolder() + "/absent.json\": No such file or directory");
    }
}

TEST(SceneFile, RelativeFilesComeFromTheSceneFolder) {
    // The scene sits one folder below testFolder(), so a map looked up in the test folder or the
    // working directory would not be found.
    const std::filesystem::path folder = std::filesystem::path(testFolder()) / "nested";
    std::filesystem::create_directories(folder);
    // Both files are written through temporary streams that close at the end of their statements,
    // so loadScene finds them complete.
    std::ofstream(folder / "map.txt") << "\n";
    std::ofstream(folder / "scene.json") << sceneWith("", R"("frame": [0, 0, 1, 1], "fontMap": "map.txt")");
    const auto scene = cgmscene::loadScene((folder / "scene.json").string(), {});
    EXPECT_EQ(scene->picture.fontMap, (folder / "map.txt").string());
}

}  // namespace
