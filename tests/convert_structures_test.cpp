// What documents carry beyond their drawing, converted into the WebCGM
// profile's structures: SVG ids, links with their titles and Inkscape
// layers; PDF link annotations and optional-content groups. Read back with
// the reader's structure tree and checked against the profile.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "convert/document.h"
#include "convert/mupdf_call.h"
#include "convert/structure_ids.h"
#include "convert/svg_structures.h"
#include "format/elements.h"
#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "reader/profile_checks.h"
#include "render/structure.h"
#include "tests/support/element_walker.h"
#include "tests/support/test_files.h"

namespace {

// Converts small SVG and PDF pages into metafiles in memory and checks what becomes of their
// structures and links. converted() takes a page through the document converter, the scene driver
// and the plug-in's entry points; outlineOf() then flattens the structure tree it reads back into
// lines that a case can list. The link tests compare whole metafiles byte for byte instead. The
// tests of ids, destinations and bounds call the converter's helpers directly, with rewritten()
// supplying the MuPDF context and buffer, so they need neither host nor plug-in.
std::string corpus(const std::string& file) { return std::string(CGMTARGET_TEST_DATA) + "/convert/" + file; }

std::vector<uint8_t> converted(const std::string& path, int32_t profile, const cgmconvert::PageNaming& naming = {}) {
    const cgmconvert::Library library;
    const cgmconvert::Document document(library, path);
    // The picture name is the same for every input, so two documents with the same drawing can
    // give identical bytes whatever their files are called.
    const cgmconvert::ConvertedPage page = document.convertPage(1, "structures-1", naming);
    cgmhost::ReferenceHost host;
    host.profile = profile;
    cgmhost::MemorySink sink;
    const cgmscene::EntryPoints entry{startTrgCGM, putCGMobject, shutDownCGMtrg};
    const cgmscene::ConversionResult result = cgmscene::convertScene(*page.scene, entry, host, &sink.sink);
    // An ASSERT can't be used in a function that returns a value, so after a failure the caller
    // still gets whatever bytes reached the sink.
    EXPECT_TRUE(result.done) << result.failure;
    return sink.bytes;
}

// Each structure on a line, inside its parent by two spaces: type and id,
// then the attributes it has.
void outline(const cgmrender::StructureTree& tree, size_t index, int depth, std::vector<std::string>& lines) {
    const cgmrender::ApplicationStructure& s = tree.structures[index];
    std::string line = std::string(2 * depth, ' ') + s.type + " " + s.id;
    // An empty attribute is left off the line, so a case can't tell it from an absent one.
    if (!s.name.empty()) line += " name=" + s.name;
    if (!s.screentip.empty()) line += " tip=" + s.screentip;
    if (!s.layerName.empty()) line += " layer=" + s.layerName;
    // A link always shows its three parts, so an empty title leaves two bars together, as in
    // "#plate||_self".
    for (const cgmrender::StructureLink& link : s.links)
        line += " link=" + link.destination + "|" + link.title + "|" + link.behaviour;
    for (const cgmrender::StructureRegion& region : s.regions) {
        line += " region=" + std::to_string(region.shape);
        // Coordinates are rounded to whole units, so that small fractions from scaling don't upset
        // the comparison of text.
        for (const cgmread::Point& p : region.points)
            line += " " + std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y));
    }
    // The line is added before the children's, which puts each parent above its contents and keeps
    // siblings in tree order.
    lines.push_back(line);
    for (const size_t child : s.children) outline(tree, child, depth + 1, lines);
}

std::vector<std::string> outlineOf(const std::vector<uint8_t>& metafile) {
    const cgmrender::StructureTree tree = cgmrender::collectStructures(metafile, 1);
    std::vector<std::string> lines;
    for (const size_t root : tree.roots) outline(tree, root, 0, lines);
    return lines;
}

struct StructuresCase {
    // Used as the test's name, so it must be unique in its table and hold only letters, digits and
    // underscores.
    const char* name;
    const char* file;
    // Decides where links to other pages lead. "out/structures-1.cgm" gives "structures-2.cgm"
    // without the folder, and "first page.cgm" gives "first%20page-2.cgm". With an empty path
    // there is no file to name, so the link to page 2 is dropped and the next link takes the
    // number link-2; links within the page remain.
    cgmconvert::PageNaming naming;
    std::vector<std::string> outline;
};

