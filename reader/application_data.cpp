// APPLICATION DATA (class 7, id 2). The standard form is an identifier and
// a data record. The plug-in's private records use the element differently:
// the first data byte is the record kind, then fixed fields, laid out in
// format/private_records.h.
#include "format/private_records.h"
#include "reader/decoding.h"

namespace cgmread::detail {
namespace {

using cgmformat::RecordLayout;

// Expects data as long as the layout states, which the caller has checked, so the kind byte
// exists. A field that could not be read would stay 0.
PrivateRecord readRecord(const RecordLayout& layout, std::span<const uint8_t> data) {
    PrivateRecord record;
    record.kind = layout.kind;
    record.title = layout.title;
    ByteReader reader(data.subspan(1));
    if (layout.hasName) {
        std::string name;
        reader.readBytes(cgmformat::kFontNameBytes, name);
        // The name field has a fixed width: the name ends at its first NUL, or fills the field
        // when there is none.
        record.fontName = name.substr(0, name.find('\0'));
    }
    for (size_t i = 0; i < layout.fieldCount; ++i) {
        const cgmformat::FieldLayout& field = layout.fields[i];
        int64_t value = 0;
        if (field.isSigned) {
            // Signedness comes from the layout: the two bytes FF FE give -2 in a signed field and
            // 65534 in an unsigned one.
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
    // Empty data has no kind byte to look up, so it goes straight to the standard form.
    const RecordLayout* layout = data.empty() ? nullptr : cgmformat::findRecordLayout(data[0]);
    // A matching first byte isn't enough, because a standard identifier can begin with the same
    // value; the exact length decides, and anything else is tried as the standard form.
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
    // Neither form fitted. A known kind byte makes the wrong record length the more useful
    // message, so it comes before the general ones.
    if (layout != nullptr) {
        addProblem(element, "private record of kind " + std::to_string(layout->kind) + " has data length " +
                                std::to_string(data.size()) + ", not " + std::to_string(layout->length));
        return;
    }
    // complete means the parameters were read but bytes remain after them.
    complete ? reportLeftOver(element, reader.remaining()) : reportTooShort(element);
}

}  // namespace cgmread::detail
