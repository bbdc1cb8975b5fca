// `cgmtarget draw` without the command line: scene text in memory converted
// by the scene library and the plug-in linked in, into a memory sink.
//
//   Draw/objects_N   N small objects (a rectangle, a two-point polyline and
//                    a fill colour change in turn), 10 k to 1 M
//   Draw/points_N    one polyline of N random points, 1 M and 10 M
//
// Counters: seconds per object or point (per_object, which stays flat when
// the reader is linear; per_point), each stage's seconds per conversion (parse: JSON text
// to document; objects: document to the scene's drawing objects; plugin:
// the entry points; write: the sink; release: freeing document and scene)
// and its share, the input and output sizes and the peak resident memory of
// the benchmark (the scene text included).
//
// Run: ./build/bench/scene_bench
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "bench/inputs.h"

namespace {

using benchmark::Counter;

// count objects or points of the scene; unit names them in the counter.
void Draw(benchmark::State& state, const std::function<std::string(size_t)>& makeScene, size_t count,
          const char* unit) {
    const std::string text = makeScene(count);
    cgmbench::restartPeakMemory();
    cgmbench::DrawStages sum;
    size_t outputBytes = 0;
    for (auto _ : state) {
        const cgmbench::DrawStages stages = cgmbench::drawScene(text);
        if (!stages.error.empty()) return state.SkipWithError(stages.error.c_str());
        cgmbench::addStages(sum, stages);
        outputBytes = stages.metafile.size();
    }
    cgmbench::reportStages(state, sum);
    state.counters[std::string("per_") + unit] =
        Counter(static_cast<double>(count), Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["output_MB"] = static_cast<double>(outputBytes) / 1e6;
    cgmbench::reportPeakMemory(state);
}

BENCHMARK_CAPTURE(Draw, objects_10k, cgmbench::smallObjectsScene, 10000, "object")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, objects_100k, cgmbench::smallObjectsScene, 100000, "object")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Draw, objects_1M, cgmbench::smallObjectsScene, 1000000, "object")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Draw, points_1M, cgmbench::pointsScene, 1000000, "point")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(Draw, points_10M, cgmbench::pointsScene, 10000000, "point")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