// The expected lines depend on order: generated ids count the links that are kept, and a repeated
// id gets its suffix at its second appearance, as twin and twin-2 show.
const StructuresCase kCases[] = {
    {"SvgIdsLinksAndLayers",
     "structures.svg",
     {},
     {"grobject early_wheel",  // a <use> of the wheel before it: the hub inside opens where it lies
      "layer base layer=Base plate", "  grobject plate tip=The plate",
      "  grobject link-1 tip=Open part 7 link=https://example.org/parts#7|Part 7|_blank",
      "  grobject to_plate link=#plate||_self",
      "  grobject link-2 link=#_9lives||_self",  // the id the element took; the link that draws nothing is left out
      "layer labels layer=Labels", "  grobject wheel name=Wheel", "    grobject hub", "  grobject _9lives",
      "  grobject twin",  // in a nested layer, an ordinary group
      "  grobject twin-2"}},
    {"PdfLinksAndOptionalContent",
     "structures.pdf",
     {"out/structures-1.cgm", 1, 2, "structures"},
     {"layer Walls layer=Walls",  // the tagged paragraph is no layer
      "layer Pipes___valves layer=Pipes & valves",
      "grobject link-1 link=https://example.org/walls||_self region=1 -28800,0 -3200,19200",
      "grobject link-2 link=structures-2.cgm#pictid(structures-2)||_self region=1 3200,-20800 28800,-11200",
      "grobject link-3 link=#pictid(structures-1)||_self region=1 -8000,-20800 0,-14400"}},
    {"PdfPageToStandardOutput",
     "structures.pdf",
     {"", 1, 2, "structures"},
     {"layer Walls layer=Walls", "layer Pipes___valves layer=Pipes & valves",
      "grobject link-1 link=https://example.org/walls||_self region=1 -28800,0 -3200,19200",
      "grobject link-2 link=#pictid(structures-1)||_self region=1 -8000,-20800 0,-14400"}},
    {"PdfPageConvertedAlone",
     "structures.pdf",
     {"first page.cgm", 1, 2, "structures"},
     {"layer Walls layer=Walls", "layer Pipes___valves layer=Pipes & valves",
      "grobject link-1 link=https://example.org/walls||_self region=1 -28800,0 -3200,19200",
      "grobject link-2 link=first%20page-2.cgm#pictid(structures-2)||_self region=1 3200,-20800 28800,-11200",
      "grobject link-3 link=#pictid(structures-1)||_self region=1 -8000,-20800 0,-14400"}},
};

class ConvertedStructures : public testing::TestWithParam<StructuresCase> {};

TEST_P(ConvertedStructures, ReadBackAsTheDocumentHasThem) {
    const std::vector<uint8_t> metafile = converted(corpus(GetParam().file), CGM_PROFILE_WEBCGM, GetParam().naming);
    EXPECT_EQ(outlineOf(metafile), GetParam().outline);
    // Equal outlines don't prove that the metafile keeps the profile's rules, so the same bytes
    // are checked again and each problem is reported as a failure of its own.
    const cgmread::ProfileReport report = cgmread::checkProfile(metafile, cgmread::Profile::WebCgm, "structures");
    for (const cgmread::Problem& problem : report.problems) ADD_FAILURE() << problem.message;
}

INSTANTIATE_TEST_SUITE_P(Documents, ConvertedStructures, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StructuresCase>& info) { return info.param.name; });

// ---- what a link holds is drawn -------------------------------------------------

std::string writeSvg(const std::string& name, const std::string& body) {
    // The folder belongs to the test, and the linked and plain drawings use different names in it,
    // so neither overwrites the other.
    const std::filesystem::path path = cgmtest::ownTestFolder() / name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. The fixed size gives both drawings of a pair the same page.
    std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)" << body << "</svg>\n";
    return path.string();
}

size_t countOf(const std::vector<uint8_t>& metafile, cgmformat::ElementCode code) {
    size_t count = 0;
    const auto elements = cgmtest::walkElements(metafile);
    // A metafile that can't be walked counts as zero elements, which fails the check that
    // something was drawn.
    if (elements)
        for (const cgmtest::WalkedElement& element : *elements) count += element.code() == code ? 1 : 0;
    return count;
}

struct LinkedContent {
    const char* name;
    const char* linked;
    const char* plain;  // the same drawing without the link
};

