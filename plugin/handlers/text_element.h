// The TEXT and APPEND TEXT elements as the text handlers write them.
#pragma once

#include <cstdint>

#include "cgmtarget.h"
#include "format/elements.h"

namespace cgm {

// The words in front of the string, each the low 16 bits of a host word.
struct LeadingWords {
    int32_t values[5];
    uint32_t count;
};

// One TEXT or APPEND TEXT element: the words, then length bytes of string
// in the long string form.
int writeTextString(CgmTarget* target, cgmformat::ElementCode code, const LeadingWords& words, const char* string,
                    uint64_t length);

}  // namespace cgm
