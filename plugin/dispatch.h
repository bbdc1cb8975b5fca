// The dispatch of drawing objects by type code.
#pragma once

#include "cgmtarget.h"

namespace cgm {

using ObjectHandler = int (*)(CgmTarget* target, DrawObject* object);

// The handler for a type code; ignoreObject for every code without one.
ObjectHandler handlerFor(int32_t type);

// Writes nothing, changes nothing, returns 1.
int ignoreObject(CgmTarget* target, DrawObject* object);

}  // namespace cgm
