/*
 * Builds cleared object records, keeps the data they point to, and hands out image rows while a
 * conversion runs. The keep functions copy or move their input into deques owned by the scene and
 * return addresses inside them; these hold because appending to a deque does not move its
 * elements. fetchSceneRow works back from an image payload to its record, whose counter says which
 * row is next, and streamRowIndex turns that count into a row of the stored image.
 */
#include "scene/scene.h"

#include <cstring>
#include <type_traits>

namespace cgmscene {

// offsetof in recordOf is only well defined for a standard-layout type.
static_assert(std::is_standard_layout_v<ObjectRecord>, "fetchSceneRow finds the record from its payload");
static_assert(std::is_trivially_copyable_v<ObjectRecord>, "each conversion sends copies of the records");

namespace {

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

// The base class is initialised before messages_, so the text is joined before the move empties
// the parameter.
SceneError::SceneError(std::vector<std::string> messages)
    : std::runtime_error(joinLines(messages)), messages_(std::move(messages)) {}

ObjectRecord makeRecord(int32_t type) {
    ObjectRecord record;
    std::memset(&record, 0, sizeof record);
    record.header.type = type;
    return record;
}

namespace {

// Only valid for an ImageParams that lies in the params union of an ObjectRecord; a payload copied
// out on its own would lead to unrelated memory.
ObjectRecord* recordOf(ImageParams* image) {
    auto* bytes = reinterpret_cast<unsigned char*>(image);
    return reinterpret_cast<ObjectRecord*>(bytes - offsetof(ObjectRecord, params));
}

// The passes of the interlaced row order: first row and step of each.
struct InterlacePass {
    int32_t first;
    int32_t step;
};
// For 10 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9, so each row comes once.
constexpr InterlacePass kInterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

int32_t interlacedRowIndex(int32_t rows, int32_t k) {
    for (const InterlacePass& pass : kInterlacePasses) {
        // Division rounded up, with 0 for an image too short to reach the pass. With 10 rows and k
        // = 4, the first two passes take 2 and 1 rows, leaving k = 1 in the third: 2 + 1 * 4 = row
        // 6.
        const int32_t inPass = rows > pass.first ? (rows - pass.first + pass.step - 1) / pass.step : 0;
        if (k < inPass) return pass.first + k * pass.step;
        k -= inPass;
    }
    return -1;
}

}  // namespace

// k is not checked here: past the end, order 0 gives a negative index and the default gives k
// itself, so callers must test the range.
int32_t streamRowIndex(int32_t rowOrder, int32_t rows, int32_t k) {
    switch (rowOrder) {
        case 0: return rows - 1 - k;
        case 2: return interlacedRowIndex(rows, k);
        default: return k;
    }
}

// Each call moves the record's own counter on by one, so calls must follow the stream order and a
// fresh pass needs a record whose counter is 0. Returns -1 without rows or once all are delivered.
// The buffer must hold rowBytes bytes.
int32_t fetchSceneRow(ImageParams* image, uint8_t* row) {
    ObjectRecord* record = recordOf(image);
    const ImageRows* rows = record->rows;
    if (rows == nullptr || record->rowsDelivered < 0 || record->rowsDelivered >= rows->rows) return -1;
    const int32_t index = streamRowIndex(image->rowOrder, rows->rows, record->rowsDelivered++);
    if (index < 0 || index >= rows->rows) return -1;
    const size_t rowBytes = static_cast<size_t>(rows->rowBytes);
    // The offset is computed in size_t, as rows times bytes per row can exceed 32 bits.
    std::memcpy(row, rows->bytes.data() + static_cast<size_t>(index) * rowBytes, rowBytes);
    return 0;
}

std::string SceneObject::label() const {
    if (kind == nullptr) return "the end object added after the last";
    const std::string named = place() + " (" + kind + ")";
    return record.header.type == OBJ_END_STRUCTURE ? "the end of " + named : named;
}

// Recurses outwards through the group pointers until a top-level object, whose group is null.
std::string SceneObject::place() const {
    return (group != nullptr ? group->place() + ".group.objects" : std::string("objects")) + "[" +
           std::to_string(index) + "]";
}

void Scene::warn(std::string warning) {
    // The count rises even when the text is dropped: 25 warnings leave 20 texts and a count of 25.
    if (warningCount++ < kListedMistakes) warnings.push_back(std::move(warning));
}

// Packs the count, then x and y in turn: 3 points take 7 words. An empty list gives a single 0
// word, not a null pointer.
const PointList* Scene::keepPoints(const std::vector<CgmPoint>& points) {
    std::vector<int32_t>& words = words_.emplace_back(1 + 2 * points.size());
    words[0] = static_cast<int32_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        words[1 + 2 * i] = points[i].x;
        words[2 + 2 * i] = points[i].y;
    }
    return reinterpret_cast<const PointList*>(words.data());
}

const Palette* Scene::keepPalette(const std::vector<uint8_t>& rgb) {
    // One word for the count plus the colour bytes rounded up to whole words: 5 colours are 15
    // bytes, so 1 + 4 words.
    std::vector<int32_t>& words = words_.emplace_back(1 + (rgb.size() + 3) / 4);
    auto* palette = reinterpret_cast<Palette*>(words.data());
    palette->count = static_cast<int32_t>(rgb.size() / 3);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!rgb.empty()) std::memcpy(palette->entries, rgb.data(), rgb.size());
    return palette;
}

