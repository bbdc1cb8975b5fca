// Text in the WebCGM profile: RESTRICTED TEXT in a box that the web
// profiles' viewers fit it to (boxed-cap), whatever font they substitute.
#pragma once

#include "cgmtarget.h"

namespace cgm {

// RESTRICTED TEXT TYPE boxed-cap, at the start of the body.
int putRestrictedTextType(CgmTarget* target);

// An OBJ_TEXT as RESTRICTED TEXT: delta width, delta height, position, the
// final flag, the string; continued in APPEND TEXT pieces like the
// interchange profile's text.
int handleRestrictedText(CgmTarget* target, DrawObject* object);

}  // namespace cgm
