// The attributes in force while a picture is drawn, with the standard's
// defaults; every BEGIN PICTURE starts from these.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "reader/decoder.h"

namespace cgmrender {

// A line width, edge width or marker size as written: a VDC length in
// absolute mode, otherwise a real read under the mode in force then.
struct Extent {
    bool given = false;  // false: the nominal size
    double value = 1;
    int mode = 1;  // 0 absolute, 1 scaled, 2 fractional, 3 millimetres
};

inline cgmread::Colour defaultForeground() { return cgmread::Colour{false, 1, {}, 0}; }

struct LineAttributes {
    int64_t type = 1;  // 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot
    Extent width;
    cgmread::Colour colour = defaultForeground();
    int64_t cap = 1;
    int64_t join = 1;
};

struct MarkerAttributes {
    int64_t type = 3;  // 1 dot, 2 plus, 3 asterisk, 4 circle, 5 cross
    Extent size;
    cgmread::Colour colour = defaultForeground();
};

struct FillAttributes {
    int64_t interior = 0;  // 0 hollow, 1 solid, 2 pattern, 3 hatch, 4 empty, 5 geometric pattern, 6 interpolated
    cgmread::Colour colour = defaultForeground();
    int64_t hatch = 1;  // 1 horizontal, 2 vertical, 3 positive slope, 4 negative slope, 5 and 6 crosshatches
};

struct EdgeAttributes {
    bool visible = false;
    int64_t type = 1;
    Extent width;
    cgmread::Colour colour = defaultForeground();
    int64_t cap = 1;
    int64_t join = 1;
};

enum class TextPath : int64_t { Right = 0, Left = 1, Up = 2, Down = 3 };

struct TextAttributes {
    int64_t font = 1;  // index into the FONT LIST, from 1
    double expansion = 1;
    double spacing = 0;  // added between characters, in character heights
    cgmread::Colour colour = defaultForeground();
    bool heightGiven = false;  // false: 1/100 of the VDC extent's longer side
    double height = 0;
    cgmread::Point up{0, 1};
    cgmread::Point base{1, 0};
    TextPath path = TextPath::Right;
    int64_t horizontal = 0;  // 0 normal, 1 left, 2 centre, 3 right, 4 continuous
    int64_t vertical = 0;    // 0 normal, 1 top, 2 cap, 3 half, 4 base, 5 bottom, 6 continuous
    double continuousHorizontal = 0;
    double continuousVertical = 0;
};

struct ClipAttributes {
    bool on = true;
    bool rectangleGiven = false;  // false: the VDC extent
    cgmread::Point first;
    cgmread::Point second;
};

// LINE AND EDGE TYPE DEFINITION: the dash cycle of a negative line or edge
// type, its length under the line width specification mode then, divided
// among dashes and gaps in the proportions of the elements.
struct DashDefinition {
    Extent cycle;
    std::vector<double> elements;  // dash, gap, dash, ...
};

// HATCH STYLE DEFINITION: a negative hatch index.
struct HatchDefinition {
    bool cross = false;                          // a second family at right angles in the frame
    std::array<cgmread::Point, 2> directions{};  // the first family's direction, then its spacing
    std::vector<double> gaps;                    // between lines, in the cycle's proportions
};

// PATTERN TABLE: a pattern of nx by ny colours, row 0 at the top.
struct PatternDefinition {
    int64_t columns = 0;
    int64_t rows = 0;
    std::vector<cgmread::Colour> colours;
};

// PATTERN SIZE and FILL REFERENCE POINT: where a pattern's cells land.
struct PatternPlacement {
    bool sizeGiven = false;  // false: one pattern cell is one nominal line width
    cgmread::Point height{0, 1};
    cgmread::Point width{1, 0};
    cgmread::Point reference{0, 0};
};

// The standard's mitre limit when none is given.
inline constexpr double kDefaultMitreLimit = 32;

struct DrawingState {
    LineAttributes line;
    MarkerAttributes marker;
    FillAttributes fill;
    EdgeAttributes edge;
    TextAttributes text;
    ClipAttributes clip;
    cgmread::Colour background{true, 0, {255, 255, 255, 0}, 3};
    std::map<int64_t, DashDefinition> dashDefinitions;  // by line or edge type
    std::map<int64_t, HatchDefinition> hatchDefinitions;
    std::map<int64_t, PatternDefinition> patterns;  // by pattern index
    PatternPlacement pattern;
    int64_t patternIndex = 1;
    double mitreLimit = kDefaultMitreLimit;
    bool transparent = true;  // TRANSPARENCY on: backgrounds of broken lines and hatches are not drawn
    cgmread::Colour auxiliary{false, 0, {}, 0};
    bool transparentCellGiven = false;  // TRANSPARENT CELL COLOUR on
    cgmread::Colour transparentCell{false, 0, {}, 0};
    int64_t restrictedTextType = 1;
    bool backgroundGiven = false;  // false: white
};

}  // namespace cgmrender
