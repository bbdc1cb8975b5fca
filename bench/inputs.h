// What the tool's benchmarks share: scene texts and hostile metafiles made
// in memory, `cgmtarget draw` run stage by stage with a clock on each, and
// the peak memory of a run. Every input is generated here; nothing big is kept on disk.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cgmtarget.h"
#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "scene/scene_document.h"
#include "scene/scene_reader.h"
#include "tests/support/metafile_builder.h"
#include "tests/support/tile_streams.h"

namespace cgmbench {

// The same coordinates in every run: a fixed linear congruential sequence.
class Coordinates {
public:
    explicit Coordinates(uint32_t seed) : state_(seed) {}
    int32_t next(int32_t bound) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int32_t>((state_ >> 8) % static_cast<uint32_t>(bound));
    }

private:
    uint32_t state_;
};

inline constexpr int32_t kSceneSide = 30000;

inline std::string pointText(int32_t x, int32_t y) { return "[" + std::to_string(x) + ", " + std::to_string(y) + "]"; }

// A scene of small objects, about 45 bytes each: a rectangle, a polyline of
// two points and a fill colour change in turn.
inline std::string smallObjectsScene(size_t objects) {
    Coordinates random(7);
    std::string text = R"({"picture": {"frame": [0, 0, 30000, 30000]}, "objects": [)";
    for (size_t i = 0; i < objects; ++i) {
        const int32_t x = random.next(kSceneSide - 100);
        const int32_t y = random.next(kSceneSide - 100);
        text += i == 0 ? "\n" : ",\n";
        switch (i % 3) {
            case 0:
                text += R"({"rectangle": {"corners": [)" + pointText(x, y) + ", " + pointText(x + 90, y + 60);
                break;
            case 1: text += R"({"polyline": {"points": [)" + pointText(x, y) + ", " + pointText(x + 80, y + 20); break;
            default: text += R"({"fill-style": {"colour": )" + std::to_string(1 + i % 7); break;
        }
        text += i % 3 == 2 ? "}}" : "]}}";
    }
    return text + "\n]}\n";
}

// One polyline through random points over the frame, one point a line, as
// scripts/draw_vs_graph.sh writes it.
inline std::string pointsScene(size_t points) {
    Coordinates random(1);
    std::string text = R"({"picture": {"frame": [0, 0, 30000, 30000]}, "objects": [{"polyline": {"points": [)";
    for (size_t i = 0; i < points; ++i) {
        text += i == 0 ? "\n" : ",\n";
        const int32_t x = random.next(kSceneSide + 1);
        text += pointText(x, random.next(kSceneSide + 1));
    }
    return text + "\n]}}]}\n";
}

// A memory sink that keeps the time spent in it.
struct TimedSink {
    OutputSink sink;
    cgmhost::MemorySink memory;
    double seconds = 0;

    TimedSink() : sink{nullptr, write, nullptr} {}
    static int write(OutputSink* self, const uint8_t* data, size_t length) {
        auto* timed = reinterpret_cast<TimedSink*>(self);
        const auto start = std::chrono::steady_clock::now();
        const int taken = timed->memory.sink.writeOutput(&timed->memory.sink, data, length);
        timed->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return taken;
    }
};

// Where one conversion's time went, in seconds: JSON text to document,
// document to the scene's drawing objects, the plug-in's entry points, the
// sink, and letting the document and the scene go; the render benchmark
// adds the rendering of the metafile.
struct DrawStages {
    double parse = 0;
    double objects = 0;
    double plugin = 0;
    double write = 0;
    double release = 0;
    double render = 0;
    std::vector<uint8_t> metafile;
    std::string error;  // empty when the metafile is complete
};

inline double secondsSince(std::chrono::steady_clock::time_point& mark) {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return seconds;
}

// The stages of `cgmtarget draw`, on the plug-in linked in. The tool reads
// each object as the parser completes it; here the document is built whole
// first, so that parsing and reading are timed apart.
inline DrawStages drawScene(const std::string& text) {
    static constexpr cgmscene::EntryPoints kLinkedPlugin{startTrgCGM, putCGMobject, shutDownCGMtrg};
    DrawStages stages;
    auto mark = std::chrono::steady_clock::now();
    auto document = std::make_unique<cgmscene::Json>(cgmscene::parseSceneDocument(text, "bench.json"));
    stages.parse = secondsSince(mark);
    auto scene = std::make_unique<cgmscene::Scene>();
    try {
        cgmscene::SceneReader(*scene, "", "bench", cgmscene::ReadOptions{}).read(cgmscene::Field(*document));
    } catch (const cgmscene::FieldError& error) {
        stages.error = error.message;
        return stages;
    }
    stages.objects = secondsSince(mark);
    cgmhost::ReferenceHost host;
    TimedSink sink;
    const cgmscene::ConversionResult result = cgmscene::convertScene(*scene, kLinkedPlugin, host, &sink.sink);
    stages.write = sink.seconds;
    stages.plugin = secondsSince(mark) - sink.seconds;
    document.reset();
    scene.reset();
    stages.release = secondsSince(mark);
    if (!result.done) stages.error = result.failure;
    stages.metafile = std::move(sink.memory.bytes);
    return stages;
}

// Each stage's seconds per conversion.
inline void reportStages(benchmark::State& state, const DrawStages& sum) {
    using benchmark::Counter;
    const struct {
        const char* name;
        double seconds;
    } stages[] = {{"parse", sum.parse}, {"objects", sum.objects}, {"plugin", sum.plugin},
                  {"write", sum.write}, {"release", sum.release}, {"render", sum.render}};
    for (const auto& stage : stages) {
        if (stage.seconds == 0) continue;
        state.counters[std::string(stage.name) + "_s"] = Counter(stage.seconds, Counter::kAvgIterations);
    }
}

