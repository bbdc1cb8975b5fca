// Arc ends in a scene are points whether or not the host asks the target for
// relative arcs: a quarter arc and a quarter pie, converted through the
// plug-in and rendered, cover the same quarter of the circle either way.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "scene/scene.h"
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

// A 200 x 200 frame rendered 200 pixels wide: one pixel per unit, y flipped.
constexpr int kSide = 200;
constexpr double kCentre = 100;

Bytes convert(const std::string& objects, bool relativeArcs) {
    const std::string text = std::string(R"({"picture": {"frame": [0, 0, 200, 200], "relativeArcs": )") +
                             (relativeArcs ? "true" : "false") + R"(}, "objects": [)" + objects + "]}";
    const auto scene = cgmscene::parseScene(text, "arcs.json", "", {});
    cgmhost::ReferenceHost host;
    cgmhost::MemorySink sink;
    const cgmscene::EntryPoints plugin{startTrgCGM, putCGMobject, shutDownCGMtrg};
    const cgmscene::ConversionResult result = cgmscene::convertScene(*scene, plugin, host, &sink.sink);
    EXPECT_TRUE(result.done) << result.failure;
    return sink.bytes;
}

// The pixels near the point at the angle (degrees) and distance from the
// centre that are not white.
int inkNear(const cgmrender::Raster& raster, double degrees, double distance) {
    const double angle = degrees * std::numbers::pi / 180;
    const int x = static_cast<int>(kCentre + distance * std::cos(angle));
    const int y = static_cast<int>(kSide - (kCentre + distance * std::sin(angle)));
    return countPixels(raster, {x - 2, y - 2, x + 2, y + 2}, [](const Rgb8& c) { return !near(c, kWhite, 40); });
}

struct ArcCase {
    const char* name;
    const char* objects;
    double distance;  // where to look: on the arc, or inside the pie
};

class SceneArc : public testing::TestWithParam<std::tuple<ArcCase, bool>> {};

TEST_P(SceneArc, CoversTheQuarterFromStartToEnd) {
    const auto& [arc, relativeArcs] = GetParam();
    const cgmrender::Raster raster = renderRaster(convert(arc.objects, relativeArcs), kSide);
    for (const double inside : {10.0, 45.0, 80.0})
        EXPECT_GT(inkNear(raster, inside, arc.distance), 0) << inside << " degrees";
    for (const double outside : {100.0, 180.0, 270.0, 350.0})
        EXPECT_EQ(inkNear(raster, outside, arc.distance), 0) << outside << " degrees";
}

const ArcCase kArcCases[] = {
    {"Arc",
     R"({"line-style": {"width": 4}},
        {"arc": {"centre": [100, 100], "start": [180, 100], "end": [100, 180], "radius": 80}})",
     80},
    {"Pie",
     R"({"fill-style": {"style": "solid", "colour": 1}},
        {"closed-arc": {"centre": [100, 100], "start": [180, 100], "end": [100, 180], "radius": 80}})",
     50},
    {"EllipticalArc",
     R"({"line-style": {"width": 4}},
        {"elliptical-arc": {"centre": [100, 100], "cd1": [180, 100], "cd2": [100, 180],
                            "start": [180, 100], "end": [100, 180]}})",
     80},
    {"EllipticalPie",
     R"({"fill-style": {"style": "solid", "colour": 1}},
        {"closed-elliptical-arc": {"centre": [100, 100], "cd1": [180, 100], "cd2": [100, 180],
                                   "start": [180, 100], "end": [100, 180]}})",
     50},
};

INSTANTIATE_TEST_SUITE_P(Ends, SceneArc, testing::Combine(testing::ValuesIn(kArcCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<ArcCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "RelativeArcs" : "PlainArcs");
                         });

TEST(SceneArcEnds, AnEndTooFarFromTheCentreForAVectorIsRefused) {
    const std::string text = R"({"picture": {"frame": [-32768, -32768, 32767, 32767]}, "objects": [
        {"arc": {"centre": [-30000, 0], "start": [30000, 0], "end": [0, 100], "radius": 10}}]})";
    try {
        cgmscene::parseScene(text, "far.json", "", {});
        FAIL() << "accepted";
    } catch (const cgmscene::SceneError& error) {
        EXPECT_STREQ(error.what(),
                     "far.json: objects[0].arc.start: lies (60000, 0) from the centre, outside -32768..32767, the "
                     "range of a vector in the metafile (--wrap passes on its low 16 bits)");
    }
}

}  // namespace
}  // namespace cgmtest
