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
    std::array<double, 6> lengths;
    int count;
};
constexpr DashPattern kDashPatterns[] = {
    {line_type::kDash, {6, 3}, 2},
    {line_type::kDot, {1, 2}, 2},
    {line_type::kDashDot, {6, 2, 1, 2}, 4},
    {line_type::kDashDotDot, {6, 2, 1, 2, 1, 2}, 6},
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
    namespace cap = cgmformat::line_cap;
    return indicator >= cap::kUnspecified && indicator <= cap::kTriangle ? kCaps[indicator - cap::kUnspecified]
                                                                         : CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t joinOf(int64_t indicator) {
    namespace join = cgmformat::line_join;
    return indicator >= join::kUnspecified && indicator <= join::kBevel ? kJoins[indicator - join::kUnspecified]
                                                                        : CAIRO_LINE_JOIN_MITER;
}

// The hatch styles: one or two line directions in VDC.
struct HatchStyle {
    int64_t index;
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

struct PathDeleter {
    void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};
using OwnedPath = std::unique_ptr<cairo_path_t, PathDeleter>;

void setColour(cairo_t* cairo, const Rgb& colour) {
    cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue);
}

// The dashes of a defined line type in device units: the cycle divided in
// the proportions of its elements. A cycle too short to see, or elements
// that divide nothing, give a nominal cycle of nine dash units.
bool definedDashes(Interpreter& interpreter, const cgmread::Element& element, const StrokeStyle& style, double unit,
                   std::vector<double>& dashes) {
    const DashDefinition& definition = *style.definition;
    double total = 0;
    for (const double length : definition.elements) {
        if (!(length >= 0) || !std::isfinite(length)) return false;
        total += length;
    }
    if (!(total > 0)) return false;
    double cycle = interpreter.extentLength(definition.cycle, style.width);
    if (!(cycle >= unit)) {
        interpreter.warnOnce(element, "line type " + std::to_string(style.type) +
                                          ": the dash cycle is too short to draw; drawn with a cycle of 9 line widths");
        cycle = 9 * unit;
    }
    for (const double length : definition.elements) dashes.push_back(length / total * cycle);
    return true;
}

void setDashes(Interpreter& interpreter, const cgmread::Element& element, const StrokeStyle& style, double offset = 0) {
    if (style.type == line_type::kSolid) return cairo_set_dash(interpreter.cairo(), nullptr, 0, 0);
    const double unit = std::max(style.width, 1.5 * interpreter.page().nominalLineWidth());
    std::vector<double> dashes;
    if (style.definition != nullptr) {
        if (!definedDashes(interpreter, element, style, unit, dashes)) {
            interpreter.warnOnce(
                element, "line type " + std::to_string(style.type) + " has no dash of positive length; drawn solid");
            return cairo_set_dash(interpreter.cairo(), nullptr, 0, 0);
        }
    } else if (const DashPattern* pattern = findDashPattern(style.type)) {
        for (int i = 0; i < pattern->count; ++i) dashes.push_back(pattern->lengths[static_cast<size_t>(i)] * unit);
    } else {
        interpreter.warnOnce(element, "line type " + std::to_string(style.type) + " is drawn solid");
        return cairo_set_dash(interpreter.cairo(), nullptr, 0, 0);
    }
    cairo_set_dash(interpreter.cairo(), dashes.data(), static_cast<int>(dashes.size()), offset);
}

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
            cairo_move_to(cairo, 0, 0.5);
            cairo_line_to(cairo, period, 0.5);
            return;
        case HatchRun::kUpright:
            cairo_move_to(cairo, 0.5, 0);
            cairo_line_to(cairo, 0.5, period);
            return;
        case HatchRun::kFalling:  // x - y constant
            for (const double shift : {-period, 0.0, period}) {
                cairo_move_to(cairo, shift - 1, -1);
                cairo_line_to(cairo, shift + period + 1, period + 1);
            }
            return;
        case HatchRun::kRising:  // x + y constant
            for (const double shift : {-period, 0.0, period}) {
                cairo_move_to(cairo, shift - 1, period + 1);
                cairo_line_to(cairo, shift + period + 1, -1);
            }
            return;
    }
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using OwnedSurface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The hatch as a repeating pattern, so that a fill costs the same whatever
// its size and vector output holds one tile. On a raster the tile is a whole
// number of pixels and drawn without antialiasing, so thin hatch lines stay
// crisp instead of washing out into grey.
cairo_pattern_t* hatchPattern(const Page& page, const HatchStyle& style, const Rgb& colour) {
    const HatchRun first = runOf(page.vectorToDevice(style.directions[0]));
    const bool diagonal = first == HatchRun::kFalling || first == HatchRun::kRising;
    const double spacing = page.hatchSpacing() * (diagonal ? std::numbers::sqrt2 : 1.0);
    const double period = page.raster() ? std::max(std::round(spacing), 2.0) : spacing;
    const cairo_rectangle_t extents{0, 0, period, period};
    OwnedSurface tile(page.raster() ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(period),
                                                                 static_cast<int>(period))
                                    : cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    cairo_t* cairo = cairo_create(tile.get());
    if (page.raster()) cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cairo, 0, 0, period, period);
    cairo_clip(cairo);
    for (int i = 0; i < style.count; ++i)
        addTileLines(cairo, runOf(page.vectorToDevice(style.directions[static_cast<size_t>(i)])), period);
    setColour(cairo, colour);
    cairo_set_line_width(cairo, page.minimumStroke());
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cairo);
    cairo_destroy(cairo);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile.get());
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    if (page.raster()) cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return pattern;
}

