// Application structures in the vector outputs and in the object tree: a
// hand-made picture whose structures use every attribute read, and the
// hotspots of real publication illustrations.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "reader/decoder.h"
#include "render/renderer.h"
#include "render/structure.h"
#include "tests/support/metafile_builder.h"
#include "tests/support/reader_samples.h"
#include "tests/support/render_testing.h"
#include "tests/support/test_files.h"

namespace cgmtest {
namespace {

namespace fs = std::filesystem;

// A record of the given member bytes, written like a string.
Data record(const Bytes& members) { return Data().byte(static_cast<int>(members.size())).raw(members); }

// One string member: (SF, 1).
Bytes fixedString(const std::string& text) {
    // The header 000e 0001 gives the data type and the number of values that follow it. The text
    // comes after one length byte, so "Bolt" becomes 000e 0001 04 and four characters. One byte
    // cannot hold more than 255, and a longer text would get a wrong length.
    Bytes member = hex("000e 0001");
    member.push_back(static_cast<uint8_t>(text.size()));
    member.insert(member.end(), text.begin(), text.end());
    return member;
}

// Opens a structure that stays open until its own endStructure. Calls nest, so a structure begun
// before that end is a child. Attributes must come next, before beginBody, and drawing after it.
void beginStructure(MetafileBuilder& builder, const std::string& id, const std::string& type) {
    builder.add(element::kBeginApplicationStructure, Data().string(id).string(type).word(0));
}

// Wraps the members in a record whose length is a single byte, like the length of a string, so the
// members together must stay short.
void addAttribute(MetafileBuilder& builder, const std::string& name, const Bytes& members) {
    builder.add(element::kApplicationStructureAttribute, Data().string(name).raw(record(members).bytes()));
}

// Ends the attributes of the structure last begun. What is added from here to its endStructure is
// its content: drawing elements or child structures.
void beginBody(MetafileBuilder& builder) { builder.add(element::kBeginApplicationStructureBody); }
void endStructure(MetafileBuilder& builder) { builder.add(element::kEndApplicationStructure); }

// On a 100 by 100 VDC extent (a page of 576 points, 5.76 to the unit, y
// up): a layer holding a linked grobject whose id is no XML name, with a
// rectangular region, a screentip and a view context; inside it a hidden
// grobject with a polygon region; beside it a para whose link has no
// region, so that its drawing is its pick area.
Bytes structuredPicture() {
    // The JSON test compares the byte offset of each structure (34, 86, 256, 334), so adding,
    // removing or resizing an element here moves the offsets of the structures after it.
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 100, 100);
    beginStructure(builder, "L1", "layer");
    addAttribute(builder, "layername", fixedString("Parts & <tools>"));
    beginBody(builder);
    beginStructure(builder, "part 7<a>", "grobject");
    // One member holding three strings: the address, the title and the behaviour, in that order.
    // The bytes are kept because the grobject and the para carry the same link.
    Bytes link = hex("000e 0003");
    for (const std::string text : {"manual.xml#id(p7)", "Part \"7\"", "_blank"}) {
        link.push_back(static_cast<uint8_t>(text.size()));
        link.insert(link.end(), text.begin(), text.end());
    }
    addAttribute(builder, "linkuri", link);
    addAttribute(builder, "screentip", fixedString("Bolt"));
    // Two members: one value, 1, for a rectangle, then four values, the corners (10, 10) and (20,
    // 30). At 5.76 points to the unit x runs from 57.6 to 115.2, and y, counted down from the top,
    // from 576 - 172.8 = 403.2 to 518.4.
    addAttribute(builder, "region", hex("000b 0001 0001 0010 0004 000a 000a 0014 001e"));
    // The corners (0, 0) and (50, 50), which is 288 by 288 points at the lower left of the page.
    // With y counted down this is the SVG view box 0 288 288 288.
    addAttribute(builder, "viewcontext", hex("0010 0004 0000 0000 0032 0032"));
    addAttribute(builder, "name", fixedString("7"));
    beginBody(builder);
    beginStructure(builder, "inner", "grobject");
    // The value 0 hides the structure. Its region is still written, but in SVG it takes no pointer
    // and in PDF it gets no link.
    addAttribute(builder, "visibility", hex("0005 0001 0000"));
    // The first member is 3 here, a polygon, so the six values are three points: (0, 0), (10, 0)
    // and (0, 10).
    addAttribute(builder, "region", hex("000b 0001 0003 0010 0006 0000 0000 000a 0000 0000 000a"));
    beginBody(builder);
    endStructure(builder);
    endStructure(builder);
    beginStructure(builder, "p1", "para");
    addAttribute(builder, "linkuri", link);
    addAttribute(builder, "content", fixedString("Tighten"));
    beginBody(builder);
    // The sole drawing of the picture. Its extent, (50, 50) to (75, 100), is the para's pick area
    // and also the bounds of the layer around it.
    builder.add(element::kPolyline, Data().point(50, 50).point(75, 100));
    endStructure(builder);
    endStructure(builder);
    return builder.endPicture().finish();
}

// Uses EXPECT rather than ASSERT because a function that returns a value cannot hold a fatal
// assertion. After a failed rendering the caller goes on with whatever bytes there are. The string
// may hold zero bytes, so a PDF can be searched as it is.
std::string rendered(const Bytes& metafile, cgmrender::OutputFormat format) {
    std::vector<uint8_t> output;
    cgmrender::RenderReport report;
    EXPECT_TRUE(cgmrender::renderToBytes(metafile, format, {}, output, report)) << report.error;
    return std::string(output.begin(), output.end());
}

// cairo's document ends with the layer, then its own closing tag.
std::string structureLayer(const std::string& svg) {
    // Without a layer the result is empty and the caller's comparison fails with the whole
    // expected text shown. Otherwise everything up to the end of the document is kept, so anything
    // written after the layer is noticed too.
    const size_t start = svg.find("<g id=\"cgm-structure\"");
    return start == std::string::npos ? "" : svg.substr(start);
}

TEST(RenderStructureTest, SvgHasAGroupPerStructure) {
    // Compared as a whole, so order, nesting and line breaks count. Characters that an XML name
    // cannot hold become underscores in the id, "part 7<a>" giving part_7_a_, while data-aps-id
    // keeps the escaped original for lookups. The para has no region, and its path is the
    // rectangle around its drawing.
    EXPECT_EQ(structureLayer(rendered(structuredPicture(), cgmrender::OutputFormat::Svg)),
              "<g id=\"cgm-structure\" fill=\"none\" stroke=\"none\">\n"
              "<g id=\"L1\" data-aps-id=\"L1\" class=\"layer\" data-layername=\"Parts &amp; &lt;tools&gt;\">\n"
              "<g id=\"part_7_a_\" data-aps-id=\"part 7&lt;a&gt;\" class=\"grobject\" data-name=\"7\">"
              "<title>Bolt</title>\n"
              "<view id=\"part_7_a_-vc\" viewBox=\"0 288 288 288\"/>\n"
              "<a xlink:href=\"manual.xml#id(p7)\" target=\"_blank\"><title>Part &quot;7&quot;</title>"
              "<path d=\"M57.6 518.4L115.2 518.4L115.2 403.2L57.6 403.2Z\" pointer-events=\"all\"/></a>\n"
              "<g id=\"inner\" data-aps-id=\"inner\" class=\"grobject\" visibility=\"hidden\">\n"
              "<path d=\"M0 576L57.6 576L0 518.4Z\" pointer-events=\"none\"/>\n"
              "</g>\n"
              "</g>\n"
              "<g id=\"p1\" data-aps-id=\"p1\" class=\"para\"><desc>Tighten</desc>\n"
              "<a xlink:href=\"manual.xml#id(p7)\" target=\"_blank\"><title>Part &quot;7&quot;</title>"
              "<path d=\"M288 0L432 0L432 288L288 288Z\" pointer-events=\"all\"/></a>\n"
              "</g>\n"
              "</g>\n"
              "</g>\n"
              "</svg>\n");
}

// The search goes on one character after each hit, so overlapping hits count separately: "aa"
// occurs twice in "aaa".
size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The searches read the raw bytes of the document, so they depend on annotations being written as
// plain text. The rectangle looked for is the region rounded outwards to whole points: 57.6 down
// to 57, 115.2 up to 116 and 172.8 up to 173.
TEST(RenderStructureTest, PdfLinksCoverTheirPickAreas) {
    const std::string pdf = rendered(structuredPicture(), cgmrender::OutputFormat::Pdf);
    // One link for the rectangular region and one for the para's drawing. Both carry the same
    // address, hence two of those as well.
    EXPECT_EQ(occurrences(pdf, "/Subtype /Link"), 2u);
    EXPECT_EQ(occurrences(pdf, "/URI (manual.xml#id(p7))"), 2u);
    // The hidden hotspot is a destination only.
    EXPECT_EQ(occurrences(pdf, "/Dest (inner)"), 0u);
    // The single hit is the name of the destination itself. With the check before it, this shows
    // that the name exists and that no link leads to it.
    EXPECT_EQ(occurrences(pdf, "(inner)"), 1u);
    // The region from (10,10) to (20,30), in PDF's own coordinates (y up).
    EXPECT_NE(pdf.find("/Rect [ 57 57 116 173 ]"), std::string::npos);
}

TEST(RenderStructureTest, ObjectsAreATree) {
    std::string json;
    std::string error;
    ASSERT_TRUE(cgmrender::writeObjectsJson(structuredPicture(), 1, json, error)) << error;
    // A structure with a region takes its bounds from it, one without from its drawing. The
    // layer's bounds start at 50 although a region inside it starts at 10, so the regions of
    // children do not widen a parent. Visibility and view context appear just where the attribute
    // was given.
    EXPECT_EQ(json,
              "{\"picture\": 1, \"pictures\": 1, \"page\": {\"width\": 576, \"height\": 576, \"unit\": \"pt\"},\n"
              " \"objects\": [\n"
              "   {\"id\": \"L1\", \"type\": \"layer\", \"name\": \"\", \"screentip\": \"\", \"layername\": \"Parts & "
              "<tools>\", \"links\": [], \"bounds\": {\"vdc\": [50, 50, 75, 100], \"page\": [288, 0, 432, 288]}, "
              "\"regions\": 0, \"offset\": 34, \"children\": [\n"
              "     {\"id\": \"part 7<a>\", \"type\": \"grobject\", \"name\": \"7\", \"screentip\": \"Bolt\", "
              "\"links\": [{\"uri\": \"manual.xml#id(p7)\", \"title\": \"Part \\\"7\\\"\", \"behaviour\": "
              "\"_blank\"}], \"bounds\": {\"vdc\": [10, 10, 20, 30], \"page\": [57.6, 403.2, 115.2, 518.4]}, "
              "\"viewcontext\": {\"vdc\": [0, 0, 50, 50], \"page\": [0, 288, 288, 576]}, \"regions\": 1, "
              "\"offset\": 86, \"children\": [\n"
              "       {\"id\": \"inner\", \"type\": \"grobject\", \"name\": \"\", \"screentip\": \"\", "
              "\"visibility\": false, \"links\": [], \"bounds\": {\"vdc\": [0, 0, 10, 10], \"page\": [0, 518.4, "
              "57.6, 576]}, \"regions\": 1, \"offset\": 256, \"children\": []}\n"
              "     ]},\n"
              "     {\"id\": \"p1\", \"type\": \"para\", \"name\": \"\", \"screentip\": \"\", \"content\": "
              "\"Tighten\", \"links\": [{\"uri\": \"manual.xml#id(p7)\", \"title\": \"Part \\\"7\\\"\", "
              "\"behaviour\": \"_blank\"}], \"bounds\": {\"vdc\": [50, 50, 75, 100], \"page\": [288, 0, 432, "
              "288]}, \"regions\": 0, \"offset\": 334, \"children\": []}\n"
              "   ]}\n"
              " ]}\n");
}

TEST(RenderStructureTest, ObjectsOfAMissingPictureIsAnError) {
    std::string json;
    std::string error;
    EXPECT_FALSE(cgmrender::writeObjectsJson(structuredPicture(), 2, json, error));
    // The message is compared in full, including the singular "picture" for a count of one.
    EXPECT_EQ(error, "the metafile holds 1 picture; there is no picture 2");
}

// The picture as it opens: a hidden layer draws nothing of what it holds,
// but an object in it that says it is visible is drawn.
TEST(RenderStructureTest, HiddenStructuresDrawNothing) {
    MetafileBuilder builder;
    // 200 units drawn 200 pixels wide give one pixel to the unit, so VDC positions can be read off
    // as pixels. The rectangles are centred on y 50, which is the same row whichever way y runs.
    builder.beginPicture(0, 0, 200, 100);
    // Solid fill. CGM's default interior is hollow, and the centres sampled below would then be
    // white even for a rectangle that is drawn.
    builder.add(element::kInteriorStyle, Data().word(1));
    builder.add(element::kRectangle, Data().point(10, 10).point(40, 90));
    beginStructure(builder, "L", "layer");
    addAttribute(builder, "visibility", hex("0005 0001 0000"));
    beginBody(builder);
    builder.add(element::kRectangle, Data().point(60, 10).point(90, 90));
    beginStructure(builder, "shown", "grobject");
    // The value 1 is the child's own statement and overrides the hidden layer around it.
    addAttribute(builder, "visibility", hex("0005 0001 0001"));
    beginBody(builder);
    builder.add(element::kRectangle, Data().point(110, 10).point(140, 90));
    endStructure(builder);
    // Has no visibility attribute, so the hidden state of the layer holds for it.
    beginStructure(builder, "inherits", "grobject");
    beginBody(builder);
    builder.add(element::kRectangle, Data().point(160, 10).point(190, 90));
    endStructure(builder);
    endStructure(builder);
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), 200);
    // The samples are the centres of the four rectangles from left to right: outside the layer,
    // directly in it, in the visible child and in the child that says nothing.
    EXPECT_EQ(pixel(raster, 25, 50), kBlack);
    EXPECT_EQ(pixel(raster, 75, 50), kWhite);
    EXPECT_EQ(pixel(raster, 125, 50), kBlack);
    EXPECT_EQ(pixel(raster, 175, 50), kWhite);
}