// Each plain drawing keeps the nesting of its linked one: a group stands for the link and carries
// its transform, and inside text, where a group isn't allowed, a tspan does.
const LinkedContent kLinked[] = {
    {"Shapes",
     R"svg(<a href="https://example.org" transform="translate(10,5)"><rect width="50" height="40" fill="red"/></a>)svg",
     R"svg(<g transform="translate(10,5)"><rect width="50" height="40" fill="red"/></g>)svg"},
    {"Nested", R"svg(<a href="a.html"><a href="b.html"><circle cx="50" cy="50" r="20"/></a></a>)svg",
     R"svg(<g><g><circle cx="50" cy="50" r="20"/></g></g>)svg"},
    {"InText",
     R"svg(<text x="10" y="50" font-size="20">go <a href="x.html"><tspan fill="blue">there</tspan></a></text>)svg",
     R"svg(<text x="10" y="50" font-size="20">go <tspan><tspan fill="blue">there</tspan></tspan></text>)svg"},
};

class LinkContent : public testing::TestWithParam<LinkedContent> {};

// In every profile: the interchange profile writes the same drawing as
// for the document without links.
TEST_P(LinkContent, IsDrawnAsWithoutTheLink) {
    const std::string name = GetParam().name;
    // The interchange profile is used because its output must carry no trace of the link, which
    // makes comparing all the bytes possible.
    const std::vector<uint8_t> linked =
        converted(writeSvg(name + "-linked.svg", GetParam().linked), CGM_PROFILE_INTERCHANGE);
    const std::vector<uint8_t> plain =
        converted(writeSvg(name + "-plain.svg", GetParam().plain), CGM_PROFILE_INTERCHANGE);
    EXPECT_EQ(linked, plain);
    // Two empty drawings would also be equal, so something must have been drawn. Only polygons and
    // text count, so the circle of the nested case has to arrive as a polygon.
    EXPECT_GT(countOf(linked, cgmformat::element::kPolygon) + countOf(linked, cgmformat::element::kText), 0u);
}

INSTANTIATE_TEST_SUITE_P(Svg, LinkContent, testing::ValuesIn(kLinked),
                         [](const testing::TestParamInfo<LinkedContent>& info) { return info.param.name; });

// ---- ids and bounds ---------------------------------------------------------------

struct IdCase {
    const char* given;
    const char* fitted;
};

// Letters, digits, underscores and hyphens stay, and each other character becomes one underscore,
// counted by character and not by byte: the two accented letters take four bytes but give two
// underscores. An id that starts with a digit or hyphen, or is empty, gets an underscore in front.
// The literal is split before its last letter because "e" would otherwise be read as part of the
// hex escape.
const IdCase kIds[] = {
    {"plate", "plate"},
    {"dot copy", "dot_copy"},
    {"9lives", "_9lives"},
    {"", "_"},
    {"-x", "_-x"},
    {"a(b).c#d", "a_b__c_d"},
    {"Gr\xC3\xBC\xC3\x9F"
     "e",
     "Gr__e"},
    {"_ok-1", "_ok-1"},
};

class FittedId : public testing::TestWithParam<IdCase> {};

TEST_P(FittedId, HoldsOnlyWhatAFragmentCarries) { EXPECT_EQ(cgmconvert::fitId(GetParam().given), GetParam().fitted); }

// No name function is given, so the tests are numbered; most of these ids, the empty one among
// them, couldn't serve as test names.
INSTANTIATE_TEST_SUITE_P(Ids, FittedId, testing::ValuesIn(kIds));

TEST(LinkDestination, EscapesWhatAUriDoesNotCarry) {
    // The space is escaped, while the characters that give a URI its form, such as the colon,
    // slash, number sign and parentheses, stay.
    EXPECT_EQ(cgmconvert::uriOf("https://example.org/a b#id(x)"), "https://example.org/a%20b#id(x)");
    EXPECT_EQ(cgmconvert::uriOf("Gr\xC3\xBC\xC3\x9F"
                                "e.cgm"),
              "Gr%C3%BC%C3%9Fe.cgm");
    // An existing percent sign is kept, otherwise a destination that is already escaped would turn
    // into "50%2525.html".
    EXPECT_EQ(cgmconvert::uriOf("50%25.html"), "50%25.html");
}

