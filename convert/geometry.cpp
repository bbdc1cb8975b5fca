/*
 * Does the page geometry in integers: centres a page box on the origin, flattens MuPDF paths, runs
 * Clipper on point lists and rounds them to VDC. framePage supplies the matrix under which
 * flattenPath walks a path; the walker callbacks map the points and feed one Flattener, which
 * gathers every sub-path twice, for filling and for stroking. The area and line operations stay in
 * fine units, and toVdc and chainRings leave them as the last step. Nothing is kept between calls.
 */
#include "convert/geometry.h"

#include <algorithm>
#include <cmath>

namespace cgmconvert {

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;

// A curve that would need more is cut into 256 chords and may then leave the tolerance. For a
// cubic at 4 fine units this happens past a second difference of about 349,500.
constexpr int kMaximumCurveSegments = 256;

// Collects flattened sub-paths while MuPDF walks a path.
struct Flattener {
    fz_matrix ctm;
    double tolerance;  // fine units
    Outline outline;
    // Empty between sub-paths, which tells lineTo and the curves to add their starting point
    // first.
    Path current;
    // Already mapped by ctm but not rounded, so rounding in add does not build up from segment to
    // segment.
    fz_point start{}, last{};
    bool closed = false;

    // Rounds to whole fine units and drops a point equal to the one before, so segments too short
    // to see vanish; a sub-path that collapses keeps one point.
    void add(fz_point p) {
        const IntPoint point{static_cast<cInt>(std::lround(p.x)), static_cast<cInt>(std::lround(p.y))};
        if (current.empty() || current.back() != point) current.push_back(point);
    }
    void finish() {
        if (!current.empty()) {
            outline.closed.push_back(current);
            Path line = current;
            // Clipper closes filled rings itself, but a stroke needs its last edge spelled out: a
            // closed triangle A B C becomes A B C A.
            if (closed && line.size() > 1 && line.front() != line.back()) line.push_back(line.front());
            outline.open.push_back(std::move(line));
        }
        current.clear();
        closed = false;
    }
    void moveTo(fz_point p) {
        finish();
        start = last = p;
        add(p);
    }
    void lineTo(fz_point p) {
        // After close a segment may follow without a moveTo; it then starts at last, which close
        // has set back to the sub-path's start.
        if (current.empty()) add(last);
        last = p;
        add(p);
    }
    // Wang's bound: n segments keep a polynomial curve of degree d within
    // tolerance when n^2 >= d (d - 1) / 8 * M / tolerance, M the largest
    // second difference of its control points.
    int segments(double secondDifference, double degree) const {
        // A cubic with a second difference of 400 at tolerance 4 gives sqrt(0.75 * 100) = 8.66, so
        // 9 segments; a quadratic gives sqrt(0.25 * 100) = 5.
        const double n = std::ceil(std::sqrt(degree * (degree - 1) / 8 * secondDifference / tolerance));
        // The lower limit of 1 lets a curve with no second difference still reach its end point.
        return std::clamp(static_cast<int>(n), 1, kMaximumCurveSegments);
    }
    void cubicTo(fz_point c1, fz_point c2, fz_point end) {
        const fz_point p0 = last;
        if (current.empty()) add(p0);
        const double m = std::max(std::hypot(p0.x - 2 * c1.x + c2.x, p0.y - 2 * c1.y + c2.y),
                                  std::hypot(c1.x - 2 * c2.x + end.x, c1.y - 2 * c2.y + end.y));
        const int n = segments(m, 3);
        // Starts at 1 because the curve's start is already in current. At i == n, t is exactly 1,
        // so the last point is the end itself.
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            add({static_cast<float>(a * p0.x + b * c1.x + c * c2.x + d * end.x),
                 static_cast<float>(a * p0.y + b * c1.y + c * c2.y + d * end.y)});
        }
        last = end;
    }
    void quadTo(fz_point c, fz_point end) {
        const fz_point p0 = last;
        if (current.empty()) add(p0);
        const int n = segments(std::hypot(p0.x - 2 * c.x + end.x, p0.y - 2 * c.y + end.y), 2);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            add({static_cast<float>(u * u * p0.x + 2 * u * t * c.x + t * t * end.x),
                 static_cast<float>(u * u * p0.y + 2 * u * t * c.y + t * t * end.y)});
        }
        last = end;
    }
    void close() {
        // Has to be set before finish, which reads the flag and clears it.
        closed = true;
        finish();
        last = start;
    }
};

