// The reader's fuzz seeds and minimised crashers, rendered: the seeds are
// whole metafiles from the plug-in and draw without a warning; the crashers
// draw what they can and never stop the renderer.
#include <filesystem>

#include "tests/support/render_testing.h"
#include "tests/support/test_files.h"

namespace cgmtest {
namespace {

namespace fs = std::filesystem;

bool renderSmall(const Bytes& metafile, cgmrender::RenderReport& report) {
    cgmrender::RenderOptions options;
    options.width = 64;
    cgmrender::Raster raster;
    return cgmrender::renderToRaster(metafile, options, raster, report);
}

TEST(RenderCorpus, SeedsDrawWithoutWarnings) {
    const std::vector<fs::path> seeds = filesIn(fs::path(CGMTARGET_SOURCE_DIR) / "fuzz" / "corpus" / "metafile");
    EXPECT_FALSE(seeds.empty());
    for (const fs::path& seed : seeds) {
        cgmrender::RenderReport report;
        EXPECT_TRUE(renderSmall(readTestFile(seed), report)) << seed << ": " << report.error;
        EXPECT_TRUE(report.warnings.empty()) << seed << "\n" << joined(report.warnings);
    }
}

TEST(RenderCorpus, CrashersOfTheReaderRender) {
    for (const fs::path& crasher : filesIn(fs::path(CGMTARGET_TEST_DATA) / "fuzz-regressions" / "metafile")) {
        cgmrender::RenderReport report;
        if (!renderSmall(readTestFile(crasher), report)) {
            EXPECT_FALSE(report.error.empty()) << crasher;
        }
    }
}

}  // namespace
}  // namespace cgmtest
