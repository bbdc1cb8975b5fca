// The interchange profile changes how a picture is said, not what it shows:
// every example and the reference picture, written in both profiles, render
// to the same pixels up to anti-aliasing.
#include <filesystem>

#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "scene/scene.h"
#include "tests/support/reference_picture.h"
#include "tests/support/render_testing.h"
#include "tests/support/test_host.h"

namespace cgmtest {
namespace {

namespace fs = std::filesystem;

// Both rasters are this wide; their heights follow from the pictures, which is why
// expectSamePicture compares them.
constexpr int kWidth = 400;
constexpr int kTolerance = 24;               // per channel, for edge pixels blended differently
constexpr double kMostPixelsDiffer = 0.002;  // share of pixels allowed past the tolerance

Bytes convertExample(const fs::path& scenePath, int32_t profile) {
    const auto scene = cgmscene::loadScene(scenePath.string(), {});
    cgmhost::ReferenceHost host;
    host.profile = profile;
    cgmhost::MemorySink sink;
    const cgmscene::EntryPoints plugin{startTrgCGM, putCGMobject, shutDownCGMtrg};
    const cgmscene::ConversionResult result = cgmscene::convertScene(*scene, plugin, host, &sink.sink);
    // EXPECT does not leave the function, so after a failed conversion the bytes written so far
    // still go on to be rendered and compared.
    EXPECT_TRUE(result.done) << result.failure;
    return sink.bytes;
}

Bytes writeReference(int32_t colourMode, int32_t profile) {
    TestHost host;
    host.profile = profile;
    for (const auto& [name, replacement] : ReferencePicture::fontReplacements())
        host.fontReplacements[name] = replacement;
    PictureInfo picture = host.picture("reference", "every object type");
    picture.colourMode = colourMode;
    CgmTarget* target = startTrgCGM(host.outputSink(), &picture, nullptr);
    EXPECT_NE(target, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so this return keeps a null
    // target away from putCGMobject.
    if (target == nullptr) return {};
    // The objects are built for the same colour mode that the picture was opened with.
    const ReferencePicture reference({colourMode, true});
    for (DrawObject* object : reference.objects()) putCGMobject(target, object);
    // host.output is copied only after the shutdown, so that it holds whatever the plug-in writes
    // while closing.
    shutDownCGMtrg(target);
    return host.output;
}

void expectSamePicture(const Bytes& exact, const Bytes& interchange, const std::string& what) {
    cgmrender::RenderReport exactReport;
    cgmrender::RenderReport interchangeReport;
    const cgmrender::Raster a = renderRaster(exact, kWidth, &exactReport);
    const cgmrender::Raster b = renderRaster(interchange, kWidth, &interchangeReport);
    // The sizes must agree before the loop, which takes its bounds from a and uses them to index b
    // as well; ASSERT leaves the function if they do not.
    ASSERT_EQ(a.width, b.width) << what;
    ASSERT_EQ(a.height, b.height) << what;
    EXPECT_TRUE(interchangeReport.warnings.empty()) << what << "\n" << joined(interchangeReport.warnings);
    size_t differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!near(pixel(a, x, y), pixel(b, x, y), kTolerance)) ++differing;
        }
    }
    // The cast drops the fraction: a 400 by 283 raster has 113200 pixels, of which 0.002 is 226.4,
    // so 226 may differ.
    const size_t allowed = static_cast<size_t>(kMostPixelsDiffer * a.width * a.height);
    EXPECT_LE(differing, allowed) << what << ": " << differing << " of " << a.width * a.height << " pixels differ";
}

TEST(RenderProfiles, EveryExampleLooksTheSameInBothProfiles) {
    for (const auto& entry : fs::directory_iterator(fs::path(CGMTARGET_SOURCE_DIR) / "examples")) {
        // The folder is read at run time, so a scene added to it is tested without any change
        // here.
        if (entry.path().extension() != ".json") continue;
        expectSamePicture(convertExample(entry.path(), CGM_PROFILE_EXACT),
                          convertExample(entry.path(), CGM_PROFILE_INTERCHANGE), entry.path().filename().string());
    }
}

TEST(RenderProfiles, TheReferencePictureLooksTheSameInBothProfiles) {
    for (const int32_t colourMode : {0, 4}) {
        expectSamePicture(writeReference(colourMode, CGM_PROFILE_EXACT),
                          writeReference(colourMode, CGM_PROFILE_INTERCHANGE),
                          "reference picture, colour mode " + std::to_string(colourMode));
    }
}

}  // namespace
}  // namespace cgmtest
