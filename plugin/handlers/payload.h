// Access to the payload record that follows a DrawObject header in memory.
#pragma once

#include "cgmtarget.h"

namespace cgm {

template <class Params>
Params* payload(DrawObject* object) {
    return reinterpret_cast<Params*>(object + 1);
}

}  // namespace cgm
