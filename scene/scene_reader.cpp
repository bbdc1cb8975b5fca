/*
 * Turns the JSON of a scene into picture settings and object records. Text from a file, standard
 * input or a string goes through readScene, which hands the parser a SceneStream; the stream
 * passes the picture and objects to a SceneReader as they are completed, and finish has the reader
 * take up whatever was not passed that way. The picture must be read before the objects, because
 * its colour mode decides how colours are read and what the styles start from. Errors inside a
 * member are collected as mistakes, and finish gives out the Scene only if there are none.
 */
#include "scene/scene_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "format/start_state.h"
#include "reader/input_file.h"
#include "reader/utf8.h"
#include "scene/latin1.h"
#include "scene/page_size.h"
#include "scene/scene_document.h"

namespace cgmscene {

namespace {

constexpr int64_t kMinSixteen = -32768;
constexpr int64_t kMaxSixteen = 32767;
// BEGIN METAFILE and BEGIN PICTURE hold a short string of at most 254 bytes.
constexpr size_t kMaxNameBytes = 254;
using cgm::start::kGreySlotMode;

// The colour caches of a fresh target: no colour written yet in index mode,
// colour index 0 (black in the grey ramp) in grey-slot mode.
ColourSpec startColour(int32_t colourMode) {
    // The two modes differ in the fourth byte as well: it is 0 in grey-slot mode but
    // kNoColourByte, like the other three, in index mode.
    constexpr uint8_t grey = cgm::start::kGreySlotColourByte;
    constexpr uint8_t none = cgm::start::kNoColourByte;
    return colourMode == kGreySlotMode ? ColourSpec{{grey, grey, grey, 0}} : ColourSpec{{none, none, none, none}};
}

// Takes the reason from errno, so it must be called right after the call that failed, before
// anything else can change errno.
std::string readableError(const std::string& path) { return "cannot read \"" + path + "\": " + std::strerror(errno); }

}  // namespace

// readObject searches these rows by name and calls the handler through read, and objectNames lists
// them in this order. A row whose read is null must be caught by its type before that call, as
// readObject does for OBJ_BEGIN_STRUCTURE.
const SceneReader::ObjectKind SceneReader::kObjectKinds[] = {
    {"end", OBJ_END, &SceneReader::readEnd},
    {"polyline", OBJ_POLYLINE, &SceneReader::readPolyline},
    {"arc", OBJ_ARC, &SceneReader::readArc},
    {"elliptical-arc", OBJ_ELLIPTICAL_ARC, &SceneReader::readEllipticalArc},
    {"polygon", OBJ_POLYGON, &SceneReader::readPolygon},
    {"rectangle", OBJ_RECTANGLE, &SceneReader::readRectangle},
    {"circle", OBJ_CIRCLE, &SceneReader::readCircle},
    {"ellipse", OBJ_ELLIPSE, &SceneReader::readEllipse},
    {"closed-arc", OBJ_CLOSED_ARC, &SceneReader::readClosedArc},
    {"closed-elliptical-arc", OBJ_CLOSED_ELLIPTICAL_ARC, &SceneReader::readClosedEllipticalArc},
    {"text", OBJ_TEXT, &SceneReader::readText},
    {"append-text", OBJ_APPEND_TEXT, &SceneReader::readAppendText},
    {"polymarker", OBJ_POLYMARKER, &SceneReader::readPolymarker},
    {"image", OBJ_IMAGE, &SceneReader::readImage},
    {"line-style", OBJ_LINE_ATTR, &SceneReader::readLineStyle},
    {"fill-style", OBJ_FILL_ATTR, &SceneReader::readFillStyle},
    {"text-style", OBJ_TEXT_ATTR, &SceneReader::readTextStyle},
    {"marker-style", OBJ_MARKER_ATTR, &SceneReader::readMarkerStyle},
    {"palette", OBJ_PALETTE, &SceneReader::readPalette},
    // Read by readGroup: a begin record, the group's objects, an end record.
    {"group", OBJ_BEGIN_STRUCTURE, nullptr},
};

// The reader keeps a reference to scene and writes into it as it goes, so the Scene must outlive
// the reader. The options are copied.
SceneReader::SceneReader(Scene& scene, std::string baseDir, std::string defaultName, const ReadOptions& options)
    : scene_(scene), baseDir_(std::move(baseDir)), defaultName_(std::move(defaultName)), options_(options) {}

std::vector<std::string> SceneReader::objectNames() {
    // One name per handler of the plug-in's dispatch table; both end codes
    // share the name "end", and "group" stands for both structure codes.
    static_assert(std::size(kObjectKinds) == 20);
    std::vector<std::string> names;
    for (const ObjectKind& kind : kObjectKinds) names.emplace_back(kind.name);
    return names;
}

void SceneReader::read(const Field& root) {
    root.expectObject({"picture", "objects"});
    // Does nothing for a picture the parser already delivered; reading it again would reset the
    // styles and repeat its mistakes.
    if (!pictureRead_) readPictureOf(root);
    // Objects delivered one by one have been replaced by null in root, so the list must not be
    // walked a second time. An empty list delivers none and is read here, with no effect.
    if (!objectsRead_) {
        // The lookup stands outside noting: its FieldError leaves read and ends the reading, while
        // an error within the list is kept as a mistake.
        const Field objects = root.at("objects");
        // readListedObject already notes the errors of single objects, so this outer noting is for
        // the list itself, for example when it is not an array.
        noting([&] { readObjects(objects); });
    }
    endObjects();
}

void SceneReader::readPictureOf(const Field& root) {
    const Field picture = root.at("picture");
    // The styles are started and the picture marked as read even when this fails, so that the
    // objects can still be checked and the same mistake is not noted twice.
    noting([&] { readPicture(picture); });
    startStyles();
    pictureRead_ = true;
}

void SceneReader::readObjectOf(const Field& root, const Json& object, size_t index) {
    // Set before the object is read, so that a mistaken object also keeps read from walking the
    // list again.
    objectsRead_ = true;
    const Field objects = root.at("objects");
    readListedObject(objects.elementHeldApart(object, index), index);
}

void SceneReader::noteMistake(std::string mistake) {
    // The count goes on after the list is full, which lets finish say how many were left out. Were
    // kListedMistakes 3, the fourth call would see a count of 3, keep no text and raise the count
    // to 4.
    if (mistakeCount_++ < kListedMistakes) mistakes_.push_back(std::move(mistake));
}

void SceneReader::readPicture(const Field& picture) {
    // The first bad field throws and ends the reading of the picture; settings assigned before it
    // stay, and later ones keep their earlier values.
    picture.expectObject({"metafileName", "pictureName", "kind", "frame", "colourMode", "fontMap", "relativeArcs",
                          "reals", "pageSize", "description"});
    PictureSettings& settings = scene_.picture;
    // Both names get the default first, so a name the scene leaves out needs no further handling.
    settings.metafileName = defaultName_;
    settings.pictureName = defaultName_;
    for (auto [key, name] :
         {std::pair{"metafileName", &settings.metafileName}, {"pictureName", &settings.pictureName}}) {
        const std::optional<Field> field = picture.find(key);
        if (!field) continue;
        *name = latin1(*field);
        // The length is measured after conversion to Latin-1: an "é", two bytes in UTF-8, counts
        // as one here.
        if (name->size() > kMaxNameBytes)
            field->fail("is " + std::to_string(name->size()) + " bytes long; a name in the metafile holds at most " +
                        std::to_string(kMaxNameBytes));
    }
    if (auto kind = picture.find("kind")) settings.kind = code(*kind, kPictureKinds, CodeWidth::k32);
    const Field frame = picture.at("frame");
    // The size is checked before the elements are taken, so a short list is reported as a whole
    // and not by a missing element.
    if (frame.arraySize() != 4) frame.fail("expected four integers [x1, y1, x2, y2]");
    settings.frame = {sixteenBit(frame.element(0)), sixteenBit(frame.element(1)), sixteenBit(frame.element(2)),
                      sixteenBit(frame.element(3))};
    // Equal x or equal y values alone make the frame empty. This is a warning and not a mistake,
    // so the scene can still be read.
    if (settings.frame.x1 == settings.frame.x2 || settings.frame.y1 == settings.frame.y2)
        scene_.warn(frame.path() + ": a frame without area; the picture it frames is empty");
    if (auto mode = picture.find("colourMode")) settings.colourMode = code(*mode, kColourModes, CodeWidth::k32);
    // colour, rgb and startStyles consult this copy, so it must be set before any style or object
    // is read.
    colourMode_ = settings.colourMode;
    if (auto fontMap = picture.find("fontMap")) settings.fontMap = filePath(*fontMap);
    if (auto arcs = picture.find("relativeArcs")) settings.relativeArcs = arcs->boolean();
    // Needs the frame read above, since the scale depends on the page and the frame together.
    if (auto page = picture.find("pageSize")) settings.millimetresPerUnit = pageScale(*page, settings.frame);
    if (auto reals = picture.find("reals")) {
        if (reals->arraySize() != 2) reals->fail("expected two numbers");
        settings.reals[0] = reals->element(0).number();
        settings.reals[1] = reals->element(1).number();
    }
    if (auto description = picture.find("description")) {
        description->expectObject({"edition", "source", "date", "icn"});
        // Each claim field names its JSON key and, through a pointer to member, the string in
        // description that receives the text. A field left out is skipped and its string is not
        // touched.
        for (const cgmhost::ClaimField& claimField : cgmhost::claimFields()) {
            const std::optional<Field> field = description->find(claimField.name);
            if (!field) continue;
            std::string text = latin1(*field);
            // An empty answer means the text is acceptable; otherwise the answer itself becomes
            // the error message.
            const std::string problem = cgmhost::claimFieldProblem(claimField, text);
            if (!problem.empty()) field->fail(problem);
            settings.description.*claimField.text = std::move(text);
        }
    }
}

// "a4", "210x297mm" or [210, 297] (millimetres) for a frame with area.
double SceneReader::pageScale(const Field& field, const CgmFrame& frame) const {
    std::optional<PageSize> page;
    if (field.isString()) {
        page = parsePageSize(field.string());
        if (!page)
            field.fail("expected a page size " + std::string(kPageSizeForms) + ", found " + describe(field.json()));
    } else {
        if (field.arraySize() != 2) field.fail("expected a page size as a name, \"WxHmm\" or [width, height] in mm");
        page = PageSize{field.element(0).number(), field.element(1).number()};
        // Written as a negated "all is well" so that a NaN, for which every comparison is false,
        // is refused too. Infinity passes the test against 0 and therefore needs isfinite.
        if (!(page->width > 0 && page->height > 0 && std::isfinite(page->width) && std::isfinite(page->height)))
            field.fail("a page's width and height are positive numbers of millimetres");
    }
    const double scale = millimetresPerUnit(*page, frame);
    // Exactly 0 is how millimetresPerUnit reports that no scale can be worked out, so the
    // comparison needs no tolerance.
    if (scale == 0.0) field.fail("a page size needs a frame with area");
    return scale;
}

// Puts the carried style state back to the target's starting values. It must run after colourMode_
// is known and before the first object, because style objects replace only the fields they name
// and inherit the rest from here.
void SceneReader::startStyles() {
    const ColourSpec colour = startColour(colourMode_);
    line_ = LineAttributes{};
    line_.type = cgm::start::kLineType;
    line_.width = cgm::start::kLineWidth;
    line_.colour = colour;
    fill_ = FillAttributes{};
    fill_.edgeType = cgm::start::kEdgeType;
    fill_.edgeWidth = cgm::start::kEdgeWidth;
    fill_.edgeColour = colour;
    fill_.style = cgm::start::kFillStyle;
    fill_.colour = colour;
    fill_.altColour = colour;
    text_ = TextAttributes{};
    text_.colour = colour;
    text_.height = cgm::start::kCharHeight;
    marker_ = MarkerAttributes{};
    marker_.type = cgm::start::kMarkerType;
    marker_.size = cgm::start::kMarkerSize;
    marker_.style = 1;
    marker_.colour = marker_.edgeColour = marker_.altColour = colour;
}

void SceneReader::readObjects(const Field& objects) {
    const size_t count = objects.arraySize();
    for (size_t i = 0; i < count; ++i) readListedObject(objects.element(i), i);
}

void SceneReader::readListedObject(const Field& entry, size_t index) {
    // endPath_ is non-empty only if the entry just before this one was an end object. Clearing it
    // reports a misplaced end once: with an end at index 2 of five entries, entry 3 notes the
    // mistake and entry 4 says nothing. A second end sets the path anew.
    if (!endPath_.empty()) {
        noteMistake(endPath_ + ": the end object must be the last one, but " + entry.path() + " follows it");
        endPath_.clear();
    }
    // After a failure the last record may belong to an earlier object, or there may be none, so
    // its type must not be looked at.
    if (!noting([&] { readObject(entry, index); })) return;
    const int32_t type = scene_.objects.back().record.header.type;
    if (type == OBJ_END || type == OBJ_END_ALT) endPath_ = entry.path();
}

void SceneReader::endObjects() {
    // The 0 stands in for the type when there are no records, since back must not be called on an
    // empty list.
    const int32_t last = scene_.objects.empty() ? 0 : scene_.objects.back().record.header.type;
    // Completes a scene that does not write its own end object. The added record has no type name,
    // as no entry of the scene stands behind it.
    if (last != OBJ_END && last != OBJ_END_ALT) scene_.objects.push_back({makeRecord(OBJ_END), 0, nullptr});
}

// Finds the one key beside "comment", looks it up in kObjectKinds and runs its handler. The record
// is pushed after the handler returns, so an object whose handler throws leaves no record of its
// own.
void SceneReader::readObject(const Field& entry, size_t index, const SceneObject* group) {
    if (!entry.json().is_object())
        entry.fail("expected an object such as {\"polyline\": {...}}, found " + describe(entry.json()));
    entry.expectStringComment();
    std::vector<std::string> keys;
    for (const auto& item : entry.json().items())
        if (item.key() != "comment") keys.push_back(item.key());
    if (keys.size() != 1) {
        std::string found = keys.empty() ? "none" : "";
        // Builds a quoted list for the message: the keys polyline and text give "polyline",
        // "text", and an entry without keys gives none.
        for (const std::string& key : keys) found += (found.empty() ? "\"" : ", \"") + readablePrefix(key) + "\"";
        entry.fail("expected one key naming the object type, found " + readablePrefix(found));
    }
    for (const ObjectKind& kind : kObjectKinds) {
        if (keys[0] != kind.name) continue;
        // A group makes several records and its row has no handler, so it must branch off before
        // the call through kind.read below.
        if (kind.type == OBJ_BEGIN_STRUCTURE) return readGroup(entry.at(kind.name), index, group);
        ObjectRecord record = makeRecord(kind.type);
        (this->*kind.read)(entry.at(kind.name), record);
        // kind.name points into the static table, so the pointer kept in the object stays valid
        // after the JSON is dropped.
        scene_.objects.push_back({record, index, kind.name, group});
        return;
    }
    std::string names;
    for (const ObjectKind& kind : kObjectKinds) names += (names.empty() ? "" : ", ") + std::string(kind.name);
    entry.fail("unknown object type \"" + readablePrefix(keys[0]) + "\"; expected one of " + names);
}

int32_t SceneReader::sixteenBit(const Field& field) const { return sixteenBit(field.word(), field); }

int32_t SceneReader::sixteenBit(int64_t value, const Field& where) const {
    // Takes 64 bits so that a caller can pass a computed value that has outgrown 32. This limit
    // holds even with wrap, which lifts only the 16-bit range below.
    if (value < INT32_MIN || value > INT32_MAX) where.fail(std::to_string(value) + " does not fit a 32-bit word");
    if (!options_.wrap && (value < kMinSixteen || value > kMaxSixteen))
        where.fail(std::to_string(value) +
                   " is outside -32768..32767, the range of a 16-bit value in the metafile "
                   "(--wrap passes on its low 16 bits)");
    // With wrap the value is returned whole and not cut here: 40000 comes back as 40000, whose low
    // 16 bits read as a signed value are -25536. Without wrap it has already failed above.
    return static_cast<int32_t>(value);
}

CgmPoint SceneReader::point(const Field& field) const {
    // The tests below depend on their order: value[0] and value[1] may be looked at only once the
    // value is known to be an array of two.
    const Json& value = field.json();
    // A coordinate that is a string or a fraction is named where it stands;
    // nested arrays are a point of the wrong shape.
    if (!value.is_array() || value.size() != 2 || value[0].is_structured() || value[1].is_structured())
        field.fail("expected two integers, found " + describe(value));
    return {sixteenBit(field.element(0)), sixteenBit(field.element(1))};
}

std::vector<CgmPoint> SceneReader::points(const Field& field) const {
    const size_t count = field.arraySize();
    std::vector<CgmPoint> list(count);
    if (const uint8_t* pairs = field.packedPairs()) {
        // The packed pairs are copied straight over the points, so CgmPoint must be two 32-bit
        // integers with no padding.
        static_assert(sizeof(CgmPoint) == 2 * sizeof(int32_t));
        std::memcpy(list.data(), pairs, count * sizeof(CgmPoint));
        // The copy skips the range check, so it is made up for here. A point out of range goes
        // through point again, which throws with the path of the offending coordinate; good points
        // cost only the comparison.
        for (size_t i = 0; i < count; ++i)
            if (!fitsSixteen(list[i].x) || !fitsSixteen(list[i].y)) list[i] = point(field.element(i));
        return list;
    }
    // Lists that are not packed are read element by element, so a wrong shape or type is reported
    // at the element where it stands.
    for (size_t i = 0; i < count; ++i) list[i] = point(field.element(i));
    return list;
}

bool SceneReader::fitsSixteen(int32_t value) const {
    // Must accept the same 16-bit range as sixteenBit: points relies on it to pick out the values
    // that sixteenBit would refuse.
    return options_.wrap || (value >= kMinSixteen && value <= kMaxSixteen);
}

ColourSpec SceneReader::colour(const Field& field) const {
    // The four bytes depend on the mode: [255, 0, 0] gives {255, 0, 0, 0} in grey-slot mode, while
    // index 7 gives {7, 0, 0, 0} in index mode.
    if (colourMode_ == kGreySlotMode) {
        const std::array<uint8_t, 3> rgbBytes = rgb(field);
        return {{rgbBytes[0], rgbBytes[1], rgbBytes[2], 0}};
    }
    // Checked apart from the range so that a colour written as text or as a list gets the
    // explanation about the colour mode.
    if (!field.isInteger())
        field.fail("expected a colour index 0..255, found " + describe(field.json()) +
                   " (the picture is in index colour mode; \"#rrggbb\" and [r, g, b] need \"colourMode\": \"rgb\")");
    return {{static_cast<uint8_t>(field.integerIn(0, 255)), 0, 0, 0}};
}

// Does not choose by colour mode, so rgbList can read RGB entries in either mode; the mode affects
// only the hint in the last message.
std::array<uint8_t, 3> SceneReader::rgb(const Field& field) const {
    const Json& value = field.json();
    if (value.is_string()) {
        const std::optional<std::array<uint8_t, 3>> named = colourFromText(value.get_ref<const std::string&>());
        if (!named)
            field.fail("expected a colour \"#rrggbb\", \"#rgb\" or a name (" + colourNames() + "), found " +
                       describe(value));
        return *named;
    }
    if (value.is_array() && value.size() == 3) {
        std::array<uint8_t, 3> bytes{};
        // integerIn keeps the value within 0..255, so the cast to a byte loses nothing.
        for (size_t i = 0; i < 3; ++i) bytes[i] = static_cast<uint8_t>(field.element(i).integerIn(0, 255));
        return bytes;
    }
    const char* hint = colourMode_ == kGreySlotMode && field.isInteger()
                           ? " (the picture is in grey-slot RGB colour mode, where colours are not indexes)"
                           : "";
    field.fail("expected a colour \"#rrggbb\", \"#rgb\", a name such as \"red\" or [r, g, b], found " +
               describe(value) + hint);
}

std::vector<uint8_t> SceneReader::rgbList(const Field& field, size_t most) const {
    const size_t count = field.arraySize();
    // The limit is tested before memory is reserved, so an overlong list is refused without
    // allocating for it.
    if (count > most)
        field.fail(std::to_string(count) + " colours, more than the " + std::to_string(most) + " allowed");
    std::vector<uint8_t> bytes;
    bytes.reserve(3 * count);
    for (size_t i = 0; i < count; ++i) {
        const std::array<uint8_t, 3> entry = rgb(field.element(i));
        // Entries are laid end to end with no fourth byte: two colours give six bytes, r g b r g
        // b.
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

int32_t SceneReader::code(const Field& field, const Enumeration& names, CodeWidth width) const {
    if (field.isString()) {
        const std::optional<int32_t> found = lookUp(names, field.string());
        if (!found)
            field.fail("unknown " + std::string(names.what) + " \"" + readablePrefix(field.string()) +
                       "\"; expected one of " + listNames(names) + " or an integer code");
        return *found;
    }
    // An integer is not compared with the names, so a code the enumeration does not list passes.
    // Only k16 brings in the 16-bit range check and its wrap option.
    if (field.isInteger()) return width == CodeWidth::k16 ? sixteenBit(field) : field.word();
    field.fail("expected a " + std::string(names.what) + " (" + listNames(names) + ") or an integer code, found " +
               describe(field.json()));
}

int32_t SceneReader::flag(const Field& field) const {
    if (field.json().is_boolean()) return field.boolean() ? 1 : 0;
    // The integer is handed on unchanged and not reduced to 0 or 1: 2 stays 2.
    if (field.isInteger()) return field.word();
    field.fail("expected true, false or an integer, found " + describe(field.json()));
}

std::string SceneReader::latin1(const Field& field) const {
    const Latin1Text text = utf8ToLatin1(field.string());
    if (text.ok) return text.bytes;
    // Malformed text is handled first, because the messages after it name the offending character,
    // which takes text that could be decoded.
    if (text.malformed) field.fail("is not UTF-8 text");
    if (text.offending == 0) field.fail("contains the character U+0000, which would end the string");
    field.fail("\"" + cgmread::utf8Of(text.offending) + "\" (" + codePointName(text.offending) +
               ") is not in ISO 8859-1 (Latin-1), the character set of the metafile");
}

std::string SceneReader::filePath(const Field& field) const {
    const std::filesystem::path name(field.string());
    if (name.empty()) field.fail("expected a file name, found an empty string");
    // A relative name is taken from baseDir_, or from the working directory when that is empty.
    const std::filesystem::path path = name.is_absolute() || baseDir_.empty() ? name : baseDir_ / name;
    // Opened and closed again just to find an unreadable file now, while the error can still name
    // the field.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) field.fail(readableError(path.string()));
    std::fclose(file);
    // With the base "scenes", the name "../fonts/a.map" is recorded and returned as "fonts/a.map".
    // The method is const for the reader, but it does add to the Scene; a file named by two fields
    // is listed twice.
    scene_.inputFiles.push_back(path.lexically_normal().string());
    return scene_.inputFiles.back();
}

namespace {

std::vector<uint8_t> readSceneFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (path == kStandardInput) {
        if (!cgmread::readToEnd(stdin, bytes)) throw SceneError(readableError(kStandardInputName));
    } else if (cgmread::readWholeFile(path, bytes) != cgmread::FileRead::kRead) {
        throw SceneError(readableError(path));
    }
    return bytes;
}

// The file's stem as ISO 8859-1, the default name of metafile and picture.
std::string defaultNameOf(const std::string& source) {
    if (source == kStandardInputName) return "picture";
    const Latin1Text stem = utf8ToLatin1(std::filesystem::path(source).stem().string());
    // Falls back when the stem has characters outside Latin-1, is empty or exceeds 254 bytes, so
    // the default never breaks the limit readPicture sets for given names. "drawings/pump.json"
    // gives "pump".
    if (!stem.ok || stem.bytes.empty() || stem.bytes.size() > kMaxNameBytes) return "picture";
    return stem.bytes;
}

// Reads the picture and each object as the parser completes them, and the
// rest of the scene from the whole document.
class SceneStream final : public SceneMembers {
public:
    SceneStream(std::string source, std::string baseDir, const ReadOptions& options)
        : source_(std::move(source)), baseDir_(std::move(baseDir)), options_(options) {
        // Makes the first Scene and reader. source_, baseDir_ and options_ are already set at this
        // point, and restart uses all three.
        restart();
    }

    void picture(const Json& root) override { reader_->readPictureOf(Field(root)); }
    void object(const Json& root, const Json& object, size_t index) override {
        reader_->readObjectOf(Field(root), object, index);
    }
    void restart() override {
        // Replacing both objects drops the records, mistakes, style state and read flags of the
        // abandoned parse together. The Scene comes first because the new reader is bound to it.
        scene_ = std::make_unique<Scene>();
        scene_->source = source_;
        reader_ = std::make_unique<SceneReader>(*scene_, baseDir_, defaultNameOf(source_), options_);
    }

    std::unique_ptr<Scene> finish(const Json& root) {
        try {
            reader_->read(Field(root));
        } catch (const FieldError& error) {
            // Errors that reach this point concern the outer shape of the scene; those within the
            // picture or an object were kept as mistakes.
            throw SceneError(source_ + ": " + error.message);
        }
        // Hands the Scene over, which leaves the stream without one, so finish can be called only
        // once.
        if (reader_->mistakeCount() == 0) return std::move(scene_);
        std::vector<std::string> messages;
        for (const std::string& mistake : reader_->mistakes()) messages.push_back(source_ + ": " + mistake);
        // With five mistakes of which three are listed, a fourth message says "and 2 more
        // mistakes".
        if (reader_->mistakeCount() > messages.size())
            messages.push_back(source_ + ": and " + std::to_string(reader_->mistakeCount() - messages.size()) +
                               " more mistakes");
        throw SceneError(std::move(messages));
    }

private:
    std::string source_;
    std::string baseDir_;
    ReadOptions options_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<SceneReader> reader_;
};

std::unique_ptr<Scene> readScene(std::string_view text, const std::string& source, const std::string& baseDir,
                                 const ReadOptions& options) {
    SceneStream stream(source, baseDir, options);
    // The reader works while this call runs. A syntax error thrown from it ends the reading before
    // finish, so mistakes noted up to then are not reported.
    const Json root = parseSceneDocument(text, source, &stream);
    return stream.finish(root);
}

}  // namespace

std::unique_ptr<Scene> parseScene(const std::string& text, const std::string& source, const std::string& baseDir,
                                  const ReadOptions& options) {
    return readScene(text, source, baseDir, options);
}

std::unique_ptr<Scene> loadScene(const std::string& path, const ReadOptions& options) {
    // Must stay alive until readScene returns, because text is only a view of these bytes.
    const std::vector<uint8_t> bytes = readSceneFile(path);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (path == kStandardInput) return readScene(text, kStandardInputName, "", options);
    // File names inside the scene are resolved against the scene's own directory; a scene from
    // standard input has none and uses the working directory.
    return readScene(text, path, std::filesystem::path(path).parent_path().string(), options);
}

std::vector<std::string> sceneObjectNames() { return SceneReader::objectNames(); }

}  // namespace cgmscene
