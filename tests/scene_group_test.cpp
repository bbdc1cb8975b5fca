// Scene groups: the records a group becomes, the message for each mistake,
// the labels of the objects inside groups, and agreement with the plug-in,
// which refuses in the WebCGM profile exactly what the reader refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "scene/enumerations.h"
#include "scene/scene.h"
#include "tests/support/test_files.h"

namespace {

using cgmscene::ObjectRecord;
using cgmscene::Scene;

// Runs scenes with groups through the reader and through the plug-in. The first tests compare
// parsed records, labels and error messages with expected text. The agreement tests then put the
// same structure to readerTakes() and webCgmWrites() and require equal answers. Since the reader
// will not return a scene it refuses, the plug-in's side comes from an accepted scene changed by
// retype(), or from sceneOf(), which bypasses the reader. The last test compares a grouped example
// with its flattened form in each profile.
std::string sceneWith(const std::string& objects) {
    return R"({"picture": {"frame": [0, 0, 100, 100]}, "objects": [)" + objects + "]}";
}

// Throws SceneError when the scene has mistakes, so a test that calls it directly needs a scene
// the reader accepts. The name "test.json" is the prefix of each mistake's message.
std::unique_ptr<Scene> parse(const std::string& text, cgmscene::ReadOptions options = {}) {
    return cgmscene::parseScene(text, "test.json", cgmtest::ownTestFolder().string(), options);
}

// An empty list means that the reader took the scene. Only SceneError is caught; another exception
// ends the test as a failure.
std::vector<std::string> mistakesOf(const std::string& text, cgmscene::ReadOptions options = {}) {
    try {
        parse(text, options);
    } catch (const cgmscene::SceneError& error) {
        return error.messages();
    }
    return {};
}

// ---- what a group becomes -----------------------------------------------------

std::string text(const char* value) { return value == nullptr ? "-" : "\"" + std::string(value) + "\""; }

// Writes "0,0 50,50" for two points and an empty string for none.
std::string points(const CgmPoint* list, int32_t count) {
    std::string out;
    for (int32_t i = 0; i < count; ++i)
        out += (i == 0 ? "" : " ") + std::to_string(list[i].x) + "," + std::to_string(list[i].y);
    return out;
}

// A structure payload in one line, every field in a fixed order.
std::string describe(const StructureParams& s) {
    // A null string shows as - and an empty one as \"\", so the expected lines can tell an
    // attribute that was not given from one given as empty.
    std::string out = "begin " + text(s.id) + " type " + std::to_string(s.structureType) + " name " + text(s.name) +
                      " screentip " + text(s.screentip) + " layerName " + text(s.layerName) + " layerDescription " +
                      text(s.layerDescription) + " content " + text(s.content) + " visibility " +
                      std::to_string(s.visibility) + " interactivity " + std::to_string(s.interactivity);
    for (int32_t i = 0; i < s.linkCount; ++i)
        out +=
            " link " + text(s.links[i].destination) + " " + text(s.links[i].title) + " " + text(s.links[i].behaviour);
    for (int32_t i = 0; i < s.regionCount; ++i)
        out += " shape " + std::to_string(s.region[i].kind) + " " + points(s.region[i].points, s.region[i].count);
    // The four numbers mean something only when the flag is set, so an unset view context leaves
    // no trace in the line.
    if (s.hasViewContext != 0)
        out += " view " + std::to_string(s.viewContext.x1) + "," + std::to_string(s.viewContext.y1) + " " +
               std::to_string(s.viewContext.x2) + "," + std::to_string(s.viewContext.y2);
    return out;
}

// Only a begin is spelled out in full; drawing objects are shown by their kind, since these tests
// are about order and nesting. The end object is named here because its kind can be null, as in
// the scenes sceneOf() makes, and a string cannot be built from null.
std::string describe(const cgmscene::SceneObject& object) {
    const ObjectRecord& record = object.record;
    switch (record.header.type) {
        case OBJ_BEGIN_STRUCTURE: return describe(record.params.structure);
        case OBJ_END_STRUCTURE: return "end structure";
        case OBJ_END: return "end";
        default: return object.kind;
    }
}

struct RecordCase {
    const char* name;
    std::string objects;
    // One line for each record in order, with the ends of the groups and the closing end object
    // included.
    std::vector<std::string> records;
};

class SceneGroupRecords : public testing::TestWithParam<RecordCase> {};

// Comparing the whole list checks three things at once: the content of each begin, that each
// group's end follows its last object, and that one end object closes the picture.
TEST_P(SceneGroupRecords, AreTheBeginTheObjectsAndTheEnd) {
    const auto scene = parse(sceneWith(GetParam().objects));
    std::vector<std::string> records;
    for (const cgmscene::SceneObject& object : scene->objects) records.push_back(describe(object));
    EXPECT_EQ(records, GetParam().records);
}

// The rest of the line for a group that states nothing but its id and type. It must follow the
// field order of describe(), and 0 stands for a state that was not given.
constexpr const char* kUnstated =
    " name - screentip - layerName - layerDescription - content - visibility 0 interactivity 0";

// Type codes run from 1 for grobject, the default, to 5 for grnode; "on" is 1 and "off" is 2. The
// ü arrives as UTF-8 and is expected as the single Latin-1 byte fc. A link without title or
// behaviour has empty strings there, not null. The bezier has seven points: a start and two curves
// of three. The second case needs the raw string delimiter json, because the link "#id(hub)"
// contains the characters that would end a plain raw string.
const RecordCase kRecordCases[] = {
    {"AGrobjectByDefault",
     R"({"group": {"id": "a"}})",
     {std::string("begin \"a\" type 1") + kUnstated, "end structure", "end"}},
    {"EveryAttributeOfAGrobject",
     R"json({"group": {"id": "wheel", "type": "grobject", "name": "Front wheel", "screentip": "Vorderrad ü",
                   "links": [{"uri": "parts.html#wheel", "title": "Parts list", "behaviour": "_blank"},
                             "#id(hub)", {"uri": "x.html"}],
                   "region": [{"rectangle": [[0, 0], [50, 50]]},
                              {"ellipse": {"centre": [10, 10], "cd1": [20, 10], "cd2": [10, 15]}},
                              {"polygon": [[0, 0], [5, 0], [5, 5]]},
                              {"bezier": [[0, 0], [1, 2], [3, 2], [4, 0], [5, -2], [7, -2], [8, 0]]}],
                   "viewContext": [-10, -10, 60, 60], "visibility": "on", "interactivity": "off",
                   "objects": [{"polyline": {"points": [[0, 0], [50, 50]]}}]}})json",
     {"begin \"wheel\" type 1 name \"Front wheel\" screentip \"Vorderrad \xfc\" layerName - layerDescription - "
      "content - visibility 1 interactivity 2 link \"parts.html#wheel\" \"Parts list\" \"_blank\" link \"#id(hub)\" "
      "\"\" \"\" link \"x.html\" \"\" \"\" shape 1 0,0 50,50 shape 2 10,10 20,10 10,15 shape 3 0,0 5,0 5,5 shape 4 "
      "0,0 1,2 3,2 4,0 5,-2 7,-2 8,0 view -10,-10 60,60",
      "polyline", "end structure", "end"}},
    {"ALayerAroundGroups",
     R"({"group": {"id": "L1", "type": "layer", "layerName": "Standard layer", "layerDescription": "All parts",
                   "visibility": "off", "objects": [
        {"group": {"id": "hot001", "name": "1", "objects": [{"group": {"id": "n", "type": "grnode"}}]}},
        {"group": {"id": "p", "type": "para", "content": "Note", "objects": [
          {"group": {"id": "s", "type": "subpara", "content": "part"}}]}}]}})",
     {"begin \"L1\" type 2 name - screentip - layerName \"Standard layer\" layerDescription \"All parts\" content - "
      "visibility 2 interactivity 0",
      "begin \"hot001\" type 1 name \"1\" screentip - layerName - layerDescription - content - visibility 0 "
      "interactivity 0",
      std::string("begin \"n\" type 5") + kUnstated, "end structure", "end structure",
      "begin \"p\" type 3 name - screentip - layerName - layerDescription - content \"Note\" visibility 0 "
      "interactivity 0",
      "begin \"s\" type 4 name - screentip - layerName - layerDescription - content \"part\" visibility 0 "
      "interactivity 0",
      "end structure", "end structure", "end structure", "end"}},
    {"ObjectsInTheirOrder",
     R"({"circle": {"centre": [5, 5], "radius": 1}},
        {"group": {"id": "a", "objects": [
          {"rectangle": {"corners": [[0, 0], [1, 1]]}},
          {"group": {"id": "b", "objects": [{"polygon": {"points": [[0, 0], [1, 0], [1, 1]]}}]}},
          {"text": {"position": [0, 0], "string": "x"}}]}},
        {"group": {"id": "c", "objects": []}},
        {"end": {"alt": true}})",
     {"circle", std::string("begin \"a\" type 1") + kUnstated, "rectangle",
      std::string("begin \"b\" type 1") + kUnstated, "polygon", "end structure", "text", "end structure",
      std::string("begin \"c\" type 1") + kUnstated, "end structure", "end"}},
};

