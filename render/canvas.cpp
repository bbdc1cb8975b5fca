/*
 * Paints lines and closed figures on the interpreter's cairo context. A builder adds its points in
 * VDC, buildPath turns them into a device-space path, and colour, width, caps, joins and dashes
 * are then set under the identity matrix, so they count in device units. drawLine and
 * drawPolylinePoints stroke with the line attributes; drawArea fills by interior style first and
 * then strokes the edge over the fill. The context is shared, so each step sets the state it
 * depends on, and a path must be in place before strokePath is called. The painting itself goes
 * through the interpreter's fillPath and strokePath.
 */
#include "render/canvas.h"

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "format/enumerations.h"

namespace cgmrender {
namespace {

namespace hatch_index = cgmformat::hatch_index;
namespace line_type = cgmformat::line_type;

// Dash patterns of the standard's line types, in units of the dash unit.
struct DashPattern {
    int64_t lineType;
    // Dash and gap lengths in turn; entries from count on are zero padding.
    std::array<double, 6> lengths;
    // How many lengths go to cairo; passing the padding too would add empty dashes and gaps to the
    // cycle.
    int count;
};
constexpr DashPattern kDashPatterns[] = {
    {line_type::kDash, {6, 3}, 2},
    {line_type::kDot, {1, 2}, 2},
    {line_type::kDashDot, {6, 2, 1, 2}, 4},
    {line_type::kDashDotDot, {6, 2, 1, 2, 1, 2}, 6},
};
static_assert(std::size(kDashPatterns) == 4, "the four broken line types");

// Returns null for a type without an entry, which setDashes reports and draws solid.
const DashPattern* findDashPattern(int64_t lineType) {
    for (const DashPattern& pattern : kDashPatterns) {
        if (pattern.lineType == lineType) return &pattern;
    }
    return nullptr;
}

// capOf finds the entry by position, so the order must follow the indicators: 3 reads the third
// entry, round.
constexpr cairo_line_cap_t kCaps[] = {
    CAIRO_LINE_CAP_BUTT,    // 1 unspecified
    CAIRO_LINE_CAP_BUTT,    // 2 butt
    CAIRO_LINE_CAP_ROUND,   // 3 round
    CAIRO_LINE_CAP_SQUARE,  // 4 projecting square
    CAIRO_LINE_CAP_BUTT,    // 5 triangle, drawn butt
};
static_assert(std::size(kCaps) == 5, "cap indicators 1 to 5");

// Indexed by joinOf in the same way, so the order matters here too.
constexpr cairo_line_join_t kJoins[] = {
    CAIRO_LINE_JOIN_MITER,  // 1 unspecified
    CAIRO_LINE_JOIN_MITER,  // 2 mitre
    CAIRO_LINE_JOIN_ROUND,  // 3 round
    CAIRO_LINE_JOIN_BEVEL,  // 4 bevel
};
static_assert(std::size(kJoins) == 4, "join indicators 1 to 4");

// An indicator outside the table gives a butt cap without a warning; the state stores whatever
// integer the element held.
cairo_line_cap_t capOf(int64_t indicator) {
    namespace cap = cgmformat::line_cap;
    return indicator >= cap::kUnspecified && indicator <= cap::kTriangle ? kCaps[indicator - cap::kUnspecified]
                                                                         : CAIRO_LINE_CAP_BUTT;
}

// Falls back to a mitre join, likewise without a warning.
cairo_line_join_t joinOf(int64_t indicator) {
    namespace join = cgmformat::line_join;
    return indicator >= join::kUnspecified && indicator <= join::kBevel ? kJoins[indicator - join::kUnspecified]
                                                                        : CAIRO_LINE_JOIN_MITER;
}

// The hatch styles: one or two line directions in VDC.
struct HatchStyle {
    int64_t index;
    // A style with a single direction leaves the second as a zero vector, so read only the first
    // count entries.
    std::array<cgmread::Point, 2> directions;
    int count;
};
constexpr HatchStyle kHatchStyles[] = {
    {hatch_index::kHorizontal, {{{1, 0}}}, 1},
    {hatch_index::kVertical, {{{0, 1}}}, 1},
    {hatch_index::kPositiveSlope, {{{1, 1}}}, 1},
    {hatch_index::kNegativeSlope, {{{1, -1}}}, 1},
    {hatch_index::kHorizontalVertical, {{{1, 0}, {0, 1}}}, 2},
    {hatch_index::kPositiveNegativeSlope, {{{1, 1}, {1, -1}}}, 2},
};
static_assert(std::size(kHatchStyles) == 6, "the six standard hatches");

// The path is allocated by cairo and has to be released by cairo, not by delete.
struct PathDeleter {
    void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};
using OwnedPath = std::unique_ptr<cairo_path_t, PathDeleter>;

void setColour(cairo_t* cairo, const Rgb& colour) {
    cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue);
}

// The offset is how far into the dash cycle the path begins; drawPolylinePoints uses it to carry a
// pattern from one piece to the next.
void setDashes(Interpreter& interpreter, const cgmread::Element& element, const StrokeStyle& style, double offset = 0) {
    // Clears the dashes an earlier stroke may have left on the shared context.
    if (style.type == 1) return cairo_set_dash(interpreter.cairo(), nullptr, 0, 0);
    const DashPattern* pattern = findDashPattern(style.type);
    if (pattern == nullptr) {
        interpreter.warnOnce(element, "line type " + std::to_string(style.type) + " is drawn solid");
        return cairo_set_dash(interpreter.cairo(), nullptr, 0, 0);
    }
    // The floor keeps the dashes of thin lines long enough to see. With width 1 and a nominal
    // width of 2 the unit is 3, so the 6, 3 pattern becomes 18 on and 9 off.
    const double unit = std::max(style.width, 1.5 * interpreter.page().nominalLineWidth());
    std::array<double, 6> dashes{};
    for (int i = 0; i < pattern->count; ++i)
        dashes[static_cast<size_t>(i)] = pattern->lengths[static_cast<size_t>(i)] * unit;
    cairo_set_dash(interpreter.cairo(), dashes.data(), pattern->count, offset);
}

// The reference is to an entry of the constant table, so it stays valid after the return.
const HatchStyle& hatchStyle(Interpreter& interpreter, const cgmread::Element& element, int64_t index) {
    for (const HatchStyle& style : kHatchStyles) {
        if (style.index == index) return style;
    }
    interpreter.warnOnce(element, "hatch index " + std::to_string(index) + " is drawn as hatch 1");
    return kHatchStyles[0];
}

// How a hatch line runs in device space. The page maps VDC with one scale on
// both axes, so the hatch directions stay level, upright or at 45 degrees.
enum class HatchRun { kLevel, kUpright, kFalling, kRising };

// Takes a direction already mapped to device space. The tolerance is relative, so rounding in the
// mapping does not turn a level line into a sloping one, whatever the vector's length.
HatchRun runOf(const cgmread::Point& direction) {
    if (std::abs(direction.y) < 1e-9 * std::abs(direction.x)) return HatchRun::kLevel;
    if (std::abs(direction.x) < 1e-9 * std::abs(direction.y)) return HatchRun::kUpright;
    return direction.x * direction.y > 0 ? HatchRun::kFalling : HatchRun::kRising;  // device rows grow downward
}

// One tile of the hatch: a line of each run crossing a square of side
// period, drawn so that the tiles join into unbroken lines.
void addTileLines(cairo_t* cairo, HatchRun run, double period) {
    switch (run) {
        case HatchRun::kLevel:
            // Half a unit in is the centre of the first pixel row, so a line one unit wide covers
            // that row exactly.
            cairo_move_to(cairo, 0, 0.5);
            cairo_line_to(cairo, period, 0.5);
            return;
        case HatchRun::kUpright:
            cairo_move_to(cairo, 0.5, 0);
            cairo_line_to(cairo, 0.5, period);
            return;
        case HatchRun::kFalling:  // x - y constant
            // The middle line is the tile's diagonal; the outer two pass through the other two
            // corners and supply the part of the stroke that spills over from neighbouring tiles.
            // With period 10 they keep x - y at -10, 0 and 10. Without them the lines would be
            // notched at the tile corners.
            for (const double shift : {-period, 0.0, period}) {
                // Starting and ending one unit outside the tile keeps the line ends out of sight
                // beyond the clip.
                cairo_move_to(cairo, shift - 1, -1);
                cairo_line_to(cairo, shift + period + 1, period + 1);
            }
            return;
        case HatchRun::kRising:  // x + y constant
            // Same scheme mirrored: with period 10, x + y is 0, 10 and 20.
            for (const double shift : {-period, 0.0, period}) {
                cairo_move_to(cairo, shift - 1, period + 1);
                cairo_line_to(cairo, shift + period + 1, -1);
            }
            return;
    }
}

// Drops one reference; cairo frees the surface when the last one is gone.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using OwnedSurface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The hatch as a repeating pattern, so that a fill costs the same whatever
// its size and vector output holds one tile. On a raster the tile is a whole
// number of pixels and drawn without antialiasing, so thin hatch lines stay
// crisp instead of washing out into grey.
cairo_pattern_t* hatchPattern(const Page& page, const HatchStyle& style, const Rgb& colour) {
    // The first direction decides for the whole style, which holds because the table pairs
    // diagonals only with diagonals.
    const HatchRun first = runOf(page.vectorToDevice(style.directions[0]));
    const bool diagonal = first == HatchRun::kFalling || first == HatchRun::kRising;
    const double spacing = page.hatchSpacing() * (diagonal ? std::numbers::sqrt2 : 1.0);
    // At least two pixels, since a tile of one pixel would leave no room for a gap between lines.
    const double period = page.raster() ? std::max(std::round(spacing), 2.0) : spacing;
    const cairo_rectangle_t extents{0, 0, period, period};
    OwnedSurface tile(page.raster() ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(period),
                                                                 static_cast<int>(period))
                                    : cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    cairo_t* cairo = cairo_create(tile.get());
    if (page.raster()) cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    // The clip cuts off the overrun of the diagonals. cairo_clip also clears the path, so the
    // rectangle is not stroked with the lines.
    cairo_rectangle(cairo, 0, 0, period, period);
    cairo_clip(cairo);
    for (int i = 0; i < style.count; ++i)
        addTileLines(cairo, runOf(page.vectorToDevice(style.directions[static_cast<size_t>(i)])), period);
    setColour(cairo, colour);
    cairo_set_line_width(cairo, page.minimumStroke());
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cairo);
    cairo_destroy(cairo);
    // The pattern holds its own reference to the surface, so the tile may be released on return.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile.get());
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Copies tile pixels unblended, which keeps the lines sharp.
    if (page.raster()) cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // The caller owns the pattern and must destroy it, as hatch does after filling.
    return pattern;
}

