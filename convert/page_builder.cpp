/*
 * Turns drawing calls for one page into an ordered list of records in a scene. Each drawing method
 * first discards input too small to draw, then opens waiting structures, then emits a style record
 * if the style differs from the last one sent, and last adds its own record. That order matters
 * because a record relies on those before it: a palette entry precedes the style that uses its
 * index. The cached styles, colour table and structure stack carry over from call to call, and
 * finish() closes the list and gives the scene away.
 */
#include "convert/page_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace cgmconvert {

namespace {

constexpr int kFirstIndex = 1;  // index 0 is the background
constexpr size_t kTableSize = 256;

// Host font description of a face of the font list: the name rules of the
// plug-in pick the family, the two flags the face.
FontSpec describeFont(Family family, bool bold, bool italic) {
    // Indexed by the numeric value of Family, so the order must match the enumerators.
    static constexpr const char* kNames[] = {"Courier", "Helvetica", "Times"};
    FontSpec spec{};
    // Copies at most one byte less than the field holds; the value-initialised spec supplies the
    // terminating zero.
    std::strncpy(spec.name, kNames[static_cast<int>(family)], sizeof spec.name - 1);
    spec.attrs[0] = bold ? 1 : 0;
    spec.attrs[1] = italic ? 1 : 0;
    spec.attrs[6] = family == Family::Times ? 1 : 2;
    spec.attrs[7] = family == Family::Courier ? 1 : 2;
    spec.attrs[8] = 1;
    return spec;
}

// Squared distance in RGB space. The root is not needed to compare, and the largest value, 3 * 255
// * 255 = 195075, fits an int.
int distance(Rgb a, Rgb b) {
    const int r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
    return r * r + g * g + bl * bl;
}

}  // namespace

PageBuilder::PageBuilder(const std::string& name, CgmFrame frame, double millimetresPerUnit)
    : scene_(std::make_unique<cgmscene::Scene>()) {
    scene_->source = name;
    scene_->picture.metafileName = name;
    scene_->picture.pictureName = name;
    scene_->picture.frame = frame;
    scene_->picture.millimetresPerUnit = millimetresPerUnit;
}

// Returns the index for a colour and, for a new one, adds its palette record at once. Callers
// therefore resolve the colour before they add the record that refers to it.
ColourSpec PageBuilder::colourIndex(Rgb colour) {
    const auto known = indexOf_.find(colour);
    if (known != indexOf_.end()) return {{known->second, 0, 0, 0}};
    // True once 255 colours are held, since 255 + 1 reaches 256; the index thus never overflows
    // uint8_t. On a tie the strict comparison below keeps the earliest entry. The substitute is
    // not stored in indexOf_, so the same colour is searched for again next time.
    if (table_.size() + kFirstIndex >= kTableSize) {
        size_t best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (size_t i = 0; i < table_.size(); ++i) {
            const int d = distance(table_[i], colour);
            if (d < bestDistance) bestDistance = d, best = i;
        }
        warn("colours", "more than 255 colours: further colours take the nearest one already in the table");
        return {{static_cast<uint8_t>(best + kFirstIndex), 0, 0, 0}};
    }
    const auto index = static_cast<uint8_t>(table_.size() + kFirstIndex);
    table_.push_back(colour);
    indexOf_.emplace(colour, index);
    cgmscene::ObjectRecord record = cgmscene::makeRecord(OBJ_PALETTE);
    record.params.palette.startIndex = index;
    record.params.palette.colours = scene_->keepPalette({colour.red, colour.green, colour.blue});
    add(record, "palette");
    return {{index, 0, 0, 0}};
}

// The second field is the record's position in the list, taken before the push, so the first
// record gets 0.
void PageBuilder::add(const cgmscene::ObjectRecord& record, const char* label) {
    scene_->objects.push_back({record, scene_->objects.size(), label});
}

void PageBuilder::selectLine(const LineStyle& style) {
    // Without lineSet_ a first style equal to the default line_ would be taken as already sent,
    // and no line record would precede the polyline.
    if (lineSet_ && style.type == line_.type && style.width == line_.width && style.colour == line_.colour) return;
    const ColourSpec colour = colourIndex(style.colour);
    cgmscene::ObjectRecord record = cgmscene::makeRecord(OBJ_LINE_ATTR);
    record.params.line.type = static_cast<int32_t>(style.type);
    record.params.line.width = style.width;
    record.params.line.colour = colour;
    add(record, "line style");
    line_ = style;
    lineSet_ = true;
}

// Only the colour is compared, because every other fill attribute set here is constant.
void PageBuilder::selectFill(Rgb colour) {
    if (fillSet_ && colour == fill_) return;
    const ColourSpec index = colourIndex(colour);
    cgmscene::ObjectRecord record = cgmscene::makeRecord(OBJ_FILL_ATTR);
    FillAttributes& fill = record.params.fill;
    fill.edgeType = 1;
    fill.edgeWidth = 1;
    fill.edgeColour = index;
    fill.edgeVisible = 0;
    fill.style = 1;
    fill.colour = index;
    add(record, "fill style");
    fill_ = colour;
    fillSet_ = true;
}

const FontSpec* PageBuilder::font(const TextStyle& style) {
    // A reference to the cache slot, so the assignment below fills it. Bold counts 2 and italic 1:
    // bold italic Times is fonts_[2][3].
    const FontSpec*& kept = fonts_[static_cast<int>(style.family)][(style.bold ? 2 : 0) + (style.italic ? 1 : 0)];
    if (kept == nullptr) kept = scene_->keepFont(describeFont(style.family, style.bold, style.italic));
    return kept;
}

