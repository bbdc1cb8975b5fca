// The profile a host chose for the target: exact (the default of a cleared
// target), interchange, or WebCGM, which writes what interchange writes and
// adds the frame and structures of the web profiles. Code that differs between them asks here, once,
// at the point where the interchange variant takes over.
#pragma once

#include "cgmtarget.h"

namespace cgm {

inline bool isWebCgm(const CgmTarget* target) { return target->profile == CGM_PROFILE_WEBCGM; }

inline bool isInterchange(const CgmTarget* target) {
    return target->profile == CGM_PROFILE_INTERCHANGE || isWebCgm(target);
}

// Private APPLICATION DATA records are for the host's own reader only.
inline bool writesPrivateRecords(const CgmTarget* target) { return !isInterchange(target); }

}  // namespace cgm
