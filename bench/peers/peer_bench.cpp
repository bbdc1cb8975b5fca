// The same workloads through the other C libraries that write binary CGM,
// GNU libplot (its "cgm" plotter) and NCAR Graphics GKS (its CGM
// workstation), and through the plug-in, interleaved in one process:
//
//   polyline    one polyline of 1,000,000 points
//   rectangles  100,000 pairs of a fill colour change and a rectangle
//   texts       100,000 texts of 12 bytes, each after a change of the height
//               or the colour
//   image       a 4096 x 4096 image of 8-bit colour indexes (libplot has no
//               raster primitive)
//
// Each run writes one whole metafile, from opening to closing, into a file
// in a temporary folder of the program's own; every writer takes its input
// in its own form, prepared beforehand. The rounds go through every
// workload and every writer in turn; the figures are the medians.
//
// Run: ./build/bench/peers/peer_bench [ROUNDS]   (5 by default)
#include <ncarg/gks.h>
#include <plot.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/reference_host.h"

namespace {

namespace fs = std::filesystem;

// Each count sizes the prepared input, bounds the writers' loops and is the numerator of the
// printed rate, so the three stay in step when it changes. The titles in kWorkloads spell the
// numbers out as text and have to be edited by hand.
constexpr size_t kPoints = 1000000;
constexpr size_t kShapes = 100000;
constexpr size_t kTexts = 100000;
constexpr int32_t kImageSide = 4096;
constexpr int32_t kFillColours = 16;
constexpr double kExtent = 32767.0;  // the coordinate range of every workload
constexpr const char* kText = "Sample text.";
constexpr Gint kWorkstation = 1;
constexpr Gint kCgmWorkstationType = 1;

// Coordinates over 0..32767 from a fixed linear congruential sequence.
std::vector<CgmPoint> spreadPoints(size_t n, uint32_t seed) {
    std::vector<CgmPoint> points(n);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The shift drops the low 17 of 32 bits and leaves 15, hence 0..32767. The unsigned state
        // wraps on overflow by definition, so a given seed yields the same points on every
        // platform.
        return static_cast<int32_t>(state >> 17);
    };
    // Elements in braces are evaluated left to right, so x takes the earlier value of the sequence
    // and y the later one with every compiler.
    for (CgmPoint& point : points) point = {next(), next()};
    return points;
}

// GKS takes world coordinates in the unit square here, as no writer sets a window: 0 becomes 0 and
// 32767 becomes 1. Doing the division beforehand keeps it out of the timed runs.
std::vector<Gpoint> normalised(const std::vector<CgmPoint>& points) {
    std::vector<Gpoint> out(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        out[i] = {static_cast<Gfloat>(points[i].x / kExtent), static_cast<Gfloat>(points[i].y / kExtent)};
    }
    return out;
}

// Spreads the indexes evenly over 0..255, rounding down: with 16 entries the step is 17, so index
// 5 gives 85 and index 15 gives 255. The count must be at least 2, or the division is by zero.
uint8_t paletteLevel(int32_t index, int32_t count) { return static_cast<uint8_t>(index * 255 / (count - 1)); }

// Every workload's input, in each writer's form.
struct Inputs {
    // Members are initialised in the order of declaration and later ones read earlier ones:
    // polylineList and polylineNdc need polyline, and imageCells needs imageRow. Moving a source
    // below its user would read a vector that is not yet constructed.
    std::vector<CgmPoint> polyline = spreadPoints(kPoints, 1);
    cgmhost::OwnedPointList polylineList{polyline};
    std::vector<Gpoint> polylineNdc = normalised(polyline);
    std::vector<CgmPoint> corners = spreadPoints(2 * kShapes, 2);
    std::vector<Gpoint> cornersNdc = normalised(corners);
    std::vector<CgmPoint> textPositions = spreadPoints(kTexts, 3);
    std::vector<Gpoint> textPositionsNdc = normalised(textPositions);
    std::vector<uint8_t> imageRow = makeImageRow();
    std::vector<Gint> imageCells = makeImageCells();

