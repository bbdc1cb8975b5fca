// Structured data records: the SDR parameter of APPLICATION STRUCTURE
// ATTRIBUTE, FONT PROPERTIES, GLYPH MAPPING and COLOUR CALIBRATION.
//
// In the binary encoding a record is written like a string (a count byte,
// or 255 and 15-bit segment lengths) whose bytes are a list of members:
// a data type index (IX), a value count (I), then that many values of the
// type, each under the precision the metafile declares for it. A member of
// type 1 holds nested records, each again written like a string.
//
// Decoding is bounded: records nest at most kMaximumRecordNesting deep, a
// count is checked against the bytes that are left before anything is
// kept, and one record keeps at most kMaximumRecordValues values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/structured_data.h"
#include "reader/decoder.h"

namespace cgmread {

// The data type indexes of a record's members.
namespace data_type = cgmformat::data_type;

inline constexpr int kMaximumRecordNesting = 16;
inline constexpr size_t kMaximumRecordValues = size_t{1} << 16;

struct DataMember {
    int64_t type = 0;  // a data_type index
    // Integers (CI, N, E, I, IF*, IX, CCO, UI*) as Integer, Index,
    // Enumerated, Name or ColourIndex values; R and VC as Real; VDC as Vdc;
    // S and SF as String; BS as one String of its octets; CD and CL as
    // Colour; nested records as DataRecord values.
    std::vector<Value> values;
};

struct StructuredData {
    std::vector<DataMember> members;

    // The first member of the type, or null.
    const DataMember* find(int64_t type) const;
};

// "SDR", "IX", "VDC", ...: the type's short name; "type 23" for others.
std::string dataTypeName(int64_t type);

// What is wrong with the record of an application structure attribute of
// one of the web profiles' names (region, viewcontext, linkuri, screentip,
// name, layername, layerdesc, content), or "" when its layout is theirs or
// the name is another.
std::string checkAttributeLayout(const std::string& name, const StructuredData& record);

}  // namespace cgmread
