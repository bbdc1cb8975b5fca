// Writes the seed corpus of the reader's fuzz target: metafiles that the
// plug-in writes through the reference host, one per kind of content.
//   make_reader_corpus FOLDER
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/reference_host.h"

namespace {

using cgmhost::HostObject;

// Builds a fixed set of small metafiles in memory and saves each one to a folder. Each table entry
// pairs the picture settings with a drawing function. For each entry, a fresh host, sink and
// target are set up, the function feeds objects to the target, and an end object and the shutdown
// complete the bytes. No state passes from one scene to the next, so entries can be reordered or
// added freely, provided the file names stay distinct.
struct Scene {
    const char* file;
    int32_t kind;
    // 4 is cgm::start::kGreySlotMode; every other value, such as the 0 used here, selects index
    // mode.
    int32_t colourMode;
    int32_t relativeArcs;
    // Receives a target already started and must not end it: write() sends the end object itself.
    std::function<void(CgmTarget*)> draw;
};

void put(CgmTarget* target, DrawObject* object) { putCGMobject(target, object); }

// The values differ from the start state, for example edge width 3 against -1, edge visibility 1
// against 0 and Helvetica against Courier, so they are real changes to a fresh target's caches.
void drawAttributes(CgmTarget* target) {
    HostObject<LineAttributes> line(OBJ_LINE_ATTR);
    line.params = {3, 5, {{7, 0, 0, 0}}, 0, 11, {0, 0}, 12};
    put(target, line.get());
    HostObject<FillAttributes> fill(OBJ_FILL_ATTR);
    fill.params.edgeType = 2;
    fill.params.edgeWidth = 3;
    fill.params.edgeColour = {{9, 0, 0, 0}};
    fill.params.edgeVisible = 1;
    fill.params.style = 9;
    fill.params.colour = {{4, 0, 0, 0}};
    fill.params.pattern = 6;
    put(target, fill.get());
    HostObject<MarkerAttributes> marker(OBJ_MARKER_ATTR);
    marker.params.type = 14;
    marker.params.size = 8;
    marker.params.style = 1;
    marker.params.colour = {{2, 0, 0, 0}};
    put(target, marker.get());
    FontSpec font{};
    std::strcpy(font.name, "Helvetica");
    font.attrs[0] = 1;
    font.attrs[6] = 2;
    font.attrs[7] = 2;
    HostObject<TextAttributes> text(OBJ_TEXT_ATTR);
    text.params = {{{3, 0, 0, 0}}, 12, 6, 2, 4, 0, 450, &font};
    put(target, text.get());
}

void drawGeometry(CgmTarget* target) {
    // One list serves three objects, which hold just its pointer, so it must outlive their puts.
    // The last point has a negative x and a y of 70000, beyond the signed 16-bit maximum of 32767.
    cgmhost::OwnedPointList points({{10, 20}, {30, 40}, {50, 10}, {-5, 70000}});
    HostObject<PolylineParams> polyline(OBJ_POLYLINE);
    polyline.params = {0, points.get()};
    put(target, polyline.get());
    HostObject<PolygonParams> polygon(OBJ_POLYGON);
    polygon.params = {points.get()};
    put(target, polygon.get());
    HostObject<PolymarkerParams> markers(OBJ_POLYMARKER);
    markers.params = {1, points.get()};
    put(target, markers.get());
    HostObject<RectangleParams> rectangle(OBJ_RECTANGLE);
    rectangle.params = {{1, 2}, {300, 400}};
    put(target, rectangle.get());
    HostObject<CircleParams> circle(OBJ_CIRCLE);
    circle.params = {{100, 100}, 50};
    put(target, circle.get());
    HostObject<ArcParams> arc(OBJ_ARC);
    arc.params = {1, {100, 100}, {150, 100}, {100, 150}, 50};
    put(target, arc.get());
    HostObject<ClosedArcParams> closedArc(OBJ_CLOSED_ARC);
    closedArc.params = {0, 7, {0, 0}, {10, 10}, {20, 0}, 0};
    put(target, closedArc.get());
    HostObject<EllipseParams> ellipse(OBJ_ELLIPSE);
    ellipse.params = {{200, 200}, {260, 200}, {200, 230}};
    put(target, ellipse.get());
    HostObject<ClosedEllipticalArcParams> ellipticalArc(OBJ_CLOSED_ELLIPTICAL_ARC);
    ellipticalArc.params = {1, {200, 200}, {260, 200}, {200, 230}, {260, 200}, {200, 230}};
    put(target, ellipticalArc.get());
}

void drawLongPolygon(CgmTarget* target) {
    cgmhost::OwnedPointList points;
    // At two bytes per coordinate, 9000 points take 36000 bytes, more than the 32767 of
    // kMaxPartitionLength, so such data needs a second partition. The remainders keep points
    // inside 640 by 480: i = 650 gives (10, 230).
    for (int32_t i = 0; i < 9000; ++i) points.add(i % 640, (i * 7) % 480);
    HostObject<PolygonParams> polygon(OBJ_POLYGON);
    polygon.params = {points.get()};
    put(target, polygon.get());
}

void drawText(CgmTarget* target) {
    HostObject<TextParams> text(OBJ_TEXT);
    // Not final, so the text stays open until the append below, whose first value 1 closes it. The
    // two puts must keep this order.
    text.params.final = 0;
    text.params.position = {40, 60};
    text.params.string = "Hello, \"world\"";
    put(target, text.get());
    HostObject<AppendTextParams> append(OBJ_APPEND_TEXT);
    append.params = {1, " and more"};
    put(target, append.get());
}

// An image whose rows the host hands out from a block of bytes.
struct ImageSource {
    // Must stay the first member: fetchRow gets a pointer to it and casts that to the whole
    // ImageSource.
    ImageParams params;
    std::vector<uint8_t> bytes;
    // The row to hand out next. It never rewinds, so a source serves one pass over its rows.
    int32_t next = 0;
};

int32_t fetchRow(ImageParams* image, uint8_t* row) {
    auto* source = reinterpret_cast<ImageSource*>(image);
    const size_t rowBytes = static_cast<size_t>(image->rowBytes);
    std::memcpy(row, source->bytes.data() + rowBytes * static_cast<size_t>(source->next++), rowBytes);
    return 0;
}

void drawImage(CgmTarget* target, int32_t bitsPerPixel) {
    cgmhost::OwnedPalette palette(16);
    for (int32_t i = 0; i < 16; ++i) palette.set(i, static_cast<uint8_t>(i * 16), 0, static_cast<uint8_t>(255 - i));
    HostObject<ImageSource> image(OBJ_IMAGE);
    const int32_t columns = 9;
    const int32_t rows = 5;
    // Rounds up to whole bytes: 9 columns take 2 bytes at 1 bit, 5 at 4 bits and 27 at 24 bits.
    // The odd column count leaves unused bits at the end of a row in the first two cases.
    const int32_t rowBytes = (columns * bitsPerPixel + 7) / 8;
    image.params.params = {0, 0,       90, 50, 0, 50, columns, rows, bitsPerPixel, rowBytes, 1, 0, palette.get(),
                           0, fetchRow};
    // Steps of 37 wrap at 256 (i = 7 gives 259, stored as 3), so neighbouring bytes differ. The
    // block must be full before the put, since fetchRow reads from it.
    for (int32_t i = 0; i < rows * rowBytes; ++i) image.params.bytes.push_back(static_cast<uint8_t>(i * 37));
    put(target, image.get());
}

void drawPalette(CgmTarget* target) {
    cgmhost::OwnedPalette palette(4);
    palette.set(0, 0, 0, 0);
    palette.set(1, 255, 0, 0);
    palette.set(2, 0, 255, 0);
    palette.set(3, 0, 0, 255);
    HostObject<PaletteParams> object(OBJ_PALETTE);
    object.params = {0, palette.get()};
    put(target, object.get());
}

std::vector<uint8_t> write(const Scene& scene) {
    cgmhost::ReferenceHost host;
    host.relativeArcs = scene.relativeArcs;
    cgmhost::MemorySink sink;
    PictureInfo picture = cgmhost::makePicture(host, "corpus", scene.file, {0, 0, 640, 480});
    picture.kind = scene.kind;
    picture.colourMode = scene.colourMode;
    CgmTarget* target = startTrgCGM(&sink.sink, &picture, nullptr);
    // The empty result makes main report the scene as not written.
    if (target == nullptr) return {};
    scene.draw(target);
    HostObject<int32_t> end(OBJ_END);
    putCGMobject(target, end.get());
    shutDownCGMtrg(target);
    // Read after the shutdown, so that anything it still writes is included.
    return sink.bytes;
}

// geometry.cgm and relative_arcs.cgm share a drawing and differ in the arc flag alone.
const Scene kScenes[] = {
    {"empty_kind1.cgm", 1, 0, 0, [](CgmTarget*) {}},
    {"empty_kind2.cgm", 2, 0, 0, [](CgmTarget*) {}},
    {"grey_slots.cgm", 1, 4, 0, drawAttributes},
    {"attributes.cgm", 1, 0, 0,
     [](CgmTarget* t) {
         drawPalette(t);
         drawAttributes(t);
     }},
    {"geometry.cgm", 2, 0, 0, drawGeometry},
    {"relative_arcs.cgm", 2, 0, 1, drawGeometry},
    {"long_polygon.cgm", 2, 0, 0, drawLongPolygon},
    {"text.cgm", 1, 0, 0,
     [](CgmTarget* t) {
         drawAttributes(t);
         drawText(t);
     }},
    {"image_1bit.cgm", 2, 0, 0, [](CgmTarget* t) { drawImage(t, 1); }},
    {"image_4bit.cgm", 2, 0, 0, [](CgmTarget* t) { drawImage(t, 4); }},
    {"image_24bit.cgm", 2, 4, 0, [](CgmTarget* t) { drawImage(t, 24); }},
};

}  // namespace

// Returns 2 for wrong usage and 3 at the first scene that fails, leaving the files already written
// in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_reader_corpus FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const Scene& scene : kScenes) {
        const std::vector<uint8_t> bytes = write(scene);
        std::FILE* file = std::fopen((folder / scene.file).c_str(), "wb");
        // The order matters: a null file must be caught before fwrite uses it.
        if (file == nullptr || bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "make_reader_corpus: cannot write %s\n", scene.file);
            if (file != nullptr) std::fclose(file);
            return 3;
        }
        std::fclose(file);
    }
    return 0;
}
