// The WebCGM profile's structures read back: a picture with every structure
// type and attribute, written through the plug-in and read by the reader's
// structure tree, attribute by attribute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/reference_host.h"
#include "reader/decoder.h"
#include "render/structure.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

using cgmhost::HostObject;

// Puts five structures through an open WebCGM target and compares what collectStructures() finds
// in the bytes with what was put. SetUp() opens the target, begin(), end() and drawRectangle() put
// one object each, and finish() puts the end object and returns the file. The order of the calls
// matters: the nesting of begin() and end() gives the parents the test expects, and the order of
// the begin() calls gives the positions in the tree.
class WebCgmRoundTripTest : public TargetTest {
protected:
    void SetUp() override {
        // The profile is set on the host first, so the target opens with WebCGM already chosen.
        host.profile = CGM_PROFILE_WEBCGM;
        open();
    }

    void begin(const StructureParams& params) {
        HostObject<StructureParams> object(OBJ_BEGIN_STRUCTURE);
        // The copy is shallow: links, regions and strings stay the caller's and must live until
        // put() returns.
        object.params = params;
        // ASSERT leaves only this helper, not the test that called it, so the test goes on after a
        // failure here.
        ASSERT_EQ(put(object.get()), 1) << params.id;
    }
    void end() {
        // An end carries no id; it closes the structure opened last.
        DrawObject object{OBJ_END_STRUCTURE, {}};
        ASSERT_EQ(put(&object), 1);
    }
    void drawRectangle() {
        HostObject<RectangleParams> rectangle(OBJ_RECTANGLE);
        rectangle.params.corner1 = {10, 10};
        rectangle.params.corner2 = {40, 30};
        ASSERT_EQ(put(rectangle.get()), 1);
    }
    Bytes finish() {
        DrawObject object{OBJ_END, {}};
        // EXPECT, because ASSERT cannot be used in a function that returns a value. The end object
        // answers 2 where the others answer 1.
        EXPECT_EQ(put(&object), 2);
        return host.output;
    }
};

const std::vector<CgmPoint> kRectangle{{1, 2}, {30, 40}};
const std::vector<CgmPoint> kEllipse{{50, 50}, {60, 50}, {50, 55}};
const std::vector<CgmPoint> kPolygon{{0, 0}, {10, 0}, {5, 8}};
const std::vector<CgmPoint> kBezier{{0, 0}, {1, 5}, {4, 5}, {5, 0}};

// Coordinates this small convert to double exactly, so the points can be compared without a
// tolerance.
std::vector<cgmread::Point> asRead(const std::vector<CgmPoint>& points) {
    std::vector<cgmread::Point> read;
    for (const CgmPoint& p : points) read.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    return read;
}

