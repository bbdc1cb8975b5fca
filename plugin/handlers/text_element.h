// The TEXT and APPEND TEXT elements as the text handlers write them.
#pragma once

#include <cstdint>

#include "cgmtarget.h"
#include "format/elements.h"

namespace cgm {

inline constexpr int32_t kTextId = cgmformat::element::kText.id;
inline constexpr int32_t kAppendTextId = cgmformat::element::kAppendText.id;

// The words in front of the string, each the low 16 bits of a host word.
struct LeadingWords {
    int32_t values[3];
    uint32_t count;
};

// One element of class 4 and the given id: the words, then length bytes of
// string in the long string form.
int writeTextString(CgmTarget* target, int32_t id, const LeadingWords& words, const char* string, uint64_t length);

}  // namespace cgm