    static std::vector<uint8_t> makeImageRow() {
        std::vector<uint8_t> row(kImageSide);
        // The cast keeps the low 8 bits, so the pattern wraps: column 23 holds 253 and column 24
        // holds 264 - 256 = 8.
        for (size_t j = 0; j < row.size(); ++j) row[j] = static_cast<uint8_t>(j * 11);
        return row;
    }
    // gcell_array wants the whole image at once as Gint, so the one row is repeated 4096 times:
    // cell 4097 takes column 1 of imageRow. The plug-in receives the same indexes row by row
    // through copyPreparedRow.
    std::vector<Gint> makeImageCells() const {
        std::vector<Gint> cells(static_cast<size_t>(kImageSide) * kImageSide);
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = imageRow[i % kImageSide];
        return cells;
    }
};

// The temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the X characters in place, so it needs this writable string. On failure
        // path_ stays empty, which is what ok() and the destructor test.
        std::string pattern = (fs::temp_directory_path() / "peer_bench.XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// ---- the plug-in ----------------------------------------------------------

struct StreamedImage {
    // The plug-in is given the address of header and the callback the address of params; row lies
    // behind both, where only the callback looks for it.
    DrawObject header;
    ImageParams params;
    const uint8_t* row;
};

int32_t copyPreparedRow(ImageParams* image, uint8_t* row) {
    // Steps back from the payload to the object around it. This holds only for an ImageParams that
    // is the params member of a StreamedImage, so the callback must not be set on any other image.
    auto* object = reinterpret_cast<StreamedImage*>(reinterpret_cast<char*>(image) - offsetof(StreamedImage, params));
    std::memcpy(row, object->row, static_cast<size_t>(image->rowBytes));
    return 1;
}

class PluginRun {
public:
    explicit PluginRun(const std::string& path) : file_(std::fopen(path.c_str(), "wb")), sink_(file_) {}
    // Covers the writers that return early; after a complete close() both pointers are null and
    // nothing is left to do. The target goes first because it was started on the sink that writes
    // to this file.
    ~PluginRun() {
        if (target_ != nullptr) shutDownCGMtrg(target_);
        if (file_ != nullptr) std::fclose(file_);
    }
    PluginRun(const PluginRun&) = delete;
    PluginRun& operator=(const PluginRun&) = delete;

    // Must succeed before put, putPalette or close is called, as those pass target_ on unchecked.
    // A file that could not be opened is refused here, before the sink is used.
    bool open() {
        if (file_ == nullptr) return false;
        target_ = startTrgCGM(&sink_.sink, &picture_, nullptr);
        return target_ != nullptr;
    }
    bool put(DrawObject* object) { return putCGMobject(target_, object) == 1; }
    template <class Params>
    bool put(cgmhost::HostObject<Params>& object) {
        return put(object.get());
    }
    // Red rises from 0 to 255 while blue stays at 255, the same ramp that plotterRectangles
    // computes and GksRun::setColours makes without its ramp flag.
    bool putPalette(int32_t count) {
        cgmhost::OwnedPalette colours(count);
        for (int32_t i = 0; i < count; ++i) colours.set(i, paletteLevel(i, count), 0, 255);
        cgmhost::HostObject<PaletteParams> palette(OBJ_PALETTE);
        palette.params = {0, colours.get()};
        return put(palette);
    }
    bool close() {
        cgmhost::HostObject<int32_t> end(OBJ_END);
        // The end object is answered with 2, where put() expects 1 for the others, so it cannot go
        // through put().
        const bool ended = putCGMobject(target_, end.get()) == 2;
        shutDownCGMtrg(target_);
        target_ = nullptr;
        // fclose writes out what stdio still buffers, so a full disk may show only in its result.
        // The exchange clears file_ before the call, so the destructor does not close it again; if
        // the end object failed, the file is left to the destructor.
        return ended && std::fclose(std::exchange(file_, nullptr)) == 0;
    }

private:
    // The order of declaration matters: sink_ is built from file_, and picture_ from host_.
    std::FILE* file_;
    cgmhost::FileSink sink_;
    cgmhost::ReferenceHost host_;
    PictureInfo picture_ = cgmhost::makePicture(host_, "peers", "peers", {0, 0, 32767, 32767});
    CgmTarget* target_ = nullptr;
};

bool pluginPolyline(const Inputs& in, const std::string& path) {
    PluginRun run(path);
    cgmhost::HostObject<PolylineParams> polyline(OBJ_POLYLINE);
    polyline.params.points = in.polylineList.get();
    return run.open() && run.put(polyline) && run.close();
}

bool pluginRectangles(const Inputs& in, const std::string& path) {
    PluginRun run(path);
    if (!run.open() || !run.putPalette(kFillColours)) return false;
    cgmhost::HostObject<FillAttributes> fill(OBJ_FILL_ATTR);
    fill.params = FillAttributes{1, 1, {{0, 0, 0, 0}}, 1, 1, {{0, 0, 0, 0}}, {}, 0, {}, {}};
    cgmhost::HostObject<RectangleParams> rectangle(OBJ_RECTANGLE);
    for (size_t i = 0; i < kShapes; ++i) {
        // The index goes round 0..15, so each fill object differs from the one before it and the
        // colour change cannot be skipped as a repeat.
        fill.params.colour.bytes[0] = static_cast<uint8_t>(i % kFillColours);
        rectangle.params = {in.corners[2 * i], in.corners[2 * i + 1]};
        if (!run.put(fill) || !run.put(rectangle)) return false;
    }
    return run.close();
}

bool pluginTexts(const Inputs& in, const std::string& path) {
    PluginRun run(path);
    if (!run.open() || !run.putPalette(kFillColours)) return false;
    cgmhost::HostObject<TextAttributes> attributes(OBJ_TEXT_ATTR);
    attributes.params.height = 120;
    cgmhost::HostObject<TextParams> text(OBJ_TEXT);
    text.params.final = 1;
    text.params.string = kText;
    for (size_t i = 0; i < kTexts; ++i) {
        // One attribute changes per text in a cycle of four: height 120, colour 3, height 140,
        // colour 4. The first text merely repeats the initial height. The other two text writers
        // follow the same cycle.
        if (i % 2 == 0) {
            attributes.params.height = i % 4 == 0 ? 120 : 140;
        } else {
            attributes.params.colour.bytes[0] = i % 4 == 1 ? 3 : 4;
        }
        text.params.position = in.textPositions[i];
        if (!run.put(attributes) || !run.put(text)) return false;
    }
    return run.close();
}

bool pluginImage(const Inputs& in, const std::string& path) {
    PluginRun run(path);
    cgmhost::OwnedPalette colours(256);
    for (int32_t i = 0; i < 256; ++i) colours.set(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0);
    StreamedImage image{};
    image.header.type = OBJ_IMAGE;
    image.row = in.imageRow.data();
    ImageParams& p = image.params;
    // A row has as many bytes as columns because a pixel is 8 bits; copyPreparedRow copies
    // rowBytes, so this must not exceed the size of imageRow.
    p.columns = p.rows = p.rowBytes = kImageSide;
    p.bitsPerPixel = 8;
    // The corners make the image 4096 units wide and high, one coordinate unit per pixel.
    p.pX = 0;
    p.pY = p.rX = p.rY = kImageSide;
    p.qY = 0;
    p.colours = colours.get();
    p.fetchRow = copyPreparedRow;
    return run.open() && run.put(&image.header) && run.close();
}

// ---- GNU libplot ------------------------------------------------------------

class PlotterRun {
public:
    explicit PlotterRun(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
        if (file_ != nullptr) plotter_ = pl_newpl_r("cgm", nullptr, file_, stderr, params_);
    }
    ~PlotterRun() {
        // The plotter may still write to its stream while it is deleted, so this has to come
        // before fclose.
        if (plotter_ != nullptr) pl_deletepl_r(plotter_);
        pl_deleteplparams(params_);
        if (file_ != nullptr) std::fclose(file_);
    }
    PlotterRun(const PlotterRun&) = delete;
    PlotterRun& operator=(const PlotterRun&) = delete;

    plPlotter* open() {
        if (plotter_ == nullptr || pl_openpl_r(plotter_) < 0) return nullptr;
        // Maps the workload's range onto the page, so the libplot writers pass the integer
        // coordinates unscaled. It needs an open page, hence its place after pl_openpl_r.
        pl_fspace_r(plotter_, 0, 0, kExtent, kExtent);
        return plotter_;
    }
    bool close() {
        const bool closed = pl_closepl_r(plotter_) >= 0;
        pl_deletepl_r(std::exchange(plotter_, nullptr));
        return closed && std::fclose(std::exchange(file_, nullptr)) == 0;
    }

private:
    plPlotterParams* params_ = pl_newplparams();
    std::FILE* file_;
    plPlotter* plotter_ = nullptr;
};

bool plotterPolyline(const Inputs& in, const std::string& path) {
    PlotterRun run(path);
    plPlotter* plotter = run.open();
    if (plotter == nullptr) return false;
    pl_fmove_r(plotter, in.polyline[0].x, in.polyline[0].y);
    // Every point is a library call of its own, one move and 999,999 continuations, so the cost of
    // the calls is part of the figure.
    for (size_t i = 1; i < kPoints; ++i) pl_fcont_r(plotter, in.polyline[i].x, in.polyline[i].y);
    pl_endpath_r(plotter);
    return run.close();
}

bool plotterRectangles(const Inputs& in, const std::string& path) {
    PlotterRun run(path);
    plPlotter* plotter = run.open();
    if (plotter == nullptr) return false;
    pl_filltype_r(plotter, 1);
    for (size_t i = 0; i < kShapes; ++i) {
        // Multiplying by 257 widens 8 bits to the 16 that libplot takes: 85 (0x55) becomes 0x5555
        // and 255 becomes 0xFFFF.
        const int level = paletteLevel(static_cast<int32_t>(i % kFillColours), kFillColours) * 257;
        pl_fillcolor_r(plotter, level, 0, 0xFFFF);
        const CgmPoint& a = in.corners[2 * i];
        const CgmPoint& b = in.corners[2 * i + 1];
        pl_fbox_r(plotter, a.x, a.y, b.x, b.y);
    }
    return run.close();
}

bool plotterTexts(const Inputs& in, const std::string& path) {
    PlotterRun run(path);
    plPlotter* plotter = run.open();
    if (plotter == nullptr) return false;
    for (size_t i = 0; i < kTexts; ++i) {
        if (i % 2 == 0) {
            pl_ffontsize_r(plotter, i % 4 == 0 ? 120 : 140);
        } else {
            pl_pencolor_r(plotter, i % 4 == 1 ? 0xFFFF : 0, 0, i % 4 == 1 ? 0 : 0xFFFF);
        }
        // The label is drawn at the current position and moves it, so each text sets its own
        // start.
        pl_fmove_r(plotter, in.textPositions[i].x, in.textPositions[i].y);
        pl_alabel_r(plotter, 'l', 'x', kText);
    }
    return run.close();
}

// ---- NCAR Graphics GKS -------------------------------------------------------

// GKS itself is opened once for the whole program; each run opens and
// closes a CGM workstation.
class GksRun {
public:
    explicit GksRun(const std::string& path) {
        gopen_ws(kWorkstation, path.c_str(), kCgmWorkstationType);
        // Output primitives reach only active workstations, so opening alone would leave the
        // metafile without the drawing.
        gactivate_ws(kWorkstation);
    }
    ~GksRun() { close(); }
    GksRun(const GksRun&) = delete;
    GksRun& operator=(const GksRun&) = delete;

    // With ramp, red rises while green falls, as in the palette of pluginImage; without it, red
    // rises over full blue. A count of 1 would divide zero by zero.
    void setColours(int32_t count, bool ramp) {
        for (Gint i = 0; i < count; ++i) {
            const Gfloat level = static_cast<Gfloat>(i) / static_cast<Gfloat>(count - 1);
            Gcolr_rep colour;
            colour.rgb = ramp ? Grgb{level, 1 - level, 0} : Grgb{level, 0, 1};
            gset_colr_rep(kWorkstation, i, &colour);
        }
    }
    // Runs once, whether the writer or the destructor gets here first. GKS requires deactivation
    // before closing. The result is true in every case; a metafile that was not written shows in
    // timeOnce as a missing or empty file.
    bool close() {
        if (open_) {
            gdeactivate_ws(kWorkstation);
            gclose_ws(kWorkstation);
            open_ = false;
        }
        return true;
    }

private:
    bool open_ = true;
};

bool gksPolyline(const Inputs& in, const std::string& path) {
    GksRun run(path);
    Gpoint_list list{static_cast<Gint>(kPoints), const_cast<Gpoint*>(in.polylineNdc.data())};
    gpolyline(&list);
    return run.close();
}

bool gksRectangles(const Inputs& in, const std::string& path) {
    GksRun run(path);
    run.setColours(kFillColours, false);
    // Attributes belong to GKS, not to the workstation, so they persist into later runs; each
    // writer sets those its workload depends on.
    gset_fill_int_style(GSTYLE_SOLID);
    for (size_t i = 0; i < kShapes; ++i) {
        gset_fill_colr_ind(static_cast<Gint>(i % kFillColours));
        const Gpoint& a = in.cornersNdc[2 * i];
        const Gpoint& b = in.cornersNdc[2 * i + 1];
        // The corners run round the outline; listing a, b and then the other two would give a
        // crossed shape. The fill area closes itself, so four points are enough.
        Gpoint corners[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
        Gpoint_list outline{4, corners};
        gfill_area(&outline);
    }
    return run.close();
}

bool gksTexts(const Inputs& in, const std::string& path) {
    GksRun run(path);
    run.setColours(kFillColours, false);
    for (size_t i = 0; i < kTexts; ++i) {
        if (i % 2 == 0) {
            // Heights are scaled like the positions: 120 / 32767 is the same share of the picture
            // as 120 units are for the plug-in.
            gset_char_ht(i % 4 == 0 ? 120 / kExtent : 140 / kExtent);
        } else {
            gset_text_colr_ind(i % 4 == 1 ? 3 : 4);
        }
        gtext(&in.textPositionsNdc[i], kText);
    }
    return run.close();
}

bool gksImage(const Inputs& in, const std::string& path) {
    GksRun run(path);
    run.setColours(256, true);
    const Grect area{{0, 0}, {1, 1}};
    Gpat_rep cells{{kImageSide, kImageSide}, const_cast<Gint*>(in.imageCells.data())};
    gcell_array(&area, &cells);
    return run.close();
}

// ---- the rounds ----------------------------------------------------------------

using WriteFn = bool (*)(const Inputs&, const std::string&);

struct Workload {
    const char* name;
    const char* unit;
    double items;
    WriteFn writers[3];  // the plug-in, libplot, NCAR GKS; null where the peer cannot
};

// The position in this array is also the index into Workload::writers and the timings; kPlugin
// marks the one entry that is not a peer.
constexpr const char* kWriterNames[3] = {"cgmtarget", "GNU libplot", "NCAR GKS"};
constexpr size_t kPlugin = 0;

const Workload kWorkloads[] = {
    {"polyline of 1 M points", "M points/s", kPoints, {pluginPolyline, plotterPolyline, gksPolyline}},
    {"100 k fill + rectangle", "M pairs/s", kShapes, {pluginRectangles, plotterRectangles, gksRectangles}},
    {"100 k texts + attribute", "M texts/s", kTexts, {pluginTexts, plotterTexts, gksTexts}},
    {"4096 x 4096 8-bit image", "M pixels/s", double(kImageSide) * kImageSide, {pluginImage, nullptr, gksImage}},
};

struct Timing {
    std::vector<double> seconds;
    uintmax_t bytes = 0;
    bool failed = false;
};

// Takes a copy, so sorting leaves the rounds in their order. With an even count it returns the
// upper of the two middle values: for four, the third smallest. The list must not be empty, which
// main ensures by refusing fewer than one round.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void timeOnce(const Workload& workload, size_t writer, const Inputs& in, const std::string& path, Timing& timing) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = workload.writers[writer](in, path);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::error_code error;
    timing.bytes = fs::file_size(path, error);
    // A failure sticks: one bad round marks the writer as failed for the whole workload. The error
    // has to be tested as well as the size, since file_size returns the largest value, not zero,
    // when it fails.
    timing.failed = timing.failed || !ok || error || timing.bytes == 0;
    timing.seconds.push_back(elapsed.count());
    // Removed outside the timed span, so that the next writer starts without a file and cannot be
    // credited with this one's output.
    fs::remove(path, error);
}

void printWorkload(const Workload& workload, const Timing (&timings)[3]) {
    double rates[3] = {0, 0, 0};
    double fastestPeer = 0;
    // The rates need a pass of their own because the plug-in is printed first and its line already
    // needs the fastest peer. With rates of 50, 20 and 25 the ratios are 2.00, 0.80 and 1.00.
    for (size_t w = 0; w < 3; ++w) {
        if (workload.writers[w] == nullptr || timings[w].failed) continue;
        rates[w] = workload.items / median(timings[w].seconds);
        if (w != kPlugin) fastestPeer = std::max(fastestPeer, rates[w]);
    }
    std::printf("%s\n", workload.name);
    for (size_t w = 0; w < 3; ++w) {
        std::printf("  %-12s", kWriterNames[w]);
        if (workload.writers[w] == nullptr) {
            std::printf("  cannot write it\n");
        } else if (timings[w].failed) {
            std::printf("  failed\n");
        } else {
            std::printf("  %10.2f %-11s %10.2f x the fastest peer  (%ju bytes)\n", rates[w] / 1e6, workload.unit,
                        fastestPeer > 0 ? rates[w] / fastestPeer : 0.0, timings[w].bytes);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so such an argument ends in the usage message
    // too.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: %s [ROUNDS]\n", argv[0]);
        return 2;
    }
    ScratchFolder scratch;
    if (!scratch.ok()) {
        std::fprintf(stderr, "peer_bench: cannot create a temporary folder\n");
        return 1;
    }
    const std::string path = scratch.file("out.cgm");
    const Inputs inputs;
    // Has to come before the first GksRun, and gclose_gks after the last one has closed its
    // workstation.
    gopen_gks("stderr", 0);
    Timing timings[std::size(kWorkloads)][3];
    // Going through all writers within each round spreads a slow drift of the machine's speed over
    // all of them instead of loading it onto one.
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < std::size(kWorkloads); ++k) {
            for (size_t w = 0; w < 3; ++w) {
                if (kWorkloads[k].writers[w] != nullptr) timeOnce(kWorkloads[k], w, inputs, path, timings[k][w]);
            }
        }
    }
    gclose_gks();
    std::printf("median of %d interleaved rounds, one whole metafile per run, written to a file\n", rounds);
    for (size_t k = 0; k < std::size(kWorkloads); ++k) printWorkload(kWorkloads[k], timings[k]);
    return 0;
}
