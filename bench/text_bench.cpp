// Text output through the public entry points: 100,000 TEXT objects of 12
// bytes, each preceded by a text attribute object that changes the height or
// the colour, and the font every 100 objects, into a sink that only counts.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/reference_host.h"

namespace {

constexpr int kTexts = 100000;
constexpr int kFontPeriod = 100;
constexpr const char* kString = "Sample text.";  // 12 bytes
// Ties the string to the stated size, so a changed text cannot silently alter the load being
// measured.
static_assert(std::char_traits<char>::length(kString) == 12);

using cgmhost::CountingSink;

// Zeroing the struct first gives the attributes not set here the value 0. As strncpy copies at
// most one byte less than the array holds, the name also keeps its terminating null when it is
// cut.
FontSpec makeFont(const char* name, int32_t bold, int32_t italic, int32_t family, int32_t pitch) {
    FontSpec font;
    std::memset(&font, 0, sizeof font);
    std::strncpy(font.name, name, sizeof font.name - 1);
    font.attrs[0] = bold;
    font.attrs[1] = italic;
    font.attrs[6] = family;
    font.attrs[7] = pitch;
    return font;
}

// Every object changes exactly one of height and colour, alternating.
void changeHeightOrColour(TextAttributes& attributes, int i) {
    // The cycle is four objects long: i = 0 sets height 120, 1 sets colour 3, 2 sets height 140, 3
    // sets colour 4, and i = 4 returns to height 120. A value set therefore always differs from
    // the one set two objects before.
    if (i % 2 == 0) {
        attributes.height = i % 4 == 0 ? 120 : 140;
    } else {
        attributes.colour.bytes[0] = i % 4 == 1 ? 3 : 4;
    }
}

// Writes one picture; returns the number of objects handed over, 0 on failure.
int64_t writePicture(cgmhost::ReferenceHost& host, CountingSink& sink, const std::array<FontSpec, 4>& fonts) {
    PictureInfo picture = cgmhost::makePicture(host, "bench", "text", {0, 0, 10000, 10000});
    CgmTarget* target = startTrgCGM(&sink.sink, &picture, nullptr);
    if (target == nullptr) return 0;
    // One attribute object serves the whole picture, so a field not touched in a round keeps its
    // value from the round before.
    cgmhost::HostObject<TextAttributes> attributes(OBJ_TEXT_ATTR);
    cgmhost::HostObject<TextParams> text(OBJ_TEXT);
    text.params.final = 1;
    text.params.string = kString;
    bool ok = true;
    for (int i = 0; i < kTexts && ok; ++i) {
        changeHeightOrColour(attributes.params, i);
        // Objects 0 to 99 use the first font, 100 to 199 the second, and object 400 is back at the
        // first. Only a pointer is stored, so the caller's array must outlive the picture.
        attributes.params.font = &fonts[static_cast<size_t>(i / kFontPeriod) % fonts.size()];
        // Both coordinates stay within 0 to 9999: object 1500 lands at x = 1500, y = 10,500 %
        // 10,000 = 500.
        text.params.position = CgmPoint{i % 10000, (i * 7) % 10000};
        ok = putCGMobject(target, attributes.get()) == 1 && putCGMobject(target, text.get()) == 1;
    }
    cgmhost::HostObject<int32_t> end(OBJ_END);
    ok = ok && putCGMobject(target, end.get()) == 2;
    // Runs after a failure too, since the target exists from here on whatever ok says.
    shutDownCGMtrg(target);
    // An attribute object and a text per round plus OBJ_END: 200,001.
    return ok ? 2 * int64_t{kTexts} + 1 : 0;
}

void BM_TextWithChangingAttributes(benchmark::State& state) {
    cgmhost::ReferenceHost host;
    const std::array<FontSpec, 4> fonts = {makeFont("Helvetica", 0, 0, 2, 2), makeFont("Times", 1, 0, 1, 2),
                                           makeFont("Courier", 0, 1, 0, 1), makeFont("Futura", 1, 1, 2, 2)};
    int64_t objects = 0;
    int64_t texts = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        // A new sink for each picture makes sink.bytes the size of that picture alone, which is
        // then added to the total.
        CountingSink sink;
        const int64_t written = writePicture(host, sink, fonts);
        if (written == 0) {
            state.SkipWithError("a picture failed");
            break;
        }
        objects += written;
        texts += kTexts;
        bytes += sink.bytes;
        benchmark::DoNotOptimize(sink.bytes);
    }
    using benchmark::Counter;
    state.counters["plugin/handlers/s"] = Counter(static_cast<double>(objects), Counter::kIsRate);
    state.counters["texts/s"] = Counter(static_cast<double>(texts), Counter::kIsRate);
    state.counters["output_MB/s"] = Counter(static_cast<double>(bytes) / 1e6, Counter::kIsRate);
    // kAvgIterations divides the total by the number of iterations, giving the mean size of a
    // picture.
    state.counters["bytes/picture"] = Counter(static_cast<double>(bytes), Counter::kAvgIterations);
}

BENCHMARK(BM_TextWithChangingAttributes)->Unit(benchmark::kMillisecond);

}  // namespace
