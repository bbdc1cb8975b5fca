// APPLICATION DATA (class 7, id 2). The standard form is an identifier and
// a data record. The plug-in's private records use the element differently:
// the first data byte is the record kind, then fixed fields, 16-bit words
// high byte first (kind 5: a 32-byte name and nine single bytes).
//
//   kind 0, 5 bytes: fill style code, pattern
//   kind 1, 5 bytes: two extra line values
//   kind 2, 3 bytes: marker code
//   kind 3, 3 bytes: relative-arc flag
//   kind 4, 17 bytes: columns, rows, P, Q, R of an image
//   kind 5, 42 bytes: font name and nine attribute bytes
#include <array>

#include "reader/decoding.h"

namespace cgmread::detail {
namespace {

struct FieldLayout {
    const char* name;
    int bytes;  // 1 or 2
    bool isSigned;
};

struct RecordLayout {
    int kind;
    size_t length;
    const char* title;
    bool hasName;  // 32 name bytes after the kind byte
    std::array<FieldLayout, 9> fields;
    size_t fieldCount;
};

constexpr RecordLayout kRecords[] = {
    {0, 5, "fill extra", false, {{{"fillStyle", 2, true}, {"fillPattern", 2, true}}}, 2},
    {1, 5, "line extra", false, {{{"auxA", 2, true}, {"auxB", 2, true}}}, 2},
    {2, 3, "marker code", false, {{{"markerType", 2, true}}}, 1},
    {3, 3, "relative arcs", false, {{{"relativeArcs", 2, true}}}, 1},
    {4,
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
    {5,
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
static_assert(std::size(kRecords) == 6, "private record kinds 0 to 5");

constexpr size_t kFontNameBytes = 32;

const RecordLayout* findRecord(int kind) {
    for (const RecordLayout& layout : kRecords) {
        if (layout.kind == kind) return &layout;
    }
    return nullptr;
}

PrivateRecord readRecord(const RecordLayout& layout, std::span<const uint8_t> data) {
    PrivateRecord record;
    record.kind = layout.kind;
    record.title = layout.title;
    ByteReader reader(data.subspan(1));
    if (layout.hasName) {
        std::string name;
        reader.readBytes(kFontNameBytes, name);
        record.fontName = name.substr(0, name.find('\0'));
    }
    for (size_t i = 0; i < layout.fieldCount; ++i) {
        const FieldLayout& field = layout.fields[i];
        int64_t value = 0;
        if (field.isSigned) {
            reader.readSigned(field.bytes * 8, value);
        } else {
            uint64_t unsignedValue = 0;
            reader.readUnsigned(field.bytes * 8, unsignedValue);
            value = static_cast<int64_t>(unsignedValue);
        }
        record.fields.push_back({field.name, value});
    }
    return record;
}

}  // namespace

void decodeApplicationData(Element& element, const DecoderState& state) {
    const std::vector<uint8_t>& data = element.raw.data;
    const RecordLayout* layout = data.empty() ? nullptr : findRecord(data[0]);
    if (layout != nullptr && data.size() == layout->length) {
        element.params.push_back({ParameterType::PrivateRecord, readRecord(*layout, data)});
        element.decoded = true;
        return;
    }
    ByteReader reader(data);
    const bool complete = readParameters("IS", reader, state, element.params);
    if (complete && reader.remaining() == 0) {
        element.decoded = true;
        return;
    }
    if (layout != nullptr) {
        addProblem(element, "private record of kind " + std::to_string(layout->kind) + " has data length " +
                                std::to_string(data.size()) + ", not " + std::to_string(layout->length));
        return;
    }
    complete ? reportLeftOver(element, reader.remaining()) : reportTooShort(element);
}

}  // namespace cgmread::detail
