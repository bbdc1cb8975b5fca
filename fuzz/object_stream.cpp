#include "fuzz/object_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cgmtarget.h"
#include "reader/validator.h"
#include "tests/support/test_host.h"

namespace cgmfuzz {

namespace {

constexpr size_t kMaxObjects = 200;
constexpr size_t kMaxAllocation = size_t{64} << 20;  // the fuzzing host's memory per block

// Reads values off the input; past its end every value is 0.
class InputBytes {
public:
    InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    size_t left() const { return size_ - std::min(at_, size_); }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return static_cast<int32_t>(value);
    }
    // Mostly small numbers, sometimes any 32-bit value.
    int32_t number() {
        const uint8_t kind = byte();
        if (kind < 160) return static_cast<int32_t>(byte()) - 32;
        if (kind < 230) return static_cast<int16_t>(byte() << 8 | byte());
        return word();
    }
    void fill(uint8_t* out, size_t n) {
        for (size_t i = 0; i < n; ++i) out[i] = byte();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

constexpr int32_t kTypeCodes[] = {OBJ_POLYLINE,
                                  OBJ_ARC,
                                  OBJ_ELLIPTICAL_ARC,
                                  OBJ_POLYGON,
                                  OBJ_RECTANGLE,
                                  OBJ_CIRCLE,
                                  OBJ_ELLIPSE,
                                  OBJ_CLOSED_ARC,
                                  OBJ_CLOSED_ELLIPTICAL_ARC,
                                  OBJ_TEXT,
                                  OBJ_APPEND_TEXT,
                                  OBJ_POLYMARKER,
                                  OBJ_IMAGE,
                                  OBJ_LINE_ATTR,
                                  OBJ_FILL_ATTR,
                                  OBJ_TEXT_ATTR,
                                  OBJ_MARKER_ATTR,
                                  OBJ_PALETTE,
                                  7,
                                  0,
                                  -3};

// The records a stream's objects point to; they live until the stream ends.
class Arena {
public:
    void* take(size_t bytes) {
        blocks_.push_back(std::make_unique<int64_t[]>(bytes / 8 + 1));
        return blocks_.back().get();
    }

private:
    std::vector<std::unique_ptr<int64_t[]>> blocks_;
};

struct FuzzImage {
    ImageParams image;
    int32_t fetched;
    int32_t failAt;  // the fetch that fails, or -1
};

int32_t fetchFuzzRow(ImageParams* image, uint8_t* row) {
    auto* source = reinterpret_cast<FuzzImage*>(image);
    if (source->fetched++ == source->failAt) return -1;
    std::memset(row, source->fetched & 0xFF, static_cast<size_t>(image->rowBytes));
    return 0;
}

const PointList* makePoints(InputBytes& in, Arena& arena) {
    const uint8_t kind = in.byte();
    if (kind == 255) {
        // A count whose data length cannot be stated: refused before any point is read.
        auto* list = static_cast<PointList*>(arena.take(sizeof(PointList)));
        list->count = 0x40000000u + static_cast<uint32_t>(in.byte() % 0xC0) * 0x1000000u;  // up to 0xFF000000
        return list;
    }
    size_t count =
        kind < 200 ? kind % 16 : std::min<size_t>(in.left() / 2 + static_cast<size_t>(in.byte()) * 64, 40000);
    auto* list = static_cast<PointList*>(arena.take(sizeof(PointList) + count * sizeof(CgmPoint)));
    list->count = static_cast<uint32_t>(count);
    for (size_t i = 0; i < count; ++i) list->xy[i] = {in.number(), in.number()};
    return list;
}

const Palette* makePalette(InputBytes& in, Arena& arena) {
    const uint8_t kind = in.byte();
    if (kind == 0) return nullptr;
    int32_t count = kind < 200 ? kind % 20 : in.number();
    const size_t entries = count > 0 ? std::min<size_t>(static_cast<size_t>(count), 300) : 0;
    auto* palette = static_cast<Palette*>(arena.take(sizeof(Palette) + 3 * entries));
    palette->count = std::min<int32_t>(count, 300);
    in.fill(palette->entries, 3 * entries);
    return palette;
}

const char* makeString(InputBytes& in, Arena& arena) {
    const uint8_t kind = in.byte();
    if (kind == 0) return nullptr;
    size_t length = kind < 220 ? kind % 40 : static_cast<size_t>(in.byte()) * 300;
    auto* text = static_cast<char*>(arena.take(length + 1));
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(in.empty() ? 'a' + i % 26 : in.byte());
    text[length] = '\0';  // the text may end sooner, at a NUL of the input
    return text;
}

const FontSpec* makeFont(InputBytes& in, Arena& arena) {
    if (in.byte() < 64) return nullptr;
    auto* font = static_cast<FontSpec*>(arena.take(sizeof(FontSpec)));
    in.fill(reinterpret_cast<uint8_t*>(font), sizeof(FontSpec));  // names without NUL included
    return font;
}

ColourSpec makeColour(InputBytes& in) { return ColourSpec{{in.byte(), in.byte(), in.byte(), in.byte()}}; }
CgmPoint makePoint(InputBytes& in) { return {in.number(), in.number()}; }

template <class Params>
Params& newObject(Arena& arena, std::vector<DrawObject*>& objects, int32_t type) {
    struct Tagged {
        DrawObject header;
        Params params;
    };
    auto* object = static_cast<Tagged*>(arena.take(sizeof(Tagged)));
    object->header.type = type;
    objects.push_back(&object->header);
    return object->params;
}

void makeImage(InputBytes& in, Arena& arena, std::vector<DrawObject*>& objects) {
    auto& source = newObject<FuzzImage>(arena, objects, OBJ_IMAGE);
    ImageParams& image = source.image;
    image.qY = in.number();
    image.rX = in.number();
    image.rY = in.number();
    image.pX = in.number();
    image.pY = in.number();
    image.columns = in.number();
    image.rows = in.number();
    const int32_t depths[] = {1, 4, 8, 24, 2, 0};
    image.bitsPerPixel = depths[in.byte() % 6];
    image.rowBytes = in.byte() == 255 ? in.word() : in.number();
    image.rowOrder = in.byte() % 4;
    image.colours = makePalette(in, arena);
    image.fetchRow = in.byte() == 255 ? nullptr : fetchFuzzRow;
    source.failAt = in.byte() < 200 ? -1 : in.byte();
}

void makeObject(InputBytes& in, Arena& arena, std::vector<DrawObject*>& objects) {
    const uint8_t selector = in.byte();
    int32_t type = selector < 240 ? kTypeCodes[selector % std::size(kTypeCodes)] : in.word();
    if (type == OBJ_END || type == OBJ_END_ALT) type = 0;  // the stream's own end object comes last
    switch (type) {
        case OBJ_POLYLINE:
            newObject<PolylineParams>(arena, objects, type) = {in.number(), makePoints(in, arena)};
            break;
        case OBJ_POLYGON: newObject<PolygonParams>(arena, objects, type).points = makePoints(in, arena); break;
        case OBJ_POLYMARKER:
            newObject<PolymarkerParams>(arena, objects, type) = {in.number(), makePoints(in, arena)};
            break;
        case OBJ_RECTANGLE: newObject<RectangleParams>(arena, objects, type) = {makePoint(in), makePoint(in)}; break;
        case OBJ_CIRCLE: newObject<CircleParams>(arena, objects, type) = {makePoint(in), in.number()}; break;
        case OBJ_ELLIPSE:
            newObject<EllipseParams>(arena, objects, type) = {makePoint(in), makePoint(in), makePoint(in)};
            break;
        case OBJ_ARC:
            newObject<ArcParams>(arena, objects, type) = {in.number(), makePoint(in), makePoint(in), makePoint(in),
                                                          in.number()};
            break;
        case OBJ_CLOSED_ARC:
            newObject<ClosedArcParams>(arena, objects, type) = {in.number(),   in.number(),   makePoint(in),
                                                                makePoint(in), makePoint(in), in.number()};
            break;
        case OBJ_ELLIPTICAL_ARC:
            newObject<EllipticalArcParams>(arena, objects, type) = {makePoint(in), makePoint(in), makePoint(in),
                                                                    makePoint(in), makePoint(in)};
            break;
        case OBJ_CLOSED_ELLIPTICAL_ARC:
            newObject<ClosedEllipticalArcParams>(arena, objects, type) = {in.number(),   makePoint(in), makePoint(in),
                                                                          makePoint(in), makePoint(in), makePoint(in)};
            break;
        case OBJ_TEXT: {
            auto& text = newObject<TextParams>(arena, objects, type);
            text.final = in.number();
            text.position = makePoint(in);
            text.string = makeString(in, arena);
            break;
        }
        case OBJ_APPEND_TEXT:
            newObject<AppendTextParams>(arena, objects, type) = {in.number(), makeString(in, arena)};
            break;
        case OBJ_IMAGE: makeImage(in, arena, objects); break;
        case OBJ_LINE_ATTR: {
            auto& line = newObject<LineAttributes>(arena, objects, type);
            line.type = in.number();
            line.width = in.number();
            line.colour = makeColour(in);
            line.auxA = in.number();
            line.auxB = in.number();
            break;
        }
        case OBJ_FILL_ATTR: {
            auto& fill = newObject<FillAttributes>(arena, objects, type);
            fill.edgeType = in.number();
            fill.edgeWidth = in.number();
            fill.edgeColour = makeColour(in);
            fill.edgeVisible = in.number();
            fill.style = in.number();
            fill.colour = makeColour(in);
            fill.pattern = in.number();
            fill.altColour = makeColour(in);
            break;
        }
        case OBJ_TEXT_ATTR: {
            auto& text = newObject<TextAttributes>(arena, objects, type);
            text.colour = makeColour(in);
            text.height = in.number();
            text.width = in.number();
            text.alignH = in.number();
            text.alignV = in.number();
            text.path = in.number();
            text.angle = in.number();
            text.font = makeFont(in, arena);
            break;
        }
        case OBJ_MARKER_ATTR: {
            auto& marker = newObject<MarkerAttributes>(arena, objects, type);
            marker.type = in.number();
            marker.size = in.number();
            marker.edgeColour = makeColour(in);
            marker.style = in.number();
            marker.colour = makeColour(in);
            marker.altColour = makeColour(in);
            break;
        }
        case OBJ_PALETTE: newObject<PaletteParams>(arena, objects, type) = {in.number(), makePalette(in, arena)}; break;
        default: newObject<int32_t>(arena, objects, type) = in.number(); break;
    }
}

}  // namespace

StreamOutcome runObjectStream(const uint8_t* data, size_t size) {
    InputBytes in(data, size);
    cgmtest::TestHost host;
    host.maxAllocation = kMaxAllocation;
    host.relativeArcs = in.byte() & 1;
    PictureInfo picture = host.picture("fuzz", "objects", {in.number(), in.number(), in.number(), in.number()});
    picture.kind = in.byte() % 4;
    picture.colourMode = in.byte() % 2 == 0 ? 0 : 4;
    Arena arena;
    std::vector<DrawObject*> objects;
    while (!in.empty() && objects.size() < kMaxObjects) makeObject(in, arena, objects);
    auto& end = newObject<int32_t>(arena, objects, OBJ_END);
    end = 0;

    StreamOutcome outcome;
    CgmTarget* target = startTrgCGM(host.outputSink(), &picture, nullptr);
    if (target != nullptr) {
        outcome.opened = true;
        int endResult = 0;
        for (DrawObject* object : objects) endResult = putCGMobject(target, object);
        // A target that is not broken has a sound metafile behind every
        // failure, and the end object completes it.
        outcome.broken = target->failure != CGM_FAILURE_NONE && target->failure != CGM_FAILURE_AFTER_END;
        if (!outcome.broken && endResult != 2) {
            outcome.outputProblem = "the end object returned " + std::to_string(endResult) + " on a sound target";
        }
        shutDownCGMtrg(target);
    }
    outcome.balanced = host.balanced();
    if (outcome.opened && !outcome.broken && outcome.outputProblem.empty()) {
        const auto problems = cgmread::validate(host.output);
        if (!problems.empty()) {
            outcome.outputProblem =
                "offset " + std::to_string(problems.front().offset) + ": " + problems.front().message;
        }
    }
    return outcome;
}

}  // namespace cgmfuzz
