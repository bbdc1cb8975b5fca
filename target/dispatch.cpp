/*
 * Maps an object's type code to the function that writes it. A table with one slot per code from 0
 * to OBJ_END_ALT is built at compile time, and handlerFor reads it after a range check. Codes
 * without a handler of their own, negative and too large ones included, give ignoreObject, so a
 * caller gets a function it can call for any code.
 */
#include "target/dispatch.h"

#include <array>

#include "encoder/colour.h"
#include "objects/handlers.h"
#include "target/framing.h"

namespace cgm {

namespace {

constexpr int32_t kTypeCodes = OBJ_END_ALT + 1;

constexpr std::array<ObjectHandler, kTypeCodes> makeHandlerTable() {
    std::array<ObjectHandler, kTypeCodes> table{};
    // The fill has to come before the assignments, which replace it; a code they leave out would
    // otherwise hold a null pointer.
    table.fill(ignoreObject);
    table[OBJ_END] = putEnd;
    table[OBJ_POLYLINE] = putPolyline;
    table[OBJ_ARC] = putArc;
    table[OBJ_ELLIPTICAL_ARC] = putEllipticalArc;
    table[OBJ_POLYGON] = putPolygon;
    table[OBJ_RECTANGLE] = putRectangle;
    table[OBJ_CIRCLE] = putCircle;
    table[OBJ_ELLIPSE] = putEllipse;
    table[OBJ_CLOSED_ARC] = putClosedArc;
    table[OBJ_CLOSED_ELLIPTICAL_ARC] = putClosedEllipticalArc;
    table[OBJ_TEXT] = putText;
    table[OBJ_APPEND_TEXT] = putAppendText;
    table[OBJ_POLYMARKER] = putPolymarker;
    table[OBJ_IMAGE] = putImage;
    table[OBJ_LINE_ATTR] = putLineAttributes;
    table[OBJ_FILL_ATTR] = putFillAttributes;
    table[OBJ_TEXT_ATTR] = putTextAttributes;
    table[OBJ_MARKER_ATTR] = putMarkerAttributes;
    table[OBJ_PALETTE] = putPalette;
    table[OBJ_END_ALT] = putEnd;
    return table;
}

constexpr std::array<ObjectHandler, kTypeCodes> kHandlers = makeHandlerTable();
static_assert(kHandlers.size() == 35, "one slot per type code up to OBJ_END_ALT");

}  // namespace

int ignoreObject(CgmTarget*, DrawObject*) { return 1; }

ObjectHandler handlerFor(int32_t type) {
    if (type < 0 || type >= kTypeCodes) return ignoreObject;
    return kHandlers[static_cast<size_t>(type)];
}

}  // namespace cgm
