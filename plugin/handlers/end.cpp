// The end handler: the epilogue of the metafile, END PICTURE and END
// METAFILE, and the hand-over of every pending byte.
#include "format/elements.h"
#include "plugin/encoder/buffer.h"
#include "plugin/handlers/handlers.h"

namespace cgm {

// END PICTURE and END METAFILE reach the buffer together and once: an end
// object sent again after a refused hand-over only hands them over.
int handleEnd(CgmTarget* target, DrawObject*) {
    constexpr uint32_t kEpilogueSpan = elementRunSpan({0, 0});
    constexpr ElementCode kClosing[] = {element::kEndPicture, element::kEndMetafile};
    if (target->epilogueBuffered == 0) {
        if (!reserveElements(target, kEpilogueSpan)) return 0;
        for (const auto& code : kClosing) putElementHeader(target, code, 0);  // room reserved
        target->epilogueBuffered = 1;
    }
    return flushBuffer(target) ? 2 : 0;
}

}  // namespace cgm
