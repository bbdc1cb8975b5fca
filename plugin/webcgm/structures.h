// Application structures in the WebCGM profile: BEGIN APPLICATION
// STRUCTURE, its attributes, BEGIN APPLICATION STRUCTURE BODY, and END
// APPLICATION STRUCTURE, nested by the profile's content model. The other
// profiles accept the objects and write nothing.
#pragma once

#include <cstdint>

#include "cgmtarget.h"

namespace cgm {

int handleBeginStructure(CgmTarget* target, DrawObject* object);
int handleEndStructure(CgmTarget* target, DrawObject* object);

// The structures still open, closed by the end object before END PICTURE.
int32_t openStructureCount(const CgmTarget* target);
// Forgets them once their END APPLICATION STRUCTURE elements are buffered.
void forgetOpenStructures(CgmTarget* target);

// Returns the book of open structures and ids to the host.
void freeStructureBook(CgmTarget* target);

}  // namespace cgm
