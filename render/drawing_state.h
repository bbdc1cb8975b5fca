// The attributes in force while a picture is drawn, with the standard's
// defaults; every BEGIN PICTURE starts from these.
#pragma once

#include <cstdint>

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

struct DrawingState {
    LineAttributes line;
    MarkerAttributes marker;
    FillAttributes fill;
    EdgeAttributes edge;
    TextAttributes text;
    ClipAttributes clip;
    cgmread::Colour background{true, 0, {255, 255, 255, 0}, 3};
    bool backgroundGiven = false;  // false: white
};

}  // namespace cgmrender