Flattener& flattenerOf(void* arg) { return *static_cast<Flattener*>(arg); }
// Points are mapped before flattening, so the tolerance holds in fine units whatever the matrix
// scales by.
fz_point mapped(void* arg, float x, float y) { return fz_transform_point_xy(x, y, flattenerOf(arg).ctm); }

void walkMoveTo(fz_context*, void* arg, float x, float y) { flattenerOf(arg).moveTo(mapped(arg, x, y)); }
void walkLineTo(fz_context*, void* arg, float x, float y) { flattenerOf(arg).lineTo(mapped(arg, x, y)); }
void walkCurveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    flattenerOf(arg).cubicTo(mapped(arg, x1, y1), mapped(arg, x2, y2), mapped(arg, x3, y3));
}
void walkCurveToV(fz_context*, void* arg, float x2, float y2, float x3, float y3) {
    Flattener& f = flattenerOf(arg);
    // The first control point is the current point; f.last is already mapped and must not go
    // through ctm again.
    f.cubicTo(f.last, mapped(arg, x2, y2), mapped(arg, x3, y3));
}
void walkCurveToY(fz_context*, void* arg, float x1, float y1, float x3, float y3) {
    const fz_point end = mapped(arg, x3, y3);
    flattenerOf(arg).cubicTo(mapped(arg, x1, y1), end, end);
}
void walkQuadTo(fz_context*, void* arg, float x1, float y1, float x2, float y2) {
    flattenerOf(arg).quadTo(mapped(arg, x1, y1), mapped(arg, x2, y2));
}
void walkClose(fz_context*, void* arg) { flattenerOf(arg).close(); }
void walkRect(fz_context*, void* arg, float x1, float y1, float x2, float y2) {
    Flattener& f = flattenerOf(arg);
    // The four corners are mapped one by one, so a rotating or shearing matrix gives the right
    // parallelogram.
    f.moveTo(mapped(arg, x1, y1));
    f.lineTo(mapped(arg, x2, y1));
    f.lineTo(mapped(arg, x2, y2));
    f.lineTo(mapped(arg, x1, y2));
    f.close();
}

// Filled in by position, in the order of fz_path_walker's members. walkQuadTo, walkCurveToV and
// walkCurveToY share a signature, so swapping them would still compile.
const fz_path_walker kWalker = {walkMoveTo, walkLineTo,   walkCurveTo,  walkClose,
                                walkQuadTo, walkCurveToV, walkCurveToY, walkRect};

cInt fineToVdc(cInt value) { return static_cast<cInt>(std::lround(static_cast<double>(value) / kFineUnits)); }

}  // namespace

constexpr double kMillimetresPerPoint = 25.4 / 72;

// A box of 595 by 842 points gets 64000 / 842 = 76.01 VDC units per point, hence a frame of about
// 22613 by 32000 either side of the origin. The floor of 1e-3 keeps an empty box from dividing by
// zero.
PageFrame framePage(fz_rect box) {
    const double width = std::max(1e-3f, box.x1 - box.x0), height = std::max(1e-3f, box.y1 - box.y0);
    const double vdcPerPoint = kVdcSpan / std::max(width, height);
    const int halfWidth = static_cast<int>(std::lround(width * vdcPerPoint / 2));
    const int halfHeight = static_cast<int>(std::lround(height * vdcPerPoint / 2));
    PageFrame page;
    page.frame = {-halfWidth, -halfHeight, halfWidth, halfHeight};
    page.finePerPoint = vdcPerPoint * kFineUnits;
    page.millimetresPerUnit = kMillimetresPerPoint / vdcPerPoint;
    const auto s = static_cast<float>(page.finePerPoint);
    // x: from x0 to -halfWidth; y: from y0 (top) to +halfHeight, going down.
    const auto centreX = static_cast<float>((box.x0 + box.x1) / 2), centreY = static_cast<float>((box.y0 + box.y1) / 2);
    page.toFine = fz_make_matrix(s, 0, 0, -s, -centreX * s, centreY * s);
    return page;
}

