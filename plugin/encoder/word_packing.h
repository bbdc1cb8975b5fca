// The low 16 bits of 32-bit values as 16-bit words, high byte first: the
// inner loop of every point list.
//
// The work is written out for the vector units of the target rather than
// left to the optimiser, whose choices differ from one compiler and level to
// the next by a factor of four. On x86-64 the SSE2 path needs nothing beyond
// the architecture's baseline; the AVX2 path is taken only when the
// processor reports AVX2 at run time. Every other target has the scalar loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cgm {

// Writes 2 * count bytes at out. The values and the bytes never overlap; no
// alignment is required of either.
using PackWordsFn = void (*)(uint8_t* out, const int32_t* values, size_t count);

void packWordsScalar(uint8_t* out, const int32_t* values, size_t count);

struct PackingPath {
    const char* name;
    PackWordsFn pack;
};

// Every path this processor can run, the scalar one first.
std::span<const PackingPath> packingPaths();

// The fastest of them; chosen once, on first use.
PackWordsFn packWords();

}  // namespace cgm