void hatch(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path, const Rgb& colour) {
    cairo_t* cairo = interpreter.cairo();
    const HatchStyle& style = hatchStyle(interpreter, element, interpreter.state().fill.hatch);
    cairo_pattern_t* pattern = hatchPattern(interpreter.page(), style, colour);
    cairo_save(cairo);
    cairo_new_path(cairo);
    cairo_append_path(cairo, path);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source(cairo, pattern);
    interpreter.fillPath(element);
    cairo_restore(cairo);
    cairo_pattern_destroy(pattern);
}

void fillArea(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path) {
    cairo_t* cairo = interpreter.cairo();
    cairo_new_path(cairo);
    cairo_append_path(cairo, path);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    interpreter.fillPath(element);
}

// The lines of a defined hatch: each family runs along its direction, at
// the cycle's gaps measured across it, over the path's extent alone. A
// family that would have more than kHatchLineLimit lines has its cycle
// widened until it has no more.
constexpr double kHatchLineLimit = 4096;

void addHatchFamily(cairo_t* cairo, const Page& page, const cgmread::Point& along, const HatchDefinition& definition,
                    const double extents[4]) {
    const cgmread::Point direction = page.vectorToDevice(along);
    const double length = std::hypot(direction.x, direction.y);
    if (!(length > 0) || !std::isfinite(length)) return;
    const cgmread::Point unit{direction.x / length, direction.y / length};
    const cgmread::Point normal{-unit.y, unit.x};
    double cycle = 0;
    for (const double gap : definition.gaps) cycle += gap * page.scale();
    const double corners[4][2] = {
        {extents[0], extents[1]}, {extents[2], extents[1]}, {extents[0], extents[3]}, {extents[2], extents[3]}};
    double low = INFINITY, high = -INFINITY, reach = 0;
    for (const auto& corner : corners) {
        const double across = corner[0] * normal.x + corner[1] * normal.y;
        low = std::min(low, across);
        high = std::max(high, across);
        reach = std::max(reach, std::abs(corner[0] * unit.x + corner[1] * unit.y));
    }
    const auto lines = static_cast<double>(definition.gaps.size());
    const double widen = std::max(1.0, std::ceil((high - low) / cycle * lines / kHatchLineLimit));
    if (!(cycle > 0) || !std::isfinite(widen)) return;
    cycle *= widen;  // every gap widened alike
    const double first = std::floor(low / cycle) * cycle;
    const auto cycles = static_cast<int64_t>(std::ceil((high - first) / cycle)) + 1;
    for (int64_t c = 0; c < cycles; ++c) {
        double offset = first + static_cast<double>(c) * cycle;
        for (const double gap : definition.gaps) {
            offset += gap * page.scale() * widen;
            cairo_move_to(cairo, offset * normal.x - reach * unit.x, offset * normal.y - reach * unit.y);
            cairo_line_to(cairo, offset * normal.x + reach * unit.x, offset * normal.y + reach * unit.y);
        }
    }
}

