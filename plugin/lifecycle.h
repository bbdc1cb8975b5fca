// Opening, feeding and closing a target.
#pragma once

#include "cgmtarget.h"

namespace cgm {

CgmTarget* openTarget(OutputSink* sink, PictureInfo* picture, ProgressFn progress) noexcept;
int dispatchObject(CgmTarget* target, DrawObject* object) noexcept;
void closeTarget(CgmTarget* target) noexcept;

}  // namespace cgm
