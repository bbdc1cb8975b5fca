// Circular and elliptical arcs. Angles are taken in VDC, so an arc drawn in
// the positive direction turns from the +x axis toward the +y axis whatever
// way the VDC extent runs on the page. Open arcs take the line attributes;
// closed ones (pie or chord closure) are areas.
#include <cmath>
#include <numbers>

#include "format/enumerations.h"
#include "render/canvas.h"
#include "render/conics.h"
#include "render/handlers.h"
#include "render/parameters.h"

namespace cgmrender {
namespace {

using cgmread::Point;

constexpr double kFullTurn = 2 * std::numbers::pi;

namespace close_type = cgmformat::close_type;

// Adds the arc around centre from angle start to angle end, turning in the
// positive direction or against it; equal angles give the whole circle.
void addCircularArc(cairo_t* cairo, const Point& centre, double radius, double start, double end, bool positive) {
    if (start == end) end = positive ? start + kFullTurn : start - kFullTurn;
    if (positive) {
        cairo_arc(cairo, centre.x, centre.y, radius, start, end);
    } else {
        cairo_arc_negative(cairo, centre.x, centre.y, radius, start, end);
    }
}

void addClosure(cairo_t* cairo, const Point& centre, int64_t closure) {
    if (closure == close_type::kPie) cairo_line_to(cairo, centre.x, centre.y);
    cairo_close_path(cairo);
}

int64_t closureOf(Interpreter& interpreter, const Element& element, size_t at) {
    int64_t closure = close_type::kChord;
    if (!integerAt(element, at, closure)) return close_type::kChord;
    if (closure != close_type::kPie && closure != close_type::kChord) {
        interpreter.warnOnce(element, "close type " + std::to_string(closure) + " is drawn as a chord");
        return close_type::kChord;
    }
    return closure;
}

// An arc through three points, or the two segments between them when they
// lie on a line.
struct ThreePointArc {
    Point start, middle, end;
    std::optional<Circle> circle;
    bool positive = true;
};

bool readThreePointArc(Interpreter& interpreter, const Element& element, ThreePointArc& arc) {
    std::vector<Point> storage;
    const std::span<const Point> points = pointsFrom(element, 0, storage);
    if (points.size() < 3 || !interpreter.checkPoints(element, points)) return false;
    arc.start = points[0];
    arc.middle = points[1];
    arc.end = points[2];
    arc.circle = circleThrough(arc.start, arc.middle, arc.end);
    if (arc.circle && !interpreter.checkLength(element, arc.circle->radius)) return false;
    const double turn = (arc.middle.x - arc.start.x) * (arc.end.y - arc.middle.y) -
                        (arc.middle.y - arc.start.y) * (arc.end.x - arc.middle.x);
    arc.positive = turn > 0;
    return true;
}

void addThreePointArc(cairo_t* cairo, const ThreePointArc& arc) {
    if (!arc.circle) {
        cairo_move_to(cairo, arc.start.x, arc.start.y);
        cairo_line_to(cairo, arc.middle.x, arc.middle.y);
        cairo_line_to(cairo, arc.end.x, arc.end.y);
        return;
    }
    const Point& centre = arc.circle->centre;
    const double from = std::atan2(arc.start.y - centre.y, arc.start.x - centre.x);
    const double to = std::atan2(arc.end.y - centre.y, arc.end.x - centre.x);
    cairo_new_sub_path(cairo);
    addCircularArc(cairo, centre, arc.circle->radius, from, to, arc.positive);
}

// A centre-form arc: centre, start and end vectors, radius.
struct CentreArc {
    Point centre;
    double start = 0;
    double end = 0;
    double radius = 0;
};

bool readCentreArc(Interpreter& interpreter, const Element& element, CentreArc& arc) {
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (!pointAt(element, 0, arc.centre) || !numberAt(element, 1, sx) || !numberAt(element, 2, sy) ||
        !numberAt(element, 3, ex) || !numberAt(element, 4, ey) || !numberAt(element, 5, arc.radius)) {
        return false;
    }
    if (!interpreter.checkPoints(element, std::span(&arc.centre, 1)) || !interpreter.checkLength(element, arc.radius))
        return false;
    if ((sx == 0 && sy == 0) || (ex == 0 && ey == 0) || !std::isfinite(sx + sy + ex + ey)) {
        interpreter.warn(element, "a zero or unreadable start or end vector; not drawn");
        return false;
    }
    if (arc.radius <= 0) {
        interpreter.warn(element, "radius is not positive; not drawn");
        return false;
    }
    arc.start = std::atan2(sy, sx);
    arc.end = std::atan2(ey, ex);
    return true;
}

void drawCentreArc(Interpreter& interpreter, const Element& element, bool positive) {
    CentreArc arc;
    if (!readCentreArc(interpreter, element, arc)) return;
    drawLine(interpreter, element, [&arc, positive](cairo_t* cairo) {
        cairo_new_sub_path(cairo);
        addCircularArc(cairo, arc.centre, arc.radius, arc.start, arc.end, positive);
    });
}

// An elliptical arc: the ellipse's frame and the parameters where the start
// and end vectors meet it.
struct EllipticalArc {
    cairo_matrix_t frame;
    double start = 0;
    double end = 0;
};

bool readEllipticalArc(Interpreter& interpreter, const Element& element, EllipticalArc& arc) {
    std::vector<Point> storage;
    const std::span<const Point> points = pointsFrom(element, 0, storage);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (points.size() < 3 || !numberAt(element, 3, sx) || !numberAt(element, 4, sy) || !numberAt(element, 5, ex) ||
        !numberAt(element, 6, ey)) {
        return false;
    }
    if (!interpreter.checkPoints(element, points)) return false;
    const std::optional<cairo_matrix_t> frame = ellipseFrame(points[0], points[1], points[2]);
    if (!frame) {
        interpreter.warn(element, "the conjugate diameters are parallel; not drawn");
        return false;
    }
    if ((sx == 0 && sy == 0) || (ex == 0 && ey == 0) || !std::isfinite(sx + sy + ex + ey)) {
        interpreter.warn(element, "a zero or unreadable start or end vector; not drawn");
        return false;
    }
    arc.frame = *frame;
    arc.start = ellipseParameter(arc.frame, {sx, sy});
    arc.end = ellipseParameter(arc.frame, {ex, ey});
    return true;
}

// Adds the arc in the ellipse's frame, where the centre is the origin.
void addEllipticalArc(cairo_t* cairo, const EllipticalArc& arc, std::optional<int64_t> closure) {
    cairo_save(cairo);
    cairo_transform(cairo, &arc.frame);
    cairo_new_sub_path(cairo);
    addCircularArc(cairo, {0, 0}, 1, arc.start, arc.end, true);
    if (closure) addClosure(cairo, {0, 0}, *closure);
    cairo_restore(cairo);
}

}  // namespace

// CIRCULAR ARC 3 POINT: class 4, id 13; start, intermediate and end points.
void drawArcThreePoint(Interpreter& interpreter, const Element& element) {
    ThreePointArc arc;
    if (!readThreePointArc(interpreter, element, arc)) return;
    drawLine(interpreter, element, [&arc](cairo_t* cairo) { addThreePointArc(cairo, arc); });
}

// CIRCULAR ARC 3 POINT CLOSE: class 4, id 14; the three points and the
// close type.
void drawArcThreePointClose(Interpreter& interpreter, const Element& element) {
    ThreePointArc arc;
    if (!readThreePointArc(interpreter, element, arc)) return;
    const int64_t closure = closureOf(interpreter, element, 3);
    drawArea(interpreter, element, [&arc, closure](cairo_t* cairo) {
        addThreePointArc(cairo, arc);
        addClosure(cairo, arc.circle ? arc.circle->centre : arc.start, arc.circle ? closure : close_type::kChord);
    });
}

// CIRCULAR ARC CENTRE: class 4, id 15; drawn in the positive direction.
void drawArcCentre(Interpreter& interpreter, const Element& element) { drawCentreArc(interpreter, element, true); }

// CIRCULAR ARC CENTRE REVERSED: class 4, id 20; drawn against it.
void drawArcCentreReversed(Interpreter& interpreter, const Element& element) {
    drawCentreArc(interpreter, element, false);
}

// CIRCULAR ARC CENTRE CLOSE: class 4, id 16; the arc and the close type.
void drawArcCentreClose(Interpreter& interpreter, const Element& element) {
    CentreArc arc;
    if (!readCentreArc(interpreter, element, arc)) return;
    const int64_t closure = closureOf(interpreter, element, 6);
    drawArea(interpreter, element, [&arc, closure](cairo_t* cairo) {
        cairo_new_sub_path(cairo);
        addCircularArc(cairo, arc.centre, arc.radius, arc.start, arc.end, true);
        addClosure(cairo, arc.centre, closure);
    });
}

// ELLIPTICAL ARC: class 4, id 18; centre, conjugate diameter ends, start
// and end vectors; drawn from the first diameter toward the second.
void drawEllipticalArc(Interpreter& interpreter, const Element& element) {
    EllipticalArc arc;
    if (!readEllipticalArc(interpreter, element, arc)) return;
    drawLine(interpreter, element, [&arc](cairo_t* cairo) { addEllipticalArc(cairo, arc, std::nullopt); });
}

// ELLIPTICAL ARC CLOSE: class 4, id 19; the arc and the close type.
void drawEllipticalArcClose(Interpreter& interpreter, const Element& element) {
    EllipticalArc arc;
    if (!readEllipticalArc(interpreter, element, arc)) return;
    const int64_t closure = closureOf(interpreter, element, 7);
    drawArea(interpreter, element, [&arc, closure](cairo_t* cairo) { addEllipticalArc(cairo, arc, closure); });
}

}  // namespace cgmrender
