// Encoding speed of the geometric primitives and their attributes, measured
// through the public entry points on the reference host with a sink that
// only counts bytes:
//
//   Polyline1M            one polyline of 1,000,000 points
//   MemcpyInput1M         the same points' 8 input bytes each copied through a
//                         buffer of the encoder's size into an opaque sink:
//                         what any encoder must at least read and move
//   FilledRectangles      100,000 rectangles, each after a fill attribute
//                         object that changes the fill colour (16 indexes)
//   AttributedPolylines   100,000 polylines of 4 points, each after a line
//                         attribute object that changes the width or colour
//
// Run: ./build/bench/geometry_bench [--benchmark_repetitions=5]. After the
// table come the rates in plain units (medians when repeated) and the ratio
// of Polyline1M to MemcpyInput1M.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/reference_host.h"
#include "plugin/encoder/buffer.h"

namespace {

constexpr size_t kLongPolylinePoints = 1000000;
constexpr size_t kShapes = 100000;
constexpr int32_t kFillColours = 16;
constexpr size_t kEncoderBuffer = 20480;   // the encoder's fill limit
constexpr const char* kOutput = "output";  // bytes/s

using cgmhost::CountingSink;

// One target open on the reference host for the whole benchmark.
class OpenTarget {
public:
    OpenTarget() { target_ = startTrgCGM(&sink_.sink, &picture_, nullptr); }
    ~OpenTarget() {
        if (target_ != nullptr) shutDownCGMtrg(target_);
    }
    OpenTarget(const OpenTarget&) = delete;
    OpenTarget& operator=(const OpenTarget&) = delete;

    CgmTarget* get() { return target_; }
    bool isOpen() const { return target_ != nullptr; }
    // Everything written: handed to the sink or still pending.
    uint64_t outputBytes() const { return sink_.bytes + static_cast<uint64_t>(target_->bufferUsed); }

private:
    cgmhost::ReferenceHost host_;
    PictureInfo picture_ = cgmhost::makePicture(host_, "bench", "bench", {0, 0, 32767, 32767});
    CountingSink sink_;
    CgmTarget* target_ = nullptr;
};

// Coordinates spread over the 16-bit range by a fixed linear congruential
// sequence, the same in every run.
std::vector<CgmPoint> spreadPoints(size_t n, uint32_t seed) {
    std::vector<CgmPoint> points(n);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<int32_t>(state >> 17);  // 0..32767
    };
    for (CgmPoint& point : points) point = {next(), next()};
    return points;
}

const cgmhost::OwnedPointList& longPolyline() {
    static const cgmhost::OwnedPointList list(spreadPoints(kLongPolylinePoints, 1));
    return list;
}

// Items per second under the unit's name and output bytes per second.
void reportRates(benchmark::State& state, const char* unit, double itemsPerIteration, uint64_t bytes) {
    const auto iterations = static_cast<double>(state.iterations());
    state.counters[unit] = benchmark::Counter(iterations * itemsPerIteration, benchmark::Counter::kIsRate);
    state.counters[kOutput] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate, benchmark::Counter::OneK::kIs1000);
}

void put(benchmark::State& state, CgmTarget* target, DrawObject* object) {
    if (putCGMobject(target, object) != 1) state.SkipWithError("putCGMobject failed");
}

void Polyline1M(benchmark::State& state) {
    OpenTarget target;
    if (!target.isOpen()) return state.SkipWithError("no target");
    cgmhost::HostObject<PolylineParams> polyline(OBJ_POLYLINE);
    polyline.params.points = longPolyline().get();
    const uint64_t before = target.outputBytes();
    for (auto _ : state) put(state, target.get(), polyline.get());
    reportRates(state, "points/s", kLongPolylinePoints, target.outputBytes() - before);
}
BENCHMARK(Polyline1M)->Unit(benchmark::kMillisecond);

// Where copied chunks go: called through a pointer the compiler cannot see
// through, like the encoder's sink.
void takeChunk(const uint8_t* data, size_t length) {
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
}
void (*volatile chunkSink)(const uint8_t*, size_t) = takeChunk;

void MemcpyInput1M(benchmark::State& state) {
    const PointList* list = longPolyline().get();
    const auto* input = reinterpret_cast<const uint8_t*>(list->xy);
    const size_t inputBytes = sizeof(CgmPoint) * static_cast<size_t>(list->count);
    std::vector<uint8_t> buffer(kEncoderBuffer);
    for (auto _ : state) {
        for (size_t done = 0; done < inputBytes; done += kEncoderBuffer) {
            const size_t run = std::min(kEncoderBuffer, inputBytes - done);
            std::memcpy(buffer.data(), input + done, run);
            chunkSink(buffer.data(), run);
        }
    }
    reportRates(state, "points/s", kLongPolylinePoints, state.iterations() * inputBytes);
}
BENCHMARK(MemcpyInput1M)->Unit(benchmark::kMillisecond);

// A palette of kFillColours entries, written once before the shapes.
void putFillPalette(benchmark::State& state, CgmTarget* target) {
    cgmhost::OwnedPalette colours(kFillColours);
    for (int32_t i = 0; i < kFillColours; ++i) colours.set(i, static_cast<uint8_t>(16 * i), 0, 255);
    cgmhost::HostObject<PaletteParams> palette(OBJ_PALETTE);
    palette.params = {0, colours.get()};
    put(state, target, palette.get());
}

