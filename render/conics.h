// Circle and ellipse geometry in VDC. An ellipse given by its centre C and
// the end points of two conjugate diameters is the image of the unit circle
// under the affine map (x, y) -> C + x (CD1 - C) + y (CD2 - C): its points
// are C + (CD1 - C) cos t + (CD2 - C) sin t, running from CD1 (t = 0)
// toward CD2 (t = pi / 2).
#pragma once

#include <cairo.h>

#include <cmath>
#include <optional>

#include "reader/decoder.h"

namespace cgmrender {

// The map from the unit circle onto the ellipse, or nullopt for a flat or
// unreadable ellipse.
inline std::optional<cairo_matrix_t> ellipseFrame(const cgmread::Point& centre, const cgmread::Point& cd1,
                                                  const cgmread::Point& cd2) {
    const double ux = cd1.x - centre.x, uy = cd1.y - centre.y;
    const double vx = cd2.x - centre.x, vy = cd2.y - centre.y;
    const double determinant = ux * vy - uy * vx;
    const double scale = std::hypot(ux, uy) * std::hypot(vx, vy);
    if (!std::isfinite(determinant) || !std::isfinite(scale) || std::abs(determinant) <= 1e-9 * scale ||
        determinant == 0) {
        return std::nullopt;
    }
    cairo_matrix_t frame;
    cairo_matrix_init(&frame, ux, uy, vx, vy, centre.x, centre.y);
    return frame;
}

// The parameter t at which a ray from the centre along vector meets the
// ellipse of frame.
inline double ellipseParameter(const cairo_matrix_t& frame, const cgmread::Point& vector) {
    cairo_matrix_t inverse = frame;
    cairo_matrix_invert(&inverse);
    double x = vector.x;
    double y = vector.y;
    cairo_matrix_transform_distance(&inverse, &x, &y);
    return std::atan2(y, x);
}

// The circle through three points, or nullopt when they lie on a line.
struct Circle {
    cgmread::Point centre;
    double radius;
};

inline std::optional<Circle> circleThrough(const cgmread::Point& a, const cgmread::Point& b, const cgmread::Point& c) {
    const double bx = b.x - a.x, by = b.y - a.y;
    const double cx = c.x - a.x, cy = c.y - a.y;
    const double d = 2 * (bx * cy - by * cx);
    const double spread = (bx * bx + by * by) + (cx * cx + cy * cy);
    if (!std::isfinite(d) || std::abs(d) <= 1e-12 * spread || d == 0) return std::nullopt;
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    const cgmread::Point centre{a.x + (cy * b2 - by * c2) / d, a.y + (bx * c2 - cx * b2) / d};
    return Circle{centre, std::hypot(a.x - centre.x, a.y - centre.y)};
}

}  // namespace cgmrender

namespace cgmrender {

// A hyperbola given by its centre C and the end points of its transverse
// and conjugate radii, T and J: its branch through T is
// C + (T - C) cosh s + (J - C) sinh s. The parameter s at which a ray from
// the centre along vector meets that branch, or nullopt when the ray runs
// outside the branch's asymptotes.
inline std::optional<double> hyperbolaParameter(const cairo_matrix_t& frame, const cgmread::Point& vector) {
    cairo_matrix_t inverse = frame;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    double a = vector.x;
    double b = vector.y;
    cairo_matrix_transform_distance(&inverse, &a, &b);
    if (!(a > std::abs(b))) return std::nullopt;
    return std::atanh(b / a);
}

// A parabolic arc from start to end with the tangents at both ends meeting
// at apex is the quadratic Bezier curve of those three points; as a cubic,
// its inner control points lie two thirds of the way to the apex.
inline void addParabola(cairo_t* cairo, const cgmread::Point& apex, const cgmread::Point& start,
                        const cgmread::Point& end) {
    cairo_move_to(cairo, start.x, start.y);
    cairo_curve_to(cairo, start.x + 2 * (apex.x - start.x) / 3, start.y + 2 * (apex.y - start.y) / 3,
                   end.x + 2 * (apex.x - end.x) / 3, end.y + 2 * (apex.y - end.y) / 3, end.x, end.y);
}

}  // namespace cgmrender
