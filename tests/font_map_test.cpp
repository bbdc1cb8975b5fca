// Font selection through the reference host's font map file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/private_records.h"
#include "host/reference_host.h"
#include "tests/support/element_walker.h"

namespace {

// Runs whole small pictures through the plug-in's entry points and reads back which fonts it
// chose. selectFaces creates a target, sends one text attribute object for each face, ends the
// picture and shuts the target down. It then walks the finished metafile and collects the font
// indexes and recorded names in stream order. The tests compare these lists with and without a
// font map file.
struct Face {
    int32_t bold;
    int32_t italic;
};

// Selects each face of one host font in turn, ends the picture and returns
// the TEXT FONT INDEX values and the names of the font description records.
struct Selection {
    std::vector<int> indexes;
    std::vector<std::string> recordNames;
};

Selection selectFaces(const char* fontName, const std::vector<Face>& faces, const std::string& mapFile) {
    cgmhost::ReferenceHost host;
    cgmhost::MemorySink sink;
    PictureInfo picture = cgmhost::makePicture(host, "M", "P", {0, 0, 640, 480});
    const std::vector<char> source = cgmhost::makeFontMapSource(mapFile);
    // An empty file name leaves the picture's own setting alone, which is how a test runs without
    // a map. The source vector must outlive the target, since the picture holds only a pointer
    // into it.
    if (!mapFile.empty()) picture.fontMapSource = source.data();
    CgmTarget* target = startTrgCGM(&sink.sink, &picture, nullptr);
    EXPECT_NE(target, nullptr);
    if (target == nullptr) return {};

    for (const Face& face : faces) {
        // Lives for one pass of the loop, so the target has to take what it needs during
        // putCGMobject. The attribute words not set below stay zero.
        FontSpec font{};
        std::strcpy(font.name, fontName);
        font.attrs[0] = face.bold;
        font.attrs[1] = face.italic;
        cgmhost::HostObject<TextAttributes> object(OBJ_TEXT_ATTR);
        object.params.height = 10;
        object.params.font = &font;
        EXPECT_EQ(putCGMobject(target, object.get()), 1);
    }
    cgmhost::HostObject<int32_t> end(OBJ_END);
    // The end object answers 2 where an ordinary object answers 1. It must come before the
    // shutdown, as it hands over the bytes still in the buffer.
    EXPECT_EQ(putCGMobject(target, end.get()), 2);
    shutDownCGMtrg(target);
    EXPECT_EQ(host.liveBlocks, 0);
    EXPECT_EQ(picture.fontMap, nullptr) << "the target closed the map it opened";

    Selection selection;
    const auto elements = cgmtest::walkElements(sink.bytes);
    EXPECT_TRUE(elements.has_value());
    for (const auto& element : elements.value_or(std::vector<cgmtest::WalkedElement>{})) {
        if (element.code() == cgmformat::element::kTextFontIndex) {
            selection.indexes.push_back(element.data[0] << 8 | element.data[1]);
        }
        if (element.code() == cgmformat::element::kApplicationData && element.data[0] == cgmformat::record::kFont) {
            // The first data byte is the record type, so the name starts at the second.
            selection.recordNames.emplace_back(reinterpret_cast<const char*>(element.data.data() + 1));
        }
    }
    return selection;
}

const std::string kFontMap = std::string(CGMTARGET_TEST_DATA) + "/fonts.map";
// Plain, italic, bold, bold italic: the order in which the expected indexes of a family rise.
const std::vector<Face> kFourFaces = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

TEST(FontMapTest, MappedHostNameChoosesTheHelveticaFaces) {
    const Selection selection = selectFaces("Arial", kFourFaces, kFontMap);
    EXPECT_EQ(selection.indexes, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(selection.recordNames, (std::vector<std::string>{"Arial", "Arial", "Arial", "Arial"}))
        << "the record carries the host's own name";
}

TEST(FontMapTest, ReplacementByFamilyName) {
    EXPECT_EQ(selectFaces("Georgia", kFourFaces, kFontMap).indexes, (std::vector<int>{9, 10, 11, 12}));
}

TEST(FontMapTest, WithoutTheMapTheSameNameFallsToThePitchRule) {
    // Fixed pitch by the attribute words: the Courier faces, the first of
    // which every target starts with.
    EXPECT_EQ(selectFaces("Arial", kFourFaces, "").indexes, (std::vector<int>{2, 3, 4}));
}

TEST(FontMapTest, NameTheMapDoesNotListAndAMissingMapFileUseTheRules) {
    // Bold without italic is the third face of a family, so the first family gives index 3.
    EXPECT_EQ(selectFaces("Verdana", {{1, 0}}, kFontMap).indexes, (std::vector<int>{3}));
    // A map that can't be opened must not stop the picture: selectFaces still expects a target and
    // accepted objects.
    const Selection missing = selectFaces("Arial", {{1, 0}}, std::string(CGMTARGET_TEST_DATA) + "/no-such.map");
    EXPECT_EQ(missing.indexes, (std::vector<int>{3}));
}

}  // namespace
