// Scene image objects: a PNG file or rows given inline as hex or base64,
// placed by a position and size or by the three corners of the cell array.
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "reader/input_file.h"
#include "scene/inline_bytes.h"
#include "scene/scene_reader.h"

namespace cgmscene {

namespace {

// Rows are handed to the plug-in first row first unless the scene says
// otherwise.
constexpr int32_t kTopDown = 1;
constexpr size_t kColourTableSize = 256;

bool cellArrayDepth(int64_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

// The error text is taken from errno, so it describes the read that has just failed. The failure
// is placed at the scene field that named the file rather than at the image object as a whole.
std::vector<uint8_t> readBytes(const std::string& path, const Field& where) {
    std::vector<uint8_t> bytes;
    if (cgmread::readWholeFile(path, bytes) != cgmread::FileRead::kRead)
        where.fail("cannot read \"" + path + "\": " + std::strerror(errno));
    return bytes;
}

std::string sizeText(size_t bytes) {
    // Only exact multiples of a MiB are shown in MiB, so a limit and a total just above it don't
    // round to the same text: 67108864 gives "64 MiB", 67108865 gives "67108865 bytes".
    constexpr size_t kMiB = size_t{1} << 20;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

// The plug-in takes rows that hold exactly their cells, so the padding a
// scene may give each row is dropped before the rows are sent.
ImageRows withoutPadding(ImageRows rows, int32_t exactBytes) {
    // Rows that are already exact go straight through without being copied.
    if (rows.rowBytes == exactBytes) return rows;
    std::vector<uint8_t> packed;
    packed.reserve(static_cast<size_t>(rows.rows) * static_cast<size_t>(exactBytes));
    for (int32_t row = 0; row < rows.rows; ++row) {
        // The offset is worked out in ptrdiff_t because row times rowBytes can pass 32 bits. With
        // rowBytes 4 and exactBytes 2, three rows copy bytes 0-1, 4-5 and 8-9.
        const auto start = rows.bytes.begin() + static_cast<ptrdiff_t>(row) * rows.rowBytes;
        packed.insert(packed.end(), start, start + exactBytes);
    }
    return {rows.rows, exactBytes, std::move(packed)};
}

}  // namespace

// The presence of "file" picks the source, and both sources end as a KeptImage, so the budget, the
// parameters and the placement are handled the same way for either. The budget is charged before
// the record is filled, so an image over the limit fails here.
void SceneReader::readImage(const Field& body, ObjectRecord& record) {
    body.expectObject({"file", "greyPalette", "columns", "bitsPerPixel", "rowBytes", "hex", "base64", "palette",
                       "position", "size", "corners", "rowOrder"});
    const std::optional<Field> file = body.find("file");
    const KeptImage image = file ? imageFromFile(body) : keep(inlineImage(body));
    spendImageBudget(file ? *file : body, image);
    ImageParams& params = record.params.image;
    params.columns = image.columns;
    params.rows = image.rows->rows;
    params.bitsPerPixel = image.bitsPerPixel;
    params.rowBytes = image.rows->rowBytes;
    const std::optional<Field> rowOrder = body.find("rowOrder");
    params.rowOrder = rowOrder ? code(*rowOrder, kRowOrders, CodeWidth::k32) : kTopDown;
    params.colours = image.palette;
    // The parameters carry a row callback, not the cells; the record itself is given the rows in
    // the last step.
    params.fetchRow = fetchSceneRow;
    placeImage(body, image, params);
    record.rows = image.rows;
}

// Moves the decoded rows into the scene and returns a small description that refers to them, which
// is what lets a cached file be placed again without a second copy. A 24-bit image has no palette
// and gets a null pointer.
SceneReader::KeptImage SceneReader::keep(DecodedImage image) {
    const Palette* palette = image.bitsPerPixel == 24 ? nullptr : scene_.keepPalette(image.palette);
    return {image.columns, image.bitsPerPixel, scene_.keepRows(std::move(image.rows)), palette};
}

void SceneReader::spendImageBudget(const Field& where, const KeptImage& image) {
    constexpr size_t kDirectCellBytes = 3;
    const ImageRows& rows = *image.rows;
    // The total runs over the whole scene, and a file placed twice is charged twice although it is
    // decoded once. With direct colour a cell costs 3 bytes whatever its depth: a 100 by 100 image
    // of 1 bit takes 100 rows of 13 bytes, 1300 in all, but is charged 30000. A total equal to the
    // budget still passes.
    imageBytes_ += options_.directColourCells
                       ? kDirectCellBytes * static_cast<size_t>(image.columns) * static_cast<size_t>(rows.rows)
                       : rows.bytes.size();
    if (imageBytes_ > options_.imageBudget)
        where.fail("the scene's images come to " + sizeText(imageBytes_) + " with this one, more than the " +
                   sizeText(options_.imageBudget) + " this tool sends for one scene");
}

// Decodes a PNG file once for each pair of path and greyPalette setting, then answers from
// decodedFiles_. Fields that the file itself supplies are refused rather than ignored.
SceneReader::KeptImage SceneReader::imageFromFile(const Field& body) {
    for (const char* key : {"columns", "bitsPerPixel", "rowBytes", "hex", "base64", "palette"})
        if (auto field = body.find(key)) field->fail("not used with \"file\": the PNG file gives it");
    const Field file = body.at("file");
    const std::string path = filePath(file);
    PngOptions options;
    if (auto grey = body.find("greyPalette")) options.greyPalette = grey->boolean();
    // With an error code the call returns an empty path on failure instead of throwing, and the
    // key then falls back to the path as given. Otherwise different spellings of one file share a
    // single entry.
    std::error_code ignored;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ignored);
    // The greyPalette setting belongs to the key because it is passed to the decoder; without it,
    // the second use of a file would get the first use's result.
    const std::pair<std::string, bool> key{canonical.empty() ? path : canonical.string(), options.greyPalette};
    if (auto found = decodedFiles_.find(key); found != decodedFiles_.end()) return found->second;
    try {
        // The right side of the assignment is evaluated before the map entry is made, so a file
        // that fails to read or decode leaves no empty entry behind for a later lookup to find.
        return decodedFiles_[key] = keep(decodePng(readBytes(path, file), options));
    } catch (const ImageError& error) {
        file.fail("\"" + path + "\": " + error.what());
    }
}

DecodedImage SceneReader::inlineImage(const Field& body) const {
    if (auto grey = body.find("greyPalette")) grey->fail("only for images read from a PNG file");
    const bool hex = body.find("hex").has_value();
    // The two flags are equal when both fields are given or neither is; the value of hex then
    // tells the two mistakes apart.
    if (hex == body.find("base64").has_value())
        body.fail(hex ? "give the rows as \"hex\" or as \"base64\", not both"
                      : "expected a PNG \"file\", or rows given as \"hex\" or \"base64\"");
    DecodedImage image;
    image.columns = static_cast<int32_t>(body.at("columns").integerIn(0, 32767));
    const Field bitsField = body.at("bitsPerPixel");
    const int64_t bits = bitsField.integer();
    if (!cellArrayDepth(bits)) bitsField.fail("expected 1, 4, 8 or 24 bits per pixel, found " + std::to_string(bits));
    image.bitsPerPixel = static_cast<int32_t>(bits);
    // Bits are rounded up to whole bytes: 10 cells of 4 bits give (40 + 7) / 8 = 5 bytes, and 3
    // cells of 1 bit give (3 + 7) / 8 = 1. A scene that gives no rowBytes gets this length, with
    // no padding.
    const int64_t needed = (image.columns * bits + 7) / 8;
    int64_t rowBytes = needed;
    if (auto given = body.find("rowBytes")) {
        rowBytes = given->integer();
        if (rowBytes < needed || rowBytes > INT32_MAX)
            given->fail(std::to_string(rowBytes) + " is less than the " + std::to_string(needed) + " bytes that " +
                        std::to_string(image.columns) + " cells of " + std::to_string(bits) + " bits need");
    }
    // The rows are first checked against the length the scene states, padding included, and
    // trimmed afterwards. From here on rowBytes is the needed length, not the stated one.
    image.rows = withoutPadding(inlineRows(body, static_cast<int32_t>(rowBytes)), static_cast<int32_t>(needed));
    const std::optional<Field> palette = body.find("palette");
    if (bits == 24 && palette) palette->fail("not used by 24-bit images, whose cells are colours");
    if (bits != 24) image.palette = rgbList(body.at("palette"), kColourTableSize);
    return image;
}

ImageRows SceneReader::inlineRows(const Field& body, int32_t rowBytes) const {
    const bool hex = body.find("hex").has_value();
    const Field list = body.at(hex ? "hex" : "base64");
    const size_t count = list.arraySize();
    if (count > 32767) list.fail(std::to_string(count) + " rows; a cell array holds at most 32767");
    ImageRows rows{static_cast<int32_t>(count), rowBytes, {}};
    rows.bytes.reserve(count * static_cast<size_t>(rowBytes));
    for (size_t i = 0; i < count; ++i) {
        const Field row = list.element(i);
        const std::optional<std::vector<uint8_t>> bytes = hex ? decodeHex(row.string()) : decodeBase64(row.string());
        if (!bytes) row.fail(hex ? "expected pairs of hex digits" : "expected base64 text");
        // withoutPadding steps through the joined bytes in strides of rowBytes, so one row of
        // another length would shift the rows after it. An empty list passes and gives an image of
        // zero rows.
        if (bytes->size() != static_cast<size_t>(rowBytes))
            row.fail(std::to_string(bytes->size()) + " bytes, expected " + std::to_string(rowBytes) + " (rowBytes)");
        rows.bytes.insert(rows.bytes.end(), bytes->begin(), bytes->end());
    }
    return rows;
}

// With a position (the lower left corner, default [0, 0]) and a size
// (default one unit per cell), the first row lies along the top edge:
// P is the top left corner, R the top right, Q the bottom right.
void SceneReader::placeImage(const Field& body, const KeptImage& image, ImageParams& params) const {
    // Corners fix the placement completely, so a position or size beside them is refused. Of Q
    // only the y is read.
    if (auto corners = body.find("corners")) {
        for (const char* key : {"position", "size"})
            if (auto field = body.find(key)) field->fail("not used with \"corners\"");
        corners->expectObject({"p", "r", "qY"});
        const CgmPoint p = point(corners->at("p"));
        const CgmPoint r = point(corners->at("r"));
        params.pX = p.x;
        params.pY = p.y;
        params.rX = r.x;
        params.rY = r.y;
        params.qY = sixteenBit(corners->at("qY"));
        return;
    }
    const std::optional<Field> position = body.find("position");
    const CgmPoint corner = position ? point(*position) : CgmPoint{0, 0};
    const std::optional<Field> size = body.find("size");
    // A size left out is taken from the cell counts, so 40 columns and 20 rows cover 40 by 20
    // units.
    const CgmPoint extent = size ? point(*size) : CgmPoint{image.columns, image.rows->rows};
    const Field& where = size ? *size : body;
    params.pX = corner.x;
    // The sums are made in 64 bits so that sixteenBit sees their true value, and a bad sum is
    // reported at "size" when the scene gives one. Position (100, 50) and size (40, 20) give P
    // (100, 70), R (140, 70) and a qY of 50.
    params.pY = sixteenBit(int64_t{corner.y} + extent.y, where);
    params.rX = sixteenBit(int64_t{corner.x} + extent.x, where);
    params.rY = params.pY;
    params.qY = corner.y;
}

}  // namespace cgmscene
