// Text in pieces in the WebCGM profile. RESTRICTED TEXT states the box of
// the whole text, its APPEND TEXT pieces included, before the first piece:
// so a TEXT that is not final is held, with the APPEND TEXT pieces after
// it, and written when its final piece comes, in a box for all of it.
//
// A held text goes out as one element that the buffer takes at once, all
// of it or nothing, so a failure leaves the text held as it was; one that
// would grow past kLongestHeldText goes out as it stands (not final) and
// its next pieces follow as APPEND TEXT. Any other object first writes what
// is held, not final (the end object: final), so that the attributes a host
// changes between pieces come after the text they do not apply to; the
// pieces after those follow as APPEND TEXT. A text written before its last
// piece has the box of what was held.
#pragma once

#include <cstddef>

#include "cgmtarget.h"

namespace cgm {

inline constexpr size_t kLongestHeldText = 16384;  // bytes

// Whether an OBJ_TEXT that is not final is short enough to hold; holdText
// holds it, with nothing written.
bool holdsTextOf(const TextParams& text);
int holdText(CgmTarget* target, const TextParams& text);

// True while a text is held: OBJ_APPEND_TEXT continues it.
bool holdsText(const CgmTarget* target);

// OBJ_APPEND_TEXT while a text is held: the piece is added, and the final
// one writes the whole text; a piece that would make it too long to hold
// writes what is held, and the caller writes the piece.
bool takesPiece(const CgmTarget* target, const AppendTextParams& text);
int continueHeldText(CgmTarget* target, const AppendTextParams& text);

// Writes what is held, if anything, not final unless final.
int writeHeldText(CgmTarget* target, bool final);

// Before every object but APPEND TEXT: writes what is held (final for the
// end object). 0: it could not be written, and the object fails with
// nothing written.
int settleHeldText(CgmTarget* target, const DrawObject* object);

void freeHeldText(CgmTarget* target);

}  // namespace cgm
