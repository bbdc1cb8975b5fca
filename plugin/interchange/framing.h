// What the interchange profile adds to the frame of the metafile.
#pragma once

#include "cgmtarget.h"

namespace cgm {

// CHARACTER SET LIST: ISO 646 (the 94-character set "B", 4/2) and the right
// half of ISO 8859-1 (the 96-character set "A", 4/1).
int putCharacterSetList(CgmTarget* target);

// COLOUR SELECTION MODE direct, in the picture descriptor.
int putDirectColourSelection(CgmTarget* target);

// The first attributes of the body: TEXT PRECISION stroke, so that readers
// honour orientation, path and alignment, and the two character sets of the
// list as base and alternate set, so that bytes 0xA0-0xFF are Latin-1.
int putInterchangeBodySetUp(CgmTarget* target);

}  // namespace cgm
