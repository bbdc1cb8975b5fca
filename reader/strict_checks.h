// Checks beyond well-formedness.
//
// Interchange problems are constructs that a strict reader of the standard
// rejects or misreads although our own decoder takes them: APPLICATION
// DATA not laid out as an identifier and a data record, picture descriptor
// elements inside a picture body, bytes 0xA0-0xFF in text where no Latin-1
// set is declared and selected as the alternate character set, text turned,
// along a path or aligned without TEXT PRECISION stroke (which lets a reader
// ignore all three), and strings continued past one segment of 32767
// characters.
//
// Semantic problems are elements that are well formed but draw nothing or
// make no sense: a POLYLINE of fewer than 2 points, a POLYGON of fewer than
// 3, an empty VDC EXTENT, APPEND TEXT with no unfinished TEXT before it, a
// negative radius or character height.
//
// Both lists are in the order of their byte offsets. Elements that the
// validator already reports as broken are not looked at again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "reader/decoder.h"

namespace cgmread {

struct StrictReport {
    std::vector<Problem> interchange;
    std::vector<Problem> semantic;
};

StrictReport checkStrictly(std::span<const uint8_t> input);

}  // namespace cgmread
