/*
 * Builds a fixed sequence of host drawing objects in memory, ready to be handed over one by one in
 * the order of objects(). The constructor runs the add functions in drawing order, and each object
 * goes through add(), which allocates a zeroed block and records its header. Point lists, palettes
 * and fonts lie in further blocks of storage_ and built strings in strings_, so the pointers
 * between records hold as long as the picture lives. Contents are computed from small seeds, which
 * makes two builds with the same options equal. Image rows are produced on request and advance a
 * counter in the object, so a second pass over an image needs rewindRows() first.
 */
#include "tests/support/reference_picture.h"

#include <algorithm>
#include <iterator>

#include <cstring>

#include "format/start_state.h"

namespace cgmtest {

namespace {

// An image payload with the rows that its fetchRow hands out.
struct ImageSource {
    // Must stay the first member: fetchPatternRow() gets the address of this record and casts it
    // back to the ImageSource around it.
    ImageParams image;
    int32_t nextRow;
    uint8_t seed;
};

// Byte i of row n is seed + 7n + i, modulo 256: with seed 1, byte 3 of row 2 is 1 + 14 + 3 = 18.
// Each call moves on one row, so rows can't be fetched out of order or twice.
int32_t fetchPatternRow(ImageParams* image, uint8_t* row) {
    auto* source = reinterpret_cast<ImageSource*>(image);
    for (int32_t i = 0; i < image->rowBytes; ++i) row[i] = static_cast<uint8_t>(source->seed + source->nextRow * 7 + i);
    ++source->nextRow;
    return 0;
}

// The layout in which an object is handed over: the header with the type code, then the record of
// that type. The header comes first, so a DrawObject pointer is also the address of the whole
// object.
template <class Record>
struct Tagged {
    DrawObject header;
    Record params;
};

}  // namespace

ReferencePicture::ReferencePicture(const ReferencePictureOptions& options) : options_(options) {
    // A palette first, so that index-mode colours have a table behind them.
    auto& first = add<PaletteParams>(OBJ_PALETTE);
    first = {0, palette(16, 1)};
    addAttributes();
    if (options_.structures) beginStructureWithEveryAttribute();
    addPrimitives();
    // With structures on, g1 closes here while layer L1 stays open around what follows. The text
    // then sits in s1 inside p1, both closed after it, and n1 opens for the images. L1 and n1 are
    // thus the two still open at OBJ_END.
    if (options_.structures) {
        endStructure();
        beginStructure("p1", CGM_STRUCTURE_PARA);
        beginStructure("s1", CGM_STRUCTURE_SUBPARA);
    }
    addText();
    if (options_.structures) {
        endStructure();
        endStructure();
        beginStructure("n1", CGM_STRUCTURE_GRNODE);
    }
    if (options_.includeImages) addImages();
    auto& second = add<PaletteParams>(OBJ_PALETTE);
    // Fills entries 16 to 23, directly behind the 16 entries of the first palette.
    second = {16, palette(8, 2)};
    add<int32_t>(9);  // codes without a handler are ignored
    add<int32_t>(-1);
    add<int32_t>(OBJ_END);
}

template <class Params>
Params& ReferencePicture::add(int32_t type) {
    // Rounds up to whole 8-byte words: a 20-byte object gets 3 words, 24 bytes. Records with
    // pointers need that alignment.
    const size_t words = (sizeof(Tagged<Params>) + 7) / 8;
    storage_.push_back(std::make_unique<int64_t[]>(words));  // zero-filled
    auto* object = reinterpret_cast<Tagged<Params>*>(storage_.back().get());
    object->header.type = type;
    // The pointer and the returned reference stay valid when storage_ grows, because only the
    // owning pointers move and not the blocks. Callers rely on this when they fill a record with
    // the result of pointList() or palette(), which add blocks of their own.
    objects_.push_back(&object->header);
    return object->params;
}

void ReferencePicture::beginStructure(const char* id, int32_t type) {
    auto& params = add<StructureParams>(OBJ_BEGIN_STRUCTURE);
    // strings_ is a deque because appending to it doesn't move the strings already there. In a
    // vector a short string's characters could move with it and leave id dangling.
    params.id = strings_.emplace_back(id).c_str();
    params.structureType = type;
}

// A layer holding a grobject with every attribute a grobject carries.
void ReferencePicture::beginStructureWithEveryAttribute() {
    auto& layer = add<StructureParams>(OBJ_BEGIN_STRUCTURE);
    layer = {};
    layer.id = "L1";
    layer.structureType = CGM_STRUCTURE_LAYER;
    layer.layerName = "Standard layer";
    layer.layerDescription = "every primitive";
    layer.visibility = CGM_STATE_ON;
    layer.interactivity = CGM_STATE_ON;
    // Sized by hand: 128 bytes for the eight corners below. More corners may need a larger block.
    storage_.push_back(std::make_unique<int64_t[]>(16));
    auto* points = reinterpret_cast<CgmPoint*>(storage_.back().get());
    const CgmPoint corners[] = {{10, 10}, {200, 150}, {300, 300}, {340, 300}, {300, 320}, {0, 0}, {50, 0}, {25, 40}};
    std::copy(std::begin(corners), std::end(corners), points);
    storage_.push_back(std::make_unique<int64_t[]>(6));
    auto* region = reinterpret_cast<RegionShape*>(storage_.back().get());
    // The three regions share one point array: corners 0 and 1 for the rectangle, 2 to 4 for the
    // ellipse, 5 to 7 for the polygon. The counts and offsets must change together with corners,
    // and regionCount and linkCount below with their arrays.
    region[0] = {CGM_REGION_RECTANGLE, 2, points};
    region[1] = {CGM_REGION_ELLIPSE, 3, points + 2};
    region[2] = {CGM_REGION_POLYGON, 3, points + 5};
    storage_.push_back(std::make_unique<int64_t[]>(6));
    auto* links = reinterpret_cast<StructureLink*>(storage_.back().get());
    links[0] = {"parts.xml#p7", "Parts list", "_blank"};
    links[1] = {"#id(g1,view_context)", "", "_self"};
    auto& object = add<StructureParams>(OBJ_BEGIN_STRUCTURE);
    object = {};
    object.id = "g1";
    object.structureType = CGM_STRUCTURE_GROBJECT;
    object.name = "7";
    object.screentip = "Every primitive";
    object.linkCount = 2;
    object.links = links;
    object.regionCount = 3;
    object.region = region;
    object.hasViewContext = 1;
    object.viewContext = {0, 0, 320, 240};
    object.interactivity = CGM_STATE_ON;
}

void ReferencePicture::endStructure() { add<int32_t>(OBJ_END_STRUCTURE); }

ColourSpec ReferencePicture::colour(int32_t index) const {
    // Direct colours are spread by multiplying, modulo 256: index 3 gives 111, 17 (273 - 256) and
    // 39. In the other modes the first byte is the palette index; the attributes use 3 to 12,
    // inside the first palette.
    if (options_.colourMode == cgm::start::kGreySlotMode) {
        return ColourSpec{
            {static_cast<uint8_t>(index * 37), static_cast<uint8_t>(index * 91), static_cast<uint8_t>(index * 13), 0}};
    }
    return ColourSpec{{static_cast<uint8_t>(index), 0, 0, 0}};
}

const PointList* ReferencePicture::pointList(size_t count, int32_t seed) {
    const size_t bytes = sizeof(PointList) + count * sizeof(CgmPoint);
    storage_.push_back(std::make_unique<int64_t[]>((bytes + 7) / 8));
    auto* list = reinterpret_cast<PointList*>(storage_.back().get());
    list->count = static_cast<uint32_t>(count);
    for (size_t i = 0; i < count; ++i) {
        // The remainder keeps points within 0 to 639 and 0 to 479. Point 50 with seed 1 wraps in
        // both directions: 651 becomes 11 and 1451 becomes 11.
        list->xy[i] = CgmPoint{static_cast<int32_t>((i * 13 + static_cast<size_t>(seed)) % 640),
                               static_cast<int32_t>((i * 29 + static_cast<size_t>(seed)) % 480)};
    }
    return list;
}

const Palette* ReferencePicture::palette(int32_t count, int32_t seed) {
    const size_t bytes = sizeof(Palette) + 3 * static_cast<size_t>(count);
    storage_.push_back(std::make_unique<int64_t[]>((bytes + 7) / 8));
    auto* result = reinterpret_cast<Palette*>(storage_.back().get());
    result->count = count;
    // Three bytes per entry, running on from entry to entry: seed 1 gives 31, 36, 41 and then 46,
    // 51, 56, wrapping at 256.
    for (int32_t i = 0; i < 3 * count; ++i) result->entries[i] = static_cast<uint8_t>(seed * 31 + i * 5);
    return result;
}

const FontSpec* ReferencePicture::font(const char* name, int32_t bold, int32_t italic, int32_t family, int32_t pitch) {
    storage_.push_back(std::make_unique<int64_t[]>((sizeof(FontSpec) + 7) / 8));
    auto* spec = reinterpret_cast<FontSpec*>(storage_.back().get());
    // Copies at most one byte less than the field holds; the zeroed block supplies the terminator.
    std::strncpy(spec->name, name, sizeof spec->name - 1);
    spec->attrs[0] = bold;
    spec->attrs[1] = italic;
    spec->attrs[6] = family;
    spec->attrs[7] = pitch;
    spec->extra[0] = static_cast<uint8_t>(bold + 2 * italic);
    return spec;
}

// The third family that addText() uses has no entry, so a font without a replacement occurs as
// well.
std::vector<std::pair<std::string, std::string>> ReferencePicture::fontReplacements() {
    return {{"Arial", "Helvetica"}, {"Garamond", "Times"}};
}

void ReferencePicture::addAttributes() {
    auto& line = add<LineAttributes>(OBJ_LINE_ATTR);
    line.type = 2;
    line.width = 3;
    line.colour = colour(3);
    line.auxA = 5;
    line.auxB = 6;
    auto& fill = add<FillAttributes>(OBJ_FILL_ATTR);
    fill.edgeType = 4;
    fill.edgeWidth = 2;
    fill.edgeColour = colour(4);
    fill.edgeVisible = 1;
    fill.style = 8;  // hatch
    fill.colour = colour(5);
    fill.pattern = 12;
    // Sent after the hatch, so this is the fill in force for the primitives. edgeVisible is left
    // at zero, which turns the edge of the first record off again.
    auto& solid = add<FillAttributes>(OBJ_FILL_ATTR);
    solid.edgeType = 0;
    solid.style = 5;  // solid in the alternative colour
    solid.colour = colour(6);
    solid.altColour = colour(7);
    auto& marker = add<MarkerAttributes>(OBJ_MARKER_ATTR);
    marker.type = 15;
    marker.size = 9;
    marker.style = 1;
    marker.colour = colour(8);
}

void ReferencePicture::addPrimitives() {
    auto& polyline = add<PolylineParams>(OBJ_POLYLINE);
    polyline = {0, pointList(12, 1)};
    auto& disjoint = add<PolylineParams>(OBJ_POLYLINE);
    disjoint = {1, pointList(8, 2)};
    auto& polygon = add<PolygonParams>(OBJ_POLYGON);
    // At four bytes a point this is 36000 bytes, while a partition holds at most 32767.
    polygon.points = pointList(9000, 3);  // more than one unpartitioned element holds
    auto& longLine = add<PolylineParams>(OBJ_POLYLINE);
    longLine = {0, pointList(40000, 5)};  // five partitions, eight hand-overs
    auto& markers = add<PolymarkerParams>(OBJ_POLYMARKER);
    markers = {1, pointList(5, 4)};
    if (options_.longObjects) {
        auto& longMarkers = add<PolymarkerParams>(OBJ_POLYMARKER);
        longMarkers = {1, pointList(3000, 6)};  // 12000 bytes each for POLYMARKER and POLYLINE
    }
    auto& rectangle = add<RectangleParams>(OBJ_RECTANGLE);
    rectangle = {{10, 10}, {200, 120}};
    auto& circle = add<CircleParams>(OBJ_CIRCLE);
    circle = {{320, 240}, 50};
    auto& ellipse = add<EllipseParams>(OBJ_ELLIPSE);
    ellipse = {{100, 100}, {150, 100}, {100, 130}};
    auto& arc = add<ArcParams>(OBJ_ARC);
    // Form 1 gives a centre, two ends and a radius, here a quarter circle; the arc after it is
    // form 0, through three points.
    arc = {1, {100, 100}, {150, 100}, {100, 150}, 50};
    auto& threePoint = add<ArcParams>(OBJ_ARC);
    threePoint = {0, {10, 10}, {20, 30}, {40, 10}, 0};
    auto& closedArc = add<ClosedArcParams>(OBJ_CLOSED_ARC);
    closedArc = {1, 1, {300, 300}, {350, 300}, {300, 350}, 50};
    auto& ellipticalArc = add<EllipticalArcParams>(OBJ_ELLIPTICAL_ARC);
    ellipticalArc = {{400, 200}, {450, 200}, {400, 230}, {450, 210}, {390, 230}};
    auto& closedElliptical = add<ClosedEllipticalArcParams>(OBJ_CLOSED_ELLIPTICAL_ARC);
    closedElliptical = {0, {400, 200}, {450, 200}, {400, 230}, {450, 210}, {390, 230}};
}

void ReferencePicture::addText() {
    // The first and last fonts are equal in content but lie in separate blocks, so comparing
    // addresses wouldn't show that the font repeats.
    const FontSpec* fonts[] = {font("Arial", 1, 0, 2, 2), font("Garamond", 0, 1, 1, 2), font("Courier", 0, 0, 0, 1),
                               font("Arial", 1, 0, 2, 2)};
    int32_t angle = 0;
    for (const FontSpec* spec : fonts) {
        auto& attributes = add<TextAttributes>(OBJ_TEXT_ATTR);
        attributes.colour = colour(9 + angle / 450);
        attributes.height = 12 + angle / 450;
        attributes.width = 10;
        attributes.alignH = 3;
        attributes.alignV = 4;
        attributes.path = angle == 900 ? 2 : 0;
        attributes.angle = angle;
        attributes.font = spec;
        angle += 450;
        auto& text = add<TextParams>(OBJ_TEXT);
        // angle has already moved on, so the labels read 450 to 1800 while the attributes were
        // sent with 0 to 1350. The two E9 bytes put characters beyond ASCII into each label.
        strings_.push_back("Label \xE9t\xE9 " + std::to_string(angle));
        // The leading 0 leaves the text unfinished; the append object after it carries 1 and
        // completes it.
        text = {0, {50, 400 - angle / 10}, {0, 0}, strings_.back().c_str()};
        auto& more = add<AppendTextParams>(OBJ_APPEND_TEXT);
        strings_.push_back(" continued");
        more = {1, strings_.back().c_str()};
    }
    if (!options_.longObjects) return;
    auto& longText = add<TextParams>(OBJ_TEXT);
    strings_.push_back(std::string(50000, 'w'));
    longText = {0, {60, 60}, {0, 0}, strings_.back().c_str()};
    auto& longMore = add<AppendTextParams>(OBJ_APPEND_TEXT);
    strings_.push_back(std::string(70000, 'm'));
    longMore = {1, strings_.back().c_str()};
}

void ReferencePicture::rewindRows(DrawObject* image) {
    // Other types pass through untouched. The cast holds only for image objects made by
    // addImages(), as nextRow lies behind the ImageParams.
    if (image->type == OBJ_IMAGE) reinterpret_cast<Tagged<ImageSource>*>(image)->params.nextRow = 0;
}

void ReferencePicture::addImages() {
    struct Shape {
        int32_t bits;
        int32_t rowOrder;
        int32_t columns;
        int32_t rows;
    };
    // The last one is banded across many hand-overs.
    const Shape shapes[] = {{1, 0, 40, 12}, {4, 2, 9, 21}, {8, 1, 33, 25}, {24, 0, 16, 14}, {8, 0, 640, 160}};
    uint8_t seed = 1;
    for (const Shape& shape : shapes) {
        auto& source = add<ImageSource>(OBJ_IMAGE);
        ImageParams& image = source.image;
        image.pX = 20;
        image.pY = 300;
        image.rX = 20 + shape.columns * 2;
        image.rY = 300;
        image.qY = 300 - shape.rows * 2;
        image.columns = shape.columns;
        image.rows = shape.rows;
        image.bitsPerPixel = shape.bits;
        // Bit rows are rounded up to whole bytes: 9 columns of 4 bits are 36 bits, so 5 bytes.
        image.rowBytes = shape.bits == 24 ? 3 * shape.columns : (shape.columns * shape.bits + 7) / 8;
        image.rowOrder = shape.rowOrder;
        // The table has 2, 16 or 32 entries for 1, 4 or 8 bits; 24-bit pixels carry their colour
        // themselves and have none.
        image.colours = shape.bits == 24 ? nullptr : palette(1 << (shape.bits > 4 ? 5 : shape.bits), seed);
        image.fetchRow = fetchPatternRow;
        source.seed = seed++;
    }
}

}  // namespace cgmtest
