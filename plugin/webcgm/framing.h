// What the WebCGM profile writes differently in the frame of the metafile:
// the claimed profile in BEGIN METAFILE (S1000D: the ICN), METAFILE
// DESCRIPTION and the version-4 METAFILE VERSION and ELEMENT LIST.
#pragma once

#include "cgmtarget.h"

namespace cgm {

int putWebCgmBeginMetafile(CgmTarget* target);
int putWebCgmMetafileVersion(CgmTarget* target);
// The profile's keyword items, each in double quotes; 0 when they do not
// fit one short string.
int putWebCgmMetafileDescription(CgmTarget* target);
int putWebCgmElementList(CgmTarget* target);

}  // namespace cgm
