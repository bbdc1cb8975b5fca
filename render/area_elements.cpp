// Closed figures: filled under the fill attributes, outlined under the edge
// attributes.
#include <cmath>
#include <numbers>
#include <utility>

#include "format/enumerations.h"
#include "render/canvas.h"
#include "render/conics.h"
#include "render/handlers.h"
#include "render/parameters.h"

namespace cgmrender {
namespace {

using cgmread::Point;

// Radians, as cairo_arc takes its angles; from 0 to this sweeps the circle once.
constexpr double kFullTurn = 2 * std::numbers::pi;

// Reads points[0] without a check, so the caller must pass at least one point; drawPolygon has
// already refused fewer than three. Closing the path gives the last corner a join like the others
// instead of two line caps.
void addPolygon(cairo_t* cairo, std::span<const Point> points) {
    cairo_move_to(cairo, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cairo, points[i].x, points[i].y);
    cairo_close_path(cairo);
}

// POLYGON SET edge flags.
namespace edge_out_flag = cgmformat::edge_out_flag;

struct SetVertex {
    Point point;
    int64_t flag;
};

// Parameters alternate between point and flag, hence the step of two. Reading ends at the first
// pair that is not complete, so point, flag, point, flag, point yields two vertices and the last
// point is dropped.
std::vector<SetVertex> setVertices(const Element& element) {
    std::vector<SetVertex> vertices;
    Point point;
    int64_t flag = 0;
    for (size_t i = 0; pointAt(element, i, point) && integerAt(element, i + 1, flag); i += 2) {
        vertices.push_back({point, flag});
    }
    return vertices;
}

// The last vertex closes whatever its flag, so a set that ends without a close flag still returns
// to the start of its subpolygon.
bool closesSubpolygon(const std::vector<SetVertex>& vertices, size_t i) {
    return vertices[i].flag == edge_out_flag::kCloseInvisible || vertices[i].flag == edge_out_flag::kCloseVisible ||
           i + 1 == vertices.size();
}

// Calls edge(from, to, visible) for every edge, subpolygon by subpolygon.
template <class EdgeFunction>
void forEachSetEdge(const std::vector<SetVertex>& vertices, EdgeFunction edge) {
    // Index of the first vertex of the current subpolygon. With five vertices of which only the
    // third has a close flag, the edges run 0-1, 1-2, 2-0, then 3-4, 4-3.
    size_t first = 0;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const bool closes = closesSubpolygon(vertices, i);
        // i + 1 stays in range because closesSubpolygon is true for the last vertex.
        const size_t next = closes ? first : i + 1;
        // Flags other than these two leave the edge invisible.
        const bool visible =
            vertices[i].flag == edge_out_flag::kVisible || vertices[i].flag == edge_out_flag::kCloseVisible;
        // The fourth argument tells the callback that this edge ends its subpolygon.
        edge(vertices[i].point, vertices[next].point, visible, closes);
        if (closes) first = i + 1;
    }
}

// Visibility is ignored here, since a hidden edge still bounds the fill. The subpolygons share one
// path, so under the even-odd rule one nested inside another cuts a hole.
void addSetInterior(cairo_t* cairo, const std::vector<SetVertex>& vertices) {
    bool starting = true;
    forEachSetEdge(vertices, [&](const Point& from, const Point&, bool, bool closes) {
        if (starting)
            cairo_move_to(cairo, from.x, from.y);
        else
            cairo_line_to(cairo, from.x, from.y);
        // The vertex after a closing one must begin with a move; a line would tie the two
        // subpolygons together.
        starting = closes;
        if (closes) cairo_close_path(cairo);
    });
}

// Each visible edge is a separate open segment, which leaves gaps where edges are hidden.
// Neighbouring edges therefore meet with caps, not joins.
void addSetEdges(cairo_t* cairo, const std::vector<SetVertex>& vertices) {
    forEachSetEdge(vertices, [&](const Point& from, const Point& to, bool visible, bool) {
        if (!visible) return;
        cairo_move_to(cairo, from.x, from.y);
        cairo_line_to(cairo, to.x, to.y);
    });
}

}  // namespace

