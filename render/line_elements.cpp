// Open figures drawn with the line attributes, and markers drawn with the
// marker attributes.
#include <cmath>
#include <numbers>

#include "format/enumerations.h"
#include "render/canvas.h"
#include "render/handlers.h"
#include "render/parameters.h"

namespace cgmrender {
namespace {

using cgmread::Point;

// The marker shapes, drawn upright in device space around the marker's
// position; size is the marker's nominal size in device units.
namespace marker_type = cgmformat::marker_type;

// The two arms are separate open subpaths with nothing to fill, so the shape shows only when
// drawMarkers strokes the path that all positions share.
void addPlus(cairo_t* cairo, const Point& at, double half) {
    cairo_move_to(cairo, at.x - half, at.y);
    cairo_line_to(cairo, at.x + half, at.y);
    cairo_move_to(cairo, at.x, at.y - half);
    cairo_line_to(cairo, at.x, at.y + half);
}

void addCross(cairo_t* cairo, const Point& at, double half) {
    // Each arm runs the distance half along its diagonal, so its offset on either axis is half
    // times 0.707: for half = 10, d is about 7.07. The tips then lie on the same circle as those
    // of addPlus, which makes the asterisk's eight rays equal.
    const double d = half * std::numbers::sqrt2 / 2;
    cairo_move_to(cairo, at.x - d, at.y - d);
    cairo_line_to(cairo, at.x + d, at.y + d);
    cairo_move_to(cairo, at.x - d, at.y + d);
    cairo_line_to(cairo, at.x + d, at.y - d);
}

void addMarker(cairo_t* cairo, int64_t type, const Point& at, double half) {
    switch (type) {
        case marker_type::kPlus: return addPlus(cairo, at, half);
        case marker_type::kCross: return addCross(cairo, at, half);
        case marker_type::kCircle:
            // Without a new subpath cairo_arc would first draw a line from the current point, the
            // end of the previous marker, to the start of this circle.
            cairo_new_sub_path(cairo);
            return cairo_arc(cairo, at.x, at.y, half, 0, 2 * std::numbers::pi);
        default:  // asterisk
            addPlus(cairo, at, half);
            return addCross(cairo, at, half);
    }
}

int64_t markerType(Interpreter& interpreter, const Element& element) {
    const int64_t type = interpreter.state().marker.type;
    // A range test, so it relies on kDot and kCross being the lowest and highest of the shapes
    // that can be drawn. Anything outside becomes an asterisk, and that keeps unknown types out of
    // addMarker.
    if (type >= marker_type::kDot && type <= marker_type::kCross) return type;
    interpreter.warnOnce(element, "marker type " + std::to_string(type) + " is drawn as an asterisk");
    return marker_type::kAsterisk;
}

// Dots are discs as wide as the other markers.
void drawDots(Interpreter& interpreter, const cgmread::Element& element, const std::vector<Point>& positions,
              double size) {
    cairo_t* cairo = interpreter.cairo();
    // The lower bound keeps tiny dots visible: a raster page has a minimum stroke of 1, so a dot
    // of size 2 gets radius 1.5 instead of 1.
    const double radius = std::max(size / 2, 1.5 * interpreter.page().minimumStroke());
    for (const Point& position : positions) {
        cairo_new_sub_path(cairo);
        cairo_arc(cairo, position.x, position.y, radius, 0, 2 * std::numbers::pi);
    }
    interpreter.fillPath(element);
}

// Draws the segments between points 2k and 2k + 1.
void addSegments(cairo_t* cairo, std::span<const Point> points) {
    // Testing i + 1 rather than subtracting from size() avoids unsigned wraparound on an empty
    // span. Five points give segments 0-1 and 2-3, and point 4 is left out.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        cairo_move_to(cairo, points[i].x, points[i].y);
        cairo_line_to(cairo, points[i + 1].x, points[i + 1].y);
    }
}

void addCurves(cairo_t* cairo, std::span<const Point> points, bool continuous) {
    size_t i = 0;
    // A curve needs points i to i + 3, so an incomplete tail is dropped. Continuous: 7 points give
    // curves 0-3 and 3-6. Otherwise 8 points give 0-3 and 4-7. Continuous curves get one move_to
    // at the start, so they stay one subpath and are joined instead of capped where they meet.
    while (i + 3 < points.size()) {
        if (i == 0 || !continuous) cairo_move_to(cairo, points[i].x, points[i].y);
        cairo_curve_to(cairo, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y, points[i + 3].x,
                       points[i + 3].y);
        i += continuous ? 3 : 4;
    }
}

void drawMarkers(Interpreter& interpreter, const cgmread::Element& element, const std::vector<Point>& positions,
                 int64_t type, double size, const Rgb& colour) {
    cairo_t* cairo = interpreter.cairo();
    // The positions were mapped by toDevice beforehand; with any other matrix in force they, and
    // the line width, would be transformed a second time.
    cairo_identity_matrix(cairo);
    cairo_new_path(cairo);
    cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue);
    // Dots are filled, so they leave before the stroke settings below.
    if (type == marker_type::kDot) return drawDots(interpreter, element, positions, size);
    for (const Point& position : positions) addMarker(cairo, type, position, size / 2);
    // Line width follows marker size: 24 pixels gives a 2-pixel line, while 6 pixels would give
    // 0.5 and is raised to the raster minimum of 1.
    cairo_set_line_width(cairo, std::max(size / 12, interpreter.page().minimumStroke()));
    // Dash and cap persist in the cairo context, so whatever an earlier line set must be replaced
    // here.
    cairo_set_dash(cairo, nullptr, 0, 0);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
    interpreter.strokePath(element);
}

}  // namespace

