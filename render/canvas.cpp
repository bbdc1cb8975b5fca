#include "render/canvas.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace cgmrender {
namespace {

// Dash patterns of the standard's line types, in units of the dash unit.
struct DashPattern {
    int64_t lineType;
    std::array<double, 6> lengths;
    int count;
};
constexpr DashPattern kDashPatterns[] = {
    {2, {6, 3}, 2},              // dash
    {3, {1, 2}, 2},              // dot
    {4, {6, 2, 1, 2}, 4},        // dash-dot
    {5, {6, 2, 1, 2, 1, 2}, 6},  // dash-dot-dot
};
static_assert(std::size(kDashPatterns) == 4, "the four broken line types");

const DashPattern* findDashPattern(int64_t lineType) {
    for (const DashPattern& pattern : kDashPatterns) {
        if (pattern.lineType == lineType) return &pattern;
    }
    return nullptr;
}

constexpr cairo_line_cap_t kCaps[] = {
    CAIRO_LINE_CAP_BUTT,    // 1 unspecified
    CAIRO_LINE_CAP_BUTT,    // 2 butt
    CAIRO_LINE_CAP_ROUND,   // 3 round
    CAIRO_LINE_CAP_SQUARE,  // 4 projecting square
    CAIRO_LINE_CAP_BUTT,    // 5 triangle, drawn butt
};
static_assert(std::size(kCaps) == 5, "cap indicators 1 to 5");

constexpr cairo_line_join_t kJoins[] = {
    CAIRO_LINE_JOIN_MITER,  // 1 unspecified
    CAIRO_LINE_JOIN_MITER,  // 2 mitre
    CAIRO_LINE_JOIN_ROUND,  // 3 round
    CAIRO_LINE_JOIN_BEVEL,  // 4 bevel
};
static_assert(std::size(kJoins) == 4, "join indicators 1 to 4");

cairo_line_cap_t capOf(int64_t indicator) {
    return indicator >= 1 && indicator <= 5 ? kCaps[indicator - 1] : CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t joinOf(int64_t indicator) {
    return indicator >= 1 && indicator <= 4 ? kJoins[indicator - 1] : CAIRO_LINE_JOIN_MITER;
}

// The hatch styles: one or two line directions in VDC.
struct HatchStyle {
    int64_t index;
    std::array<cgmread::Point, 2> directions;
    int count;
};
constexpr HatchStyle kHatchStyles[] = {
    {1, {{{1, 0}}}, 1},           // horizontal
    {2, {{{0, 1}}}, 1},           // vertical
    {3, {{{1, 1}}}, 1},           // positive slope
    {4, {{{1, -1}}}, 1},          // negative slope
    {5, {{{1, 0}, {0, 1}}}, 2},   // horizontal and vertical crosshatch
    {6, {{{1, 1}, {1, -1}}}, 2},  // positive and negative slope crosshatch
};
static_assert(std::size(kHatchStyles) == 6, "the six standard hatches");

struct PathDeleter {
    void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};
using OwnedPath = std::unique_ptr<cairo_path_t, PathDeleter>;

void setColour(cairo_t* cairo, const Rgb& colour) {
    cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue);
}

void setDashes(Interpreter& interpreter, const cgmread::Element& element, const StrokeStyle& style,
               double offset = 0) {
    if (style.type == 1) return cairo_set_dash(interpreter.cairo(), nullptr, 0, 0);
    const DashPattern* pattern = findDashPattern(style.type);
    if (pattern == nullptr) {
        interpreter.warnOnce(element, "line type " + std::to_string(style.type) + " is drawn solid");
        return cairo_set_dash(interpreter.cairo(), nullptr, 0, 0);
    }
    const double unit = std::max(style.width, 1.5 * interpreter.page().nominalLineWidth());
    std::array<double, 6> dashes{};
    for (int i = 0; i < pattern->count; ++i)
        dashes[static_cast<size_t>(i)] = pattern->lengths[static_cast<size_t>(i)] * unit;
    cairo_set_dash(interpreter.cairo(), dashes.data(), pattern->count, offset);
}

const HatchStyle& hatchStyle(Interpreter& interpreter, const cgmread::Element& element, int64_t index) {
    for (const HatchStyle& style : kHatchStyles) {
        if (style.index == index) return style;
    }
    interpreter.warnOnce(element, "hatch index " + std::to_string(index) + " is drawn as hatch 1");
    return kHatchStyles[0];
}

// Parallel lines along direction (device space) across the clip extents.
void hatchLines(cairo_t* cairo, const cgmread::Point& direction, double spacing, double phase) {
    const double length = std::hypot(direction.x, direction.y);
    if (!(length > 0)) return;
    const cgmread::Point along{direction.x / length, direction.y / length};
    const cgmread::Point across{-along.y, along.x};
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cairo, &x1, &y1, &x2, &y2);
    const std::array<cgmread::Point, 4> corners{{{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}}};
    double lowAcross = INFINITY, highAcross = -INFINITY, lowAlong = INFINITY, highAlong = -INFINITY;
    for (const cgmread::Point& corner : corners) {
        const double a = corner.x * across.x + corner.y * across.y;
        const double b = corner.x * along.x + corner.y * along.y;
        lowAcross = std::min(lowAcross, a);
        highAcross = std::max(highAcross, a);
        lowAlong = std::min(lowAlong, b);
        highAlong = std::max(highAlong, b);
    }
    for (double k = std::ceil(lowAcross / spacing); k * spacing <= highAcross; ++k) {
        const double offset = k * spacing + phase;
        cairo_move_to(cairo, across.x * offset + along.x * lowAlong, across.y * offset + along.y * lowAlong);
        cairo_line_to(cairo, across.x * offset + along.x * highAlong, across.y * offset + along.y * highAlong);
    }
}

