// Font selection for the text attribute handler: the metafile's font index
// for a host font description, remembered per target.
#pragma once

#include <cstdint>

#include "cgmtarget.h"

namespace cgm {

// The font index, 1 to 16, from the target's font cache, or chosen and then
// cached. A cache entry that cannot be allocated is not an error.
int32_t lookupFontIndex(CgmTarget* target, const FontSpec* font);

// The font index, 1 to 16, for a font description: its name, or the host's
// replacement for it, classified by family, then the italic and bold faces.
int32_t chooseFontIndex(CgmTarget* target, const FontSpec* font);

}  // namespace cgm
