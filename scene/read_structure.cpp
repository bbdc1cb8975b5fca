// Scene groups: an application structure (its id, type and attributes)
// around the objects it holds, sent as OBJ_BEGIN_STRUCTURE, the objects,
// OBJ_END_STRUCTURE. The reader refuses what the plug-in would refuse in
// the WebCGM profile whatever the picture holds, so that a scene good in one
// profile is good in all.
#include <cstring>

#include "format/header.h"
#include "format/structured_data.h"
#include "scene/scene_reader.h"

namespace cgmscene {

namespace {

namespace model = cgmformat::aps_model;

// The attributes of a group, as scene fields.
struct AttributeField {
    // The field's spelling in a scene, used both to find it and to name it in messages.
    const char* key;
    // The attribute's bit in the mask that a type's rule carries.
    model::Attribute bit;
};

// readStructure tests fields against this table, and attributeList names them in its order. A
// field missing here would be read without any check that the group's type may carry it.
constexpr AttributeField kAttributeFields[] = {
    {"name", model::kName},
    {"screentip", model::kScreentip},
    {"links", model::kLinkUri},
    {"region", model::kRegion},
    {"viewContext", model::kViewContext},
    {"visibility", model::kVisibility},
    {"interactivity", model::kInteractivity},
    {"layerName", model::kLayerName},
    {"layerDescription", model::kLayerDescription},
    {"content", model::kContent},
};
// Adding or removing an attribute stops the build here, a reminder that the key lists in
// readStructure and the sizes in beginBytes have to follow.
static_assert(std::size(kAttributeFields) == 10);

// Where each type may stand, for messages; by CGM_STRUCTURE_... (slot 0 unused).
constexpr const char* kPlaces[] = {
    "",
    "at the top, in a layer, a grobject or a grnode",
    "only at the top",
    "at the top, in a layer or in a grobject",
    "only in a para",
    "at the top, in a layer, a grobject or a grnode",
};
// The type code indexes both tables, so they must grow together and end at the last type.
static_assert(std::size(kPlaces) == std::size(model::kRules) && std::size(kPlaces) == CGM_STRUCTURE_GRNODE + 1);

// The plug-in keeps every structure open in a table of this size.
constexpr size_t kMostOpenGroups = CGM_MAX_OPEN_STRUCTURES;
// The id is a short string of BEGIN APPLICATION STRUCTURE.
constexpr size_t kMostIdBytes = 254;

const char* typeName(int32_t type) { return nameOf(kStructureTypes, type); }

// "name, screentip and links", for messages.
std::string attributeList(uint32_t attributes) {
    // The keys are gathered before any text is made because the joining word depends on which key
    // is last. One key stands alone, two give "name and screentip", and three give "name,
    // screentip and links".
    std::vector<const char*> keys;
    for (const AttributeField& field : kAttributeFields)
        if ((attributes & field.bit) != 0) keys.push_back(field.key);
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i)
        text += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + std::string(keys[i]);
    return text;
}

// A name of the enumeration, and nothing else.
int32_t namedCode(const Field& field, const Enumeration& names) {
    // A number is refused even when it equals one of the codes, so groups are written with names
    // throughout.
    if (!field.isString())
        field.fail("expected a " + std::string(names.what) + " (" + listNames(names) + "), found " +
                   describe(field.json()));
    const std::optional<int32_t> code = lookUp(names, field.string());
    if (!code)
        field.fail("unknown " + std::string(names.what) + " \"" + readablePrefix(field.string()) +
                   "\"; expected one of " + listNames(names));
    return *code;
}

// The whole UTF-8 character that starts at byte at.
std::string characterAt(const std::string& text, size_t at) {
    // Bytes of the form 10xxxxxx continue a character, so the end moves on past them. For C3 A9,
    // the two bytes of an accented e, end goes from 1 to 2 and both are returned, which keeps half
    // a character out of the message.
    size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return text.substr(at, end - at);
}

// A point of a pick region: the plug-in writes region coordinates as
// 16-bit values and refuses wider ones, --wrap or not.
CgmPoint regionPoint(const Field& field) {
    const Json& value = field.json();
    // The shape is checked before the elements are read, so a wrong length or a nested list is
    // reported as a whole and not at one coordinate.
    if (!value.is_array() || value.size() != 2 || value[0].is_structured() || value[1].is_structured())
        field.fail("expected two integers, found " + describe(value));
    auto coordinate = [](const Field& c) {
        const int32_t v = c.word();
        if (v < INT16_MIN || v > INT16_MAX)
            c.fail(std::to_string(v) +
                   " is outside -32768..32767, the range of a region's coordinates in the metafile");
        return v;
    };
    return {coordinate(field.element(0)), coordinate(field.element(1))};
}

// An empty list gives an empty vector here; whether the count suits the shape is left to
// isWholeShape.
std::vector<CgmPoint> regionPoints(const Field& field) {
    std::vector<CgmPoint> points(field.arraySize());
    for (size_t i = 0; i < points.size(); ++i) points[i] = regionPoint(field.element(i));
    return points;
}

// How many points each shape takes, and how it says so.
bool isWholeShape(int32_t kind, size_t count) {
    // A polybezier has one start point and three more for each curve: 7 points leave 6, two
    // curves, while 8 leave 7 and are refused. The lower bound is needed because a single point
    // would pass the remainder test. An ellipse has its three named points and isn't counted.
    switch (kind) {
        case CGM_REGION_RECTANGLE: return count == 2;
        case CGM_REGION_POLYGON: return count >= 3;
        case CGM_REGION_POLYBEZIER: return count >= 4 && (count - 1) % 3 == 0;
        default: return true;
    }
}

// The wording for a shape whose point count is wrong. Each kind that isWholeShape can refuse needs
// an entry, or regionShape would find no message and return the shape as it is.
struct ShapeRule {
    int32_t kind;
    const char* expected;
};
constexpr ShapeRule kShapeRules[] = {
    {CGM_REGION_RECTANGLE, "two corners [[x1, y1], [x2, y2]]"},
    {CGM_REGION_POLYGON, "at least three points"},
    {CGM_REGION_POLYBEZIER, "a start point and three points for each curve (4, 7, 10 ... points)"},
};

RegionShapeSpec regionShape(const Field& entry) {
    if (!entry.json().is_object())
        entry.fail("expected an object such as {\"polygon\": [[x, y], ...]}, found " + describe(entry.json()));
    entry.expectStringComment();
    // Doubles as the mark that a shape has been seen, so a second key other than "comment" is
    // refused whatever it is.
    const Json* shape = nullptr;
    std::string key;
    for (const auto& item : entry.json().items()) {
        if (item.key() == "comment") continue;
        if (shape != nullptr) entry.fail("expected one key naming the region shape (" + listNames(kRegionShapes) + ")");
        key = item.key();
        shape = &item.value();
    }
    if (shape == nullptr) entry.fail("expected one key naming the region shape (" + listNames(kRegionShapes) + ")");
    const std::optional<int32_t> kind = lookUp(kRegionShapes, key);
    if (!kind)
        entry.fail("unknown region shape \"" + readablePrefix(key) + "\"; expected one of " + listNames(kRegionShapes));
    // The value is fetched again as a Field so that the failures below can point at the shape's
    // own place in the scene.
    const Field body = entry.at(key.c_str());
    RegionShapeSpec spec{*kind, {}};
    // An ellipse is an object of named points rather than a list; they are stored in the fixed
    // order centre, cd1, cd2.
    if (*kind == CGM_REGION_ELLIPSE) {
        body.expectObject({"centre", "cd1", "cd2"});
        spec.points = {regionPoint(body.at("centre")), regionPoint(body.at("cd1")), regionPoint(body.at("cd2"))};
        return spec;
    }
    spec.points = regionPoints(body);
    if (isWholeShape(*kind, spec.points.size())) return spec;
    for (const ShapeRule& rule : kShapeRules)
        if (rule.kind == *kind)
            body.fail("a " + key + " region is " + rule.expected + ", found " + std::to_string(spec.points.size()) +
                      (spec.points.size() == 1 ? " point" : " points"));
    return spec;
}

// ---- the bytes a structure begins with ----

// The WebCGM profile writes BEGIN APPLICATION STRUCTURE, its attributes and
// BEGIN APPLICATION STRUCTURE BODY in one piece of at most this many bytes.
constexpr uint64_t kMostBeginBytes = 20000;
// The longest string whose length fits the single count byte; stringBytes switches to the longer
// form above it.
constexpr uint64_t kMostShortString = 254;
constexpr uint64_t kMemberHead = 4;  // a data record member's type and count

// A short string has one count byte and a long one has three: 254 bytes take 255, and 255 take
// 258.
uint64_t stringBytes(uint64_t n) { return n <= kMostShortString ? 1 + n : 3 + n; }
// The header is 2 bytes, or 4 for long data, and odd data is padded to an even length: 5 bytes
// take 2 + 5 + 1 = 8.
uint64_t elementBytes(uint64_t data) { return (data <= cgmformat::kMaxShortFormLength ? 2 : 4) + data + (data & 1); }
// APPLICATION STRUCTURE ATTRIBUTE: the name, then the data record as a string.
uint64_t attributeBytes(const char* name, uint64_t record) {
    return elementBytes(stringBytes(std::strlen(name)) + stringBytes(record));
}

// Adds up the size from the spec alone, before anything is written, and so has to match how each
// attribute is encoded. An id "a1" of type "para" without attributes gives 3 + 5 + 2 = 10 bytes of
// data, 12 with the header, and 16 with the room for the body element.
uint64_t beginBytes(const StructureSpec& s) {
    namespace attribute = cgmformat::aps_attribute;
    const uint64_t begin = stringBytes(s.id.size()) + stringBytes(std::strlen(typeName(s.type))) + 2;
    // BEGIN APPLICATION STRUCTURE BODY counts with the room of a long header.
    uint64_t bytes = elementBytes(begin) + 4;
    for (auto [name, text] : {std::pair{attribute::kName, &s.name},
                              {attribute::kScreentip, &s.screentip},
                              {attribute::kLayerName, &s.layerName},
                              {attribute::kLayerDescription, &s.layerDescription},
                              {attribute::kContent, &s.content}}) {
        // Tests whether the text was given, not whether it is empty: an empty name still costs an
        // attribute.
        if (*text) bytes += attributeBytes(name, kMemberHead + stringBytes((*text)->size()));
    }
    // Each link is an attribute of its own with three strings, and a title or behaviour left empty
    // still takes its count byte.
    for (const LinkSpec& link : s.links) {
        const uint64_t strings =
            stringBytes(link.destination.size()) + stringBytes(link.title.size()) + stringBytes(link.behaviour.size());
        bytes += attributeBytes(attribute::kLinkUri, kMemberHead + strings);
    }
    // All shapes share one attribute. A shape takes a member for its kind and a member for its
    // points at 4 bytes a point, so a rectangle comes to 4 + 2 + 4 + 8 = 18.
    uint64_t region = 0;
    for (const RegionShapeSpec& shape : s.region) region += kMemberHead + 2 + kMemberHead + 4 * shape.points.size();
    if (!s.region.empty()) bytes += attributeBytes(attribute::kRegion, region);
    if (s.viewContext) bytes += attributeBytes(attribute::kViewContext, kMemberHead + 8);
    if (s.visibility != CGM_STATE_UNSTATED) bytes += attributeBytes(attribute::kVisibility, kMemberHead + 2);
    if (s.interactivity != CGM_STATE_UNSTATED) bytes += attributeBytes(attribute::kInteractivity, kMemberHead + 2);
    return bytes;
}

}  // namespace

