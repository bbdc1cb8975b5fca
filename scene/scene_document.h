// Parses scene text into a JSON document in one linear pass: refuses a key
// given twice in one object (which the parser would otherwise settle
// silently by keeping the last), packs "points" lists of integer pairs
// (see kPackedPointsSubtype) and reports every parse error at its line and
// column.
#pragma once

#include <string>
#include <string_view>

#include "scene/field.h"

namespace cgmscene {

// Throws SceneError with "source:line:col: invalid JSON: ..." or
// "source: path: the field \"key\" is given twice".
Json parseSceneDocument(std::string_view text, const std::string& source);

}  // namespace cgmscene
