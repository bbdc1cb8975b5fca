// Raster images through the public entry points, against a memcpy of the
// same number of output bytes.
//
// Each iteration opens a target on the reference host, sends one image and
// the end object, and shuts the target down; the sink only counts what it is
// given. The host delivers each row by copying it from a small set of
// prepared rows, as a decoder would hand over a row it has just produced.
// The reference benchmark copies as many bytes as one metafile holds from one
// buffer into another, both touched beforehand.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/reference_host.h"

namespace {

constexpr size_t kPreparedRows = 16;

using cgmhost::CountingSink;

struct RowSource {
    std::vector<std::vector<uint8_t>> rows;
    size_t next = 0;
};

// The image object with the way back to its row source behind the payload.
struct BenchImage {
    DrawObject header;
    ImageParams params;
    RowSource* source;
};

int32_t fetchPreparedRow(ImageParams* image, uint8_t* row) {
    auto* object = reinterpret_cast<BenchImage*>(reinterpret_cast<char*>(image) - offsetof(BenchImage, params));
    RowSource& source = *object->source;
    const std::vector<uint8_t>& prepared = source.rows[source.next++ % source.rows.size()];
    std::memcpy(row, prepared.data(), prepared.size());
    return 1;
}

struct ImageShape {
    int32_t columns;
    int32_t rows;
    int32_t bitsPerPixel;
};

class ImageRun {
public:
    explicit ImageRun(ImageShape shape) : palette_(256) {
        for (int32_t i = 0; i < 256; ++i) {
            palette_.set(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2));
        }
        const int32_t rowBytes = shape.columns * (shape.bitsPerPixel == 24 ? 3 : 1);
        for (size_t r = 0; r < kPreparedRows; ++r) {
            std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
            for (size_t j = 0; j < row.size(); ++j) row[j] = static_cast<uint8_t>(r * 37 + j * 11);
            source_.rows.push_back(std::move(row));
        }
        image_.header = DrawObject{};
        image_.header.type = OBJ_IMAGE;
        image_.params = ImageParams{};
        image_.source = &source_;
        ImageParams& p = image_.params;
        p.columns = shape.columns;
        p.rows = shape.rows;
        p.bitsPerPixel = shape.bitsPerPixel;
        p.rowBytes = rowBytes;
        p.rowOrder = 0;
        p.pX = 0;
        p.pY = shape.rows;
        p.rX = shape.columns;
        p.rY = shape.rows;
        p.qY = 0;
        p.colours = palette_.get();
        p.fetchRow = fetchPreparedRow;
    }

    // One metafile holding the image; returns the bytes the sink took.
    uint64_t writeMetafile() {
        sink_.bytes = 0;
        PictureInfo picture = cgmhost::makePicture(host_, "bench", "image", {0, 0, 4096, 4096});
        CgmTarget* target = startTrgCGM(&sink_.sink, &picture, nullptr);
        if (target == nullptr) return 0;
        cgmhost::HostObject<int32_t> end(OBJ_END);
        const bool written = putCGMobject(target, &image_.header) == 1 && putCGMobject(target, end.get()) == 2;
        shutDownCGMtrg(target);
        return written ? sink_.bytes : 0;
    }

private:
    cgmhost::ReferenceHost host_;
    CountingSink sink_;
    RowSource source_;
    BenchImage image_;
    cgmhost::OwnedPalette palette_;
};

constexpr ImageShape kEightBit{4096, 4096, 8};
constexpr ImageShape kTwentyFourBit{2048, 2048, 24};

void imageThroughTarget(benchmark::State& state, ImageShape shape) {
    ImageRun run(shape);
    uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = run.writeMetafile();
        benchmark::DoNotOptimize(bytes);
    }
    if (bytes == 0) state.SkipWithError("the image was not written");
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void memcpyOfTheSameOutput(benchmark::State& state, ImageShape shape) {
    const uint64_t bytes = ImageRun(shape).writeMetafile();
    std::vector<uint8_t> from(bytes, 0x5A);
    std::vector<uint8_t> to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

BENCHMARK_CAPTURE(imageThroughTarget, image_8bit_4096x4096, kEightBit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpyOfTheSameOutput, memcpy_8bit_4096x4096, kEightBit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(imageThroughTarget, image_24bit_2048x2048, kTwentyFourBit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpyOfTheSameOutput, memcpy_24bit_2048x2048, kTwentyFourBit)->Unit(benchmark::kMillisecond);

}  // namespace