// A group becomes a begin record, its members' records and an end record in one flat list. Both
// ends are added even when the group's own fields are wrong, so that the members are still read
// and their mistakes noted in the same run.
void SceneReader::readGroup(const Field& body, size_t index, const SceneObject* within) {
    StructureSpec spec;
    const bool good = noting([&] { readStructure(body, spec); });
    ObjectRecord begin = makeRecord(OBJ_BEGIN_STRUCTURE);
    // A spec that failed may be half filled, so it isn't kept.
    if (good) begin.params.structure = scene_.keepStructure(spec);
    scene_.objects.push_back({begin, index, "group", within});
    // This comes after readStructure, whose place check takes the last open type as the parent;
    // pushed earlier, the group would be judged as its own parent. The pop below must match it, or
    // later groups would seem to stand inside this one.
    openGroups_.push_back(spec.type);
    readGroupObjects(body, scene_.objects.back());  // a deque keeps its place
    openGroups_.pop_back();
    scene_.objects.push_back({makeRecord(OBJ_END_STRUCTURE), index, "group", within});
}

void SceneReader::readGroupObjects(const Field& body, const SceneObject& group) {
    if (!body.json().is_object()) return;  // a mistake of the group already
    const std::optional<Field> objects = body.find("objects");
    if (!objects) return;
    // This outer guard catches an "objects" value that isn't a list. Members have their own guard
    // in readGroupMember, so a bad member doesn't stop the ones after it.
    noting([&] {
        const size_t count = objects->arraySize();
        for (size_t i = 0; i < count; ++i) readGroupMember(objects->element(i), i, group);
    });
}