// A restricted text box of 40 by 10 at (50, 50), placed by the text
// alignment and turned with the character orientation: the extent of the
// hotspot around it, which is its pick area when it has no region.
struct TextBoxCase {
    const char* label;
    // Added to the picture in this order before the structure begins, so they are in force when
    // the text is met.
    std::vector<std::pair<cgmformat::ElementCode, Data>> attributes;
    // Low x, low y, high x, high y in VDC, the order in which the test reads the bounds.
    std::array<double, 4> extent;
};

// The two reals are the continuous alignments, which matter for the continuous codes alone. That
// case writes its data itself instead of calling this.
Data alignment(int horizontal, int vertical) { return Data().word(horizontal).word(vertical).real(0).real(0); }

// Centred, the 40 wide box starts at 50 - 20 = 30. The continuous case moves it left by 0.25 of 40
// and down by 0.5 of 10, giving 40 to 80 and 45 to 55. Turned up, the width runs along y from 50
// to 90 and the height goes left from 50 to 40.
const TextBoxCase kTextBoxes[] = {
    {"Normal", {}, {50, 50, 90, 60}},
    {"CentreHalf", {{element::kTextAlignment, alignment(2, 3)}}, {30, 45, 70, 55}},
    {"RightTop", {{element::kTextAlignment, alignment(3, 1)}}, {10, 40, 50, 50}},
    {"Continuous", {{element::kTextAlignment, Data().word(4).word(6).real(0.25).real(0.5)}}, {40, 45, 80, 55}},
    {"TurnedUp", {{element::kCharacterOrientation, Data().point(-1, 0).point(0, 1)}}, {40, 50, 50, 90}},
};