TEST_F(WebCgmRoundTripTest, EveryTypeAndAttributeReadsBackAsWritten) {
    // The second link leaves title and behaviour null; they come back as empty strings.
    const StructureLink links[] = {{"parts.xml#p7", "Part 7", "_blank"}, {"#id(w1,view_context)", nullptr, nullptr}};
    // The kinds stand in the order of their codes 1 to 4, which the loop over g.regions relies on,
    // and each count must match its point list.
    const RegionShape region[] = {{CGM_REGION_RECTANGLE, 2, kRectangle.data()},
                                  {CGM_REGION_ELLIPSE, 3, kEllipse.data()},
                                  {CGM_REGION_POLYGON, 3, kPolygon.data()},
                                  {CGM_REGION_POLYBEZIER, 4, kBezier.data()}};
    StructureParams layer{};
    layer.id = "L1";
    layer.structureType = CGM_STRUCTURE_LAYER;
    layer.layerName = "Standard layer";
    layer.layerDescription = "the parts";
    layer.visibility = CGM_STATE_ON;
    layer.interactivity = CGM_STATE_OFF;
    // Interactivity stays zero here, which must read back as no value rather than as off.
    StructureParams object{};
    object.id = "hot_1-a";
    object.structureType = CGM_STRUCTURE_GROBJECT;
    object.name = "7";
    object.screentip = "Bolt";
    object.linkCount = 2;
    object.links = links;
    object.regionCount = 4;
    object.region = region;
    // The flag, not the rectangle, says whether there is a view context.
    object.hasViewContext = 1;
    object.viewContext = {0, 0, 80, 60};
    object.visibility = CGM_STATE_OFF;
    StructureParams para{};
    para.id = "P1";
    para.structureType = CGM_STRUCTURE_PARA;
    para.content = "Remove the bolt";
    para.screentip = "step";
    StructureParams subpara{};
    subpara.id = "S1";
    subpara.structureType = CGM_STRUCTURE_SUBPARA;
    subpara.name = "torque";
    subpara.content = "12 Nm";
    StructureParams node{};
    node.id = "G1";
    node.structureType = CGM_STRUCTURE_GRNODE;

    begin(layer);
    begin(object);
    drawRectangle();
    begin(para);
    begin(subpara);
    // These three close the subpara, the para and the grobject, so the grnode that follows begins
    // in the layer.
    end();
    end();
    end();
    begin(node);  // left open, like the layer: the end object closes both
    const Bytes file = finish();

    const cgmrender::StructureTree tree = cgmrender::collectStructures(file, 1);
    // ASSERT, because the elements 0 to 4 are indexed next.
    ASSERT_EQ(tree.structures.size(), 5u);
    EXPECT_EQ(tree.unreadAttributes, 0u);
    const auto& [l, g, p, s, n] =
        std::tie(tree.structures[0], tree.structures[1], tree.structures[2], tree.structures[3], tree.structures[4]);
    EXPECT_EQ(l.id, "L1");
    EXPECT_EQ(l.type, "layer");
    EXPECT_EQ(l.layerName, "Standard layer");
    EXPECT_EQ(l.layerDescription, "the parts");
    EXPECT_EQ(l.visible, true);
    EXPECT_EQ(l.interactive, false);
    EXPECT_FALSE(l.parent.has_value());

    EXPECT_EQ(g.id, "hot_1-a");
    EXPECT_EQ(g.type, "grobject");
    // Parents are positions in tree.structures: 0 is the layer, which differs from the layer's own
    // missing parent.
    EXPECT_EQ(g.parent, 0u);
    EXPECT_EQ(g.name, "7");
    EXPECT_EQ(g.screentip, "Bolt");
    ASSERT_EQ(g.links.size(), 2u);
    EXPECT_EQ(g.links[0].destination, "parts.xml#p7");
    EXPECT_EQ(g.links[0].title, "Part 7");
    EXPECT_EQ(g.links[0].behaviour, "_blank");
    EXPECT_EQ(g.links[1].destination, "#id(w1,view_context)");
    EXPECT_EQ(g.links[1].title, "");
    EXPECT_EQ(g.links[1].behaviour, "");
    ASSERT_EQ(g.regions.size(), 4u);
    const std::vector<CgmPoint>* shapes[] = {&kRectangle, &kEllipse, &kPolygon, &kBezier};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g.regions[i].shape, static_cast<int64_t>(i + 1));
        EXPECT_EQ(g.regions[i].points, asRead(*shapes[i])) << "shape " << i;
    }
    ASSERT_TRUE(g.viewContext.has_value());
    EXPECT_EQ((*g.viewContext)[0], (cgmread::Point{0, 0}));
    EXPECT_EQ((*g.viewContext)[1], (cgmread::Point{80, 60}));
    EXPECT_EQ(g.visible, false);
    EXPECT_FALSE(g.interactive.has_value());
    EXPECT_FALSE(g.drawnBounds.empty);

    EXPECT_EQ(p.type, "para");
    EXPECT_EQ(p.parent, 1u);
    EXPECT_EQ(p.content, "Remove the bolt");
    EXPECT_EQ(p.screentip, "step");
    EXPECT_EQ(s.type, "subpara");
    EXPECT_EQ(s.parent, 2u);
    EXPECT_EQ(s.name, "torque");
    EXPECT_EQ(s.content, "12 Nm");
    EXPECT_EQ(n.type, "grnode");
    EXPECT_EQ(n.parent, 0u);
}

}  // namespace
}  // namespace cgmtest