void SceneReader::readGroupMember(const Field& entry, size_t index, const SceneObject& group) {
    // After a failure the last record in the scene may belong to some other object, so nothing
    // below may look at it. The index is the place in this group's list, not in the scene's.
    if (!noting([&] { readObject(entry, index, &group); })) return;
    // The type is read from the finished record because "alt" can change it. For a nested group
    // the last record is its end record, which passes the test.
    const int32_t type = scene_.objects.back().record.header.type;
    if (type == OBJ_END || type == OBJ_END_ALT)
        noteMistake(entry.path() +
                    ": an end object cannot stand in a group; the picture ends after the last top-level object");
}

// Fills the spec in an order that matters: type, id and place first, then which attributes are
// allowed, then their values, and the total size last.
void SceneReader::readStructure(const Field& body, StructureSpec& spec) {
    body.expectObject({"id", "type", "name", "screentip", "links", "region", "viewContext", "visibility",
                       "interactivity", "layerName", "layerDescription", "content", "objects"});
    // The type is read before anything else that is required, so that when the id is bad the
    // members are still checked against the right parent.
    if (auto type = body.find("type")) spec.type = namedCode(*type, kStructureTypes);
    const Field id = body.at("id");
    checkId(id, id.string());
    spec.id = id.string();
    // The id is registered before the remaining checks, so a later group that repeats it is caught
    // even if this one fails further on. The index holds because readGroup adds the begin record
    // next, whether or not this call succeeds.
    groupIds_.emplace(spec.id, scene_.objects.size());  // the index its begin record takes
    checkPlace(body, spec.type);
    const model::TypeRule& rule = model::kRules[static_cast<size_t>(spec.type)];
    for (const AttributeField& attribute : kAttributeFields) {
        const std::optional<Field> field = body.find(attribute.key);
        // Absent fields and those the type's mask allows are passed over; the rest are refused
        // before any value is converted.
        if (!field || (rule.attributes & attribute.bit) != 0) continue;
        const std::string type = typeName(spec.type);
        field->fail("a " + type + " carries no " + attribute.key + "; " +
                    (rule.attributes == 0 ? "a " + type + " carries only its id and objects"
                                          : "the attributes of a " + type + " are " + attributeList(rule.attributes)));
    }
    // Texts are set only when present, which keeps one left out apart from an empty one when
    // beginBytes counts them.
    for (auto [key, text] : {std::pair{"name", &spec.name},
                             {"screentip", &spec.screentip},
                             {"layerName", &spec.layerName},
                             {"layerDescription", &spec.layerDescription},
                             {"content", &spec.content}}) {
        if (auto field = body.find(key)) *text = latin1(*field);
    }
    if (auto links = body.find("links")) {
        const size_t count = links->arraySize();
        for (size_t i = 0; i < count; ++i) spec.links.push_back(link(links->element(i)));
    }
    if (auto region = body.find("region")) {
        const size_t count = region->arraySize();
        for (size_t i = 0; i < count; ++i) spec.region.push_back(regionShape(region->element(i)));
    }
    if (auto view = body.find("viewContext")) {
        if (view->arraySize() != 4) view->fail("expected four integers [x1, y1, x2, y2]");
        spec.viewContext = CgmFrame{sixteenBit(view->element(0)), sixteenBit(view->element(1)),
                                    sixteenBit(view->element(2)), sixteenBit(view->element(3))};
    }
    if (auto visibility = body.find("visibility")) spec.visibility = namedCode(*visibility, kStructureStates);
    if (auto interactivity = body.find("interactivity"))
        spec.interactivity = namedCode(*interactivity, kStructureStates);
    // The size can be judged only now that each attribute is in the spec in converted form.
    // Exactly 20000 bytes still pass.
    if (const uint64_t bytes = beginBytes(spec); bytes > kMostBeginBytes)
        body.fail("the group's id and attributes take " + std::to_string(bytes) +
                  " bytes in the metafile, more than the " + std::to_string(kMostBeginBytes) +
                  " a group may begin with");
}

