// libFuzzer target: arbitrary bytes as a metafile to draw. The renderer must
// draw what it can and report the rest, never crash or read past its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "render/renderer.h"

// cairo and fontconfig keep their font caches for the life of the process;
// hand them back at exit so that the leak checker sees only real leaks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(cgmrender::releaseFontCaches);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The tool's own default: 96 dpi, fitted inside the default raster side.
    cgmrender::RenderOptions options;
    options.fitDefaultSide = true;
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    cgmrender::renderToRaster(std::span<const uint8_t>(data, size), options, raster, report);
    return 0;
}
