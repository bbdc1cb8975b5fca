// The renderer at the tool's default options (`cgmtarget render` without
// --width or --dpi) on the hostile inputs it must draw in time and memory
// proportional to the picture:
//
//   Render/long_polyline_1M_png       1 M points, segments of a few units
//   Render/crossing_polyline_30k_png  30 k random points, long crossing segments
//   Render/hatched_1000_png           1000 hatched rectangles, abstract page
//   Render/hatched_1000_metric_svg    the same on a metric page of 3.2 m, SVG
//   Render/hatched_1000_metric_pdf    and PDF
//   Render/cell_arrays_8x16M_pdf      8 run-length cell arrays of 4096 x 4096
//                                     cells (the picture's cell budget draws 4)
//   Render/fax_tiles_4x16M_png        a tile array of 2 by 2 T.6 tiles of 4096
//   Render/fax_tiles_4x16M_pdf        x 4096 cells (drawn tile by tile)
//   Render/text_20MB_png              one TEXT of 20 MB (laid out up to the
//                                     picture's character budget)
//   DrawAndRender/points_1M           `draw` then `render` to PNG of a scene:
//   DrawAndRender/objects_100k        the stages of draw (see scene_bench) and
//                                     the render's seconds and share
//
// Counters: input and output sizes, warnings, peak resident memory of the
// benchmark (its input included).
//
// Run: ./build/bench/render_bench
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "bench/inputs.h"
#include "render/renderer.h"

namespace {

using cgmbench::Bytes;
using cgmrender::OutputFormat;

// The options of `cgmtarget render` without --width or --dpi.
cgmrender::RenderOptions toolDefaults() {
    cgmrender::RenderOptions options;
    options.fitDefaultSide = true;
    return options;
}

void reportSizes(benchmark::State& state, size_t input, size_t output) {
    state.counters["input_MB"] = static_cast<double>(input) / 1e6;
    state.counters["output_KB"] = static_cast<double>(output) / 1e3;
    cgmbench::reportPeakMemory(state);
}

void Render(benchmark::State& state, const std::function<Bytes()>& makeMetafile, OutputFormat format) {
    const Bytes metafile = makeMetafile();
    cgmbench::restartPeakMemory();
    std::vector<uint8_t> output;
    cgmrender::RenderReport report;
    for (auto _ : state) {
        output.clear();
        report = {};
        if (!cgmrender::renderToBytes(metafile, format, toolDefaults(), output, report)) {
            return state.SkipWithError(report.error.c_str());
        }
    }
    state.counters["warnings"] = static_cast<double>(report.warnings.size());
    reportSizes(state, metafile.size(), output.size());
}

BENCHMARK_CAPTURE(
    Render, long_polyline_1M_png, [] { return cgmbench::longPolyline(1000000); }, OutputFormat::Png)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    Render, crossing_polyline_30k_png, [] { return cgmbench::crossingPolyline(30000); }, OutputFormat::Png)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(
    Render, hatched_1000_png, [] { return cgmbench::hatchedRectangles(1000, 0); }, OutputFormat::Png)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    Render, hatched_1000_metric_svg, [] { return cgmbench::hatchedRectangles(1000, 0.1); }, OutputFormat::Svg)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    Render, hatched_1000_metric_pdf, [] { return cgmbench::hatchedRectangles(1000, 0.1); }, OutputFormat::Pdf)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    Render, cell_arrays_8x16M_pdf, [] { return cgmbench::runLengthCellArrays(8, 4096); }, OutputFormat::Pdf)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(
    Render, fax_tiles_4x16M_png, [] { return cgmbench::faxTileArray(4096); }, OutputFormat::Png)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(
    Render, fax_tiles_4x16M_pdf, [] { return cgmbench::faxTileArray(4096); }, OutputFormat::Pdf)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(
    Render, text_20MB_png, [] { return cgmbench::longText(20000000); }, OutputFormat::Png)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void DrawAndRender(benchmark::State& state, const std::function<std::string(size_t)>& makeScene, size_t count) {
    const std::string text = makeScene(count);
    cgmbench::restartPeakMemory();
    cgmbench::DrawStages sum;
    std::vector<uint8_t> output;
    for (auto _ : state) {
        cgmbench::DrawStages stages = cgmbench::drawScene(text);
        if (!stages.error.empty()) return state.SkipWithError(stages.error.c_str());
        auto mark = std::chrono::steady_clock::now();
        output.clear();
        cgmrender::RenderReport report;
        if (!cgmrender::renderToBytes(stages.metafile, OutputFormat::Png, toolDefaults(), output, report)) {
            return state.SkipWithError(report.error.c_str());
        }
        stages.render = cgmbench::secondsSince(mark);
        cgmbench::addStages(sum, stages);
    }
    cgmbench::reportStages(state, sum);
    reportSizes(state, text.size(), output.size());
}

BENCHMARK_CAPTURE(DrawAndRender, points_1M, cgmbench::pointsScene, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(DrawAndRender, objects_100k, cgmbench::smallObjectsScene, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