LinkSpec SceneReader::link(const Field& field) const {
    // A bare string is short for an object with just a "uri"; title and behaviour stay empty in
    // both cases.
    if (field.isString()) return {latin1(field), "", ""};
    if (!field.json().is_object())
        field.fail("expected a URI or {\"uri\": ..., \"title\": ..., \"behaviour\": ...}, found " +
                   describe(field.json()));
    field.expectObject({"uri", "title", "behaviour"});
    LinkSpec link{latin1(field.at("uri")), "", ""};
    if (auto title = field.find("title")) link.title = latin1(*title);
    if (auto behaviour = field.find("behaviour")) link.behaviour = latin1(*behaviour);
    return link;
}

void SceneReader::checkPlace(const Field& body, int32_t type) const {
    const std::string name = typeName(type);
    // The group being read isn't in openGroups_ yet, so the size counts those around it, and
    // reaching the limit means there is no room for this one.
    if (openGroups_.size() >= kMostOpenGroups)
        body.fail("a " + name + " inside " + std::to_string(openGroups_.size()) + " open groups; at most " +
                  std::to_string(kMostOpenGroups) + " groups may be open at once");
    // Type 0 stands for the top level, matching the unused first slot of the tables.
    const int32_t parent = openGroups_.empty() ? 0 : openGroups_.back();
    if (model::opensIn(model::kRules[static_cast<size_t>(type)], parent)) return;
    body.fail("a " + name + " cannot stand " +
              (parent == 0 ? std::string("at the top") : "in a " + std::string(typeName(parent))) + "; a " + name +
              " stands " + kPlaces[static_cast<size_t>(type)]);
}

void SceneReader::checkId(const Field& field, const std::string& id) const {
    if (id.empty()) field.fail("an empty id; a group's id names it in links (file.cgm#id)");
    if (id.size() > kMostIdBytes)
        field.fail("is " + std::to_string(id.size()) + " bytes long; an id holds at most " +
                   std::to_string(kMostIdBytes));
    for (size_t i = 0; i < id.size(); ++i) {
        // The first character has a stricter rule than the rest, hence the flag: "a1" passes,
        // while "1a" fails at its first character.
        if (model::isIdCharacter(id[i], i == 0)) continue;
        const std::string quoted = "\"" + readablePrefix(id) + "\"";
        if (i == 0) field.fail(quoted + " does not start with a letter or \"_\", as an id must");
        field.fail(quoted + " holds \"" + characterAt(id, i) +
                   "\"; an id holds only letters, digits, \"_\" and \"-\", which a link to it carries as they are");
    }
    // The map leads to the begin record of the group that took the id first, so the message can
    // say where it is.
    const auto used = groupIds_.find(id);
    if (used != groupIds_.end())
        field.fail("\"" + readablePrefix(id) + "\" is already the id of " + scene_.objects[used->second].label() +
                   "; an id names one group of the picture");
}

}  // namespace cgmscene
