// The fixed frame of the metafile: the prologue written when a target opens.
// The epilogue belongs to the end handler (handlers/end.cpp).
#pragma once

#include "cgmtarget.h"
#include "format/elements.h"

namespace cgm {

using cgmformat::ElementCode;

// Writes everything from BEGIN METAFILE to the initial colour set-up into
// the buffer. Returns 0 at the first failed write or allocation.
int putPrologue(CgmTarget* target);

// An element whose only parameter is a short-form string (null: empty).
int putShortStringElement(CgmTarget* target, ElementCode code, const char* text);

}  // namespace cgm
