// Placeholder until the handlers of this family are written: accepts and
// ignores every object.
#include "objects/handlers.h"

namespace cgm {

int putMarkerAttributes(CgmTarget*, DrawObject*) { return 1; }

}  // namespace cgm