// POLYGON: class 4, id 7.
void drawPolygon(Interpreter& interpreter, const Element& element) {
    // Must stay alive as long as the span, which may refer to it.
    std::vector<Point> storage;
    const std::span<const Point> points = pointsFrom(element, 0, storage);
    if (points.size() < 3) return interpreter.warn(element, "fewer than three points; not drawn");
    if (!interpreter.checkPoints(element, points)) return;
    drawArea(interpreter, element, [&points](cairo_t* cairo) { addPolygon(cairo, points); });
}

// POLYGON SET: class 4, id 8; points, each with the flag of the edge that
// leaves it; the close flags end a subpolygon.
void drawPolygonSet(Interpreter& interpreter, const Element& element) {
    const std::vector<SetVertex> vertices = setVertices(element);
    // Counts the vertices of the whole set, not of each subpolygon.
    if (vertices.size() < 3) return interpreter.warn(element, "fewer than three points; not drawn");
    std::vector<Point> points;
    for (const SetVertex& vertex : vertices) points.push_back(vertex.point);
    if (!interpreter.checkPoints(element, points)) return;
    // Named because drawArea takes the edge builder by pointer; it has to live until that call
    // returns.
    const PathBuilder edges = [&vertices](cairo_t* cairo) { addSetEdges(cairo, vertices); };
    drawArea(
        interpreter, element, [&vertices](cairo_t* cairo) { addSetInterior(cairo, vertices); }, &edges);
}

// RECTANGLE: class 4, id 11; two opposite corners.
void drawRectangle(Interpreter& interpreter, const Element& element) {
    Point a;
    Point b;
    if (!pointAt(element, 0, a) || !pointAt(element, 1, b)) return;
    const Point corners[] = {a, b};
    if (!interpreter.checkPoints(element, corners)) return;
    // Works for opposite corners in either order, since each side takes its coordinates from a and
    // b directly: (0, 0) and (4, 2) give (0, 0), (4, 0), (4, 2), (0, 2).
    drawArea(interpreter, element, [a, b](cairo_t* cairo) {
        cairo_move_to(cairo, a.x, a.y);
        cairo_line_to(cairo, b.x, a.y);
        cairo_line_to(cairo, b.x, b.y);
        cairo_line_to(cairo, a.x, b.y);
        cairo_close_path(cairo);
    });
}

// CIRCLE: class 4, id 12; centre and radius.
void drawCircle(Interpreter& interpreter, const Element& element) {
    Point centre;
    double radius = 0;
    if (!pointAt(element, 0, centre) || !numberAt(element, 1, radius)) return;
    if (!interpreter.checkPoints(element, std::span(&centre, 1)) || !interpreter.checkLength(element, radius)) return;
    if (radius <= 0) return interpreter.warn(element, "radius is not positive; not drawn");
    drawArea(interpreter, element, [centre, radius](cairo_t* cairo) {
        // Without a new subpath cairo_arc would draw a line from any current point to the start of
        // the arc.
        cairo_new_sub_path(cairo);
        cairo_arc(cairo, centre.x, centre.y, radius, 0, kFullTurn);
        cairo_close_path(cairo);
    });
}

// ELLIPSE: class 4, id 17; centre and the ends of two conjugate diameters.
void drawEllipse(Interpreter& interpreter, const Element& element) {
    std::vector<Point> storage;
    const std::span<const Point> points = pointsFrom(element, 0, storage);
    if (points.size() < 3 || !interpreter.checkPoints(element, points)) return;
    const std::optional<cairo_matrix_t> frame = ellipseFrame(points[0], points[1], points[2]);
    if (!frame) return interpreter.warn(element, "the conjugate diameters are parallel; not drawn");
    drawArea(interpreter, element, [&frame](cairo_t* cairo) {
        cairo_save(cairo);
        // The frame is applied on top of the VDC matrix, so the unit circle drawn next lands as
        // the ellipse.
        cairo_transform(cairo, &*frame);
        cairo_new_sub_path(cairo);
        cairo_arc(cairo, 0, 0, 1, 0, kFullTurn);
        cairo_close_path(cairo);
        // Restores the matrix but keeps the path: cairo does not save the path with its state, and
        // the points were transformed when they were added.
        cairo_restore(cairo);
    });
}

}  // namespace cgmrender
