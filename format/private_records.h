// The plug-in's private APPLICATION DATA records. Their data does not take
// the standard's identifier-plus-data-record form: the first data byte is
// the record kind, then fixed fields, 16-bit words high byte first (the font
// record: a 32-byte name, then the low byte of each of nine words).
//
//   kind 0, 5 bytes: fill style code, pattern
//   kind 1, 5 bytes: two extra line values
//   kind 2, 3 bytes: marker code
//   kind 3, 3 bytes: relative-arc flag
//   kind 4, 17 bytes: columns, rows, P, Q, R of an image
//   kind 5, 42 bytes: font name and nine attribute bytes
#pragma once

#include <array>
#include <cstddef>

namespace cgmformat {

namespace record {
inline constexpr int kFillExtra = 0;
inline constexpr int kLineExtra = 1;
inline constexpr int kMarkerCode = 2;
inline constexpr int kRelativeArcs = 3;
inline constexpr int kImage = 4;
inline constexpr int kFont = 5;
}  // namespace record

inline constexpr size_t kRecordKindBytes = 1;
inline constexpr size_t kFontNameBytes = 32;
inline constexpr size_t kFontAttributeBytes = 9;

struct FieldLayout {
    const char* name;
    int bytes;  // 1 or 2
    bool isSigned;
};

struct RecordLayout {
    int kind;
    size_t length;  // the whole data, kind byte included
    const char* title;
    bool hasName;  // kFontNameBytes name bytes after the kind byte
    std::array<FieldLayout, 9> fields;
    size_t fieldCount;
};

inline constexpr RecordLayout kRecordLayouts[] = {
    {record::kFillExtra, 5, "fill extra", false, {{{"fillStyle", 2, true}, {"fillPattern", 2, true}}}, 2},
    {record::kLineExtra, 5, "line extra", false, {{{"auxA", 2, true}, {"auxB", 2, true}}}, 2},
    {record::kMarkerCode, 3, "marker code", false, {{{"markerType", 2, true}}}, 1},
    {record::kRelativeArcs, 3, "relative arcs", false, {{{"relativeArcs", 2, true}}}, 1},
    {record::kImage,
     17,
     "image",
     false,
     {{{"columns", 2, false},
       {"rows", 2, false},
       {"pX", 2, true},
       {"pY", 2, true},
       {"qX", 2, true},
       {"qY", 2, true},
       {"rX", 2, true},
       {"rY", 2, true}}},
     8},
    {record::kFont,
     42,
     "font",
     true,
     {{{"bold", 1, false},
       {"italic", 1, false},
       {"attr2", 1, false},
       {"attr3", 1, false},
       {"attr4", 1, false},
       {"attr5", 1, false},
       {"family", 1, false},
       {"pitch", 1, false},
       {"charSet", 1, false}}},
     9},
};
static_assert(std::size(kRecordLayouts) == 6, "private record kinds 0 to 5");

// The layout of a kind, or null for a kind that has none.
constexpr const RecordLayout* findRecordLayout(int kind) {
    for (const RecordLayout& layout : kRecordLayouts) {
        if (layout.kind == kind) return &layout;
    }
    return nullptr;
}

// The data length that a layout's fields add up to.
constexpr size_t layoutLength(const RecordLayout& layout) {
    size_t length = kRecordKindBytes + (layout.hasName ? kFontNameBytes : 0);
    for (size_t i = 0; i < layout.fieldCount; ++i) length += static_cast<size_t>(layout.fields[i].bytes);
    return length;
}

// The data length of a kind's record.
constexpr size_t recordLength(int kind) { return findRecordLayout(kind)->length; }

static_assert([] {
    for (const RecordLayout& layout : kRecordLayouts) {
        if (layoutLength(layout) != layout.length) return false;
    }
    return true;
}());
static_assert(recordLength(record::kFont) == kRecordKindBytes + kFontNameBytes + kFontAttributeBytes);

}  // namespace cgmformat