INSTANTIATE_TEST_SUITE_P(Scenes, SceneGroupRecords, testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Style objects inside a group carry their state out of it, as everywhere.
TEST(SceneGroups, StylesCarryThroughGroups) {
    // The group turns into three records, the begin, the line style and the end, so the second
    // line style is record 3. It sets only the colour, and its width of 7 comes from the style
    // inside the group.
    const auto scene = parse(sceneWith(R"({"group": {"id": "a", "objects": [{"line-style": {"width": 7}}]}},
                                          {"line-style": {"colour": 3}})"));
    EXPECT_EQ(scene->objects[3].record.params.line.width, 7);
    EXPECT_EQ(scene->objects[3].record.params.line.colour.bytes[0], 3);
}

TEST(SceneGroups, LabelsNameThePlaceInsideGroups) {
    // Labels count places in the JSON lists, not records: the rectangle is record 2 but
    // objects[1].group.objects[0]. The begin and the end of a group share one place, which is why
    // the end is labelled "the end of".
    const auto scene = parse(sceneWith(R"({"circle": {"centre": [5, 5], "radius": 1}},
        {"group": {"id": "a", "objects": [
          {"rectangle": {"corners": [[0, 0], [1, 1]]}},
          {"group": {"id": "b", "objects": [{"polyline": {"points": [[0, 0], [1, 1]]}}]}}]}})"));
    std::vector<std::string> labels;
    for (const cgmscene::SceneObject& object : scene->objects) labels.push_back(object.label());
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "objects[0] (circle)",
                          "objects[1] (group)",
                          "objects[1].group.objects[0] (rectangle)",
                          "objects[1].group.objects[1] (group)",
                          "objects[1].group.objects[1].group.objects[0] (polyline)",
                          "the end of objects[1].group.objects[1] (group)",
                          "the end of objects[1] (group)",
                          "the end object added after the last",
                      }));
}

TEST(SceneGroups, WarningsNameThePlaceInsideGroups) {
    const auto scene = parse(sceneWith(R"({"group": {"id": "a", "objects": [{"polyline": {"points": [[0, 0]]}}]}})"));
    // Warnings do not stop the parse and, unlike mistakes, carry no file name in front.
    EXPECT_EQ(scene->warnings,
              std::vector<std::string>{"objects[0].group.objects[0].polyline: a line of fewer than two points draws "
                                       "nothing"});
}