TEST(IdBook, NumbersRepeatedAndGeneratedIds) {
    // The calls build on each other, because every id handed out is remembered and their order
    // decides the numbers.
    cgmconvert::IdBook ids;
    EXPECT_EQ(ids.unique("twin"), "twin");
    EXPECT_EQ(ids.unique("twin"), "twin-2");
    EXPECT_EQ(ids.unique("twin-2"), "twin-2-2");
    // The suffix 2 was taken by the second call, so the search goes on to 3.
    EXPECT_EQ(ids.unique("twin"), "twin-3");
    EXPECT_EQ(ids.generated("link"), "link-1");
    // Generated ids are entered in the same book, so a document's own "link-1" that comes later
    // has to give way.
    EXPECT_EQ(ids.unique("link-1"), "link-1-2");
    EXPECT_EQ(ids.unique("link-2"), "link-2");
    // The generator's next number would be 2, but the document has just claimed "link-2", so it is
    // skipped.
    EXPECT_EQ(ids.generated("link"), "link-3");
}

cgmconvert::SvgStructures rewritten(const std::string& svg) {
    fz_context* context = cgmconvert::Library().newContext();
    cgmconvert::SvgStructures structures;
    {
        // Dropping the buffer needs the context, so the holder lives in an inner block that ends
        // before the context is dropped. MuPDF copies the bytes, so the buffer doesn't depend on
        // the string.
        const cgmconvert::BufferHold buffer{
            cgmconvert::guarded(context,
                                [&] {
                                    return fz_new_buffer_from_copied_data(
                                        context, reinterpret_cast<const unsigned char*>(svg.data()), svg.size());
                                }),
            {context}};
        structures = cgmconvert::rewriteSvg(context, buffer.get());
    }
    fz_drop_context(context);
    return structures;
}

TEST(SvgStructures, AtMostTheBoundPerPage) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg">)";
    // All the paths share one id, so the numbering is tested up to the bound as well: the first is
    // "p", the second "p-2", and the last one kept carries the bound itself as its suffix.
    for (size_t i = 0; i < cgmconvert::kMostPageStructures + 10; ++i) svg += "<path id=\"p\" d=\"M0 0h1v1z\"/>";
    svg += "</svg>";
    const cgmconvert::SvgStructures structures = rewritten(svg);
    EXPECT_EQ(structures.structures.size(), cgmconvert::kMostPageStructures);
    EXPECT_EQ(structures.structures.back().id, "p-" + std::to_string(cgmconvert::kMostPageStructures));
    // The ten structures past the bound share a single warning. Its text holds the number, so a
    // change of the constant must be followed here.
    ASSERT_EQ(structures.warnings.size(), 1u);
    EXPECT_NE(structures.warnings[0].find("only the first 65536"), std::string::npos);
}

// Escaped, a long destination grows: what is too long to write whole is
// left out, and the plug-in takes the rest of the structure.
TEST(SvgStructures, LinksTooLongToWriteAreLeftOut) {
    std::string far;
    // Unescaped, the destination has 1200 bytes and would fit under the limit of 3000; escaped it
    // has 600 times 6, or 3600. The limit therefore applies to the escaped length.
    for (int i = 0; i < 600; ++i) far += "\xC3\xA9";  // six bytes each once escaped
    const cgmconvert::SvgStructures structures =
        rewritten(R"(<svg xmlns="http://www.w3.org/2000/svg"><a href=")" + far +
                  R"("><title>tip</title><path d="M0 0h1v1z"/></a></svg>)");
    // Just the link is lost: the structure and the tip taken from the link's title remain.
    ASSERT_EQ(structures.structures.size(), 1u);
    EXPECT_TRUE(structures.structures[0].links.empty());
    EXPECT_EQ(structures.structures[0].screentip, "tip");
    ASSERT_EQ(structures.warnings.size(), 1u);
    EXPECT_NE(structures.warnings[0].find("links longer than 3000 bytes"), std::string::npos);
}

TEST(SvgStructures, NestedNoDeeperThanThePluginTakes) {
    // Eight levels more than may be open at once. Those eight get no structure of their own, and
    // one warning covers them all.
    const size_t depth = cgmconvert::kMostOpenStructures + 8;
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg">)";
    for (size_t i = 0; i < depth; ++i) svg += "<g id=\"g\">";
    svg += "<path d=\"M0 0h1v1z\"/>";
    for (size_t i = 0; i < depth; ++i) svg += "</g>";
    svg += "</svg>";
    const cgmconvert::SvgStructures structures = rewritten(svg);
    EXPECT_EQ(structures.structures.size(), cgmconvert::kMostOpenStructures);
    ASSERT_EQ(structures.warnings.size(), 1u);
    EXPECT_NE(structures.warnings[0].find("nested more than 32"), std::string::npos);
}

}  // namespace
