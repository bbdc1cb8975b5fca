// The geometric primitives: one graphical primitive element (class 4) per
// object, two for a connected polymarker. Every coordinate, vector, radius
// and close type is a 16-bit integer, the low 16 bits of the host's word;
// the geometry is written as the host gave it, except that relative arcs
// turn their start and end into vectors from the centre first.
#include <cstdint>

#include "format/enumerations.h"
#include "plugin/encoder/element_writer.h"
#include "plugin/encoder/failure.h"
#include "plugin/encoder/word_elements.h"
#include "plugin/handlers/handlers.h"
#include "plugin/handlers/payload.h"

namespace cgm {

namespace {

constexpr int32_t kCentreForm = 1;  // ArcParams.form; any other value is the three-point form
constexpr int32_t kPieClosure = cgmformat::close_type::kPie;
constexpr int32_t kChordClosure = cgmformat::close_type::kChord;

// Four data bytes a point: the longest list whose data length has 32 bits.
constexpr uint32_t kBytesPerPoint = 4;
constexpr uint32_t kMaxPoints = UINT32_MAX / kBytesPerPoint;

static_assert(sizeof(CgmPoint) == 2 * sizeof(int32_t), "a point list is a run of x, y words");

bool writable(const PointList* points) { return points != nullptr && points->count <= kMaxPoints; }

// Every point of the list, x then y. Lists above 8191 points take the
// partitioned form, so that they stay one element.
int writePointList(CgmTarget* target, ElementCode code, const PointList* points) {
    ElementWriter writer(target);
    if (!writer.begin(code, kBytesPerPoint * points->count)) return 0;
    const auto* words = reinterpret_cast<const int32_t*>(points->xy);
    return writer.putWords(words, 2 * static_cast<size_t>(points->count));
}

int32_t closeType(int32_t chord) { return chord == 0 ? kPieClosure : kChordClosure; }

// point - centre, x from x and y from y, wrapping around in 32 bits.
void makeRelative(CgmPoint& point, const CgmPoint& centre) {
    point.x = static_cast<int32_t>(static_cast<uint32_t>(point.x) - static_cast<uint32_t>(centre.x));
    point.y = static_cast<int32_t>(static_cast<uint32_t>(point.y) - static_cast<uint32_t>(centre.y));
}

// An arc's start and end as the host's relative-arc choice has them.
struct ArcEnds {
    CgmPoint start;
    CgmPoint end;
};

ArcEnds convertArcEnds(const CgmTarget* target, const CgmPoint& centre, const CgmPoint& start, const CgmPoint& end) {
    ArcEnds ends{start, end};
    if (target->relativeArcs == 0) return ends;
    makeRelative(ends.start, centre);
    makeRelative(ends.end, centre);
    return ends;
}

// The vectors go back into the object once the arc is written: the same
// object sent again after a failure is converted once, not twice.
int keepArcEnds(int written, const ArcEnds& ends, CgmPoint& start, CgmPoint& end) {
    if (written == 0) return 0;
    start = ends.start;
    end = ends.end;
    return 1;
}

// A connected polymarker of this many points goes to the buffer whole, its
// two elements together, when they fit there at all.
bool fitsWhole(const PointList* points) {
    return 2 * (4 + static_cast<uint64_t>(kBytesPerPoint) * points->count) <= kMaxDirectLength;
}

// What a connected polymarker that failed at its POLYLINE had written.
constexpr int64_t kMarkersOut = 1;

uint64_t pointsCheck(const PointList* points) {
    ObjectCheck check;
    check.addValue(points->count);
    check.add(points->xy, sizeof(CgmPoint) * static_cast<size_t>(points->count));
    return check.value();
}

}  // namespace

// POLYLINE (4, 1) or, for a nonzero disjoint word, DISJOINT POLYLINE (4, 2).
int handlePolyline(CgmTarget* target, DrawObject* object) {
    const auto* params = payload<PolylineParams>(object);
    if (!writable(params->points)) return 0;
    return writePointList(target, params->disjoint == 0 ? element::kPolyline : element::kDisjointPolyline,
                          params->points);
}

// POLYGON: class 4, id 7
int handlePolygon(CgmTarget* target, DrawObject* object) {
    const auto* params = payload<PolygonParams>(object);
    if (!writable(params->points)) return 0;
    return writePointList(target, element::kPolygon, params->points);
}

// POLYMARKER (4, 3), then for a connected list of two or more points a
// POLYLINE through the same points. A list too long for both to reach the
// buffer together may fail with its POLYMARKER out: the same object sent
// again writes only the POLYLINE.
int handlePolymarker(CgmTarget* target, DrawObject* object) {
    const auto* params = payload<PolymarkerParams>(object);
    const PointList* points = params->points;
    if (!writable(points)) return 0;
    const bool connected = params->connect != 0 && points->count >= 2;
    const bool markersOut = connected && isUnfinishedObject(target, object) &&
                            resumePoint(target, object, pointsCheck(points)) == kMarkersOut;
    if (!markersOut) forgetUnfinishedObject(target);
    if (connected && !markersOut && fitsWhole(points)) {
        const uint32_t length = kBytesPerPoint * points->count;
        if (!reserveElements(target, elementRunSpan({length, length}))) return 0;
    }
    if (!markersOut && !writePointList(target, element::kPolymarker, points)) return 0;
    if (!connected) return 1;
    if (!writePointList(target, element::kPolyline, points)) {
        return rememberUnfinishedObject(target, object, pointsCheck(points), kMarkersOut);
    }
    forgetUnfinishedObject(target);
    return 1;
}

// RECTANGLE: class 4, id 11
int handleRectangle(CgmTarget* target, DrawObject* object) {
    const auto* r = payload<RectangleParams>(object);
    return putWordElement(target, element::kRectangle, {r->corner1.x, r->corner1.y, r->corner2.x, r->corner2.y});
}

// CIRCLE: class 4, id 12
int handleCircle(CgmTarget* target, DrawObject* object) {
    const auto* c = payload<CircleParams>(object);
    return putWordElement(target, element::kCircle, {c->centre.x, c->centre.y, c->radius});
}

// ELLIPSE: class 4, id 17
int handleEllipse(CgmTarget* target, DrawObject* object) {
    const auto* e = payload<EllipseParams>(object);
    return putWordElement(target, element::kEllipse,
                          {e->centre.x, e->centre.y, e->cd1.x, e->cd1.y, e->cd2.x, e->cd2.y});
}

// CIRCULAR ARC 3 POINT (4, 13), or CIRCULAR ARC CENTRE (4, 15) for the centre
// form.
int handleArc(CgmTarget* target, DrawObject* object) {
    auto* a = payload<ArcParams>(object);
    if (a->form != kCentreForm) {
        return putWordElement(target, element::kCircularArc3Point,
                              {a->p1.x, a->p1.y, a->p2.x, a->p2.y, a->p3.x, a->p3.y});
    }
    const ArcEnds v = convertArcEnds(target, a->p1, a->p2, a->p3);
    return keepArcEnds(putWordElement(target, element::kCircularArcCentre,
                                      {a->p1.x, a->p1.y, v.start.x, v.start.y, v.end.x, v.end.y, a->radius}),
                       v, a->p2, a->p3);
}

// CIRCULAR ARC 3 POINT CLOSE (4, 14), or CIRCULAR ARC CENTRE CLOSE (4, 16)
// for the centre form.
int handleClosedArc(CgmTarget* target, DrawObject* object) {
    auto* a = payload<ClosedArcParams>(object);
    const int32_t close = closeType(a->chord);
    if (a->form != kCentreForm) {
        return putWordElement(target, element::kCircularArc3PointClose,
                              {a->p1.x, a->p1.y, a->p2.x, a->p2.y, a->p3.x, a->p3.y, close});
    }
    const ArcEnds v = convertArcEnds(target, a->p1, a->p2, a->p3);
    return keepArcEnds(putWordElement(target, element::kCircularArcCentreClose,
                                      {a->p1.x, a->p1.y, v.start.x, v.start.y, v.end.x, v.end.y, a->radius, close}),
                       v, a->p2, a->p3);
}

// ELLIPTICAL ARC: class 4, id 18
int handleEllipticalArc(CgmTarget* target, DrawObject* object) {
    auto* e = payload<EllipticalArcParams>(object);
    const ArcEnds v = convertArcEnds(target, e->centre, e->start, e->end);
    return keepArcEnds(putWordElement(target, element::kEllipticalArc,
                                      {e->centre.x, e->centre.y, e->cd1.x, e->cd1.y, e->cd2.x, e->cd2.y, v.start.x,
                                       v.start.y, v.end.x, v.end.y}),
                       v, e->start, e->end);
}

// ELLIPTICAL ARC CLOSE: class 4, id 19
int handleClosedEllipticalArc(CgmTarget* target, DrawObject* object) {
    auto* e = payload<ClosedEllipticalArcParams>(object);
    const ArcEnds v = convertArcEnds(target, e->centre, e->start, e->end);
    return keepArcEnds(putWordElement(target, element::kEllipticalArcClose,
                                      {e->centre.x, e->centre.y, e->cd1.x, e->cd1.y, e->cd2.x, e->cd2.y, v.start.x,
                                       v.start.y, v.end.x, v.end.y, closeType(e->chord)}),
                       v, e->start, e->end);
}

}  // namespace cgm