void hatchDefined(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path,
                  const Rgb& colour, const HatchDefinition& definition) {
    cairo_t* cairo = interpreter.cairo();
    cairo_save(cairo);
    cairo_new_path(cairo);
    cairo_append_path(cairo, path);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cairo);
    double extents[4];
    cairo_clip_extents(cairo, &extents[0], &extents[1], &extents[2], &extents[3]);
    addHatchFamily(cairo, interpreter.page(), definition.directions[0], definition, extents);
    if (definition.cross) addHatchFamily(cairo, interpreter.page(), definition.directions[1], definition, extents);
    setColour(cairo, colour);
    cairo_set_line_width(cairo, interpreter.page().minimumStroke());
    cairo_set_dash(cairo, nullptr, 0, 0);
    interpreter.strokePath(element);
    cairo_restore(cairo);
}

void fillHatch(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path, const Rgb& colour) {
    DrawingState& state = interpreter.state();
    if (!state.transparent) {
        setColour(interpreter.cairo(), interpreter.resolve(state.auxiliary, element));
        fillArea(interpreter, element, path);
    }
    const auto defined = state.hatchDefinitions.find(state.fill.hatch);
    if (defined != state.hatchDefinitions.end()) return hatchDefined(interpreter, element, path, colour, defined->second);
    hatch(interpreter, element, path, colour);
}

// Patterns of more cells than this are drawn solid.
constexpr int64_t kPatternCellLimit = int64_t{1} << 20;