// The real plug-in, refusing every polyline.
int refusePolylines(CgmTarget* target, DrawObject* object) {
    // Answers 0, the sign of failure, without passing the polyline on. The other objects go to the
    // plug-in, so the target is in its normal state when the refusal comes.
    return object->type == OBJ_POLYLINE ? 0 : putCGMobject(target, object);
}

TEST(SceneGroups, AFailedObjectIsNamedByItsPlace) {
    const auto scene = parse(sceneWith(R"({"group": {"id": "a", "objects": [
        {"circle": {"centre": [5, 5], "radius": 1}}, {"polyline": {"points": [[0, 0], [1, 1]]}}]}})"));
    cgmhost::ReferenceHost host;
    cgmhost::MemorySink sink;
    const cgmscene::ConversionResult result =
        cgmscene::convertScene(*scene, {startTrgCGM, refusePolylines, shutDownCGMtrg}, host, &sink.sink);
    EXPECT_FALSE(result.done);
    // The begin and the circle were written before, so the failure comes in the middle of an open
    // group. The message gives the polyline's place in the JSON, not its record number, which is
    // 2.
    EXPECT_EQ(result.failure, "objects[0].group.objects[1] (polyline): the plug-in could not write this object");
}

// ---- mistakes -------------------------------------------------------------------

struct MistakeCase {
    const char* name;
    std::string objects;
    // Without the "test.json: " in front, which the test adds.
    std::string message;
};

class SceneGroupMistake : public testing::TestWithParam<MistakeCase> {};

TEST_P(SceneGroupMistake, SaysWhatAndWhere) {
    // The whole list is compared, so each case must hold exactly one mistake: a second message
    // caused by the same input would fail it. Keep the rest of a new case valid.
    EXPECT_EQ(mistakesOf(sceneWith(GetParam().objects)), std::vector<std::string>{"test.json: " + GetParam().message});
}

// n groups, each inside the one before.
std::string nestedGroups(int n) {
    // For n = 2 this gives g0 holding g1, whose own list of objects is empty. The ids differ so
    // that a deep nest is not refused for a repeated id instead of its depth.
    std::string text;
    for (int i = 0; i < n; ++i) text += R"({"group": {"id": "g)" + std::to_string(i) + R"(", "objects": [)";
    for (int i = 0; i < n; ++i) text += "]}}";
    return text;
}

// The place of the object that lies inside depth groups: 0 gives objects[0], and 1 gives
// objects[0].group.objects[0].
std::string nestedPath(int depth) {
    std::string path = "objects[0]";
    for (int i = 0; i < depth; ++i) path += ".group.objects[0]";
    return path;
}