void FilledRectangles(benchmark::State& state) {
    OpenTarget target;
    if (!target.isOpen()) return state.SkipWithError("no target");
    putFillPalette(state, target.get());
    std::vector<cgmhost::HostObject<FillAttributes>> fills(kFillColours,
                                                           cgmhost::HostObject<FillAttributes>(OBJ_FILL_ATTR));
    for (int32_t i = 0; i < kFillColours; ++i) {
        FillAttributes& fill = fills[static_cast<size_t>(i)].params;
        fill = FillAttributes{1, 1, {{0, 0, 0, 0}}, 1, 1, {{static_cast<uint8_t>(i), 0, 0, 0}}, {}, 0, {}, {}};
    }
    const std::vector<CgmPoint> corners = spreadPoints(2 * kShapes, 2);
    std::vector<cgmhost::HostObject<RectangleParams>> rectangles(kShapes,
                                                                 cgmhost::HostObject<RectangleParams>(OBJ_RECTANGLE));
    for (size_t i = 0; i < kShapes; ++i) rectangles[i].params = {corners[2 * i], corners[2 * i + 1]};

    const uint64_t before = target.outputBytes();
    for (auto _ : state) {
        for (size_t i = 0; i < kShapes; ++i) {
            put(state, target.get(), fills[i % kFillColours].get());
            put(state, target.get(), rectangles[i].get());
        }
    }
    reportRates(state, "rectangles/s", kShapes, target.outputBytes() - before);
    state.counters["plugin/handlers/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2 * kShapes, benchmark::Counter::kIsRate);
}
BENCHMARK(FilledRectangles)->Unit(benchmark::kMillisecond);

// Line attribute objects that change the width and the colour in turn; the
// sequence starts over with a change after every kShapes objects too.
std::vector<cgmhost::HostObject<LineAttributes>> alternatingLineAttributes() {
    constexpr int32_t kWidths = 8;
    std::vector<cgmhost::HostObject<LineAttributes>> lines(kShapes, cgmhost::HostObject<LineAttributes>(OBJ_LINE_ATTR));
    LineAttributes current{1, 1, {{0, 0, 0, 0}}, 0, 0, {0, 0}, 0};
    for (size_t i = 0; i < kShapes; ++i) {
        const auto change = static_cast<int32_t>(i / 2);
        if (i % 2 == 0) {
            current.width = 2 + change % kWidths;
        } else {
            current.colour.bytes[0] = static_cast<uint8_t>(change % kFillColours);
        }
        lines[i].params = current;
    }
    return lines;
}

void AttributedPolylines(benchmark::State& state) {
    constexpr size_t kLists = 1024;
    OpenTarget target;
    if (!target.isOpen()) return state.SkipWithError("no target");
    std::vector<cgmhost::OwnedPointList> lists;
    lists.reserve(kLists);
    for (size_t i = 0; i < kLists; ++i) lists.emplace_back(spreadPoints(4, static_cast<uint32_t>(i + 3)));
    std::vector<cgmhost::HostObject<PolylineParams>> polylines(kShapes,
                                                               cgmhost::HostObject<PolylineParams>(OBJ_POLYLINE));
    for (size_t i = 0; i < kShapes; ++i) polylines[i].params.points = lists[i % kLists].get();
    std::vector<cgmhost::HostObject<LineAttributes>> lines = alternatingLineAttributes();

    const uint64_t before = target.outputBytes();
    for (auto _ : state) {
        for (size_t i = 0; i < kShapes; ++i) {
            put(state, target.get(), lines[i].get());
            put(state, target.get(), polylines[i].get());
        }
    }
    reportRates(state, "polylines/s", kShapes, target.outputBytes() - before);
    state.counters["plugin/handlers/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2 * kShapes, benchmark::Counter::kIsRate);
}
BENCHMARK(AttributedPolylines)->Unit(benchmark::kMillisecond);

// The console table, then each benchmark's rates in plain units (the median
// when repetitions are asked for) and the long polyline against the
// copy of its input.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            Result& result = results_[run.run_name.str()];
            if (result.median && !median) continue;
            result = {run.counters, median};
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, result] : results_) printResult(name, result.counters);
        const double encoder = pointRate("Polyline1M");
        const double reference = pointRate("MemcpyInput1M");
        if (encoder > 0 && reference > 0) std::printf("Polyline1M / MemcpyInput1M: %.2f\n", encoder / reference);
    }

private:
    struct Result {
        benchmark::UserCounters counters;
        bool median = false;
    };

    static void printResult(const std::string& name, const benchmark::UserCounters& counters) {
        std::printf("%-22s", name.c_str());
        for (const auto& [unit, counter] : counters) {
            if (unit != kOutput) std::printf("  %8.2f M %s", counter.value / 1e6, unit.c_str());
        }
        const auto output = counters.find(kOutput);
        if (output != counters.end()) std::printf("  %9.1f MB/s", output->second.value / 1e6);
        std::printf("\n");
    }

    double pointRate(const std::string& name) const {
        const auto result = results_.find(name);
        if (result == results_.end()) return 0;
        const auto counter = result->second.counters.find("points/s");
        return counter == result->second.counters.end() ? 0 : counter->second.value;
    }

    std::map<std::string, Result> results_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
