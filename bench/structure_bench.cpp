// Hotspots through the public entry points in the WebCGM profile: 100,000
// grobjects, each with a name, a link, a rectangle region and a polygon
// inside it, under ten layers, into a sink that only counts; and the same
// labels as texts sent in two pieces, which the profile holds for their
// final piece.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/reference_host.h"

namespace {

// Every index computed from this count has to fit an int: the largest product, 99,999 * 53 in
// putHotspot and putLabel, is 5,299,947.
constexpr int kHotspots = 100000;
constexpr int kLayers = 10;

using cgmhost::CountingSink;

// Feeds objects to one target and remembers whether every answer so far was the expected one.
// After the first mismatch ok stays false and the short circuit sends nothing more, so a caller
// need check ok only once, when the picture is done.
struct Stream {
    CgmTarget* target;
    bool ok = true;
    void put(DrawObject* object, int expected = 1) { ok = ok && putCGMobject(target, object) == expected; }
};

// Sends one grobject as begin, polygon and end. The begin parameters point at id, link, region and
// corners, so these must stay in scope past the put that hands them over. Modulo 9000 keeps the
// shapes inside the 0 to 10000 extent: hotspot 250 gets x = 9250 % 9000 = 250 and y = 13,250 %
// 9000 = 4250, with its far corner at (350, 4350).
void putHotspot(Stream& stream, const std::string& id, int i) {
    const int32_t x = (i * 37) % 9000, y = (i * 53) % 9000;
    static const StructureLink link{"parts.html#p", "Parts list", "_blank"};
    const CgmPoint corners[2] = {{x, y}, {x + 100, y + 100}};
    const RegionShape region{CGM_REGION_RECTANGLE, 2, corners};
    cgmhost::HostObject<StructureParams> begin(OBJ_BEGIN_STRUCTURE);
    begin.params.id = id.c_str();
    begin.params.structureType = CGM_STRUCTURE_GROBJECT;
    begin.params.name = "Bolt";
    begin.params.linkCount = 1;
    begin.params.links = &link;
    begin.params.regionCount = 1;
    begin.params.region = &region;
    stream.put(begin.get());
    // The triangle shares two corners with the region and has its tip at the middle of the
    // opposite side, so it never leaves the rectangle.
    const cgmhost::OwnedPointList points({{x, y}, {x + 100, y}, {x + 50, y + 100}});
    cgmhost::HostObject<PolygonParams> polygon(OBJ_POLYGON);
    polygon.params.points = points.get();
    stream.put(polygon.get());
    cgmhost::HostObject<int32_t> end(OBJ_END_STRUCTURE);
    stream.put(end.get());
}

// The leading 0 leaves the text open and the 1 on the appended piece closes it; together they read
// "Bolt M8 x 40".
void putLabel(Stream& stream, int i) {
    cgmhost::HostObject<TextParams> text(OBJ_TEXT);
    text.params = {0, {(i * 37) % 9000, (i * 53) % 9000}, {0, 0}, "Bolt M8 "};
    stream.put(text.get());
    cgmhost::HostObject<AppendTextParams> more(OBJ_APPEND_TEXT);
    more.params = {1, "x 40"};
    stream.put(more.get());
}

// Writes one picture of count objects made by put; returns the bytes, 0 on failure.
template <class Put>
uint64_t writePicture(cgmhost::ReferenceHost& host, Put&& put) {
    CountingSink sink;
    PictureInfo picture = cgmhost::makePicture(host, "bench", "hotspots", {0, 0, 10000, 10000});
    Stream stream{startTrgCGM(&sink.sink, &picture, nullptr)};
    if (stream.target == nullptr) return 0;
    put(stream);
    cgmhost::HostObject<int32_t> end(OBJ_END);
    // OBJ_END is answered with 2, not 1. After an earlier failure put skips it, but the target is
    // still shut down, while sink and picture are in scope.
    stream.put(end.get(), 2);
    shutDownCGMtrg(stream.target);
    return stream.ok ? sink.bytes : 0;
}

// Both arguments are totals over all iterations, because kIsRate divides them by the measured time
// of the whole run.
void report(benchmark::State& state, int64_t objects, uint64_t bytes) {
    using benchmark::Counter;
    state.counters["objects/s"] = Counter(static_cast<double>(objects), Counter::kIsRate);
    state.counters["output_MB/s"] = Counter(static_cast<double>(bytes) / 1e6, Counter::kIsRate);
}

void Hotspots100k(benchmark::State& state) {
    cgmhost::ReferenceHost host;
    host.profile = CGM_PROFILE_WEBCGM;
    std::vector<std::string> ids;
    // Built ahead of the timed loop, so making the strings is not measured.
    for (int i = 0; i < kHotspots; ++i) ids.push_back("part-" + std::to_string(i));
    int64_t objects = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        const uint64_t written = writePicture(host, [&](Stream& stream) {
            for (int layer = 0; layer < kLayers; ++layer) {
                const std::string id = "layer-" + std::to_string(layer);
                cgmhost::HostObject<StructureParams> begin(OBJ_BEGIN_STRUCTURE);
                begin.params.id = id.c_str();
                begin.params.structureType = CGM_STRUCTURE_LAYER;
                stream.put(begin.get());
                // Layer 3 takes hotspots 3, 13, 23 and so on up to 99,993, so the ten layers share
                // out all hotspots without overlap, 10,000 each.
                for (int i = layer; i < kHotspots; i += kLayers) putHotspot(stream, ids[static_cast<size_t>(i)], i);
                cgmhost::HostObject<int32_t> end(OBJ_END_STRUCTURE);
                stream.put(end.get());
            }
        });
        // SkipWithError does not leave the loop by itself, hence the break.
        if (written == 0) {
            state.SkipWithError("a picture failed");
            break;
        }
        // Three objects per hotspot, a begin and an end per layer, and the closing OBJ_END:
        // 300,000 + 20 + 1 = 300,021. This must be kept in step with what the lambda sends.
        objects += 3 * int64_t{kHotspots} + 2 * kLayers + 1;
        bytes += written;
        benchmark::DoNotOptimize(written);
    }
    report(state, objects, bytes);
}

void TextInPieces100k(benchmark::State& state) {
    cgmhost::ReferenceHost host;
    host.profile = CGM_PROFILE_WEBCGM;
    int64_t objects = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        const uint64_t written = writePicture(host, [](Stream& stream) {
            for (int i = 0; i < kHotspots; ++i) putLabel(stream, i);
        });
        if (written == 0) {
            state.SkipWithError("a picture failed");
            break;
        }
        // A text and its appended piece per label plus the closing OBJ_END make 200,001.
        objects += 2 * int64_t{kHotspots} + 1;
        bytes += written;
        benchmark::DoNotOptimize(written);
    }
    report(state, objects, bytes);
}

BENCHMARK(Hotspots100k)->Unit(benchmark::kMillisecond);
BENCHMARK(TextInPieces100k)->Unit(benchmark::kMillisecond);

}  // namespace