// POLYLINE: class 4, id 1.
void drawPolyline(Interpreter& interpreter, const Element& element) {
    // A span owns nothing, so the storage passed along with it has to live as long as points is
    // used.
    std::vector<Point> storage;
    const std::span<const Point> points = pointsFrom(element, 0, storage);
    if (points.size() < 2) return interpreter.warn(element, "fewer than two points; not drawn");
    if (!interpreter.checkPoints(element, points)) return;
    drawPolylinePoints(interpreter, element, points);
}

// DISJOINT POLYLINE: class 4, id 2; a segment for each pair of points.
void drawDisjointPolyline(Interpreter& interpreter, const Element& element) {
    std::vector<Point> storage;
    const std::span<const Point> points = pointsFrom(element, 0, storage);
    if (points.size() % 2 != 0) interpreter.warn(element, "an odd number of points; the last one is not drawn");
    // A single point has already had the odd-number warning and stops here; an empty list stops
    // without any warning.
    if (points.size() < 2 || !interpreter.checkPoints(element, points)) return;
    drawLine(interpreter, element, [&points](cairo_t* cairo) { addSegments(cairo, points); });
}

// POLYBEZIER: class 4, id 26; continuity 1: four points a curve; 2: each
// curve after the first starts where the previous one ended.
void drawPolybezier(Interpreter& interpreter, const Element& element) {
    int64_t continuity = 0;
    if (!integerAt(element, 0, continuity)) return;
    std::vector<Point> storage;
    const std::span<const Point> points = pointsFrom(element, 1, storage);
    const bool continuous = continuity == 2;
    const size_t step = continuous ? 3 : 4;
    // The size test comes first because size() - 1 would wrap on an empty list. With continuity 2,
    // 7 points pass since 6 is divisible by 3; 8 points draw the warning, yet addCurves still
    // draws two curves from the first 7.
    if (points.size() < 4 || (points.size() - (continuous ? 1 : 0)) % step != 0) {
        interpreter.warn(element, std::to_string(points.size()) +
                                      " points do not make whole curves; only whole "
                                      "curves are drawn");
    }
    if (points.size() < 4 || !interpreter.checkPoints(element, points)) return;
    drawLine(interpreter, element, [&](cairo_t* cairo) { addCurves(cairo, points, continuous); });
}

// POLYMARKER: class 4, id 3.
void drawPolymarker(Interpreter& interpreter, const Element& element) {
    std::vector<Point> storage;
    const std::span<const Point> points = pointsFrom(element, 0, storage);
    if (points.empty()) return interpreter.warn(element, "no points; not drawn");
    if (!interpreter.checkPoints(element, points)) return;
    const MarkerAttributes& marker = interpreter.state().marker;
    const int64_t type = markerType(interpreter, element);
    const double size = interpreter.markerSize(marker.size);
    std::vector<Point> positions;
    positions.reserve(points.size());
    for (const Point& point : points) positions.push_back(interpreter.page().toDevice(point));
    const Rgb colour = interpreter.resolve(marker.colour, element);
    const size_t offset = element.offset();
    // The closure owns the positions, type, size and colour, all worked out from the attributes in
    // force now, so later attribute changes cannot alter these markers. It keeps the element's
    // offset instead of a reference to the element, and standIn makes an element from that when
    // the markers are drawn. The interpreter is held by reference and must outlive the closure.
    interpreter.holdMarkers(element, [&interpreter, positions = std::move(positions), type, size, colour, offset] {
        drawMarkers(interpreter, standIn(offset, cgmformat::element::kPolymarker), positions, type, size, colour);
    });
}

}  // namespace cgmrender
