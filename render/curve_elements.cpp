// Splines and conic arcs, drawn with the line attributes.
//
// NON-UNIFORM B-SPLINE and NON-UNIFORM RATIONAL B-SPLINE are evaluated with
// de Boor's algorithm (in homogeneous coordinates for the rational one) at
// a bounded number of parameters, and drawn as the polyline through them:
// up to kSamplesPerSpan points a knot span, kSplineSampleBudget points an
// element (more spans than that share their points), and orders up to
// kSplineOrderLimit, so that what a spline costs is bounded by its data and
// by these budgets, never by its numbers.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "render/canvas.h"
#include "render/conics.h"
#include "render/handlers.h"
#include "render/parameters.h"

namespace cgmrender {
namespace {

using cgmread::Point;

constexpr int64_t kSamplesPerSpan = 16;
constexpr int64_t kSplineSampleBudget = int64_t{1} << 16;
constexpr int64_t kSplineOrderLimit = 32;
constexpr int kHyperbolaSegments = 128;

struct Spline {
    int64_t order = 0;
    std::vector<Point> points;
    std::vector<double> knots;  // points + order of them
    std::vector<double> weights;
    double start = 0;
    double end = 0;
};

// The packed reals at i, when there are count of them, all finite.
bool realsAt(const Element& element, size_t i, size_t count, std::vector<double>& values) {
    if (i >= element.params.size() || element.params[i].type != cgmread::ParameterType::RealList) return false;
    values = element.params[i].realList();
    return values.size() == count &&
           std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The spline's parameters, or a reason it cannot be drawn.
std::optional<Spline> readSpline(const Element& element, std::string& problem) {
    Spline spline;
    int64_t count = 0;
    if (!element.decoded || !integerAt(element, 0, spline.order) || !integerAt(element, 1, count)) {
        problem = "its parameters are incomplete; not drawn";
        return std::nullopt;
    }
    if (spline.order > kSplineOrderLimit) {
        problem =
            "order " + std::to_string(spline.order) + " is above " + std::to_string(kSplineOrderLimit) + "; not drawn";
        return std::nullopt;
    }
    const auto n = static_cast<size_t>(count);
    const auto m = static_cast<size_t>(spline.order);
    std::vector<Point> storage;
    const std::span<const Point> points = pointsFrom(element, 2, storage);
    double range[2] = {};
    const bool rational = element.is(cgmformat::element::kNonUniformRationalBSpline);
    if (points.size() != n || !realsAt(element, 3, n + m, spline.knots) || !numberAt(element, 4, range[0]) ||
        !numberAt(element, 5, range[1]) || !std::isfinite(range[0]) || !std::isfinite(range[1]) ||
        (rational && !realsAt(element, 6, n, spline.weights))) {
        problem = "its parameters are incomplete; not drawn";
        return std::nullopt;
    }
    spline.points.assign(points.begin(), points.end());
    if (!rational) spline.weights.assign(n, 1.0);
    for (size_t i = 1; i < spline.knots.size(); ++i) {
        if (spline.knots[i] < spline.knots[i - 1]) {
            problem = "its knots decrease; not drawn";
            return std::nullopt;
        }
    }
    for (const double weight : spline.weights) {
        if (!(weight > 0)) {
            problem = "a weight is not positive; not drawn";
            return std::nullopt;
        }
    }
    spline.start = std::max(range[0], spline.knots[m - 1]);
    spline.end = std::min(range[1], spline.knots[n]);
    if (!(spline.start < spline.end)) {
        problem = "its parameter range is empty; not drawn";
        return std::nullopt;
    }
    return spline;
}

struct Homogeneous {
    double x, y, w;
};

// The point at t, in knot span k (knots[k] <= t <= knots[k + 1]).
Point deBoor(const Spline& spline, size_t k, double t) {
    const auto m = static_cast<size_t>(spline.order);
    Homogeneous d[kSplineOrderLimit];
    for (size_t j = 0; j < m; ++j) {
        const size_t i = k + 1 - m + j;
        const double w = spline.weights[i];
        d[j] = {spline.points[i].x * w, spline.points[i].y * w, w};
    }
    for (size_t r = 1; r < m; ++r) {
        for (size_t j = m - 1; j >= r; --j) {
            const size_t i = k + 1 - m + j;
            const double span = spline.knots[i + m - r] - spline.knots[i];
            const double alpha = span > 0 ? (t - spline.knots[i]) / span : 0;
            d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x, (1 - alpha) * d[j - 1].y + alpha * d[j].y,
                    (1 - alpha) * d[j - 1].w + alpha * d[j].w};
        }
    }
    return {d[m - 1].x / d[m - 1].w, d[m - 1].y / d[m - 1].w};
}

std::vector<Point> sampleSpline(const Spline& spline) {
    const auto m = static_cast<size_t>(spline.order);
    const size_t n = spline.points.size();
    const auto spans = static_cast<int64_t>(n - m + 1);
    const int64_t stride = (spans + kSplineSampleBudget - 1) / kSplineSampleBudget;
    const int64_t perSpan = std::clamp<int64_t>(kSplineSampleBudget / spans, 1, kSamplesPerSpan);
    std::vector<Point> samples;
    size_t last = m - 1;
    for (size_t k = m - 1; k < n; k += static_cast<size_t>(stride)) {
        const size_t next = std::min(k + static_cast<size_t>(stride), n);
        const double from = std::max(spline.knots[k], spline.start);
        const double to = std::min(spline.knots[next], spline.end);
        if (!(from < to)) continue;
        for (int64_t s = 0; s < perSpan; ++s) {
            const double t = from + (to - from) * static_cast<double>(s) / static_cast<double>(perSpan);
            size_t span = k;  // the span of t within a stride of spans
            while (span + 1 < next && spline.knots[span + 1] <= t) ++span;
            samples.push_back(deBoor(spline, span, t));
        }
        last = next - 1;
    }
    while (last > m - 1 && !(spline.knots[last] < spline.end)) --last;
    samples.push_back(deBoor(spline, last, spline.end));
    return samples;
}

}  // namespace

// NON-UNIFORM B-SPLINE: class 4, id 24; NON-UNIFORM RATIONAL B-SPLINE: class
// 4, id 25, with a weight for each control point.
void drawNonUniformBSpline(Interpreter& interpreter, const Element& element) {
    std::string problem;
    const std::optional<Spline> spline = readSpline(element, problem);
    if (!spline) return interpreter.warn(element, problem);
    if (!interpreter.checkPoints(element, spline->points)) return;
    const std::vector<Point> samples = sampleSpline(*spline);
    if (samples.size() < 2) return;
    drawPolylinePoints(interpreter, element, samples);
}

// HYPERBOLIC ARC: class 4, id 22; centre, transverse and conjugate radius
// end points, then the start and end vectors from the centre.
void drawHyperbolicArc(Interpreter& interpreter, const Element& element) {
    Point centre, transverse, conjugate;
    double v[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        if (!numberAt(element, 3 + i, v[i])) return;
    }
    if (!pointAt(element, 0, centre) || !pointAt(element, 1, transverse) || !pointAt(element, 2, conjugate)) return;
    const Point corners[] = {centre, transverse, conjugate};
    if (!interpreter.checkPoints(element, corners)) return;
    const std::optional<cairo_matrix_t> frame = ellipseFrame(centre, transverse, conjugate);
    if (!frame) return interpreter.warn(element, "its radii are parallel or empty; not drawn");
    const std::optional<double> from = hyperbolaParameter(*frame, {v[0], v[1]});
    const std::optional<double> to = hyperbolaParameter(*frame, {v[2], v[3]});
    if (!from || !to) return interpreter.warn(element, "a vector does not meet the hyperbola's branch; not drawn");
    std::vector<Point> points;
    for (int i = 0; i <= kHyperbolaSegments; ++i) {
        const double s = *from + (*to - *from) * i / kHyperbolaSegments;
        double x = std::cosh(s);
        double y = std::sinh(s);
        cairo_matrix_transform_point(&*frame, &x, &y);
        points.push_back({x, y});
    }
    if (!interpreter.checkPoints(element, points)) return;
    drawPolylinePoints(interpreter, element, points);
}

// PARABOLIC ARC: class 4, id 23; the tangents' intersection, then the start
// and end points.
void drawParabolicArc(Interpreter& interpreter, const Element& element) {
    Point apex, start, end;
    if (!pointAt(element, 0, apex) || !pointAt(element, 1, start) || !pointAt(element, 2, end)) return;
    const Point points[] = {apex, start, end};
    if (!interpreter.checkPoints(element, points)) return;
    drawLine(interpreter, element, [&](cairo_t* cairo) { addParabola(cairo, apex, start, end); });
}

}  // namespace cgmrender
