// Drawing on the page. Paths are built in VDC, with the context's matrix
// mapping them to the device, then stroked and filled in device space, so
// that widths, dashes and hatch spacing do not depend on the VDC scale.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "reader/decoder.h"
#include "render/colours.h"
#include "render/interpreter.h"

namespace cgmrender {

// Adds a path in VDC coordinates to the context.
using PathBuilder = std::function<void(cairo_t*)>;

struct StrokeStyle {
    Rgb colour;
    double width = 1;  // device units
    int64_t type = 1;  // line type
    int64_t cap = 1;
    int64_t join = 1;
    double mitreLimit = kDefaultMitreLimit;
    const DashDefinition* definition = nullptr;  // of a negative type
    std::optional<Rgb> gaps;                     // TRANSPARENCY off: the gaps' colour
};

// A closed figure being collected, from BEGIN FIGURE to END FIGURE: the
// paths of its primitives in device space, filled and edged as one path at
// its end.
struct Figure {
    bool open = false;
    bool connect = false;  // CONNECTING EDGE: the next primitive continues the boundary
    bool closed = true;    // the path so far ends with a closed region
    size_t offset = 0;     // of the BEGIN FIGURE
    std::vector<cairo_path_data_t> path;
};

// Moves the context's current path into the open figure; false, leaving
// the path alone, when no figure is open.
bool addToFigure(Interpreter& interpreter, bool closed);
// NEW REGION: closes the region of the figure so far, if open.
void closeRegion(Figure& figure);
// END FIGURE: the collected path under the fill and edge attributes.
void drawFigure(Interpreter& interpreter, const cgmread::Element& element);

// Replaces the context's path with the one the builder adds, in device
// space; the context's matrix is the identity afterwards.
void buildPath(cairo_t* cairo, const Page& page, const PathBuilder& builder);

// Strokes the current path and clears it.
void strokePath(Interpreter& interpreter, const cgmread::Element& element, const StrokeStyle& style);

StrokeStyle lineStroke(Interpreter& interpreter, const cgmread::Element& element);

// An open figure drawn with the line attributes.
void drawLine(Interpreter& interpreter, const cgmread::Element& element, const PathBuilder& builder);

// A polyline through points (VDC), with the line attributes. A long one is
// stroked a piece at a time: cairo's stroker intersects every pair of
// crossing segments of one path, which makes a single path of many long
// crossing segments super-linear.
constexpr size_t kStrokePieceSegments = 8;
void drawPolylinePoints(Interpreter& interpreter, const cgmread::Element& element,
                        std::span<const cgmread::Point> points);

// A closed figure: its interior under the fill attributes (the even-odd
// rule), then its edge under the edge attributes when edges are visible.
// edges, when given, replaces the interior's boundary as the edge.
void drawArea(Interpreter& interpreter, const cgmread::Element& element, const PathBuilder& interior,
              const PathBuilder* edges = nullptr);

}  // namespace cgmrender
