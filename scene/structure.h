// An application structure as the tool's hosts describe it (a scene's group,
// a document's link or layer), owning its strings and shapes; the scene
// keeps it and lays it out as the StructureParams of an OBJ_BEGIN_STRUCTURE
// record, whose pointers live as long as the scene.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cgmtarget.h"

namespace cgmscene {

struct LinkSpec {
    std::string destination;
    std::string title;
    std::string behaviour;
};

struct RegionShapeSpec {
    int32_t kind = CGM_REGION_RECTANGLE;  // CGM_REGION_...
    std::vector<CgmPoint> points;
};

struct StructureSpec {
    std::string id;
    int32_t type = CGM_STRUCTURE_GROBJECT;  // CGM_STRUCTURE_...
    // Left out: no such attribute.
    std::optional<std::string> name, screentip, layerName, layerDescription, content;
    int32_t visibility = CGM_STATE_UNSTATED;
    int32_t interactivity = CGM_STATE_UNSTATED;
    std::vector<LinkSpec> links;
    std::vector<RegionShapeSpec> region;
    std::optional<CgmFrame> viewContext;
};

}  // namespace cgmscene
