// The reference host that stands in for a conversion host.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/font_map.h"
#include "host/reference_host.h"

namespace cgmhost {
namespace {

TEST(FontMap, ParsesPairsAndSkipsComments) {
    // Five lines go in and two pairs come out: the comment line, the line without an equals sign
    // and the line with nothing before it are dropped. Blanks around a name are trimmed but those
    // inside it stay, and a # after a value ends it.
    const FontMap map = parseFontMap(
        "# host fonts\n"
        "Arial = Helvetica\n"
        "  Times New Roman=Times   # serif\n"
        "broken line\n"
        "= nothing\n");
    EXPECT_EQ(map.replacements.size(), 2u);
    EXPECT_STREQ(lookUpFont(&map, "Arial"), "Helvetica");
    EXPECT_STREQ(lookUpFont(&map, "Times New Roman"), "Times");
    EXPECT_EQ(lookUpFont(&map, "Courier"), nullptr);
    // A null map finds nothing, so the null that openFontMap returns on failure can go straight
    // into a lookup.
    EXPECT_EQ(lookUpFont(nullptr, "Arial"), nullptr);
}

TEST(FontMap, MissingOrUnreadableFileGivesNull) {
    EXPECT_EQ(openFontMap("/nonexistent/fonts.map"), nullptr);
    // This path exists but is a directory, which must fail like a missing file.
    EXPECT_EQ(openFontMap(std::filesystem::temp_directory_path().c_str()), nullptr);
    EXPECT_EQ(openFontMap(nullptr), nullptr);
}

TEST(FontMap, OpensAFile) {
    const auto path = std::filesystem::temp_directory_path() / "cgmtarget-reference-host-fonts.map";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before openFontMap reads it.
    std::ofstream(path) << "Arial = Helvetica\n";
    FontMap* map = openFontMap(path.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(lookUpFont(map, "Arial"), "Helvetica");
    closeFontMap(map);
    std::filesystem::remove(path);
}

TEST(ReferenceHost, ConvertsAnEmptyPictureIntoMemory) {
    ReferenceHost host;
    host.relativeArcs = 1;
    MemorySink sink;
    PictureInfo picture = makePicture(host, "M", "P", {0, 0, 640, 480});
    picture.kind = 2;
    CgmTarget* target = startTrgCGM(&sink.sink, &picture, countProgress);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->relativeArcs, 1);
    // Counted before any object is sent, so all six calls come from the start; stopping here on a
    // mismatch keeps calls[0] below within bounds.
    ASSERT_EQ(host.engine.calls.size(), 6u);
    EXPECT_EQ(host.engine.calls[0].name, "setEngineParam");
    EXPECT_EQ(host.engine.calls[0].code, 7);
    HostObject<int32_t> end(OBJ_END);
    // An end object that succeeds returns 2, where other objects return 1 and a failure 0.
    EXPECT_EQ(putCGMobject(target, end.get()), 2);
    shutDownCGMtrg(target);
    EXPECT_EQ(sink.bytes.size(), 174u);
    EXPECT_EQ(host.liveBlocks, 0);
    EXPECT_EQ(host.livePalettes, 0);
    EXPECT_EQ(host.releasedObjects, 1);
}

TEST(ReferenceHost, FileSinkWritesTheMetafile) {
    const auto path = std::filesystem::temp_directory_path() / "cgmtarget-reference-host.cgm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    {
        ReferenceHost host;
        FileSink sink(file);
        PictureInfo picture = makePicture(host, "M", "P", {0, 0, 100, 100});
        picture.colourMode = 4;
        CgmTarget* target = startTrgCGM(&sink.sink, &picture, nullptr);
        ASSERT_NE(target, nullptr);
        HostObject<int32_t> end(OBJ_END_ALT);
        EXPECT_EQ(putCGMobject(target, end.get()), 2);
        shutDownCGMtrg(target);
        EXPECT_EQ(host.liveBlocks, 0);
        EXPECT_EQ(host.livePalettes, 0);
    }
    // Closing flushes the stdio buffer, so file_size must come after it; the inner scope has
    // already destroyed the sink that uses this file.
    std::fclose(file);
    EXPECT_GT(std::filesystem::file_size(path), 800u);
    std::filesystem::remove(path);
}

TEST(ReferenceHost, OwnedRecordsHaveTheHostLayout) {
    OwnedPalette palette(2);
    palette.set(1, 1, 2, 3);
    EXPECT_EQ(palette.get()->count, 2);
    // Entries are packed three to a colour, so the last component of colour 1 is at 3 * 1 + 2 = 5.
    EXPECT_EQ(palette.get()->entries[5], 3);
    OwnedPointList points({{1, 2}, {3, 4}});
    EXPECT_EQ(points.get()->count, 2u);
    EXPECT_EQ(points.get()->xy[1].y, 4);
}

}  // namespace
}  // namespace cgmhost
