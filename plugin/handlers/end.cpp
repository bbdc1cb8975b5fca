// The end handler: the epilogue of the metafile, END PICTURE and END
// METAFILE, and the hand-over of every pending byte.
#include "plugin/encoder/buffer.h"
#include "plugin/handlers/handlers.h"

namespace cgm {

int handleEnd(CgmTarget* target, DrawObject*) {
    if (!putElementHeader(target, element::kEndPicture, 0)) return 0;
    if (!putElementHeader(target, element::kEndMetafile, 0)) return 0;
    return flushBuffer(target) ? 2 : 0;
}

}  // namespace cgm
