/* A library that looks like a plug-in but has only one of its three entry
 * points, for the tool's message about a missing entry point. */
#include "cgmtarget.h"

CgmTarget* startTrgCGM(OutputSink* sink, PictureInfo* picture, ProgressFn progress) {
    (void)sink;
    (void)picture;
    (void)progress;
    return 0;
}
