// Readable names for the host's numeric codes. A scene may give either the
// name or the number; the tables hold the common codes only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cgmscene {

struct NamedCode {
    const char* name;
    int32_t code;
};

struct Enumeration {
    const char* what;  // "line type", for messages
    std::span<const NamedCode> names;
};

extern const Enumeration kLineTypes;
extern const Enumeration kFillStyles;
extern const Enumeration kMarkerTypes;
extern const Enumeration kHorizontalAlignments;
extern const Enumeration kVerticalAlignments;
extern const Enumeration kTextPaths;
extern const Enumeration kRowOrders;
extern const Enumeration kColourModes;
extern const Enumeration kPictureKinds;
extern const Enumeration kClosures;
extern const Enumeration kArcForms;
extern const Enumeration kFontFamilies;
extern const Enumeration kFontPitches;
extern const Enumeration kCharacterSets;
extern const Enumeration kStructureTypes;   // CGM_STRUCTURE_...
extern const Enumeration kRegionShapes;     // CGM_REGION_...
extern const Enumeration kStructureStates;  // CGM_STATE_ON, CGM_STATE_OFF

// A colour written as "#rrggbb", "#rgb" (each digit doubled) or one of the
// basic colour names of CSS ("red", "navy", "grey" ...); nullopt for other
// text.
std::optional<std::array<uint8_t, 3>> colourFromText(std::string_view text);
// "black, silver, ...", for messages.
std::string colourNames();

std::optional<int32_t> lookUp(const Enumeration& enumeration, std::string_view name);
// The first name of code, or nullptr.
const char* nameOf(const Enumeration& enumeration, int32_t code);
// "solid, dash, dot", for messages.
std::string listNames(const Enumeration& enumeration);

}  // namespace cgmscene
