// Scene objects for the end of the picture, the geometric primitives and the
// text strings.
#include "scene/scene_reader.h"

namespace cgmscene {

namespace {

// The arc form word: 1 is the centre form, any other value three points.
constexpr int32_t kCentreForm = 1;

// The limits arcEnd holds a vector's two parts to unless wrapping is asked for.
constexpr int64_t kMinSixteen = -32768;
constexpr int64_t kMaxSixteen = 32767;

}  // namespace

// A scene gives the start and end of a centre-form or elliptical arc as
// points, but the metafile holds them as vectors from the centre. A host that
// asks for relative arcs has the target subtract the centre; otherwise the
// tool subtracts it here, as that conversion would, so that the picture is
// the same either way.
CgmPoint SceneReader::arcEnd(const Field& field, CgmPoint centre) const {
    // The distance from the centre is checked in both modes, also when the end is passed on as a
    // point, because the vector is formed later in that case. Centre (100, 100) and end (150, 80)
    // give (50, -20), or stay (150, 80) for relative arcs.
    const CgmPoint end = point(field);
    const int64_t dx = int64_t{end.x} - centre.x;
    const int64_t dy = int64_t{end.y} - centre.y;
    if (!options_.wrap && (dx < kMinSixteen || dx > kMaxSixteen || dy < kMinSixteen || dy > kMaxSixteen))
        field.fail("lies (" + std::to_string(dx) + ", " + std::to_string(dy) +
                   ") from the centre, outside -32768..32767, the range of a vector in the metafile "
                   "(--wrap passes on its low 16 bits)");
    if (scene_.picture.relativeArcs) return end;
    // Unsigned subtraction wraps where signed subtraction would be undefined, which matters once
    // wrapping has let a distant point past the check.
    return {static_cast<int32_t>(static_cast<uint32_t>(end.x) - static_cast<uint32_t>(centre.x)),
            static_cast<int32_t>(static_cast<uint32_t>(end.y) - static_cast<uint32_t>(centre.y))};
}

// Without "alt", or with it false, the record keeps the type it arrived with. The type can
// therefore change while the object is read, and readers of the record must look at it afterwards.
void SceneReader::readEnd(const Field& body, ObjectRecord& record) {
    body.expectObject({"alt"});
    if (auto alt = body.find("alt"); alt && alt->boolean()) record.header.type = OBJ_END_ALT;
}

// Warns instead of failing: the object stays in the scene and reading goes on. Callers use it for
// values that are well formed but leave nothing to see.
void SceneReader::warnNothingDrawn(const Field& where, const std::string& why) const {
    scene_.warn(where.path() + ": " + why + " draws nothing");
}

// fewer names the point lists shorter than fewest, which draw nothing.
const PointList* SceneReader::pointList(const Field& body, uint32_t fewest, const char* fewer) {
    // The scene keeps the list, and the record holds just a pointer to it. A list that is too
    // short, even an empty one, is still returned after the warning.
    const PointList* list = scene_.keepPoints(points(body.at("points")));
    if (list->count < fewest) warnNothingDrawn(body, fewer);
    return list;
}

void SceneReader::readPolyline(const Field& body, ObjectRecord& record) {
    body.expectObject({"points", "disjoint"});
    PolylineParams& params = record.params.polyline;
    params.points = pointList(body, 2, "a line of fewer than two points");
    // When the field is absent, the parameter keeps the value the record was made with.
    if (auto disjoint = body.find("disjoint")) params.disjoint = flag(*disjoint);
}

void SceneReader::readPolygon(const Field& body, ObjectRecord& record) {
    body.expectObject({"points"});
    record.params.polygon.points = pointList(body, 3, "a polygon of fewer than three points");
}

void SceneReader::readPolymarker(const Field& body, ObjectRecord& record) {
    body.expectObject({"points", "connect"});
    PolymarkerParams& params = record.params.polymarker;
    params.points = pointList(body, 1, "a marker list without points");
    if (auto connect = body.find("connect")) params.connect = flag(*connect);
}

void SceneReader::readRectangle(const Field& body, ObjectRecord& record) {
    body.expectObject({"corners"});
    const Field corners = body.at("corners");
    // The count is checked before the elements are read, so a list of one or three corners gets
    // the message that shows the expected form.
    if (corners.arraySize() != 2) corners.fail("expected two corners [[x1, y1], [x2, y2]]");
    record.params.rectangle = {point(corners.element(0)), point(corners.element(1))};
}

void SceneReader::readCircle(const Field& body, ObjectRecord& record) {
    body.expectObject({"centre", "radius"});
    record.params.circle = {point(body.at("centre")), sixteenBit(body.at("radius"))};
    // The test looks at the stored radius, after sixteenBit has dealt with it. Both 0 and -5 are
    // kept and warned about.
    if (record.params.circle.radius <= 0) warnNothingDrawn(body, "a radius that is not positive");
}

void SceneReader::readEllipse(const Field& body, ObjectRecord& record) {
    body.expectObject({"centre", "cd1", "cd2"});
    const EllipseParams& ellipse =
        record.params.ellipse = {point(body.at("centre")), point(body.at("cd1")), point(body.at("cd2"))};
    warnIfParallel(body, ellipse.centre, ellipse.cd1, ellipse.cd2);
}

// Conjugate diameter ends on one line through the centre span no ellipse.
void SceneReader::warnIfParallel(const Field& body, CgmPoint centre, CgmPoint cd1, CgmPoint cd2) const {
    // The cross product of the two vectors from the centre is zero when they are parallel, or when
    // one end is the centre itself. With the centre at (0, 0), ends (10, 0) and (20, 0) give 10 *
    // 0 - 20 * 0 = 0 and a warning, while (10, 0) and (0, 5) give 50 and none.
    const int64_t x1 = int64_t{cd1.x} - centre.x, y1 = int64_t{cd1.y} - centre.y;
    const int64_t x2 = int64_t{cd2.x} - centre.x, y2 = int64_t{cd2.y} - centre.y;
    if (x1 * y2 - x2 * y1 == 0) warnNothingDrawn(body, "an ellipse whose conjugate diameters lie on one line");
}

// Centre form: centre, start, end and radius. Three-point form: start,
// middle and end. The form follows from the fields unless "form" names it.
SceneReader::ArcPoints SceneReader::arcPoints(const Field& body) const {
    // A "centre" field implies the centre form, but a "form" field overrides that guess. Fields of
    // the other form are then refused, so a three-point form named beside a "centre" fails instead
    // of dropping the centre.
    int32_t form = body.find("centre") ? kCentreForm : 0;
    if (auto given = body.find("form")) form = code(*given, kArcForms, CodeWidth::k32);
    if (form == kCentreForm) {
        if (auto middle = body.find("middle"))
            middle->fail("not used in the centre form, which has centre, start, end and radius");
        // The centre is read first because both ends are measured from it. The three points come
        // back as centre, start vector and end vector, where the vectors are still points if the
        // host asked for relative arcs.
        const CgmPoint centre = point(body.at("centre"));
        const ArcPoints arc{form, centre, arcEnd(body.at("start"), centre), arcEnd(body.at("end"), centre),
                            sixteenBit(body.at("radius"))};
        if (arc.radius <= 0) warnNothingDrawn(body, "a radius that is not positive");
        return arc;
    }
    for (const char* unused : {"centre", "radius"})
        if (auto field = body.find(unused))
            field->fail("not used in the three-point form, which has start, middle and end");
    // These three points lie on the arc and pass through unchanged, since there is no centre to
    // subtract; the radius slot is filled with 0. The form word is kept as it was given.
    return {form, point(body.at("start")), point(body.at("middle")), point(body.at("end")), 0};
}

// Closure code 0 stands in when the scene names none; both closed arc readers rely on this
// default.
int32_t SceneReader::closure(const Field& body) const {
    const std::optional<Field> given = body.find("closure");
    return given ? code(*given, kClosures, CodeWidth::k32) : 0;
}

void SceneReader::readArc(const Field& body, ObjectRecord& record) {
    body.expectObject({"form", "centre", "start", "middle", "end", "radius"});
    const ArcPoints arc = arcPoints(body);
    // What p1, p2 and p3 mean depends on the form word, so the four must be copied together and in
    // this order.
    record.params.arc = {arc.form, arc.p1, arc.p2, arc.p3, arc.radius};
}

void SceneReader::readClosedArc(const Field& body, ObjectRecord& record) {
    body.expectObject({"form", "centre", "start", "middle", "end", "radius", "closure"});
    const ArcPoints arc = arcPoints(body);
    record.params.closedArc = {arc.form, closure(body), arc.p1, arc.p2, arc.p3, arc.radius};
}

void SceneReader::readEllipticalArc(const Field& body, ObjectRecord& record) {
    body.expectObject({"centre", "cd1", "cd2", "start", "end"});
    const CgmPoint centre = point(body.at("centre"));
    // Just the start and end go through arcEnd. The diameter ends stay points in picture
    // coordinates, which is also what warnIfParallel expects.
    record.params.ellipticalArc = {centre, point(body.at("cd1")), point(body.at("cd2")),
                                   arcEnd(body.at("start"), centre), arcEnd(body.at("end"), centre)};
    warnIfParallel(body, centre, record.params.ellipticalArc.cd1, record.params.ellipticalArc.cd2);
}

void SceneReader::readClosedEllipticalArc(const Field& body, ObjectRecord& record) {
    body.expectObject({"centre", "cd1", "cd2", "start", "end", "closure"});
    const CgmPoint centre = point(body.at("centre"));
    // A braced list is evaluated from left to right, so of several faulty fields the first in this
    // order is the one reported; a bad closure comes before a bad diameter end.
    record.params.closedEllipticalArc = {closure(body),
                                         centre,
                                         point(body.at("cd1")),
                                         point(body.at("cd2")),
                                         arcEnd(body.at("start"), centre),
                                         arcEnd(body.at("end"), centre)};
    warnIfParallel(body, centre, record.params.closedEllipticalArc.cd1, record.params.closedEllipticalArc.cd2);
}

// The parameters hold a bare pointer, so the converted text is handed to the scene to keep; a
// pointer into the temporary string would dangle as soon as the statement ended.
const char* SceneReader::textString(const Field& body) { return scene_.keepString(latin1(body.at("string"))); }

void SceneReader::readText(const Field& body, ObjectRecord& record) {
    body.expectObject({"position", "string", "final"});
    TextParams& params = record.params.textString;
    params.position = point(body.at("position"));
    params.string = textString(body);
    const std::optional<Field> final = body.find("final");
    // Text is final unless the scene says otherwise, so a string that appended text is to continue
    // must give "final" itself.
    params.final = final ? flag(*final) : 1;
}

void SceneReader::readAppendText(const Field& body, ObjectRecord& record) {
    // Appended text takes no position, and giving one is an error.
    body.expectObject({"string", "final"});
    AppendTextParams& params = record.params.appendText;
    params.string = textString(body);
    const std::optional<Field> final = body.find("final");
    params.final = final ? flag(*final) : 1;
}

}  // namespace cgmscene
