// Images of the interchange profile: every cell array is in direct colour,
// cells of 1, 4 and 8 bits expanded to red, green, blue through the image
// palette (over the table in force, as the exact profile's cells index it),
// with no private record and no change of colour selection mode. The image
// leaves the target's table as the exact profile leaves it.
#pragma once

#include "cgmtarget.h"
#include "plugin/handlers/image_bands.h"

namespace cgm {

// rows: the image's rows as the host gave them; saved: the table before the
// image, or null when there was none; bandsOut as for writeBands (all of
// them out once the image failed only at the colours it writes again).
int putDirectImage(CgmTarget* target, const ImageParams& image, const ImageDepth& depth, const CellRows& rows,
                   const Palette* saved, int64_t& bandsOut);

}  // namespace cgm