// Several cases sit just past a limit: an id of 255 bytes where 254 are allowed, the 33rd open
// group, which nestedPath(32) names, and a bezier of five points between the valid 4 and 7. In a
// place such as polygon[1][0] the first index is the point and the second its coordinate, 0 for x.
// An id is unique in the whole picture, so a repeat is found even when the first stands inside
// another group. A character beyond ASCII is quoted whole, not byte by byte.
const MistakeCase kMistakes[] = {
    {"NestedObjectField",
     R"({"circle": {"centre": [0, 0], "radius": 1}},
        {"group": {"id": "a", "objects": [{"circle": {"centre": [0, 0], "radius": 1}},
                                          {"polyline": {"points": [[0, 0], [1, 1], [2]]}}]}})",
     "objects[1].group.objects[1].polyline.points[2]: expected two integers, found an array of 1"},
    {"DeeplyNestedObjectField", R"({"group": {"id": "a", "objects": [{"group": {"id": "b", "objects": [
        {"circle": {"centre": [0, 0]}}]}}]}})",
     "objects[0].group.objects[0].group.objects[0].circle: missing field \"radius\""},
    {"MissingId", R"({"group": {"objects": []}})", "objects[0].group: missing field \"id\""},
    {"IdNotAString", R"({"group": {"id": 7}})", "objects[0].group.id: expected a string, found the number 7"},
    {"EmptyId", R"({"group": {"id": ""}})",
     "objects[0].group.id: an empty id; a group's id names it in links (file.cgm#id)"},
    {"IdStartingWithADigit", R"({"group": {"id": "3d"}})",
     "objects[0].group.id: \"3d\" does not start with a letter or \"_\", as an id must"},
    {"IdStartingWithAHyphen", R"({"group": {"id": "-a"}})",
     "objects[0].group.id: \"-a\" does not start with a letter or \"_\", as an id must"},
    {"IdWithADot", R"({"group": {"id": "wheel.hub"}})",
     "objects[0].group.id: \"wheel.hub\" holds \".\"; an id holds only letters, digits, \"_\" and \"-\", which a link "
     "to it carries as they are"},
    {"IdWithASpace", R"({"group": {"id": "a b"}})",
     "objects[0].group.id: \"a b\" holds \" \"; an id holds only letters, digits, \"_\" and \"-\", which a link to "
     "it carries as they are"},
    {"IdBeyondAscii", R"({"group": {"id": "Rädchen"}})",
     "objects[0].group.id: \"Rädchen\" holds \"ä\"; an id holds only letters, digits, \"_\" and \"-\", which a link "
     "to it carries as they are"},
    {"IdTooLong", R"({"group": {"id": ")" + std::string(255, 'i') + R"("}})",
     "objects[0].group.id: is 255 bytes long; an id holds at most 254"},
    {"IdUsedTwice",
     R"({"group": {"id": "a", "objects": [{"circle": {"centre": [0, 0], "radius": 1}}, {"group": {"id": "b"}}]}},
        {"group": {"id": "b"}})",
     "objects[1].group.id: \"b\" is already the id of objects[0].group.objects[1] (group); an id names one group of "
     "the picture"},
    {"UnknownType", R"({"group": {"id": "a", "type": "hotspot"}})",
     "objects[0].group.type: unknown group type \"hotspot\"; expected one of grobject, layer, para, subpara, grnode"},
    {"TypeCode", R"({"group": {"id": "a", "type": 1}})",
     "objects[0].group.type: expected a group type (grobject, layer, para, subpara, grnode), found the number 1"},
    {"UnknownField", R"({"group": {"id": "a", "title": "x"}})",
     "objects[0].group: unknown field \"title\"; expected one of id, type, name, screentip, links, region, "
     "viewContext, visibility, interactivity, layerName, layerDescription, content, objects"},
    {"EndInAGroup", R"({"group": {"id": "a", "objects": [{"end": {}}]}})",
     "objects[0].group.objects[0]: an end object cannot stand in a group; the picture ends after the last top-level "
     "object"},
    {"ObjectsNotAList", R"({"group": {"id": "a", "objects": {}}})",
     "objects[0].group.objects: expected an array, found an object"},
    // The content model.
    {"LayerInAGrobject", R"({"group": {"id": "a", "objects": [{"group": {"id": "b", "type": "layer"}}]}})",
     "objects[0].group.objects[0].group: a layer cannot stand in a grobject; a layer stands only at the top"},
    {"LayerInALayer",
     R"({"group": {"id": "a", "type": "layer", "objects": [{"group": {"id": "b", "type": "layer"}}]}})",
     "objects[0].group.objects[0].group: a layer cannot stand in a layer; a layer stands only at the top"},
    {"SubparaAtTheTop", R"({"group": {"id": "a", "type": "subpara"}})",
     "objects[0].group: a subpara cannot stand at the top; a subpara stands only in a para"},
    {"SubparaInAGrobject", R"({"group": {"id": "a", "objects": [{"group": {"id": "b", "type": "subpara"}}]}})",
     "objects[0].group.objects[0].group: a subpara cannot stand in a grobject; a subpara stands only in a para"},
    {"ParaInASubpara", R"({"group": {"id": "a", "type": "para", "objects": [{"group": {"id": "b", "type": "subpara",
        "objects": [{"group": {"id": "c", "type": "para"}}]}}]}})",
     "objects[0].group.objects[0].group.objects[0].group: a para cannot stand in a subpara; a para stands at the top, "
     "in a layer or in a grobject"},
    {"ParaInAGrnode",
     R"({"group": {"id": "a", "type": "grnode", "objects": [{"group": {"id": "b", "type": "para"}}]}})",
     "objects[0].group.objects[0].group: a para cannot stand in a grnode; a para stands at the top, in a layer or in "
     "a grobject"},
    {"GrobjectInAPara", R"({"group": {"id": "a", "type": "para", "objects": [{"group": {"id": "b"}}]}})",
     "objects[0].group.objects[0].group: a grobject cannot stand in a para; a grobject stands at the top, in a layer, "
     "a grobject or a grnode"},
    {"GrnodeInASubpara", R"({"group": {"id": "a", "type": "para", "objects": [{"group": {"id": "b", "type": "subpara",
        "objects": [{"group": {"id": "c", "type": "grnode"}}]}}]}})",
     "objects[0].group.objects[0].group.objects[0].group: a grnode cannot stand in a subpara; a grnode stands at the "
     "top, in a layer, a grobject or a grnode"},
    {"ThirtyThreeOpen", nestedGroups(33),
     nestedPath(32) + ".group: a grobject inside 32 open groups; at most 32 groups may be open at once"},
    // Attributes by type.
    {"ContentOfAGrobject", R"({"group": {"id": "a", "content": "x"}})",
     "objects[0].group.content: a grobject carries no content; the attributes of a grobject are name, screentip, "
     "links, region, viewContext, visibility and interactivity"},
    {"LayerNameOfAPara", R"({"group": {"id": "a", "type": "para", "layerName": "x"}})",
     "objects[0].group.layerName: a para carries no layerName; the attributes of a para are name, screentip, links, "
     "region, viewContext, visibility, interactivity and content"},
    {"NameOfALayer", R"({"group": {"id": "a", "type": "layer", "name": "x"}})",
     "objects[0].group.name: a layer carries no name; the attributes of a layer are visibility, interactivity, "
     "layerName and layerDescription"},
    {"LinksOfALayer", R"({"group": {"id": "a", "type": "layer", "links": []}})",
     "objects[0].group.links: a layer carries no links; the attributes of a layer are visibility, interactivity, "
     "layerName and layerDescription"},
    {"ScreentipOfAGrnode", R"({"group": {"id": "a", "type": "grnode", "screentip": "x"}})",
     "objects[0].group.screentip: a grnode carries no screentip; a grnode carries only its id and objects"},
    // Values.
    {"UnknownState", R"({"group": {"id": "a", "visibility": "yes"}})",
     "objects[0].group.visibility: unknown state \"yes\"; expected one of on, off"},
    {"StateAsAFlag", R"({"group": {"id": "a", "interactivity": true}})",
     "objects[0].group.interactivity: expected a state (on, off), found true"},
    {"NotLatin1", R"({"group": {"id": "a", "screentip": "5 €"}})",
     "objects[0].group.screentip: \"€\" (U+20AC) is not in ISO 8859-1 (Latin-1), the character set of the metafile"},
    {"LinkWithoutUri", R"({"group": {"id": "a", "links": [{"title": "x"}]}})",
     "objects[0].group.links[0]: missing field \"uri\""},
    {"LinkUnknownField", R"({"group": {"id": "a", "links": [{"uri": "x", "target": "_blank"}]}})",
     "objects[0].group.links[0]: unknown field \"target\"; expected one of uri, title, behaviour"},
    {"LinkNumber", R"({"group": {"id": "a", "links": [3]}})",
     "objects[0].group.links[0]: expected a URI or {\"uri\": ..., \"title\": ..., \"behaviour\": ...}, found the "
     "number 3"},
    {"ViewContextOfThree", R"({"group": {"id": "a", "viewContext": [0, 0, 1]}})",
     "objects[0].group.viewContext: expected four integers [x1, y1, x2, y2]"},
    // Region shapes.
    {"RectangleOfOnePoint", R"({"group": {"id": "a", "region": [{"rectangle": [[0, 0]]}]}})",
     "objects[0].group.region[0].rectangle: a rectangle region is two corners [[x1, y1], [x2, y2]], found 1 point"},
    {"RectangleOfThreePoints", R"({"group": {"id": "a", "region": [{"rectangle": [[0, 0], [1, 1], [2, 2]]}]}})",
     "objects[0].group.region[0].rectangle: a rectangle region is two corners [[x1, y1], [x2, y2]], found 3 points"},
    {"EllipseWithoutCd2", R"({"group": {"id": "a", "region": [{"ellipse": {"centre": [0, 0], "cd1": [1, 0]}}]}})",
     "objects[0].group.region[0].ellipse: missing field \"cd2\""},
    {"PolygonOfTwoPoints",
     R"({"group": {"id": "a", "region": [{"rectangle": [[0, 0], [1, 1]]}, {"polygon": [[0, 0], [1, 1]]}]}})",
     "objects[0].group.region[1].polygon: a polygon region is at least three points, found 2 points"},
    {"BezierOfFivePoints",
     R"({"group": {"id": "a", "region": [{"bezier": [[0, 0], [1, 1], [2, 2], [3, 3], [4, 4]]}]}})",
     "objects[0].group.region[0].bezier: a bezier region is a start point and three points for each curve (4, 7, "
     "10 ... points), found 5 points"},
    {"UnknownShape", R"({"group": {"id": "a", "region": [{"circle": [[0, 0], [1, 1]]}]}})",
     "objects[0].group.region[0]: unknown region shape \"circle\"; expected one of rectangle, ellipse, polygon, "
     "bezier"},
    {"TwoShapesInOne", R"({"group": {"id": "a", "region": [{"rectangle": [[0, 0], [1, 1]], "polygon": []}]}})",
     "objects[0].group.region[0]: expected one key naming the region shape (rectangle, ellipse, polygon, bezier)"},
    {"ShapeNotAnObject", R"({"group": {"id": "a", "region": [[[0, 0], [1, 1]]]}})",
     "objects[0].group.region[0]: expected an object such as {\"polygon\": [[x, y], ...]}, found an array of 2"},
    {"TooLongToBegin",
     R"({"group": {"id": "a", "content": "c", "type": "para", "name": ")" + std::string(20000, 'n') + R"("}})",
     "objects[0].group: the group's id and attributes take 20054 bytes in the metafile, more than the 20000 a group "
     "may begin with"},
    {"RegionPointOutOfRange", R"({"group": {"id": "a", "region": [{"polygon": [[0, 0], [40000, 0], [0, 1]]}]}})",
     "objects[0].group.region[0].polygon[1][0]: 40000 is outside -32768..32767, the range of a region's "
     "coordinates in the metafile"},
};

