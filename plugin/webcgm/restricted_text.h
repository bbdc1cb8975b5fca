// Text in the WebCGM profile: RESTRICTED TEXT in a box that the web
// profiles' viewers fit it to (boxed-cap), whatever font they substitute.
#pragma once

#include <cstddef>

#include "cgmtarget.h"
#include "plugin/handlers/text_element.h"

namespace cgm {

// RESTRICTED TEXT TYPE boxed-cap, at the start of the body.
int putRestrictedTextType(CgmTarget* target);

// The words in front of the string of a RESTRICTED TEXT of length bytes at
// position: delta width, delta height, the position, the final flag.
LeadingWords restrictedTextWords(const CgmTarget* target, CgmPoint position, size_t length, int32_t final);

// An OBJ_TEXT as RESTRICTED TEXT, continued in APPEND TEXT pieces like the
// interchange profile's text when it is long; one that is not final is held
// for its final piece (held_text.h).
int handleRestrictedText(CgmTarget* target, DrawObject* object);

}  // namespace cgm