class RestrictedTextExtentTest : public ::testing::TestWithParam<TextBoxCase> {};

TEST_P(RestrictedTextExtentTest, IsItsPlacedBox) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 100, 100);
    for (const auto& [code, data] : GetParam().attributes) builder.add(code, data);
    beginStructure(builder, "label", "grobject");
    beginBody(builder);
    // The box comes first, 40 wide and 10 high, then the position, then 1 for a final text that no
    // APPEND TEXT continues.
    builder.add(element::kRestrictedText, Data().word(40).word(10).point(50, 50).word(1).string("Bolt"));
    endStructure(builder);
    const cgmrender::StructureTree tree = cgmrender::collectStructures(builder.endPicture().finish(), 1);
    // Fatal, because the next line indexes the first structure.
    ASSERT_EQ(tree.structures.size(), 1u);
    const cgmrender::Bounds& bounds = tree.structures[0].drawnBounds;
    const std::array<double, 4> extent{bounds.low.x, bounds.low.y, bounds.high.x, bounds.high.y};
    // Exact comparison of doubles, which works because the placements in the table come out as
    // whole numbers. A case with an inexact fraction would need a tolerance.
    EXPECT_EQ(extent, GetParam().extent);
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Placements, RestrictedTextExtentTest, ::testing::ValuesIn(kTextBoxes),
                         [](const auto& info) { return std::string(info.param.label); });

