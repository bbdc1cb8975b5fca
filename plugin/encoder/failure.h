// What a target remembers of a failure. A failure that leaves the stream
// well formed is noted for the object alone; one that leaves it broken
// (an element cut short, colours that could not be put back) also stops the
// target for good, so that no later result can pass a broken metafile off as
// a good one.
#pragma once

#include <cstdint>

#include "cgmtarget.h"

namespace cgm {

// The first reason given wins: a refused hand-over stays the reason of an
// image whose clean-up meets further trouble.
inline int noteFailure(CgmTarget* target, int32_t reason) {
    if (target->lastFailure == CGM_FAILURE_NONE) target->lastFailure = reason;
    return 0;
}

inline int breakTarget(CgmTarget* target, int32_t reason) {
    if (target->failure == CGM_FAILURE_NONE) target->failure = reason;
    target->lastFailure = target->failure;
    return 0;
}

inline bool isBroken(const CgmTarget* target) { return target->failure != CGM_FAILURE_NONE; }

}  // namespace cgm