Outline flattenPath(fz_context* context, const fz_path* path, fz_matrix ctm) {
    Flattener flattener{ctm, kFlatness * kFineUnits, {}, {}, {}, {}, false};
    fz_walk_path(context, path, &kWalker, &flattener);
    // The last sub-path has no moveTo after it to end it, so unless it was closed it is still in
    // current here.
    flattener.finish();
    return std::move(flattener.outline);
}

Paths fillArea(const Paths& subpaths, bool evenOdd, const Paths& clip) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subpaths, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    Paths area;
    clipper.Execute(ClipperLib::ctIntersection, area, evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    return area;
}

Paths clipLines(const Paths& lines, const Paths& clip) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(lines, ClipperLib::ptSubject, false);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    // Clipper refuses to return open paths as a plain list; they come out through a PolyTree.
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    Paths inside;
    ClipperLib::OpenPathsFromPolyTree(tree, inside);
    return inside;
}

Paths strokeArea(const Paths& lines, double width) {
    ClipperLib::ClipperOffset offset;
    offset.AddPaths(lines, ClipperLib::jtMiter, ClipperLib::etOpenButt);
    Paths area;
    // Offsets by half the width to either side. The minimum of 1 gives a zero-width line some
    // area, as it would otherwise clip everything away.
    offset.Execute(area, std::max(width, 1.0) / 2);
    return area;
}

Paths intersect(const Paths& a, const Paths& b) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    Paths both;
    clipper.Execute(ClipperLib::ctIntersection, both, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return both;
}

Paths rectanglePath(const ClipperLib::IntRect& box) {
    return {{{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}}};
}

ClipperLib::IntRect boundsOf(const Paths& paths) {
    // Without points the box stays inverted, with right less than left.
    ClipperLib::IntRect box{0, 0, -1, -1};
    bool first = true;
    for (const Path& path : paths) {
        for (const IntPoint& p : path) {
            if (first) {
                box = {p.X, p.Y, p.X, p.Y};
                first = false;
                continue;
            }
            box.left = std::min(box.left, p.X);
            box.right = std::max(box.right, p.X);
            box.top = std::min(box.top, p.Y);
            box.bottom = std::max(box.bottom, p.Y);
        }
    }
    return box;
}

bool contains(const ClipperLib::IntRect& outer, const ClipperLib::IntRect& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// Wants four points with neighbours sharing X or Y, the last edge wrapping round to the first
// point. A ring that repeats its start has five points and fails.
bool isRectangle(const Paths& paths) {
    if (paths.size() != 1 || paths[0].size() != 4) return false;
    const Path& p = paths[0];
    for (size_t i = 0; i < 4; ++i) {
        const IntPoint& a = p[i];
        const IntPoint& b = p[(i + 1) % 4];
        if (a.X != b.X && a.Y != b.Y) return false;
    }
    return true;
}

CgmPoint toVdc(IntPoint point) {
    return {static_cast<int32_t>(fineToVdc(point.X)), static_cast<int32_t>(fineToVdc(point.Y))};
}

std::vector<CgmPoint> toVdc(const Path& path) {
    std::vector<CgmPoint> points;
    points.reserve(path.size());
    for (const IntPoint& fine : path) {
        const CgmPoint p = toVdc(fine);
        // Points apart in fine units can meet in VDC: 4 and 5 both round to 1.
        if (points.empty() || points.back().x != p.x || points.back().y != p.y) points.push_back(p);
    }
    return points;
}

// Rings A B C and D E F become A B C A D E F D A; the edges A-D and D-A cover each other.
std::vector<CgmPoint> chainRings(const Paths& rings) {
    std::vector<CgmPoint> chain;
    CgmPoint anchor{};
    for (const Path& ring : rings) {
        const std::vector<CgmPoint> points = toVdc(ring);
        // A ring that rounding leaves with fewer than three points encloses nothing. Skipping it
        // here means the anchor comes from the first ring that survives.
        if (points.size() < 3) continue;
        if (chain.empty()) {
            anchor = points.front();
            chain = points;
            chain.push_back(anchor);
            continue;
        }
        chain.insert(chain.end(), points.begin(), points.end());
        chain.push_back(points.front());
        chain.push_back(anchor);
    }
    return chain;
}

}  // namespace cgmconvert
