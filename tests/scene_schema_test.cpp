// The JSON Schema beside the scene format's description names the same
// object types and readable codes as the reader, and the examples keep to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "scene/enumerations.h"
#include "scene/scene.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Holds the JSON Schema to the reader's tables and the example scenes to the schema. Three tests
// collect names from the schema's definitions and compare them with the reader's lists as ordered
// vectors, so a missing, extra or reordered name fails. The fourth walks the examples and looks
// each field up under the definition of its object type. All of them reach the schema through
// schemaDefinitions, which reads it on first use.
json readJson(const fs::path& path) {
    std::ifstream file(path);
    return json::parse(file);
}

const json& schemaDefinitions() {
    // The static is parsed on the first call and kept, so the returned reference stays valid for
    // every test. If the file can't be read or parsed, json::parse throws and the next call tries
    // again.
    static const json schema = readJson(fs::path(CGMTARGET_SOURCE_DIR) / "docs" / "scene.schema.json");
    return schema.at("$defs");
}

TEST(SceneSchema, NamesTheObjectTypesOfTheReader) {
    std::vector<std::string> names;
    // Each alternative under oneOf is recognised by the first key it requires, so the type name
    // has to stay first in that array.
    for (const json& entry : schemaDefinitions().at("object").at("oneOf")) names.push_back(entry.at("required")[0]);
    EXPECT_EQ(names, cgmscene::sceneObjectNames());
}

TEST(SceneSchema, ListsTheReadableCodesOfTheReader) {
    const std::pair<const char*, const cgmscene::Enumeration*> definitions[] = {
        {"lineType", &cgmscene::kLineTypes},
        {"fillStyle", &cgmscene::kFillStyles},
        {"markerType", &cgmscene::kMarkerTypes},
        {"horizontalAlignment", &cgmscene::kHorizontalAlignments},
        {"verticalAlignment", &cgmscene::kVerticalAlignments},
        {"textPath", &cgmscene::kTextPaths},
        {"rowOrder", &cgmscene::kRowOrders},
        {"colourMode", &cgmscene::kColourModes},
        {"pictureKind", &cgmscene::kPictureKinds},
        {"closure", &cgmscene::kClosures},
        {"arcForm", &cgmscene::kArcForms},
        {"fontFamily", &cgmscene::kFontFamilies},
        {"fontPitch", &cgmscene::kFontPitches},
        {"characterSet", &cgmscene::kCharacterSets},
    };
    for (const auto& [definition, enumeration] : definitions) {
        std::vector<std::string> names;
        for (const cgmscene::NamedCode& code : enumeration->names) names.emplace_back(code.name);
        // The names are expected in the first alternative of anyOf; moving them to another
        // position would make this lookup fail.
        EXPECT_EQ(schemaDefinitions().at(definition).at("anyOf")[0].at("enum").get<std::vector<std::string>>(), names)
            << definition;
    }
}

// The group's names are the only ones it takes, not codes beside them.
TEST(SceneSchema, ListsTheGroupNamesOfTheReader) {
    const std::pair<json, const cgmscene::Enumeration*> definitions[] = {
        {schemaDefinitions().at("groupType").at("enum"), &cgmscene::kStructureTypes},
        {schemaDefinitions().at("groupState").at("enum"), &cgmscene::kStructureStates},
    };
    for (const auto& [listed, enumeration] : definitions) {
        std::vector<std::string> names;
        for (const cgmscene::NamedCode& code : enumeration->names) names.emplace_back(code.name);
        EXPECT_EQ(listed.get<std::vector<std::string>>(), names) << enumeration->what;
    }
    std::vector<std::string> shapes;
    for (const json& entry : schemaDefinitions().at("regionShape").at("oneOf"))
        shapes.push_back(entry.at("required")[0]);
    std::vector<std::string> names;
    for (const cgmscene::NamedCode& code : cgmscene::kRegionShapes.names) names.emplace_back(code.name);
    EXPECT_EQ(shapes, names);
}

// The fields of objects, and of the objects inside groups.
void expectKnownFields(const json& objects, const fs::path& path) {
    for (const json& object : objects)
        for (const auto& [type, body] : object.items()) {
            // A comment entry is skipped before the lookup, since at() throws for a type that has
            // no definition.
            if (type == "comment") continue;
            const json& properties = schemaDefinitions().at(type).at("properties");
            for (const auto& [field, value] : body.items())
                EXPECT_TRUE(properties.contains(field)) << path << ": " << type << "." << field;
            // A group's children get the same check, to whatever depth groups are nested.
            if (body.contains("objects")) expectKnownFields(body.at("objects"), path);
        }
}

TEST(SceneSchema, HasEveryFieldTheExamplesUse) {
    for (const auto& entry : fs::directory_iterator(fs::path(CGMTARGET_SOURCE_DIR) / "examples")) {
        // The iterator doesn't enter subdirectories, so only JSON files directly in examples are
        // checked.
        if (entry.path().extension() != ".json") continue;
        expectKnownFields(readJson(entry.path()).at("objects"), entry.path());
    }
}

}  // namespace
