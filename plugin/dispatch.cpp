/*
 * Turns a drawing object's type code into the function that handles it. The table is built at
 * compile time and indexed directly by the code, so a lookup changes no state. Codes without a
 * handler, inside or outside the table, yield ignoreObject, so callers need no null test.
 */
#include "plugin/dispatch.h"

#include <array>

#include "plugin/handlers/handlers.h"
#include "plugin/webcgm/structures.h"

namespace cgm {

namespace {

constexpr int32_t kTypeCodes = OBJ_END_STRUCTURE + 1;

constexpr std::array<ObjectHandler, kTypeCodes> makeHandlerTable() {
    std::array<ObjectHandler, kTypeCodes> table{};
    // The braces above leave null pointers, so this fill must come before the assignments: it
    // gives unassigned codes something callable.
    table.fill(ignoreObject);
    table[OBJ_END] = handleEnd;
    table[OBJ_POLYLINE] = handlePolyline;
    table[OBJ_ARC] = handleArc;
    table[OBJ_ELLIPTICAL_ARC] = handleEllipticalArc;
    table[OBJ_POLYGON] = handlePolygon;
    table[OBJ_RECTANGLE] = handleRectangle;
    table[OBJ_CIRCLE] = handleCircle;
    table[OBJ_ELLIPSE] = handleEllipse;
    table[OBJ_CLOSED_ARC] = handleClosedArc;
    table[OBJ_CLOSED_ELLIPTICAL_ARC] = handleClosedEllipticalArc;
    table[OBJ_TEXT] = handleText;
    table[OBJ_APPEND_TEXT] = handleAppendText;
    table[OBJ_POLYMARKER] = handlePolymarker;
    table[OBJ_IMAGE] = handleImage;
    table[OBJ_LINE_ATTR] = handleLineAttributes;
    table[OBJ_FILL_ATTR] = handleFillAttributes;
    table[OBJ_TEXT_ATTR] = handleTextAttributes;
    table[OBJ_MARKER_ATTR] = handleMarkerAttributes;
    table[OBJ_PALETTE] = handlePalette;
    table[OBJ_END_ALT] = handleEnd;
    table[OBJ_BEGIN_STRUCTURE] = handleBeginStructure;
    table[OBJ_END_STRUCTURE] = handleEndStructure;
    return table;
}

constexpr std::array<ObjectHandler, kTypeCodes> kHandlers = makeHandlerTable();
static_assert(kHandlers.size() == 42, "one slot per type code up to OBJ_END_STRUCTURE");

}  // namespace

int ignoreObject(CgmTarget*, DrawObject*) { return 1; }

ObjectHandler handlerFor(int32_t type) {
    // Both ends are tested before the cast, which would turn -1 into a huge index. Code 41 is the
    // last slot; 42 is ignored.
    if (type < 0 || type >= kTypeCodes) return ignoreObject;
    return kHandlers[static_cast<size_t>(type)];
}

}  // namespace cgm
