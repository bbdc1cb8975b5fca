// Placeholder until the handlers of this family are written: accepts and
// ignores every object.
#include "objects/handlers.h"

namespace cgm {

int putText(CgmTarget*, DrawObject*) { return 1; }
int putAppendText(CgmTarget*, DrawObject*) { return 1; }

}  // namespace cgm
