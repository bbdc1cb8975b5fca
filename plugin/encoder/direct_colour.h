// The colour model of the interchange profile: the picture is in direct
// colour from its descriptor on, so every colour element carries red, green
// and blue, and no COLOUR TABLE is written. The target still keeps its copy
// of the table, exactly as the exact profile does, because that copy says
// what each index of the host stands for:
//
//   index mode      the entry of the table in force (the default table of a
//                   picture where no palette reached the index)
//   grey-slot mode  the colour the host asked for
//
// When a palette changes the entry behind a colour in force, the colour
// element is written again, so that later primitives look as in the exact
// profile.
#pragma once

#include <cstdint>

#include "cgmtarget.h"

namespace cgm {

// selectColour for the interchange profile: the same caching, with the
// element in direct colour.
int selectDirectColour(CgmTarget* target, ColourSpec* cache, const ColourSpec* colour, int32_t id);

// putColourTable for the interchange profile: keeps the entries in the
// target's table without writing them, and writes again every colour
// element whose colour they changed.
int keepDirectColourTable(CgmTarget* target, int32_t start, const Palette* colours);

// The colour a cell or colour element of index stands for now.
void coloursOfIndex(const CgmTarget* target, int32_t index, uint8_t* rgb);

// New colours for the table entries [start, end), rgb holding the entry
// start first.
struct TableChange {
    int32_t start;
    int32_t end;
    const uint8_t* rgb;
};

// Writes again each colour element whose colour the change to table (the
// target's table or its grown copy) alters, all of them into the buffer
// together, before the change reaches the target's table: 0 with nothing
// written when the sink refused the room for them.
int refreshDirectColours(CgmTarget* target, const Palette* table, const TableChange& change);

// The body's first colours: each of the five elements in the colour that an
// unwritten colour element stands for in the exact profile.
int putDirectColourSetUp(CgmTarget* target);

}  // namespace cgm
