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

// The parts of putColourTable: whether the palette fits the 256 entries,
// whether the target's table holds it already, and the update of the
// target's table (1, or 0 when the host has no larger table to give).
bool fitsColourTable(int32_t start, const Palette* colours);
bool colourTableHolds(const CgmTarget* target, int32_t start, const Palette* colours);
int keepColourEntries(CgmTarget* target, int32_t start, const Palette* colours);

// Writes one colour attribute element when the colour differs from cache.
int selectColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, cgmformat::ElementCode code);

// The grey level 0..255 of an RGB colour.
int32_t greyLevel(const ColourSpec* colour);

}  // namespace cgm
