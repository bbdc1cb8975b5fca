// The C boundary: the three exported entry points, each a thin call into the
// target's lifecycle. Nothing inside throws; the noexcept calls make sure
// that nothing could cross into the host if it did.
#include "cgmtarget.h"
#include "plugin/lifecycle.h"

extern "C" {

CGMTARGET_EXPORT CgmTarget* startTrgCGM(OutputSink* sink, PictureInfo* picture, ProgressFn progress) {
    if (sink == nullptr || picture == nullptr) return nullptr;
    return cgm::openTarget(sink, picture, progress);
}

CGMTARGET_EXPORT int putCGMobject(CgmTarget* target, DrawObject* object) {
    if (target == nullptr || object == nullptr) return 0;
    return cgm::dispatchObject(target, object);
}

CGMTARGET_EXPORT void shutDownCGMtrg(CgmTarget* target) {
    if (target == nullptr) return;
    cgm::closeTarget(target);
}

}  // extern "C"
