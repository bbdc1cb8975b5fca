// A clear-text listing of a binary metafile, one element a line, in the
// style of ISO/IEC 8632-4:
//
//   BEGMF "M";
//   MFVERSION 1;
//   VDCEXT (0,0) (640,480);
//   LINECOLR 5;
//   POLYLINE (10,20) (30,40);
//
// Keywords are the clear-text ones (POLYLINE and POLYMARKER spelt out),
// enumerated values are keywords, points are (x,y), direct colours (r,g,b).
// The precision elements show the bit widths of the binary encoding
// (INTEGERPREC 16; REALPREC FIXED 16 16;), since that is what the file says.
// Strings are quoted with " doubled; bytes outside printable ASCII appear as
// \xNN and a backslash as \\; the string of a text element whose character
// sets give other characters than Latin-1 would shows them as \uXXXX. The plug-in's private APPLICATION DATA records
// show their kind and named fields:
//
//   APPLDATA 3 % relative arcs % relativeArcs=0;
//
// Structured data records list their members as (TYPE values...), nested
// records in brackets:
//
//   APSATTR "region" (IX 3) (VDC 0.0 0.0 10.0 0.0 10.0 5.0);
//
// Elements whose parameters are not decoded show their data bytes in a
// comment; problems found in an element follow it as a comment. Point lists
// and colour tables of more than 16 entries and cell arrays are shortened
// unless `full` is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "reader/decoder.h"

namespace cgmread {

struct ListingOptions {
    bool offsets = false;  // prefix each line with the element's offset and class/id
    bool raw = false;      // add the element's bytes, header included (writeListing only)
    bool full = false;     // no shortening
    // Problems shown at most (writeListing only); a last comment line counts
    // the rest.
    size_t problemLimit = SIZE_MAX;
};

// One element as one line, without the line end.
std::string listElement(const Element& element, const ListingOptions& options = {});

// Lists every element of input, one a line; framing problems appear as
// comment lines where they were found. Returns false when the framing broke
// before the end of the input.
bool writeListing(std::ostream& out, std::span<const uint8_t> input, const ListingOptions& options = {});

}  // namespace cgmread