// The name field becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, SceneGroupMistake, testing::ValuesIn(kMistakes),
                         [](const auto& info) { return std::string(info.param.name); });

// The plug-in writes region coordinates in 16 bits and refuses wider ones;
// the view context follows --wrap like every other coordinate.
TEST(SceneGroups, WrapLeavesRegionCoordinatesRefused) {
    cgmscene::ReadOptions wrap;
    wrap.wrap = true;
    // The same 40000 is refused in a region even with wrap set, because the plug-in itself would
    // refuse it; wrapping it here would only move the failure to the conversion.
    EXPECT_EQ(mistakesOf(sceneWith(R"({"group": {"id": "a", "region": [{"rectangle": [[0, 0], [1, 40000]]}]}})"), wrap),
              std::vector<std::string>{"test.json: objects[0].group.region[0].rectangle[1][1]: 40000 is outside "
                                       "-32768..32767, the range of a region's coordinates in the metafile"});
    // In the view context wrap lets it through, and the low 16 bits of 40000 read as a signed
    // number are -25536.
    EXPECT_EQ(mistakesOf(sceneWith(R"({"group": {"id": "a", "viewContext": [0, 0, 1, 40000]}})"), wrap),
              std::vector<std::string>{});
}

TEST(SceneGroups, EveryMistakeOfAGroupAndItsObjectsIsReported) {
    // The reader does not stop at the first mistake. After the bad id it still reads the group's
    // objects, and it reads on inside the misplaced layer to find the end object there. The
    // refused layer also keeps its claim on the id "b", which is why the last group is reported as
    // a repeat. The messages come in the order of the text.
    EXPECT_EQ(mistakesOf(sceneWith(R"({"group": {"id": "1a", "objects": [
                {"circle": {"centre": [0, 0]}},
                {"group": {"id": "b", "type": "layer", "objects": [{"end": {}}]}}]}},
              {"group": {"id": "b"}})")),
              (std::vector<std::string>{
                  "test.json: objects[0].group.id: \"1a\" does not start with a letter or \"_\", as an id must",
                  "test.json: objects[0].group.objects[0].circle: missing field \"radius\"",
                  "test.json: objects[0].group.objects[1].group: a layer cannot stand in a grobject; a layer stands "
                  "only at the top",
                  "test.json: objects[0].group.objects[1].group.objects[0]: an end object cannot stand in a group; "
                  "the picture ends after the last top-level object",
                  "test.json: objects[1].group.id: \"b\" is already the id of objects[0].group.objects[1] (group); "
                  "an id names one group of the picture",
              }));
}