// The map from a pattern's cells (column, row; row 0 along the far side of
// the height vector) to the device: the pattern box has a corner at the
// fill reference point and sides along the width and height vectors.
std::optional<cairo_matrix_t> patternMatrix(Interpreter& interpreter, const PatternDefinition& pattern) {
    const PatternPlacement& placement = interpreter.state().pattern;
    const double side = 8 * interpreter.defaultCharacterHeight();
    const cgmread::Point height = placement.sizeGiven ? placement.height : cgmread::Point{0, side};
    const cgmread::Point width = placement.sizeGiven ? placement.width : cgmread::Point{side, 0};
    const auto columns = static_cast<double>(pattern.columns);
    const auto rows = static_cast<double>(pattern.rows);
    cairo_matrix_t cells;
    cairo_matrix_init(&cells, width.x / columns, width.y / columns, -height.x / rows, -height.y / rows,
                      placement.reference.x + height.x, placement.reference.y + height.y);
    cairo_matrix_t toDevice;
    cairo_matrix_multiply(&toDevice, &cells, &interpreter.page().vdcToDevice());
    const double determinant = toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx;
    if (!std::isfinite(determinant) || std::abs(determinant) < 1e-6) return std::nullopt;
    if (cairo_matrix_invert(&toDevice) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return toDevice;
}

OwnedSurface patternCells(Interpreter& interpreter, const cgmread::Element& element, const PatternDefinition& pattern) {
    if (pattern.colours.size() != static_cast<size_t>(pattern.columns * pattern.rows)) return nullptr;
    OwnedSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(pattern.columns),
                                                    static_cast<int>(pattern.rows)));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    if (data == nullptr) return nullptr;
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int64_t row = 0; row < pattern.rows; ++row) {
        auto* pixels = reinterpret_cast<uint32_t*>(data + row * stride);
        for (int64_t column = 0; column < pattern.columns; ++column) {
            const Rgb rgb =
                interpreter.resolve(pattern.colours[static_cast<size_t>(row * pattern.columns + column)], element);
            pixels[column] = 0xFF000000u | static_cast<uint32_t>(std::lround(rgb.red * 255)) << 16 |
                             static_cast<uint32_t>(std::lround(rgb.green * 255)) << 8 |
                             static_cast<uint32_t>(std::lround(rgb.blue * 255));
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// INTERIOR STYLE pattern: the PATTERN INDEX's pattern repeated from the
// fill reference point. False when it cannot be, so that the caller fills
// solid.
bool fillPattern(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path) {
    const DrawingState& state = interpreter.state();
    const auto found = state.patterns.find(state.patternIndex);
    if (found == state.patterns.end()) {
        interpreter.warnOnce(element, "pattern index " + std::to_string(state.patternIndex) +
                                          " is not in the PATTERN TABLE; drawn solid");
        return false;
    }
    const PatternDefinition& pattern = found->second;
    const std::optional<cairo_matrix_t> matrix = patternMatrix(interpreter, pattern);
    if (pattern.columns * pattern.rows > kPatternCellLimit || !matrix) {
        interpreter.warnOnce(element, "pattern " + std::to_string(state.patternIndex) +
                                          " is too large or its size is flat; drawn solid");
        return false;
    }
    OwnedSurface cells = patternCells(interpreter, element, pattern);
    if (!cells) return false;
    cairo_pattern_t* source = cairo_pattern_create_for_surface(cells.get());
    cairo_pattern_set_matrix(source, &*matrix);
    cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
    cairo_t* cairo = interpreter.cairo();
    cairo_save(cairo);
    cairo_set_source(cairo, source);
    fillArea(interpreter, element, path);
    cairo_restore(cairo);
    cairo_pattern_destroy(source);
    return true;
}

void fillInterior(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path) {
    namespace style = cgmformat::interior_style;
    cairo_t* cairo = interpreter.cairo();
    const FillAttributes& fill = interpreter.state().fill;
    const Rgb colour = interpreter.resolve(fill.colour, element);
    switch (fill.interior) {
        case style::kEmpty: return;
        case style::kHatch: return fillHatch(interpreter, element, path, colour);
        case style::kSolid: break;
        case style::kPattern:
            if (fillPattern(interpreter, element, path)) return;
            break;
        case style::kHollow: {  // the boundary in the fill colour
            cairo_new_path(cairo);
            cairo_append_path(cairo, path);
            StrokeStyle boundary;
            boundary.colour = colour;
            boundary.width = interpreter.lineWidth(Extent{});
            return strokePath(interpreter, element, boundary);
        }
        default:  // geometric pattern, interpolated and private styles
            interpreter.warnOnce(element, "interior style " + std::to_string(fill.interior) + " is drawn solid");
            break;
    }
    setColour(cairo, colour);
    fillArea(interpreter, element, path);
}

// The stroke of a line or edge under the attributes that lines and edges
// share: a defined type's dashes, the mitre limit, and under TRANSPARENCY
// off the auxiliary colour in the gaps.
StrokeStyle strokeOf(Interpreter& interpreter, const cgmread::Element& element, const cgmread::Colour& colour,
                     const Extent& width, int64_t type, int64_t cap, int64_t join) {
    DrawingState& state = interpreter.state();
    StrokeStyle style;
    style.colour = interpreter.resolve(colour, element);
    style.width = interpreter.lineWidth(width);
    style.type = type;
    style.cap = cap;
    style.join = join;
    style.mitreLimit = state.mitreLimit;
    const auto definition = state.dashDefinitions.find(type);
    if (definition != state.dashDefinitions.end()) style.definition = &definition->second;
    if (!state.transparent && type != line_type::kSolid) style.gaps = interpreter.resolve(state.auxiliary, element);
    return style;
}

StrokeStyle edgeStroke(Interpreter& interpreter, const cgmread::Element& element) {
    const EdgeAttributes& edge = interpreter.state().edge;
    return strokeOf(interpreter, element, edge.colour, edge.width, edge.type, edge.cap, edge.join);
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
    cairo_set_miter_limit(cairo, style.mitreLimit);
    setDashes(interpreter, element, style);
}

// Strokes the current path with the stroke set, the gaps first when they
// have a colour of their own, within the picture's paint budget.
void strokeSet(Interpreter& interpreter, const cgmread::Element& element, const StrokeStyle& style) {
    if (!interpreter.chargeStroke(element)) return;
    cairo_t* cairo = interpreter.cairo();
    if (style.gaps) {
        cairo_save(cairo);
        cairo_set_dash(cairo, nullptr, 0, 0);
        setColour(cairo, *style.gaps);
        cairo_stroke_preserve(cairo);
        cairo_restore(cairo);
    }
    cairo_stroke(cairo);
}

}  // namespace

void strokePath(Interpreter& interpreter, const cgmread::Element& element, const StrokeStyle& style) {
    setStroke(interpreter, element, style);
    strokeSet(interpreter, element, style);
}

void drawPolylinePoints(Interpreter& interpreter, const cgmread::Element& element,
                        std::span<const cgmread::Point> points) {
    cairo_t* cairo = interpreter.cairo();
    const Page& page = interpreter.page();
    const StrokeStyle style = lineStroke(interpreter, element);
    if (points.size() <= kStrokePieceSegments + 1 || interpreter.figure().open) {
        buildPath(cairo, page, [&points](cairo_t* path) {
            cairo_move_to(path, points[0].x, points[0].y);
            for (size_t i = 1; i < points.size(); ++i) cairo_line_to(path, points[i].x, points[i].y);
        });
        if (addToFigure(interpreter, false)) return;
        return strokePath(interpreter, element, style);
    }
    // Each piece begins with the last segment of the one before, so that the
    // join at the first point of a piece is drawn; the dash pattern goes on.
    setStroke(interpreter, element, style);
    double fromDistance = 0;  // device length of the line up to the piece's first point
    for (size_t start = 0; start + 1 < points.size(); start += kStrokePieceSegments) {
        const size_t from = start == 0 ? 0 : start - 1;
        const size_t to = std::min(start + kStrokePieceSegments, points.size() - 1);
        if (style.type != line_type::kSolid) setDashes(interpreter, element, style, fromDistance);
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
        strokeSet(interpreter, element, style);
    }
}

StrokeStyle lineStroke(Interpreter& interpreter, const cgmread::Element& element) {
    const LineAttributes& line = interpreter.state().line;
    return strokeOf(interpreter, element, line.colour, line.width, line.type, line.cap, line.join);
}

void drawLine(Interpreter& interpreter, const cgmread::Element& element, const PathBuilder& builder) {
    buildPath(interpreter.cairo(), interpreter.page(), builder);
    if (addToFigure(interpreter, false)) return;
    strokePath(interpreter, element, lineStroke(interpreter, element));
}

namespace {

void fillAndEdge(Interpreter& interpreter, const cgmread::Element& element, const cairo_path_t* path,
                 const PathBuilder* edges) {
    cairo_t* cairo = interpreter.cairo();
    fillInterior(interpreter, element, path);
    if (!interpreter.state().edge.visible) return;
    const StrokeStyle style = edgeStroke(interpreter, element);
    if (edges != nullptr) {
        buildPath(cairo, interpreter.page(), *edges);
    } else {
        cairo_new_path(cairo);
        cairo_append_path(cairo, path);
    }
    strokePath(interpreter, element, style);
}

}  // namespace

void drawArea(Interpreter& interpreter, const cgmread::Element& element, const PathBuilder& interior,
              const PathBuilder* edges) {
    cairo_t* cairo = interpreter.cairo();
    buildPath(cairo, interpreter.page(), interior);
    if (addToFigure(interpreter, true)) return;
    const OwnedPath path(cairo_copy_path(cairo));
    fillAndEdge(interpreter, element, path.get(), edges);
}

void closeRegion(Figure& figure) {
    if (figure.closed) return;
    cairo_path_data_t close{};
    close.header.type = CAIRO_PATH_CLOSE_PATH;
    close.header.length = 1;
    figure.path.push_back(close);
    figure.closed = true;
}

bool addToFigure(Interpreter& interpreter, bool closed) {
    Figure& figure = interpreter.figure();
    if (!figure.open) return false;
    const OwnedPath piece(cairo_copy_path(interpreter.cairo()));
    cairo_new_path(interpreter.cairo());
    if (piece->status != CAIRO_STATUS_SUCCESS || piece->num_data == 0) return true;
    const size_t first = figure.path.size();
    figure.path.insert(figure.path.end(), piece->data, piece->data + piece->num_data);
    if (figure.connect && first > 0 && figure.path[first].header.type == CAIRO_PATH_MOVE_TO)
        figure.path[first].header.type = CAIRO_PATH_LINE_TO;
    figure.connect = false;
    figure.closed = false;
    if (closed) closeRegion(figure);
    return true;
}

void drawFigure(Interpreter& interpreter, const cgmread::Element& element) {
    Figure& figure = interpreter.figure();
    figure.open = false;
    figure.connect = false;
    if (figure.path.empty()) return;
    const cairo_path_t path{CAIRO_STATUS_SUCCESS, figure.path.data(), static_cast<int>(figure.path.size())};
    fillAndEdge(interpreter, element, &path, nullptr);
    figure.path.clear();
}

}  // namespace cgmrender
