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

// Told of a scene's picture and of each of its objects as soon as the parser
// has it whole, when the picture comes before the objects (as scenes write
// it): each object is read and its JSON dropped before the next is parsed,
// so that a scene costs memory in proportion to what it describes.
class SceneMembers {
public:
    // root holds the whole "picture" member.
    virtual void picture(const Json& root) = 0;
    // object is element index of root's "objects"; it is dropped (replaced
    // by null) when the call returns.
    virtual void object(const Json& root, const Json& object, size_t index) = 0;
    // Forget every member told so far: the text is parsed again.
    virtual void restart() = 0;

protected:
    ~SceneMembers() = default;
};

// Throws SceneError with "source:line:col: invalid JSON: ...",
// "source: path: the field \"key\" is given twice" or "source: path: arrays
// and objects nested deeper than 256 levels".
Json parseSceneDocument(std::string_view text, const std::string& source, SceneMembers* members = nullptr);

}  // namespace cgmscene