// Identifiers and links that cairo's tag syntax must quote, an empty link
// and a region far off a tiny extent: both documents are still made, and
// the far region takes no part in the PDF.
TEST(RenderStructureTest, AwkwardStructuresStillRender) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 1, 1);
    beginStructure(builder, "it's \\ odd", "grobject");
    // Three strings of length zero: the link attribute is there, but its address, title and
    // behaviour are empty.
    addAttribute(builder, "linkuri", hex("000e 0003 00 00 00"));
    addAttribute(builder, "region", hex("000b 0001 0001 0010 0004 0000 0000 0001 0001"));
    beginBody(builder);
    endStructure(builder);
    beginStructure(builder, "far", "grobject");
    // As signed 16-bit numbers the corners are -32768 and 32767. On an extent of one unit, 576
    // points wide, that is nearly 19 million points from the page, and the SVG path below shows
    // the coordinates held at 10 million.
    addAttribute(builder, "region", hex("000b 0001 0001 0010 0004 8000 8000 7fff 7fff"));
    beginBody(builder);
    endStructure(builder);
    const Bytes metafile = builder.endPicture().finish();
    const std::string pdf = rendered(metafile, cgmrender::OutputFormat::Pdf);
    // The link belongs to the first structure, whose region covers the page.
    EXPECT_EQ(occurrences(pdf, "/Subtype /Link"), 1u);
    const std::string svg = rendered(metafile, cgmrender::OutputFormat::Svg);
    // The apostrophe gives one underscore and the space, backslash and space give three. The
    // original stays readable in data-aps-id.
    EXPECT_NE(svg.find("<g id=\"it_s___odd\" data-aps-id=\"it's \\ odd\" class=\"grobject\">"), std::string::npos);
    const size_t far = svg.find("data-aps-id=\"far\"");
    // Fatal, because substr throws when it is given the position of a failed search.
    ASSERT_NE(far, std::string::npos);
    const std::string expected =
        "data-aps-id=\"far\" class=\"grobject\">\n<path d=\"M-10000000 10000000L10000000 10000000L10000000 "
        "-10000000L-10000000 -10000000Z\" ";
    EXPECT_EQ(svg.substr(far, expected.size()), expected);
}

