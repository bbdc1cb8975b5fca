// Placeholder until the handlers of this family are written: accepts and
// ignores every object.
#include "objects/handlers.h"

namespace cgm {

int putPolyline(CgmTarget*, DrawObject*) { return 1; }
int putArc(CgmTarget*, DrawObject*) { return 1; }
int putEllipticalArc(CgmTarget*, DrawObject*) { return 1; }
int putPolygon(CgmTarget*, DrawObject*) { return 1; }
int putRectangle(CgmTarget*, DrawObject*) { return 1; }
int putCircle(CgmTarget*, DrawObject*) { return 1; }
int putEllipse(CgmTarget*, DrawObject*) { return 1; }
int putClosedArc(CgmTarget*, DrawObject*) { return 1; }
int putClosedEllipticalArc(CgmTarget*, DrawObject*) { return 1; }
int putPolymarker(CgmTarget*, DrawObject*) { return 1; }

}  // namespace cgm