void hatch(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path, const Rgb& colour) {
    cairo_t* cairo = interpreter.cairo();
    const Page& page = interpreter.page();
    const HatchStyle& style = hatchStyle(interpreter, element, interpreter.state().fill.hatch);
    cairo_save(cairo);
    cairo_new_path(cairo);
    cairo_append_path(cairo, path);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cairo);
    // On a raster, lines a whole number of pixels apart sit on pixel centres.
    const double phase = page.raster() ? 0.5 : 0;
    for (int i = 0; i < style.count; ++i) {
        hatchLines(cairo, page.vectorToDevice(style.directions[static_cast<size_t>(i)]), page.hatchSpacing(), phase);
    }
    setColour(cairo, colour);
    cairo_set_line_width(cairo, page.minimumStroke());
    cairo_set_dash(cairo, nullptr, 0, 0);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cairo);
    cairo_restore(cairo);
}

void fillInterior(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path) {
    cairo_t* cairo = interpreter.cairo();
    const FillAttributes& fill = interpreter.state().fill;
    const Rgb colour = interpreter.resolve(fill.colour, element);
    switch (fill.interior) {
        case 4: return;  // empty
        case 3: return hatch(interpreter, element, path, colour);
        case 1: break;  // solid
        case 0: {       // hollow: the boundary in the fill colour
            cairo_new_path(cairo);
            cairo_append_path(cairo, path);
            StrokeStyle boundary;
            boundary.colour = colour;
            boundary.width = interpreter.lineWidth(Extent{});
            return strokePath(interpreter, element, boundary);
        }
        default:  // pattern, geometric pattern, interpolated and private styles
            interpreter.warnOnce(element, "interior style " + std::to_string(fill.interior) + " is drawn solid");
            break;
    }
    cairo_new_path(cairo);
    cairo_append_path(cairo, path);
    setColour(cairo, colour);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cairo);
}

StrokeStyle edgeStroke(Interpreter& interpreter, const cgmread::Element& element) {
    const EdgeAttributes& edge = interpreter.state().edge;
    return {interpreter.resolve(edge.colour, element), interpreter.lineWidth(edge.width), edge.type, edge.cap,
            edge.join};
}

}  // namespace