const FontSpec* Scene::keepFont(const FontSpec& font) { return &fonts_.emplace_back(font); }

// The string must be stored before c_str() is taken, since a short text may lie inside the string
// object itself.
const char* Scene::keepString(std::string text) { return strings_.emplace_back(std::move(text)).c_str(); }

const ImageRows* Scene::keepRows(ImageRows rows) { return &images_.emplace_back(std::move(rows)); }

namespace {

// The pointer leads into the caller's optional, so pass only kept strings. An empty text gives a
// pointer to "", distinct from null for an absent one.
const char* stringOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

StructureParams Scene::keepStructure(const StructureSpec& structure) {
    // Every pointer below is taken from this copy, never from the argument, which may not live as
    // long.
    const StructureSpec& kept = structures_.emplace_back(structure);
    std::vector<StructureLink>& links = links_.emplace_back();
    for (const LinkSpec& link : kept.links)
        links.push_back({link.destination.c_str(), link.title.c_str(), link.behaviour.c_str()});
    std::vector<RegionShape>& region = regions_.emplace_back();
    for (const RegionShapeSpec& shape : kept.region)
        region.push_back({shape.kind, static_cast<int32_t>(shape.points.size()), shape.points.data()});
    StructureParams params{};
    params.id = kept.id.c_str();
    params.structureType = kept.type;
    params.name = stringOrNull(kept.name);
    params.screentip = stringOrNull(kept.screentip);
    params.layerName = stringOrNull(kept.layerName);
    params.layerDescription = stringOrNull(kept.layerDescription);
    params.content = stringOrNull(kept.content);
    params.visibility = kept.visibility;
    params.interactivity = kept.interactivity;
    params.linkCount = static_cast<int32_t>(links.size());
    // Taken only after the loop has finished, because growing the vector could move its elements.
    params.links = links.empty() ? nullptr : links.data();
    params.regionCount = static_cast<int32_t>(region.size());
    params.region = region.empty() ? nullptr : region.data();
    params.hasViewContext = kept.viewContext ? 1 : 0;
    if (kept.viewContext) params.viewContext = *kept.viewContext;
    return params;
}

int64_t Scene::progressUnits() const {
    int64_t units = 0;
    for (const SceneObject& object : objects) {
        // A polyline and an image of 100 rows make 1 + 1 + 200 = 202 units.
        units += 1;
        if (object.record.rows != nullptr) units += 2 * static_cast<int64_t>(object.record.rows->rows);
    }
    return units;
}

}  // namespace cgmscene
