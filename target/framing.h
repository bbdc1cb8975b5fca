// The fixed frame of the metafile: the prologue written when a target opens
// and the epilogue written by an end object.
#pragma once

#include "cgmtarget.h"

namespace cgm {

// Writes everything from BEGIN METAFILE to the initial colour set-up into
// the buffer. Returns 0 at the first failed write or allocation.
int putPrologue(CgmTarget* target);

// Handler of OBJ_END and OBJ_END_ALT: END PICTURE, END METAFILE and the hand
// over of every pending byte. Returns 2, or 0 on failure.
int putEnd(CgmTarget* target, DrawObject* object);

}  // namespace cgm