void PageBuilder::selectText(const TextStyle& style) {
    if (textSet_ && style == text_) return;
    const ColourSpec colour = colourIndex(style.colour);
    cgmscene::ObjectRecord record = cgmscene::makeRecord(OBJ_TEXT_ATTR);
    TextAttributes& text = record.params.text;
    text.colour = colour;
    text.height = style.height;
    text.width = style.width;
    text.alignH = 1;  // left
    text.alignV = 4;  // baseline
    text.path = 0;
    text.angle = style.angle;
    text.font = font(style);
    add(record, "text style");
    text_ = style;
    textSet_ = true;
}

void PageBuilder::polyline(const std::vector<CgmPoint>& points, const LineStyle& style) {
    // Returning before anything is added keeps a degenerate line from opening a waiting structure
    // or making the page count as drawn.
    if (points.size() < 2) return;
    openPendingStructures();
    selectLine(style);
    cgmscene::ObjectRecord record = cgmscene::makeRecord(OBJ_POLYLINE);
    record.params.polyline.points = scene_->keepPoints(points);
    add(record, "polyline");
    ++drawn_;
}

void PageBuilder::polygon(const std::vector<CgmPoint>& points, Rgb colour) {
    if (points.size() < 3) return;
    openPendingStructures();
    selectFill(colour);
    cgmscene::ObjectRecord record = cgmscene::makeRecord(OBJ_POLYGON);
    record.params.polygon.points = scene_->keepPoints(points);
    add(record, "polygon");
    ++drawn_;
}

void PageBuilder::text(CgmPoint position, const std::string& latin1, const TextStyle& style) {
    if (latin1.empty()) return;
    openPendingStructures();
    selectText(style);
    cgmscene::ObjectRecord record = cgmscene::makeRecord(OBJ_TEXT);
    record.params.textString.final = 1;
    record.params.textString.position = position;
    record.params.textString.string = scene_->keepString(latin1);
    add(record, "text");
    ++drawn_;
    // Latin-1 uses one byte per character, so the byte count is the character count.
    textCharacters_ += latin1.size();
}

void PageBuilder::image(const ImageCorners& corners, ImagePixels pixels) {
    if (pixels.columns <= 0 || pixels.rows <= 0) return;
    openPendingStructures();
    cgmscene::ObjectRecord record = cgmscene::makeRecord(OBJ_IMAGE);
    ImageParams& image = record.params.image;
    image.pX = corners.p.x;
    image.pY = corners.p.y;
    image.rX = corners.r.x;
    image.rY = corners.r.y;
    image.qY = corners.qY;
    image.columns = pixels.columns;
    image.rows = pixels.rows;
    image.bitsPerPixel = pixels.grey ? 8 : 24;
    // Rows are packed without padding: 100 columns take 100 bytes in grey and 300 in RGB.
    image.rowBytes = pixels.columns * (pixels.grey ? 1 : 3);
    image.rowOrder = 1;  // first row first
    if (pixels.grey) {
        std::vector<uint8_t> ramp(3 * kTableSize);
        // Writes each grey level three times: bytes 0 to 2 are 0, bytes 3 to 5 are 1, and bytes
        // 765 to 767 are 255.
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i / 3);
        image.colours = scene_->keepPalette(ramp);
    }
    image.fetchRow = cgmscene::fetchSceneRow;
    record.rows = scene_->keepRows({pixels.rows, image.rowBytes, std::move(pixels.bytes)});
    add(record, "image");
    ++drawn_;
}

// A refusal leaves the stack untouched, so an endStructure() after it would close the enclosing
// structure instead.
bool PageBuilder::beginStructure(const cgmscene::StructureSpec& spec) {
    if (structures_.size() >= kMostOpenStructures) return false;
    if (spec.type == CGM_STRUCTURE_LAYER && !structures_.empty()) return false;
    structures_.push_back(spec);
    // This also opens the enclosing structures still waiting, outermost first, so nesting stays
    // correct.
    if (!spec.region.empty()) openPendingStructures();
    return true;
}

void PageBuilder::endStructure() {
    if (structures_.empty()) return;
    // The innermost structure has a begin record only if pendingFrom_ has passed it. With two on
    // the stack and pendingFrom_ at 1, the inner one is popped silently; the outer one then gets
    // its end record.
    if (structures_.size() <= pendingFrom_) add(cgmscene::makeRecord(OBJ_END_STRUCTURE), "end structure");
    structures_.pop_back();
    // Keeps pendingFrom_ within the stack; otherwise the next structure begun at this depth would
    // be taken as already opened.
    pendingFrom_ = std::min(pendingFrom_, structures_.size());
}

void PageBuilder::openPendingStructures() {
    for (; pendingFrom_ < structures_.size(); ++pendingFrom_) {
        cgmscene::ObjectRecord record = cgmscene::makeRecord(OBJ_BEGIN_STRUCTURE);
        record.params.structure = scene_->keepStructure(structures_[pendingFrom_]);
        add(record, "begin structure");
    }
}

void PageBuilder::warn(const std::string& kind, const std::string& text) {
    // insert() reports whether the kind is new, so the first text of a kind is kept and later ones
    // are dropped.
    if (warned_.insert(kind).second) warnings_.push_back(text);
}

// Structures still open are ended first, so each begin record has its end before the closing
// record. Afterwards scene_ is null and nothing more may be drawn, though the warnings and counts
// can still be read.
std::unique_ptr<cgmscene::Scene> PageBuilder::finish() {
    while (!structures_.empty()) endStructure();
    add(cgmscene::makeRecord(OBJ_END), "end");
    return std::move(scene_);
}

}  // namespace cgmconvert
