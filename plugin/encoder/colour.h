// The colour model: the target's copy of the colour table and the choice of
// colour indexes in index mode and in grey-slot mode (colourMode 4).
#pragma once

#include <cstdint>

#include "cgmtarget.h"

namespace cgm {

inline constexpr int32_t kColourTableSize = 256;
inline constexpr int32_t kGreySlotMode = 4;

// The five colour attribute elements, all of class 5.
inline constexpr int32_t kLineColourId = 4;
inline constexpr int32_t kMarkerColourId = 8;
inline constexpr int32_t kTextColourId = 14;
inline constexpr int32_t kFillColourId = 23;
inline constexpr int32_t kEdgeColourId = 29;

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
int selectColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, int32_t elementClass, int32_t id);

// The grey level 0..255 of an RGB colour.
int32_t greyLevel(const ColourSpec* colour);

}  // namespace cgm
