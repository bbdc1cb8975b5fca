// The palette handler: a host palette becomes the colour table from its
// start index on.
#include "plugin/encoder/colour.h"
#include "plugin/handlers/handlers.h"
#include "plugin/handlers/payload.h"

namespace cgm {

int handlePalette(CgmTarget* target, DrawObject* object) {
    const auto* params = payload<PaletteParams>(object);
    if (params->colours == nullptr) return 0;
    return putColourTable(target, params->startIndex, params->colours) ? 1 : 0;
}

}  // namespace cgm
