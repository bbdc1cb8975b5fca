// The colour model: the target's copy of the colour table and the choice of
// colour indexes in index mode and in grey-slot mode (colourMode 4).
#pragma once

#include <cstdint>

#include "cgmtarget.h"
#include "format/elements.h"
#include "format/start_state.h"

namespace cgm {

using start::kColourTableSize;
using start::kGreySlotMode;

// The five colour attribute elements.
inline constexpr cgmformat::ElementCode kColourElements[] = {
    cgmformat::element::kLineColour, cgmformat::element::kMarkerColour, cgmformat::element::kTextColour,
    cgmformat::element::kFillColour, cgmformat::element::kEdgeColour};

// Writes COLOUR TABLE for the palette's entries from start on, unless the
// target's table already holds them, and keeps them in the target's table.
int putColourTable(CgmTarget* target, int32_t start, const Palette* colours);

// The parts of putColourTable: whether the palette fits the 256 entries
// and whether the target's table holds it already.
bool fitsColourTable(int32_t start, const Palette* colours);
bool colourTableHolds(const CgmTarget* target, int32_t start, const Palette* colours);

// A change of the target's table whose memory is obtained before anything is
// written: the table that reaches end, the target's own or a larger copy of
// it. keep() puts the entries in once their elements are in the buffer, and
// makes the copy the target's; a change never kept leaves the table as it
// was and returns the copy.
class TableUpdate {
public:
    TableUpdate(CgmTarget* target, int32_t end);
    TableUpdate(const TableUpdate&) = delete;
    TableUpdate& operator=(const TableUpdate&) = delete;
    ~TableUpdate();
    bool ready() const { return table_ != nullptr; }  // false: the host had no palette to give
    const Palette* table() const { return table_; }
    void keep(int32_t start, const uint8_t* rgb, int32_t count);

private:
    CgmTarget* target_;
    Palette* table_;
};

// Writes one colour attribute element when the colour differs from cache.
int selectColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, cgmformat::ElementCode code);

// COLOUR SELECTION MODE: class 2, id 2
int putColourSelectionMode(CgmTarget* target, int32_t mode);

// An exact-profile image that set up its colours owes the elements that put
// them back (CgmTarget.coloursOwed): COLOUR SELECTION MODE indexed after a
// direct-colour image, COLOUR TABLE of saved (the table before the image,
// may be null) unless the table holds it. The target's table takes saved's
// entries now, as it stands once they are out.
void oweColourRestore(CgmTarget* target, bool direct, const Palette* saved);

// Writes the owed elements, each forgotten once in the buffer. 0 with them
// still owed when the sink refused the room for one.
int putOwedColours(CgmTarget* target);

// Gives up the object remembered as partly written, once the colours it owes
// are out: 0, with it kept, when the sink refused them.
int settleUnfinishedObject(CgmTarget* target);

// Before every object: any but the one remembered as partly written first
// settles it (its own handler goes on with it or settles it).
int settleEarlierObject(CgmTarget* target, const DrawObject* object);

// The grey level 0..255 of an RGB colour.
int32_t greyLevel(const ColourSpec* colour);

}  // namespace cgm
