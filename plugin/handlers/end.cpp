// The end handler: the epilogue of the metafile, END PICTURE and END
// METAFILE, and the hand-over of every pending byte.
#include "format/elements.h"
#include "plugin/encoder/buffer.h"
#include "plugin/handlers/handlers.h"
#include "plugin/webcgm/structures.h"

namespace cgm {

// END PICTURE and END METAFILE reach the buffer together and once, after
// an END APPLICATION STRUCTURE for each structure still open: an end object
// sent again after a refused hand-over only hands them over.
int handleEnd(CgmTarget* target, DrawObject*) {
    constexpr uint32_t kEpilogueSpan = elementRunSpan({0, 0});
    constexpr uint32_t kHeaderOnly = 2;
    constexpr ElementCode kClosing[] = {element::kEndPicture, element::kEndMetafile};
    if (target->epilogueBuffered == 0) {
        const int32_t open = openStructureCount(target);
        if (!reserveElements(target, kEpilogueSpan + kHeaderOnly * static_cast<uint32_t>(open))) return 0;
        for (int32_t i = 0; i < open; ++i) putElementHeader(target, element::kEndApplicationStructure, 0);
        forgetOpenStructures(target);
        for (const auto& code : kClosing) putElementHeader(target, code, 0);  // room reserved
        target->epilogueBuffered = 1;
    }
    return flushBuffer(target) ? 2 : 0;
}

}  // namespace cgm
