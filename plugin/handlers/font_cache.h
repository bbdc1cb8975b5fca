// One node of a target's font index cache: a list, newest entry first, of
// every distinct font description met and the font index chosen for it.
#pragma once

#include "cgmtarget.h"

struct FontCacheEntry {
    FontCacheEntry* next;
    FontSpec key;
    int32_t index;
};
