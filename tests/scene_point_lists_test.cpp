// Point lists packed ahead of the JSON parser: which lists are packed, and
// that the document is the one the text describes whatever the packing did.
#include <gtest/gtest.h>

#include <cstring>

#include "scene/point_lists.h"
#include "scene/scene_document.h"

namespace {

using cgmscene::kNotPacked;

// One row of the packing table. In members, a packed list is given by its index in packed.lists,
// so TwoLists expects 0, kNotPacked, 1: the member holding 7 takes a place in members but uses up
// no list index.
struct PackingCase {
    const char* name;
    const char* text;
    const char* packedText;          // what the parser reads
    std::vector<size_t> members;     // per "points" member: its packed list or kNotPacked
    std::vector<int32_t> firstList;  // the words of the first packed list
};

class PointListPacking : public testing::TestWithParam<PackingCase> {};

// The byte count must be a multiple of four, because the vector is sized in whole words while the
// copy takes every byte. Copying avoids reading the bytes through a misaligned int32_t pointer.
std::vector<int32_t> wordsOf(const std::vector<uint8_t>& bytes) {
    std::vector<int32_t> words(bytes.size() / sizeof(int32_t));
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

TEST_P(PointListPacking, PacksPlainPairListsOnly) {
    const PackingCase& c = GetParam();
    const cgmscene::PackedPointLists packed = cgmscene::packPointLists(c.text);
    ASSERT_TRUE(packed.usable);
    EXPECT_EQ(packed.text, c.packedText);
    EXPECT_EQ(packed.members, c.members);
    // An empty firstList marks a case where nothing is packed, so there is no lists[0] to read.
    if (!c.firstList.empty()) {
        ASSERT_FALSE(packed.lists.empty());
        EXPECT_EQ(wordsOf(packed.lists[0]), c.firstList);
    }
}

// A packed list shrinks to a single 0 from its opening to its closing bracket, and the text around
// it stays byte for byte. One unsuitable number, such as 2147483648, leaves its whole list as
// written. A name inside a string adds no entry to members, and OpenString shows that the text
// need not be valid JSON to be packed.
const PackingCase kPackingCases[] = {
    {"Pairs", R"({"points": [[1, 2], [-3,4]]})", R"({"points": 0})", {0}, {1, 2, -3, 4}},
    {"SpacesEverywhere", "{\"points\" :\n [ [ 0 ,\t-0 ] \r\n] }", "{\"points\" :\n 0 }", {0}, {0, 0}},
    {"Word32Limits", R"({"points": [[-2147483648, 2147483647]]})", R"({"points": 0})", {0}, {INT32_MIN, INT32_MAX}},
    {"BeyondWord32", R"({"points": [[0, 2147483648]]})", R"({"points": [[0, 2147483648]]})", {kNotPacked}, {}},
    {"Fraction", R"({"points": [[0, 1.0]]})", R"({"points": [[0, 1.0]]})", {kNotPacked}, {}},
    {"Exponent", R"({"points": [[0, 1e1]]})", R"({"points": [[0, 1e1]]})", {kNotPacked}, {}},
    {"LeadingZero", R"({"points": [[0, 01]]})", R"({"points": [[0, 01]]})", {kNotPacked}, {}},
    {"Triple", R"({"points": [[0, 1, 2]]})", R"({"points": [[0, 1, 2]]})", {kNotPacked}, {}},
    {"Empty", R"({"points": []})", R"({"points": []})", {kNotPacked}, {}},
    {"NotAList", R"({"points": 3})", R"({"points": 3})", {kNotPacked}, {}},
    {"NameInAString", R"({"comment": "\"points\": [[1, 2]]"})", R"({"comment": "\"points\": [[1, 2]]"})", {}, {}},
    {"TwoLists",
     R"([{"points": [[1, 2]]}, {"points": 7}, {"points": [[3, 4]]}])",
     R"([{"points": 0}, {"points": 7}, {"points": 0}])",
     {0, kNotPacked, 1},
     {1, 2}},
    {"OpenString", R"({"points": [[1, 2]], "a": "x)", R"({"points": 0, "a": "x)", {0}, {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Texts, PointListPacking, testing::ValuesIn(kPackingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointListPacking, AnEscapedMemberNameLeavesTheTextToTheParser) {
    EXPECT_FALSE(cgmscene::packPointLists(R"({"poi\u006ets": [[1, 2]], "points": [[3, 4]]})").usable);
}

// The document the parser builds from the packed text is the one it builds
// from the text as written: the same values, the same packed lists.
TEST(PointListPacking, TheDocumentIsTheTextsWhateverWasPacked) {
    // The first text mixes packed lists with a points member that is a string, the second has the
    // escaped name that rules packing out, and the third has one list that packs beside one kept
    // back by its fraction.
    const char* texts[] = {
        R"({"a": {"points": [[1, 2], [3, 4]]}, "b": [{"points": [[5, 6]]}, {"points": "x"}]})",
        R"({"poi\u006ets": [[1, 2]], "b": {"points": [[3, 4]]}, "c": "\"points\": [[9, 9]]"})",
        R"({"points": [[1, 2]], "q": {"points": [[0, 1.5]]}})",
    };
    for (const char* text : texts) {
        const cgmscene::Json document = cgmscene::parseSceneDocument(text, "test.json");
        cgmscene::Json expected = cgmscene::Json::parse(text);
        // Packed lists compare by their points.
        auto unpack = [](const cgmscene::Json& value) {
            if (!cgmscene::isPackedPoints(value)) return value;
            cgmscene::Json points = cgmscene::Json::array();
            const std::vector<int32_t> words = wordsOf(value.get_binary());
            // The words alternate x and y, and the braces append a two-element array for each
            // pair.
            for (size_t i = 0; i + 1 < words.size(); i += 2) points.push_back({words[i], words[i + 1]});
            return points;
        };
        // Flattening keys every leaf by its JSON pointer, and a binary value counts as a leaf, so
        // a packed list turns up under a path such as /b/0/points. That path then addresses the
        // same place in the copy being unpacked.
        cgmscene::Json flattened = document.flatten();
        cgmscene::Json unpacked = document;
        for (auto& [pointer, value] : flattened.items()) {
            if (!cgmscene::isPackedPoints(value)) continue;
            unpacked[cgmscene::Json::json_pointer(pointer)] = unpack(value);
        }
        EXPECT_EQ(unpacked, expected) << text;
    }
}

// A mistake after a packed list is placed in the text as written.
TEST(PointListPacking, MistakesAreLocatedInTheTextAsWritten) {
    const std::string text = "{\"points\": [[1, 2],\n [3, 4],\n [5, 6]],\n \"x\" 1}";
    try {
        cgmscene::parseSceneDocument(text, "test.json");
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "test.json:4:6: invalid JSON: syntax error while parsing object separator - unexpected number "
                  "literal; expected ':'");
    }
}

TEST(SceneNesting, DeeperThanTheLimitIsRefusedWithItsPath) {
    // The outer object is one level and the brackets add kMaxSceneNesting more, one past the
    // limit. All but one of the brackets stay unclosed, so the depth has to be reported before the
    // missing ends are.
    const std::string deep = "{\"a\": " + std::string(cgmscene::kMaxSceneNesting, '[') + "]}";
    try {
        cgmscene::parseSceneDocument(deep, "test.json");
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_EQ(
            std::string(error.what()), "test.json: a" + [] {
                std::string path;
                // The first bracket is the value of a itself, so the array that goes too deep has
                // one index fewer than there are brackets: 255 for a limit of 256. The message
                // below spells out 256 and must change along with the constant.
                for (size_t i = 1; i < cgmscene::kMaxSceneNesting; ++i) path += "[0]";
                return path;
            }() + ": arrays and objects nested deeper than 256 levels");
    }
}

}  // namespace