inline void addStages(DrawStages& sum, const DrawStages& one) {
    sum.parse += one.parse;
    sum.objects += one.objects;
    sum.plugin += one.plugin;
    sum.write += one.write;
    sum.release += one.release;
    sum.render += one.render;
}

// The peak resident size starts again from the current one (Linux), so
// that each benchmark reports its own peak: the heap that earlier ones
// freed is given back first. Where the kernel does not allow it the peak
// is that of the process so far.
inline void restartPeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

inline void reportPeakMemory(benchmark::State& state) { state.counters["peak_MB"] = peakMegabytes(); }

// ---- metafiles built element by element ------------------------------------

using cgmtest::Bytes;
using cgmtest::Data;
using cgmtest::MetafileBuilder;
namespace element = cgmformat::element;

inline constexpr int kMetafileSide = 32000;

// One picture over 0..side on both axes: an abstract page, or a metric one
// of millimetresPerUnit.
inline Bytes picture(double millimetresPerUnit, const std::function<void(MetafileBuilder&)>& body) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, kMetafileSide, kMetafileSide, [&](MetafileBuilder& descriptor) {
        if (millimetresPerUnit > 0) descriptor.add(element::kScalingMode, Data().word(1).real(millimetresPerUnit));
    });
    body(builder);
    return builder.endPicture().finish();
}

inline Bytes polyline(const std::function<void(Data&)>& points) {
    return picture(0, [&](MetafileBuilder& builder) {
        Data data;
        points(data);
        builder.add(element::kPolyline, data);
    });
}

// A random walk of steps of at most 8 units.
inline Bytes longPolyline(size_t points) {
    return polyline([points](Data& data) {
        Coordinates random(3);
        int32_t x = kMetafileSide / 2;
        int32_t y = kMetafileSide / 2;
        for (size_t i = 0; i < points; ++i) {
            x = std::clamp(x + random.next(17) - 8, 0, kMetafileSide);
            y = std::clamp(y + random.next(17) - 8, 0, kMetafileSide);
            data.point(x, y);
        }
    });
}

// Random points over the whole picture: long segments that cross.
inline Bytes crossingPolyline(size_t points) {
    return polyline([points](Data& data) {
        Coordinates random(4);
        for (size_t i = 0; i < points; ++i) {
            const int32_t x = random.next(kMetafileSide + 1);
            data.point(x, random.next(kMetafileSide + 1));
        }
    });
}

// Rectangles of 1/40 of the picture, each after a change of hatch and colour.
inline Bytes hatchedRectangles(int count, double millimetresPerUnit) {
    constexpr int kHatchInterior = 3;
    constexpr int kHatches = 6;
    constexpr int kSize = kMetafileSide / 40;
    return picture(millimetresPerUnit, [count](MetafileBuilder& builder) {
        Coordinates random(5);
        builder.add(element::kInteriorStyle, Data().word(kHatchInterior));
        for (int i = 0; i < count; ++i) {
            builder.add(element::kHatchIndex, Data().word(1 + i % kHatches));
            builder.add(element::kFillColour, Data().byte(1 + i % 7));
            const int32_t x = random.next(kMetafileSide - kSize);
            const int32_t y = random.next(kMetafileSide - kSize);
            builder.add(element::kRectangle, Data().point(x, y).point(x + kSize, y + kSize));
        }
    });
}

// Square run-length cell arrays over the whole picture, each row two runs.
inline Bytes runLengthCellArrays(int count, int side) {
    constexpr int kRunLength = 0;
    return picture(0, [=](MetafileBuilder& builder) {
        Data cells;
        cells.point(0, kMetafileSide).point(kMetafileSide, 0).point(kMetafileSide, kMetafileSide);
        cells.word(side).word(side).word(0).word(kRunLength);
        for (int row = 0; row < side; ++row) {
            cells.word(side / 2).byte(1 + row % 7).word(side - side / 2).byte(0);
        }
        for (int i = 0; i < count; ++i) builder.add(element::kCellArray, cells);
    });
}

// A tile array of 2 by 2 T.6 tiles of side by side cells over the page:
// lines of dashes, like a page of text.
inline Bytes faxTileArray(int side) {
    std::vector<uint8_t> rows(static_cast<size_t>(side / 8) * static_cast<size_t>(side));
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t row = i / static_cast<size_t>(side / 8);
        rows[i] = row % 24 < 12 && (i % 16) < 11 ? 0xFF : 0x00;
    }
    const Bytes t6 = cgmtest::faxStream(true, false, static_cast<uint32_t>(side), static_cast<uint32_t>(side), rows);
    constexpr int kT6 = 2;
    return picture(0, [&](MetafileBuilder& builder) {
        const double cellSize = kMetafileSide / (2.0 * side);
        builder.add(element::kBeginTileArray, Data()
                                                  .point(0, kMetafileSide)
                                                  .word(0)
                                                  .word(1)
                                                  .word(2)
                                                  .word(2)
                                                  .word(side)
                                                  .word(side)
                                                  .real(cellSize)
                                                  .real(cellSize)
                                                  .word(0)
                                                  .word(0)
                                                  .word(2 * side)
                                                  .word(2 * side));
        for (int tile = 0; tile < 4; ++tile) {
            builder.add(element::kBitonalTile, Data().word(kT6).word(0).byte(0).byte(1).string("").raw(t6));
        }
        builder.add(element::kEndTileArray);
    });
}

// One TEXT of the given number of bytes: words and spaces.
inline Bytes longText(size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) text += "lorem ipsum ";
    text.resize(bytes);
    return picture(0, [&](MetafileBuilder& builder) {
        builder.add(element::kText, Data().point(100, kMetafileSide / 2).word(1).longString(text));
    });
}

}  // namespace cgmbench