void hatch(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path, const Rgb& colour) {
    cairo_t* cairo = interpreter.cairo();
    const HatchStyle& style = hatchStyle(interpreter, element, interpreter.state().fill.hatch);
    cairo_pattern_t* pattern = hatchPattern(interpreter.page(), style, colour);
    // Confines the pattern source and the fill rule to this fill.
    cairo_save(cairo);
    cairo_new_path(cairo);
    cairo_append_path(cairo, path);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source(cairo, pattern);
    interpreter.fillPath(element);
    cairo_restore(cairo);
    cairo_pattern_destroy(pattern);
}

// The path must be in device coordinates, as drawArea copies it, because it is appended under the
// identity matrix.
void fillInterior(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path) {
    cairo_t* cairo = interpreter.cairo();
    const FillAttributes& fill = interpreter.state().fill;
    const Rgb colour = interpreter.resolve(fill.colour, element);
    switch (fill.interior) {
        // Only the interior is skipped; drawArea still strokes a visible edge.
        case 4: return;  // empty
        case 3: return hatch(interpreter, element, path, colour);
        case 1: break;  // solid
        case 0: {       // hollow: the boundary in the fill colour
            cairo_new_path(cairo);
            cairo_append_path(cairo, path);
            StrokeStyle boundary;
            boundary.colour = colour;
            // A default Extent is used, so neither the line width nor the edge width attribute
            // sets this boundary.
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
    // Overlapping parts cancel: a point inside two nested subpolygons is left unfilled.
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    interpreter.fillPath(element);
}

StrokeStyle edgeStroke(Interpreter& interpreter, const cgmread::Element& element) {
    const EdgeAttributes& edge = interpreter.state().edge;
    return {interpreter.resolve(edge.colour, element), interpreter.lineWidth(edge.width), edge.type, edge.cap,
            edge.join};
}

}  // namespace

// cairo transforms points as they are added, so the path keeps its device position when the matrix
// is reset. Resetting it afterwards stops the VDC scale from also stretching line widths and
// dashes.
void buildPath(cairo_t* cairo, const Page& page, const PathBuilder& builder) {
    cairo_new_path(cairo);
    cairo_set_matrix(cairo, &page.vdcToDevice());
    builder(cairo);
    cairo_identity_matrix(cairo);
}

namespace {

// Sets everything a stroke needs except the path, which it leaves alone; it can thus run after
// buildPath or once before a series of pieces.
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

// Strokes the path currently on the context, so build or append it first.
void strokePath(Interpreter& interpreter, const cgmread::Element& element, const StrokeStyle& style) {
    setStroke(interpreter, element, style);
    interpreter.strokePath(element);
}

void drawPolylinePoints(Interpreter& interpreter, const cgmread::Element& element,
                        std::span<const cgmread::Point> points) {
    cairo_t* cairo = interpreter.cairo();
    const Page& page = interpreter.page();
    const StrokeStyle style = lineStroke(interpreter, element);
    // n points make n - 1 segments, so a line of up to kStrokePieceSegments segments goes out as
    // one path. At least one point is required, as points[0] is read unchecked.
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
    // With pieces of 4 segments and 11 points, the pieces cover points 0 to 4, 3 to 8 and 7 to 10.
    for (size_t start = 0; start + 1 < points.size(); start += kStrokePieceSegments) {
        const size_t from = start == 0 ? 0 : start - 1;
        const size_t to = std::min(start + kStrokePieceSegments, points.size() - 1);
        // A solid line needs no offset; setStroke has already cleared its dashes.
        if (style.type != 1) setDashes(interpreter, element, style, fromDistance);
        // Points are mapped here rather than by the matrix because the distance must be in device
        // units, like the dash lengths.
        cgmread::Point previous = page.toDevice(points[from]);
        double distance = fromDistance;
        cairo_new_path(cairo);
        cairo_move_to(cairo, previous.x, previous.y);
        for (size_t i = from + 1; i <= to; ++i) {
            // Taken before the last segment is added. With segments 10 long and pieces of 4, the
            // first piece ends at 40 but stores 30, so the repeated segment's dashes fall on those
            // already drawn.
            if (i == to) fromDistance = distance;  // the next piece begins at point to - 1
            const cgmread::Point next = page.toDevice(points[i]);
            cairo_line_to(cairo, next.x, next.y);
            distance += std::hypot(next.x - previous.x, next.y - previous.y);
            previous = next;
        }
        interpreter.strokePath(element);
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
    // Painting and later builders replace the current path, so a copy is kept for the fill and for
    // the outline. It is taken under the identity matrix and so holds device coordinates.
    const OwnedPath path(cairo_copy_path(cairo));
    // Filled before the edge, so that the edge lies on top and its inner half is not covered.
    fillInterior(interpreter, element, path.get());
    if (!interpreter.state().edge.visible) return;
    const StrokeStyle style = edgeStroke(interpreter, element);
    // A separate edge path is for figures whose outline differs from their boundary, such as a
    // polygon set with hidden edges; otherwise the interior's path is outlined.
    if (edges != nullptr) {
        buildPath(cairo, interpreter.page(), *edges);
    } else {
        cairo_new_path(cairo);
        cairo_append_path(cairo, path.get());
    }
    strokePath(interpreter, element, style);
}

}  // namespace cgmrender