void buildPath(cairo_t* cairo, const Page& page, const PathBuilder& builder) {
    cairo_new_path(cairo);
    cairo_set_matrix(cairo, &page.vdcToDevice());
    builder(cairo);
    cairo_identity_matrix(cairo);
}

namespace {

void setStroke(Interpreter& interpreter, const cgmread::Element& element, const StrokeStyle& style) {
    cairo_t* cairo = interpreter.cairo();
    cairo_identity_matrix(cairo);
    setColour(cairo, style.colour);
    cairo_set_line_width(cairo, style.width);
    cairo_set_line_cap(cairo, capOf(style.cap));
    cairo_set_line_join(cairo, joinOf(style.join));
    setDashes(interpreter, element, style);
}

}  // namespace

void strokePath(Interpreter& interpreter, const cgmread::Element& element, const StrokeStyle& style) {
    setStroke(interpreter, element, style);
    cairo_stroke(interpreter.cairo());
}

void drawPolylinePoints(Interpreter& interpreter, const cgmread::Element& element,
                        const std::vector<cgmread::Point>& points) {
    cairo_t* cairo = interpreter.cairo();
    const Page& page = interpreter.page();
    const StrokeStyle style = lineStroke(interpreter, element);
    if (points.size() <= kStrokePieceSegments + 1) {
        buildPath(cairo, page, [&points](cairo_t* path) {
            cairo_move_to(path, points[0].x, points[0].y);
            for (size_t i = 1; i < points.size(); ++i) cairo_line_to(path, points[i].x, points[i].y);
        });
        return strokePath(interpreter, element, style);
    }
    // Each piece begins with the last segment of the one before, so that the
    // join at the first point of a piece is drawn; the dash pattern goes on.
    setStroke(interpreter, element, style);
    double fromDistance = 0;  // device length of the line up to the piece's first point
    for (size_t start = 0; start + 1 < points.size(); start += kStrokePieceSegments) {
        const size_t from = start == 0 ? 0 : start - 1;
        const size_t to = std::min(start + kStrokePieceSegments, points.size() - 1);
        if (style.type != 1) setDashes(interpreter, element, style, fromDistance);
        cgmread::Point previous = page.toDevice(points[from]);
        double distance = fromDistance;
        cairo_new_path(cairo);
        cairo_move_to(cairo, previous.x, previous.y);
        for (size_t i = from + 1; i <= to; ++i) {
            if (i == to) fromDistance = distance;  // the next piece begins at point to - 1
            const cgmread::Point next = page.toDevice(points[i]);
            cairo_line_to(cairo, next.x, next.y);
            distance += std::hypot(next.x - previous.x, next.y - previous.y);
            previous = next;
        }
        cairo_stroke(cairo);
    }
}

StrokeStyle lineStroke(Interpreter& interpreter, const cgmread::Element& element) {
    const LineAttributes& line = interpreter.state().line;
    return {interpreter.resolve(line.colour, element), interpreter.lineWidth(line.width), line.type, line.cap,
            line.join};
}

void drawLine(Interpreter& interpreter, const cgmread::Element& element, const PathBuilder& builder) {
    const StrokeStyle style = lineStroke(interpreter, element);
    buildPath(interpreter.cairo(), interpreter.page(), builder);
    strokePath(interpreter, element, style);
}

void drawArea(Interpreter& interpreter, const cgmread::Element& element, const PathBuilder& interior,
              const PathBuilder* edges) {
    cairo_t* cairo = interpreter.cairo();
    buildPath(cairo, interpreter.page(), interior);
    const OwnedPath path(cairo_copy_path(cairo));
    fillInterior(interpreter, element, path.get());
    if (!interpreter.state().edge.visible) return;
    const StrokeStyle style = edgeStroke(interpreter, element);
    if (edges != nullptr) {
        buildPath(cairo, interpreter.page(), *edges);
    } else {
        cairo_new_path(cairo);
        cairo_append_path(cairo, path.get());
    }
    strokePath(interpreter, element, style);
}

}  // namespace cgmrender