// ---- real illustrations --------------------------------------------------

const fs::path kSamples = fs::path(CGMTARGET_TEST_DATA) / "samples";

// Called to make the test parameters, so a metafile added to either directory becomes a test
// without a change here.
std::vector<fs::path> structuredSamples() {
    std::vector<fs::path> files = metafilesIn(kSamples / "s1000d");
    for (const fs::path& file : metafilesIn(kSamples / "ata")) files.push_back(file);
    return files;
}

class SampleObjectsTest : public ::testing::TestWithParam<fs::path> {};

// Every BEGIN APPLICATION STRUCTURE of the file is an object of the tree.
TEST_P(SampleObjectsTest, ListEveryStructure) {
    const Bytes bytes = readTestFile(GetParam());
    size_t structures = 0;
    // Counts over the whole file, while the tree is made for picture 1. The counts can agree only
    // if no other picture of the sample holds structures.
    for (const cgmread::Element& e : cgmread::decodeAll(bytes))
        if (e.is(element::kBeginApplicationStructure)) ++structures;
    std::string json;
    std::string error;
    ASSERT_TRUE(cgmrender::writeObjectsJson(bytes, 1, json, error)) << error;
    // Counts the opening text of each object. A quote inside a string value is escaped, so an
    // identifier or title cannot be mistaken for an object.
    EXPECT_EQ(occurrences(json, "{\"id\": "), structures);
    EXPECT_EQ(cgmrender::collectStructures(bytes, 1).structures.size(), structures);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleObjectsTest, ::testing::ValuesIn(structuredSamples()), [](const auto& info) {
    std::string name = info.param.stem().string();
    // Test names allow letters, digits and underscores. Two samples whose names differ in other
    // characters alone would get the same test name and must be avoided. The cast keeps isalnum
    // from being given a negative value, which is undefined.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

const fs::path kBikeHotspots = kSamples / "s1000d" / "ICN-S1000DBIKE-AAA-D000000-0-U8025-00536-A-04-1.CGM";

// Callout 1: a titled region that takes the pointer, found by its id.
TEST(SampleHotspotTest, IsATitledPointerTargetInSvg) {
    const std::string svg = rendered(readTestFile(kBikeHotspots), cgmrender::OutputFormat::Svg);
    // Ends inside the opening quote of the path data, so the region's coordinates need not be
    // known here.
    const std::string group =
        "<g id=\"hot001\" data-aps-id=\"hot001\" class=\"grobject\" data-name=\"1\"><title>1</title>\n<path d=\"";
    const size_t at = svg.find(group);
    ASSERT_NE(at, std::string::npos);
    // The first quote after the group closes the path data, and the 24 characters from there are
    // exactly the expected ending. A change to that ending must change the count too.
    EXPECT_EQ(svg.substr(svg.find('"', at + group.size()), 24), "\" pointer-events=\"all\"/>");
}

// Every hotspot region is a link annotation, callout 1's to its own
// destination.
TEST(SampleHotspotTest, IsALinkAnnotationInPdf) {
    const Bytes bytes = readTestFile(kBikeHotspots);
    const std::string pdf = rendered(bytes, cgmrender::OutputFormat::Pdf);
    size_t hotspots = 0;
    // Structures without a region are left out, so the count is that of regions alone.
    for (const cgmrender::ApplicationStructure& s : cgmrender::collectStructures(bytes, 1).structures)
        if (!s.regions.empty()) ++hotspots;
    // Fixes the number itself. Without it, no regions and no links would also agree.
    EXPECT_EQ(hotspots, 17u);
    EXPECT_EQ(occurrences(pdf, "/Subtype /Link"), hotspots);
    EXPECT_EQ(occurrences(pdf, "/Dest (hot001)"), 1u);
}

}  // namespace
}  // namespace cgmtest
