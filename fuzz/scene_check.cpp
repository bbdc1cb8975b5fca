#include "fuzz/scene_check.h"

#include <memory>
#include <vector>

#include "cgmtarget.h"
#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "reader/validator.h"
#include "scene/scene.h"

namespace cgmfuzz {

namespace {

const cgmscene::EntryPoints kLinkedPlugin{startTrgCGM, putCGMobject, shutDownCGMtrg};

// Files a scene names (font maps, PNG images) are looked for in a folder
// that does not exist, so that inputs do not depend on the machine.
constexpr const char* kNoFolder = "/nonexistent-scene-folder";

}  // namespace

std::string checkScene(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<cgmscene::Scene> scene;
    try {
        scene = cgmscene::parseScene(text, "fuzz.json", kNoFolder, {});
    } catch (const cgmscene::SceneError&) {
        return "";
    }
    cgmhost::ReferenceHost host;
    cgmhost::MemorySink sink;
    const cgmscene::ConversionResult result = cgmscene::convertScene(*scene, kLinkedPlugin, host, &sink.sink);
    if (!result.done) return "";
    const std::vector<cgmread::Problem> problems = cgmread::validate(sink.bytes);
    if (problems.empty()) return "";
    return "the metafile has " + std::to_string(problems.size()) + " problems; the first at offset " +
           std::to_string(problems[0].offset) + ": " + problems[0].message;
}

}  // namespace cgmfuzz
