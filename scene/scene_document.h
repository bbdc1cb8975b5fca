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

// How deep arrays and objects may nest in a scene; a scene needs a handful.
constexpr size_t kMaxSceneNesting = 256;

// Throws SceneError with "source:line:col: invalid JSON: ...",
// "source: path: the field \"key\" is given twice" or "source: path: arrays
// and objects nested deeper than 256 levels".
Json parseSceneDocument(std::string_view text, const std::string& source);

}  // namespace cgmscene
