/*
 * Translates between the words of a scene and the numeric codes of the host and plug-in, and turns
 * colour text into red, green and blue bytes. Each constant table of name and code pairs is
 * wrapped in an Enumeration with a label, and lookUp, nameOf and listNames work on whichever
 * Enumeration they are given. Both searches run from the front and stop at the first match, so
 * table order decides which of several names for one code is given back. Colours have their own
 * table, searched by colourFromText before it tries the hexadecimal forms. Nothing here changes
 * after initialisation, so the functions need no order of calls.
 */
#include "scene/enumerations.h"

#include "cgmtarget.h"

namespace cgmscene {

namespace {

// Host line style codes; the plug-in writes them as the LINE TYPE or EDGE
// TYPE of the same number (6 and codes above it have no name here).
constexpr NamedCode kLineTypeNames[] = {
    {"solid", 1}, {"dash", 2}, {"dot", 3}, {"dash-dot", 4}, {"dash-dot-dot", 5},
};
// Adding or dropping an entry stops the build until the count here is changed too; a wrong code or
// spelling passes unnoticed.
static_assert(std::size(kLineTypeNames) == 5);

// Host fill codes: empty, solid, hollow, solid in the alternative colour and
// the six hatches.
constexpr NamedCode kFillStyleNames[] = {
    {"empty", 0},
    {"solid", 1},
    {"hollow", 2},
    {"solid-alt", 5},
    {"hatch-horizontal", 7},
    {"hatch-vertical", 8},
    {"hatch-positive-slope", 9},
    {"hatch-negative-slope", 10},
    {"hatch-cross", 11},
    {"hatch-diagonal-cross", 12},
};
static_assert(std::size(kFillStyleNames) == 10);

// Host marker codes that become a marker type without a private record.
constexpr NamedCode kMarkerTypeNames[] = {
    {"dot", 16}, {"plus", 2056}, {"cross", 2057}, {"asterisk", 2058}, {"circle", 2064},
};
static_assert(std::size(kMarkerTypeNames) == 5);

// Both spellings are accepted for code 3, but nameOf gives "centre" because it stands first.
constexpr NamedCode kHorizontalAlignmentNames[] = {
    {"normal", 0}, {"left", 1}, {"right", 2}, {"centre", 3}, {"center", 3},
};
static_assert(std::size(kHorizontalAlignmentNames) == 5);

constexpr NamedCode kVerticalAlignmentNames[] = {
    {"normal", 0}, {"top", 1}, {"cap", 2}, {"half", 3}, {"base", 4}, {"bottom", 5},
};
static_assert(std::size(kVerticalAlignmentNames) == 6);

// The codes do not go round in quarter turns: 1 is left, opposite 0, so an angle cannot be had by
// multiplying the code by 90.
constexpr NamedCode kTextPathNames[] = {
    {"right", 0},
    {"left", 1},
    {"up", 2},
    {"down", 3},
};
static_assert(std::size(kTextPathNames) == 4);

// The order in which the host's row callback delivers image rows.
constexpr NamedCode kRowOrderNames[] = {
    {"bottom-up", 0},
    {"top-down", 1},
    {"interlaced", 2},
};
static_assert(std::size(kRowOrderNames) == 3);

// Two names share code 4, so the code alone cannot tell them apart: lookUp gives 4 for
// "grey-slot", and nameOf turns that 4 back into "rgb".
constexpr NamedCode kColourModeNames[] = {
    {"index", 0},
    {"rgb", 4},
    {"grey-slot", 4},
};
static_assert(std::size(kColourModeNames) == 3);

constexpr NamedCode kPictureKindNames[] = {
    {"drawing", 1},
    {"image", 2},
};
static_assert(std::size(kPictureKindNames) == 2);

constexpr NamedCode kClosureNames[] = {
    {"pie", 0},
    {"chord", 1},
};
static_assert(std::size(kClosureNames) == 2);

constexpr NamedCode kArcFormNames[] = {
    {"three-point", 0},
    {"centre", 1},
    {"center", 1},
};
static_assert(std::size(kArcFormNames) == 3);

constexpr NamedCode kFontFamilyNames[] = {
    {"serif", 1},
    {"sans-serif", 2},
};
static_assert(std::size(kFontFamilyNames) == 2);

constexpr NamedCode kFontPitchNames[] = {
    {"fixed", 1},
    {"proportional", 2},
};
static_assert(std::size(kFontPitchNames) == 2);

// Code 2 has no name here, so nameOf returns null for it.
constexpr NamedCode kCharacterSetNames[] = {
    {"text", 1},
    {"symbol", 3},
};
static_assert(std::size(kCharacterSetNames) == 2);

// A group's structure type, the shapes of its pick region, and its
// visibility and interactivity; a scene names them, since the plug-in
// refuses every other code.
constexpr NamedCode kStructureTypeNames[] = {
    {"grobject", CGM_STRUCTURE_GROBJECT}, {"layer", CGM_STRUCTURE_LAYER},   {"para", CGM_STRUCTURE_PARA},
    {"subpara", CGM_STRUCTURE_SUBPARA},   {"grnode", CGM_STRUCTURE_GRNODE},
};
static_assert(std::size(kStructureTypeNames) == 5);

constexpr NamedCode kRegionShapeNames[] = {
    {"rectangle", CGM_REGION_RECTANGLE},
    {"ellipse", CGM_REGION_ELLIPSE},
    {"polygon", CGM_REGION_POLYGON},
    {"bezier", CGM_REGION_POLYBEZIER},
};
static_assert(std::size(kRegionShapeNames) == 4);

constexpr NamedCode kStructureStateNames[] = {
    {"on", CGM_STATE_ON},
    {"off", CGM_STATE_OFF},
};
static_assert(std::size(kStructureStateNames) == 2);

}  // namespace

const Enumeration kLineTypes{"line type", kLineTypeNames};
const Enumeration kFillStyles{"fill style", kFillStyleNames};
const Enumeration kMarkerTypes{"marker type", kMarkerTypeNames};
const Enumeration kHorizontalAlignments{"horizontal alignment", kHorizontalAlignmentNames};
const Enumeration kVerticalAlignments{"vertical alignment", kVerticalAlignmentNames};
const Enumeration kTextPaths{"text path", kTextPathNames};
const Enumeration kRowOrders{"row order", kRowOrderNames};
const Enumeration kColourModes{"colour mode", kColourModeNames};
const Enumeration kPictureKinds{"picture kind", kPictureKindNames};
const Enumeration kClosures{"closure", kClosureNames};
const Enumeration kArcForms{"arc form", kArcFormNames};
const Enumeration kFontFamilies{"font family", kFontFamilyNames};
const Enumeration kFontPitches{"font pitch", kFontPitchNames};
const Enumeration kCharacterSets{"character set", kCharacterSetNames};
const Enumeration kStructureTypes{"group type", kStructureTypeNames};
const Enumeration kRegionShapes{"region shape", kRegionShapeNames};
const Enumeration kStructureStates{"state", kStructureStateNames};

namespace {

// rgb holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
struct NamedColour {
    const char* name;
    uint32_t rgb;
};

// The basic colour names of CSS, with grey beside gray, and cyan and
// magenta beside aqua and fuchsia.
constexpr NamedColour kColourNames[] = {
    {"black", 0x000000},  {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"grey", 0x808080},    {"white", 0xFFFFFF},
    {"maroon", 0x800000}, {"red", 0xFF0000},    {"purple", 0x800080}, {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF},
    {"green", 0x008000},  {"lime", 0x00FF00},   {"olive", 0x808000},  {"yellow", 0xFFFF00},  {"navy", 0x000080},
    {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF},   {"cyan", 0x00FFFF},
};

// Each cast keeps only the low eight bits of the shifted value: 0xFF8800 gives 255, 136, 0.
std::array<uint8_t, 3> bytesOf(uint32_t rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

// Takes either case; -1 marks a character that is no hexadecimal digit, since 0 is a digit's
// value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Names must match exactly, so "Red" is refused while "#FF0000" and "#ff0000" are both read. No
// name begins with #, so the two forms cannot clash.
std::optional<std::array<uint8_t, 3>> colourFromText(std::string_view text) {
    for (const NamedColour& entry : kColourNames)
        if (text == entry.name) return bytesOf(entry.rgb);
    // The lengths count the #, leaving three or six digits. The empty test must come first, as
    // text[0] may not be read from an empty view.
    if (text.empty() || text[0] != '#' || (text.size() != 4 && text.size() != 7)) return std::nullopt;
    const bool shortForm = text.size() == 4;
    uint32_t rgb = 0;
    for (const char c : text.substr(1)) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        // Multiplying by 17 doubles a short digit into a byte, as 8 * 17 = 136 = 0x88, so "#f80"
        // grows through 0xFF and 0xFF88 to 0xFF8800. In the long form each digit adds four bits,
        // six of them filling the same 24.
        rgb = shortForm ? rgb << 8 | static_cast<uint32_t>(digit * 17) : rgb << 4 | static_cast<uint32_t>(digit);
    }
    return bytesOf(rgb);
}

std::string colourNames() {
    std::string text;
    // The name is made a std::string because two character pointers cannot be added.
    for (const NamedColour& entry : kColourNames) text += (text.empty() ? "" : ", ") + std::string(entry.name);
    return text;
}

// The result is optional because 0 is a real code, such as "empty" among the fill styles; only
// nullopt means an unknown name.
std::optional<int32_t> lookUp(const Enumeration& enumeration, std::string_view name) {
    for (const NamedCode& entry : enumeration.names)
        if (name == entry.name) return entry.code;
    return std::nullopt;
}

// Returns null for a code without a name, which a caller must test before making a string of it.
const char* nameOf(const Enumeration& enumeration, int32_t code) {
    for (const NamedCode& entry : enumeration.names)
        if (entry.code == code) return entry.name;
    return nullptr;
}

// Keeps table order and lists every spelling, so "centre" and "center" both appear; an empty table
// gives an empty string.
std::string listNames(const Enumeration& enumeration) {
    std::string text;
    for (const NamedCode& entry : enumeration.names) {
        if (!text.empty()) text += ", ";
        text += entry.name;
    }
    return text;
}

}  // namespace cgmscene