// ---- agreement with the plug-in ----------------------------------------------------

const cgmscene::EntryPoints kLinkedPlugin{startTrgCGM, putCGMobject, shutDownCGMtrg};

// True when the plug-in wrote the whole scene in the WebCGM profile. A refusal of one object is
// enough for false, so a scene given to it should differ from a valid one only in the point being
// tested.
bool webCgmWrites(const Scene& scene) {
    cgmhost::ReferenceHost host;
    host.profile = CGM_PROFILE_WEBCGM;
    cgmhost::MemorySink sink;
    return cgmscene::convertScene(scene, kLinkedPlugin, host, &sink.sink).done;
}

// Warnings do not count against a scene; only mistakes do.
bool readerTakes(const std::string& text) { return mistakesOf(text).empty(); }

// In the order of the type codes, so the name for code t is kTypes[t - 1]. The loops below count
// from 1 to 5 and rely on this order.
const char* const kTypes[] = {"grobject", "layer", "para", "subpara", "grnode"};

// Sets the types of the scene's structures, in record order.
void retype(Scene& scene, std::initializer_list<int32_t> types) {
    // The iterator moves on by one at each begin, with no check against the end of the list, so
    // the caller must give at least as many types as the scene has groups.
    auto type = types.begin();
    for (cgmscene::SceneObject& object : scene.objects)
        if (object.record.header.type == OBJ_BEGIN_STRUCTURE) object.record.params.structure.structureType = *type++;
}

// Every type at the top and in a group of every type: the reader takes what
// the plug-in writes, the plug-in seeing the types the reader would have set.
TEST(SceneGroupsAndThePlugin, AgreeOnWhereEachTypeStands) {
    for (int32_t child = 1; child <= 5; ++child) {
        const std::string type = kTypes[child - 1];
        // Parsed without a type, so it is a grobject and is accepted at the top; retype() then
        // puts in the type under test, which the reader might have refused.
        auto atTop = parse(sceneWith(R"({"group": {"id": "c"}})"));
        retype(*atTop, {child});
        // Only the agreement is checked here. Which places are allowed is fixed by the mistake
        // cases above.
        EXPECT_EQ(readerTakes(sceneWith(R"({"group": {"id": "c", "type": ")" + type + R"("}})")), webCgmWrites(*atTop))
            << type << " at the top";
        for (int32_t parent = 1; parent <= 5; ++parent) {
            const std::string outer = kTypes[parent - 1];
            // A grobject inside a grobject is a nesting the reader accepts. The types are then set
            // parent first, since the parent's begin is the first record.
            auto nested = parse(sceneWith(R"({"group": {"id": "p", "objects": [{"group": {"id": "c"}}]}})"));
            retype(*nested, {parent, child});
            EXPECT_EQ(readerTakes(sceneWith(R"({"group": {"id": "p", "type": ")" + outer +
                                            R"(", "objects": [{"group": {"id": "c", "type": ")" + type + R"("}}]}})")),
                      webCgmWrites(*nested))
                << type << " in a " << outer;
        }
    }
}

struct AttributeCase {
    const char* field;
    // JSON text, pasted in as it stands, so strings bring their own quotes.
    const char* value;
    const char* carrier;  // a type that carries it
};

// The carrier must be a type for which the reader accepts the attribute, or the parse that
// prepares the plug-in's scene would throw. A para does for all but the two layer attributes,
// which need a layer.
const AttributeCase kAttributes[] = {
    {"name", R"("n")", "para"},
    {"screentip", R"("s")", "para"},
    {"links", R"(["x.html"])", "para"},
    {"region", R"([{"rectangle": [[0, 0], [1, 1]]}])", "para"},
    {"viewContext", "[0, 0, 1, 1]", "para"},
    {"visibility", R"("on")", "para"},
    {"interactivity", R"("off")", "para"},
    {"content", R"("c")", "para"},
    {"layerName", R"("l")", "layer"},
    {"layerDescription", R"("d")", "layer"},
};

TEST(SceneGroupsAndThePlugin, AgreeOnTheAttributesOfEachType) {
    for (const AttributeCase& attribute : kAttributes) {
        // Begins with a comma because it follows the type: the name attribute gives , \"name\":
        // \"n\".
        const std::string field = std::string(R"(, ")") + attribute.field + R"(": )" + attribute.value;
        for (int32_t t = 1; t <= 5; ++t) {
            // The attribute is read under a type that carries it, and only then is the type
            // changed. The plug-in thus gets the attribute in a structure of type t, even where
            // the reader would have refused the pair.
            auto carried = parse(
                sceneWith(R"({"group": {"id": "a", "type": ")" + std::string(attribute.carrier) + "\"" + field + "}}"));
            retype(*carried, {t});
            EXPECT_EQ(readerTakes(sceneWith(R"({"group": {"id": "a", "type": ")" + std::string(kTypes[t - 1]) + "\"" +
                                            field + "}}")),
                      webCgmWrites(*carried))
                << kTypes[t - 1] << " with " << attribute.field;
        }
    }
}

