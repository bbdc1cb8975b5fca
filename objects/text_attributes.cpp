// Placeholder until the handlers of this family are written: accepts and
// ignores every object.
#include "objects/handlers.h"

namespace cgm {

int putTextAttributes(CgmTarget*, DrawObject*) { return 1; }

}  // namespace cgm
