// Strings of the interchange profile: none is continued past one string
// segment. A longer text goes out as its TEXT (or APPEND TEXT) element
// holding the first piece, not final, then APPEND TEXT elements for the
// rest, the last with the host's final flag. Every piece is short enough
// that its element is not partitioned either. A piece of fewer than 255
// bytes is written in the short string form, a longer one in the long form.
#pragma once

#include "cgmtarget.h"
#include "plugin/handlers/text_element.h"

namespace cgm {

// One piece, short enough for one unpartitioned element: in the short
// string form below 255 bytes.
int putTextPiece(CgmTarget* target, cgmformat::ElementCode code, const LeadingWords& words, const char* string,
                 uint64_t length);

// words: those of the element for the whole string, its final flag last;
// object: the text object, remembered when it fails after its first piece.
int putTextInPieces(CgmTarget* target, const DrawObject* object, cgmformat::ElementCode code, const LeadingWords& words,
                    const char* string);

}  // namespace cgm