// Scenes of structures as the reader would lay them out, made without the
// reader, so that the plug-in sees structures the reader refuses: one after
// the other, or each inside the one before.
std::unique_ptr<Scene> sceneOf(const std::vector<cgmscene::StructureSpec>& specs, bool nested = false) {
    auto scene = std::make_unique<Scene>();
    // There is no JSON to supply the names and the frame, so they are filled in here.
    scene->picture.metafileName = scene->picture.pictureName = "picture";
    scene->picture.frame = {0, 0, 100, 100};
    for (const cgmscene::StructureSpec& spec : specs) {
        ObjectRecord begin = cgmscene::makeRecord(OBJ_BEGIN_STRUCTURE);
        // The record's pointers must outlast specs: the overload for a single spec passes a
        // temporary vector that is gone before the scene is converted. The scene therefore keeps
        // the data, and the record refers to the scene's copy.
        begin.params.structure = scene->keepStructure(spec);
        scene->objects.push_back({begin, 0, "group"});
        // Side by side, each begin is followed at once by its end. Nested, the ends are left to
        // the loop below, so all the structures are open together after the last begin.
        if (!nested) scene->objects.push_back({cgmscene::makeRecord(OBJ_END_STRUCTURE), 0, "group"});
    }
    // Runs only for a nested scene and adds one end for each spec. Two specs give begin, begin,
    // end, end, where the flat form gives begin, end, begin, end.
    for (size_t i = 0; nested && i < specs.size(); ++i)
        scene->objects.push_back({cgmscene::makeRecord(OBJ_END_STRUCTURE), 0, "group"});
    // The conversion sends the records as they are, so the end object has to be put in by hand, as
    // the last one.
    scene->objects.push_back({cgmscene::makeRecord(OBJ_END), 0, nullptr});
    return scene;
}

std::unique_ptr<Scene> sceneOf(const cgmscene::StructureSpec& spec) {
    return sceneOf(std::vector<cgmscene::StructureSpec>{spec});
}

// Leaves the other fields at their defaults, so that the id is the only thing the plug-in can
// object to.
cgmscene::StructureSpec withId(std::string id) {
    cgmscene::StructureSpec spec;
    spec.id = std::move(id);
    return spec;
}

TEST(SceneGroupsAndThePlugin, AgreeOnHowManyMayBeOpen) {
    // The depths lie just below, at and just above the limit of 32.
    for (const int open : {31, 32, 33}) {
        std::vector<cgmscene::StructureSpec> specs;
        for (int i = 0; i < open; ++i) specs.push_back(withId("g" + std::to_string(i)));
        EXPECT_EQ(readerTakes(sceneWith(nestedGroups(open))), webCgmWrites(*sceneOf(specs, true))) << open;
    }
    // Equal answers could also mean that both sides take any depth, so this pins down that 33 is
    // refused.
    EXPECT_FALSE(readerTakes(sceneWith(nestedGroups(33))));
}

TEST(SceneGroupsAndThePlugin, AgreeOnIds) {
    // Holds ids of both sorts: plain ones, ones with a wrong first character, ones with characters
    // that have a meaning in a link, the empty one, and the lengths 254 and 255 on either side of
    // the limit.
    const std::string ids[] = {
        "a",
        "_",
        "Z9",
        "wheel-hub_2",
        "3d",
        "-a",
        "a.b",
        "a b",
        "a(b)",
        "a#b",
        "a,b",
        "a%b",
        "a/b",
        "Rädchen",
        "a\t",
        "",
        "é",
        std::string(254, 'i'),
        std::string(255, 'i'),
    };
    for (const std::string& id : ids) {
        // dump() adds the quotes and escapes characters such as the tab, so the reader fails on
        // the id and not on broken JSON. The plug-in gets the bytes of the string directly.
        EXPECT_EQ(readerTakes(sceneWith(R"({"group": {"id": )" + nlohmann::json(id).dump() + "}}")),
                  webCgmWrites(*sceneOf(withId(id))))
            << "\"" << id << "\"";
    }
    // A repeated id must be refused both beside the first group and inside it. Each side is
    // checked for false, because the two agreeing to accept it would be wrong as well.
    for (const bool nested : {false, true}) {
        const std::string twice = nested ? R"({"group": {"id": "a", "objects": [{"group": {"id": "a"}}]}})"
                                         : R"({"group": {"id": "a"}}, {"group": {"id": "a"}})";
        EXPECT_FALSE(readerTakes(sceneWith(twice)));
        EXPECT_FALSE(webCgmWrites(*sceneOf({withId("a"), withId("a")}, nested)));
    }
}

TEST(SceneGroupsAndThePlugin, AgreeOnThePointsOfEachShape) {
    // The ellipse is left out: its JSON names three points by key, so there is no list whose
    // length could vary.
    for (const char* shape : {"rectangle", "polygon", "bezier"}) {
        // Up to 11 points cover the bezier lengths 4, 7 and 10 with a refused length on either
        // side, as well as the two corners of a rectangle and the polygon's minimum of three.
        for (size_t n = 0; n <= 11; ++n) {
            cgmscene::StructureSpec spec = withId("a");
            // The result of the lookup is used without a check, so the names in the list above
            // must be known region shapes.
            spec.region = {{*cgmscene::lookUp(cgmscene::kRegionShapes, shape), {}}};
            std::string points;
            for (size_t i = 0; i < n; ++i) {
                // Point i is (i, i * i), so three points give 0,0 1,1 and 2,4. The spec and the
                // JSON text are built in the same loop and hold the same points.
                spec.region[0].points.push_back({static_cast<int32_t>(i), static_cast<int32_t>(i * i)});
                points += (i == 0 ? "[" : ", [") + std::to_string(i) + ", " + std::to_string(i * i) + "]";
            }
            const std::string text =
                R"({"group": {"id": "a", "region": [{")" + std::string(shape) + R"(": [)" + points + "]}]}}";
            EXPECT_EQ(readerTakes(sceneWith(text)), webCgmWrites(*sceneOf(spec))) << shape << " of " << n;
        }
    }
}

