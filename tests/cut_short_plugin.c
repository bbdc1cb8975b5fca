/* A plug-in that hands over the first part of a metafile and then refuses
 * every object, as a target does whose picture cannot be finished: for what
 * the tool does with an output it has already partly written. */
#include <stdlib.h>

#include "cgmtarget.h"

/* More than a pipe holds, so that the bytes cannot wait in it unseen. */
enum { kFirstPartBytes = 196608 };

static const uint8_t kFirstPart[kFirstPartBytes];

CgmTarget* startTrgCGM(OutputSink* sink, PictureInfo* picture, ProgressFn progress) {
    CgmTarget* target = calloc(1, sizeof *target);
    (void)picture;
    (void)progress;
    if (target != NULL) target->sink = sink;
    return target;
}

/* The first object hands over the first part; every later one fails. */
int putCGMobject(CgmTarget* target, DrawObject* object) {
    (void)object;
    if (target->objectCount++ == 0) return target->sink->writeOutput(target->sink, kFirstPart, sizeof kFirstPart);
    target->lastFailure = CGM_FAILURE_UNWRITABLE_OBJECT;
    return 0;
}

void shutDownCGMtrg(CgmTarget* target) { free(target); }