struct SizeCase {
    const char* what;
    // The last size is not tried itself. The range has to contain sizes on both sides of the
    // limit, or the test fails.
    size_t first, last;  // a range of sizes across the most a group may begin with
    // Must put the same attribute of size n into both arguments: the spec goes to the plug-in and
    // the fields to the reader, and a difference between them would look like a disagreement.
    void (*make)(size_t n, cgmscene::StructureSpec& spec, std::string& fields);
};

// The sizes are close to 20000 bytes but stay below it, as the id and the bytes around each
// attribute count too. For the link, 19600 bytes of URI and 300 of title already make 19900. For
// the polygon, a point takes two coordinates of 16 bits, so 4970 points make 19880 bytes.
const SizeCase kSizes[] = {
    {"a screentip", 19900, 20000,
     [](size_t n, cgmscene::StructureSpec& spec, std::string& fields) {
         spec.screentip = std::string(n, 's');
         fields = R"("screentip": ")" + *spec.screentip + '"';
     }},
    {"a link", 19600, 19700,
     [](size_t n, cgmscene::StructureSpec& spec, std::string& fields) {
         spec.links = {{std::string(n, 'u'), std::string(300, 't'), "_blank"}};
         fields = R"("links": [{"uri": ")" + spec.links[0].destination + R"(", "title": ")" + spec.links[0].title +
                  R"(", "behaviour": "_blank"}])";
     }},
    {"a polygon", 4970, 5000,
     [](size_t n, cgmscene::StructureSpec& spec, std::string& fields) {
         spec.region = {{CGM_REGION_POLYGON, {}}};
         fields = R"("region": [{"polygon": [)";
         for (size_t i = 0; i < n; ++i) {
             // Rows of a hundred points: number 4969 is (69, 49). This keeps the coordinates well
             // inside 16 bits, so only the size can be refused.
             const CgmPoint point{static_cast<int32_t>(i % 100), static_cast<int32_t>(i / 100)};
             spec.region[0].points.push_back(point);
             fields += (i == 0 ? "[" : ", [") + std::to_string(point.x) + ", " + std::to_string(point.y) + "]";
         }
         fields += "]}]";
     }},
};

TEST(SceneGroupsAndThePlugin, AgreeOnTheBytesAGroupMayBeginWith) {
    for (const SizeCase& size : kSizes) {
        // Remember whether the range produced at least one scene of each sort.
        bool taken = false, refused = false;
        // Each size is tried, one byte or point at a time, so the two sides must change their
        // answer at exactly the same size.
        for (size_t n = size.first; n < size.last; ++n) {
            cgmscene::StructureSpec spec;
            spec.id = "a";
            std::string fields;
            size.make(n, spec, fields);
            const bool reader = readerTakes(sceneWith(R"({"group": {"id": "a", )" + fields + "}}"));
            EXPECT_EQ(reader, webCgmWrites(*sceneOf(spec))) << size.what << " of " << n;
            (reader ? taken : refused) = true;
        }
        // Without this, a changed limit could leave the whole range on one side, and the
        // comparison above would pass without having tested the boundary.
        EXPECT_TRUE(taken && refused) << size.what << ": the sizes do not reach across the limit";
    }
}

// ---- the other profiles --------------------------------------------------------------

// The scene without its groups: their objects in their place.
nlohmann::json flattened(const nlohmann::json& objects) {
    // A circle, a group holding a rectangle, and a text come out as circle, rectangle, text.
    // Groups inside groups are resolved by the recursion, so no group is left at any depth.
    nlohmann::json out = nlohmann::json::array();
    for (const nlohmann::json& object : objects) {
        if (!object.contains("group")) {
            out.push_back(object);
            continue;
        }
        // A group without an objects field has nothing to leave in its place and simply
        // disappears.
        if (!object["group"].contains("objects")) continue;
        for (const nlohmann::json& inner : flattened(object["group"]["objects"])) out.push_back(inner);
    }
    return out;
}

// The check on done matters to the callers, which compare two outputs: two conversions that failed
// early could otherwise return equal bytes.
std::vector<uint8_t> convertIn(const Scene& scene, int32_t profile) {
    cgmhost::ReferenceHost host;
    host.profile = profile;
    cgmhost::MemorySink sink;
    EXPECT_TRUE(cgmscene::convertScene(scene, kLinkedPlugin, host, &sink.sink).done);
    return sink.bytes;
}

TEST(SceneGroups, WriteNothingInTheOtherProfiles) {
    const std::filesystem::path path = std::filesystem::path(CGMTARGET_SOURCE_DIR) / "examples" / "hotspots.json";
    const auto grouped = cgmscene::loadScene(path.string(), {});
    nlohmann::json scene = nlohmann::json::parse(cgmtest::readTestFile(path));
    // Taking the groups away changes nothing else in the scene, because a style set inside a group
    // stays in force after it. The drawing records are therefore the same in both scenes.
    scene["objects"] = flattened(scene["objects"]);
    // Given the folder of the example as its base, since the scene is now parsed from text and not
    // loaded from its file.
    const auto flat = cgmscene::parseScene(scene.dump(), "hotspots.json", path.parent_path().string(), {});
    for (const int32_t profile : {CGM_PROFILE_EXACT, CGM_PROFILE_INTERCHANGE})
        EXPECT_EQ(convertIn(*grouped, profile), convertIn(*flat, profile)) << "profile " << profile;
    // The structures do reach the file in WebCGM. If they did not, the equal bytes above would say
    // nothing about the profiles.
    EXPECT_NE(convertIn(*grouped, CGM_PROFILE_WEBCGM), convertIn(*flat, CGM_PROFILE_WEBCGM));
}

}  // namespace
