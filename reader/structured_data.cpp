// Decoding structured data records and the elements that carry them.
#include "reader/structured_data.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "reader/decoding.h"

namespace cgmread {
namespace {

// How the values of one data type are read.
enum class Reading : uint8_t {
    Letter,           // as the parameter of that letter
    Fixed,            // an integer of a fixed size
    ColourComponent,  // an unsigned integer under COLOUR PRECISION
    Bits,             // the count is of bits, packed into whole octets
    Record,           // nested records
    Nothing,          // reserved: no value can be read
};

// Only the fields that a Reading names are meaningful: letter for Letter, bits and isSigned for
// Fixed. The others keep their defaults.
struct TypeReading {
    int64_t type;
    const char* name;
    Reading reading;
    char letter = 0;  // Letter
    int bits = 0;     // Fixed
    bool isSigned = false;
};

// Looked up by type, so the order of rows carries no meaning. A type without a row makes its
// record fail; a new row with an existing Reading needs no change in leastBytes or readValue.
constexpr TypeReading kTypeReadings[] = {
    {data_type::kRecord, "SDR", Reading::Record},
    {data_type::kColourIndex, "CI", Reading::Letter, 'K'},
    {data_type::kColourDirect, "CD", Reading::Letter, 'D'},
    {data_type::kName, "N", Reading::Letter, 'N'},
    {data_type::kEnumerated, "E", Reading::Letter, 'E'},
    {data_type::kInteger, "I", Reading::Letter, 'I'},
    {data_type::kReserved, "RESERVED", Reading::Nothing},
    {data_type::kSignedInteger8, "IF8", Reading::Fixed, 0, 8, true},
    {data_type::kSignedInteger16, "IF16", Reading::Fixed, 0, 16, true},
    {data_type::kSignedInteger32, "IF32", Reading::Fixed, 0, 32, true},
    {data_type::kIndex, "IX", Reading::Letter, 'X'},
    {data_type::kReal, "R", Reading::Letter, 'R'},
    {data_type::kString, "S", Reading::Letter, 'S'},
    {data_type::kFixedString, "SF", Reading::Letter, 'S'},
    // Viewport coordinates are reals under the default DEVICE VIEWPORT
    // SPECIFICATION MODE (fractions of the display surface).
    {data_type::kViewportCoordinate, "VC", Reading::Letter, 'R'},
    {data_type::kVdc, "VDC", Reading::Letter, 'V'},
    {data_type::kColourComponent, "CCO", Reading::ColourComponent},
    {data_type::kUnsignedInteger8, "UI8", Reading::Fixed, 0, 8, false},
    {data_type::kUnsignedInteger32, "UI32", Reading::Fixed, 0, 32, false},
    {data_type::kBitStream, "BS", Reading::Bits},
    {data_type::kColourList, "CL", Reading::Letter, 'C'},
    {data_type::kUnsignedInteger16, "UI16", Reading::Fixed, 0, 16, false},
};

// Null for an unknown type; otherwise a pointer into the constant table, valid for the whole run.
const TypeReading* findTypeReading(int64_t type) {
    const auto* found = std::find_if(std::begin(kTypeReadings), std::end(kTypeReadings),
                                     [type](const TypeReading& reading) { return reading.type == type; });
    return found == std::end(kTypeReadings) ? nullptr : found;
}

// One record's reading: the precisions, what may still be kept, and the
// first thing found wrong.
struct RecordReader {
    const DecoderState& state;
    // Shared with all nested records, so that nesting cannot multiply the allowance.
    size_t valuesLeft = kMaximumRecordValues;
    std::string problem;

    // Keeps the first message, which is the innermost one: the outer levels call fail again on the
    // way out and their text is dropped. The constant false lets callers fail and return in one
    // statement.
    bool fail(std::string message) {
        if (problem.empty()) problem = "data record: " + std::move(message);
        return false;
    }

    bool readRecord(ByteReader& reader, int depth, StructuredData& record);
    bool readMembers(ByteReader& reader, int depth, StructuredData& record);
    bool readMember(ByteReader& reader, int depth, size_t ordinal, DataMember& member);
    bool readValue(ByteReader& reader, int depth, const TypeReading& type, Value& value);
};

std::string describeMember(size_t ordinal, int64_t type) {
    return "member " + std::to_string(ordinal) + " (" + dataTypeName(type) + ")";
}

bool RecordReader::readRecord(ByteReader& reader, int depth, StructuredData& record) {
    // The outermost record has depth 1 and each nested one adds 1. The limit bounds the recursion
    // through readValue and with it the stack.
    if (depth > kMaximumRecordNesting) {
        return fail("records nest deeper than " + std::to_string(kMaximumRecordNesting) + " levels");
    }
    std::string bytes;
    // A record is coded as a string, so its bytes are taken out whole. That gives the members a
    // firm end: none can read on into the element's next parameters.
    if (!detail::readString(reader, bytes)) return fail("its length runs past the end of the element");
    // The span points into bytes, which must stay alive and unchanged until readMembers returns.
    ByteReader inner(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return readMembers(inner, depth, record);
}

bool RecordReader::readMembers(ByteReader& reader, int depth, StructuredData& record) {
    // The record holds no member count: members follow each other until its bytes are used up, so
    // an empty record is valid and has none.
    for (size_t ordinal = 1; reader.remaining() > 0; ++ordinal) {
        // The reference stays good during the read, because nested records fill their own member
        // lists and never add to this one.
        DataMember& member = record.members.emplace_back();
        if (!readMember(reader, depth, ordinal, member)) return false;
    }
    return true;
}

// The fewest bytes that count values of the type take.
std::optional<size_t> leastBytes(const TypeReading& type, int64_t count) {
    // The cast relies on readMember having refused negative counts first.
    const auto values = static_cast<uint64_t>(count);
    switch (type.reading) {
        // Three IF16 values take 3 * (16 / 8) = 6 bytes.
        case Reading::Fixed: return values * static_cast<uint64_t>(type.bits / 8);
        // Rounds up to whole octets: 9 bits take (9 + 7) / 8 = 2.
        case Reading::Bits: return (values + 7) / 8;
        // A reserved type is accepted with a count of 0, where there is nothing to read, and has
        // no answer for more.
        case Reading::Nothing: return count == 0 ? std::optional<size_t>(0) : std::nullopt;
        default: return values;  // every other value takes at least one byte
    }
}

bool RecordReader::readMember(ByteReader& reader, int depth, size_t ordinal, DataMember& member) {
    Value type;
    Value count;
    // Type and count are themselves read under the precisions in state, as an index and an
    // integer, so their size varies with the metafile.
    if (!detail::readParameter('X', reader, state, type) || !detail::readParameter('I', reader, state, count)) {
        return fail("member " + std::to_string(ordinal) + " ends inside its data type and count");
    }
    member.type = type.integer();
    const std::string described = describeMember(ordinal, member.type);
    const TypeReading* reading = findTypeReading(member.type);
    if (reading == nullptr) return fail(described + " is not a data type");
    if (count.integer() < 0) return fail(described + " has a negative count " + std::to_string(count.integer()));
    const std::optional<size_t> least = leastBytes(*reading, count.integer());
    if (!least) return fail(described + " is reserved and can hold no values");
    // Comes before any memory is set aside, so a huge count in a short record is refused at once.
    // It is a lower bound: values wider than it assumes can still run out in the loop below.
    if (*least > reader.remaining()) {
        return fail(described + " counts " + std::to_string(count.integer()) + " values, more than the " +
                    std::to_string(reader.remaining()) + " bytes left in the record hold");
    }
    // The octets become a single string value however many bits are counted, so values.size() is 1
    // and the allowance is not touched. The exact number of bits is not kept.
    if (reading->reading == Reading::Bits) {
        std::string octets;
        // Cannot run short, as least was compared with the remaining bytes above.
        reader.readBytes(*least, octets);
        member.values.push_back({ParameterType::String, std::move(octets)});
        return true;
    }
    const auto values = static_cast<size_t>(count.integer());
    if (values > valuesLeft) {
        return fail("more than " + std::to_string(kMaximumRecordValues) + " values in one record");
    }
    // Taken off before the values are read, so nested records draw on what is left. The test above
    // keeps the unsigned difference from wrapping.
    valuesLeft -= values;
    member.values.reserve(values);
    for (size_t i = 0; i < values; ++i) {
        Value& value = member.values.emplace_back();
        if (!readValue(reader, depth, *reading, value)) {
            // Four VDC values of 16 bits in 6 bytes pass the first test, as 4 <= 6, but the fourth
            // read fails and the message says the record ends after 3. If a nested record failed,
            // its own message was set earlier and stands.
            return fail(described + " counts " + std::to_string(values) + " values; the record ends after " +
                        std::to_string(i));
        }
    }
    return true;
}

bool RecordReader::readValue(ByteReader& reader, int depth, const TypeReading& type, Value& value) {
    switch (type.reading) {
        case Reading::Letter: return detail::readParameter(type.letter, reader, state, value);
        case Reading::Fixed: {
            int64_t integer = 0;
            uint64_t unsignedInteger = 0;
            const bool read =
                type.isSigned ? reader.readSigned(type.bits, integer) : reader.readUnsigned(type.bits, unsignedInteger);
            // Both kinds are stored as a signed 64-bit integer. The table has no fixed size above
            // 32 bits, so an unsigned value keeps its sign and size. After a failed read the value
            // is meaningless, and the caller gives up on the record.
            value = {ParameterType::Integer, type.isSigned ? integer : static_cast<int64_t>(unsignedInteger)};
            return read;
        }
        case Reading::ColourComponent: {
            uint64_t component = 0;
            if (!reader.readUnsigned(state.colourBits, component)) return false;
            value = {ParameterType::Integer, static_cast<int64_t>(component)};
            return true;
        }
        case Reading::Record: {
            // Built apart and then held by a shared pointer to const, so copies of the value share
            // one nested record that none of them can change.
            auto nested = std::make_shared<StructuredData>();
            if (!readRecord(reader, depth + 1, *nested)) return false;
            value = {ParameterType::DataRecord, std::shared_ptr<const StructuredData>(std::move(nested))};
            return true;
        }
        // Neither gets here: readMember takes bits whole, and a reserved type gets past leastBytes
        // only with a count of 0.
        case Reading::Bits:
        case Reading::Nothing: break;
    }
    return false;
}

}  // namespace

// Gives the first member of the type, or null. The pointer leads into members, so it lasts only
// while that list is unchanged.
const DataMember* StructuredData::find(int64_t type) const {
    const auto found =
        std::find_if(members.begin(), members.end(), [type](const DataMember& member) { return member.type == type; });
    return found == members.end() ? nullptr : &*found;
}

std::string dataTypeName(int64_t type) {
    const TypeReading* reading = findTypeReading(type);
    return reading != nullptr ? reading->name : "type " + std::to_string(type);
}

namespace {

// Both string types are accepted, although the messages name SF alone.
bool isString(int64_t type) { return type == data_type::kString || type == data_type::kFixedString; }

// All strings must sit in one member: for a count of 3, three members of one string each do not
// fit. An empty result means that the layout is right; otherwise it is the rest of a sentence that
// the caller begins.
std::string expectStrings(const StructuredData& record, size_t count, const char* what) {
    const bool fits =
        record.members.size() == 1 && isString(record.members[0].type) && record.members[0].values.size() == count;
    return fits ? "" : std::string("is not ") + what;
}

// The VDC values a region shape needs: 0 when any count of the shape's
// step from its least will do.
struct ShapeLayout {
    int64_t shape;
    const char* name;
    size_t least;
    size_t step;
};

// Values are coordinates, two to a point. A polygon needs 3 points and grows by one; a polybezier
// needs 4 and grows by 3 for each further curve, so 8, 14 and 20 values fit.
constexpr ShapeLayout kShapes[] = {
    {1, "rectangle", 4, 0},
    {2, "ellipse", 6, 0},
    {3, "polygon", 6, 2},
    {4, "polybezier", 8, 6},
};

std::string checkRegionPair(const DataMember& shape, const DataMember& points) {
    // Also makes sure that values[0] exists before it is read below.
    if (shape.type != data_type::kIndex || shape.values.size() != 1 || points.type != data_type::kVdc) {
        return "is not pairs of a shape (IX) and its points (VDC)";
    }
    const int64_t kind = shape.values[0].integer();
    const auto* layout =
        std::find_if(std::begin(kShapes), std::end(kShapes), [kind](const ShapeLayout& s) { return s.shape == kind; });
    if (layout == std::end(kShapes)) return "has the shape " + std::to_string(kind) + ", not one of 1 to 4";
    const size_t values = points.values.size();
    // A step of 0 is handled apart because a remainder by 0 is undefined, and the comparison with
    // least keeps the unsigned difference from wrapping. A polybezier of 14 values fits, as (14 -
    // 8) % 6 = 0; one of 12 leaves 4.
    const bool fits = layout->step == 0 ? values == layout->least
                                        : values >= layout->least && (values - layout->least) % layout->step == 0;
    return fits ? "" : "has a " + std::string(layout->name) + " of " + std::to_string(values) + " VDC values";
}

std::string checkRegion(const StructuredData& record) {
    // An even number of members lets the loop below read i + 1 without a test of its own. An empty
    // record is refused as well.
    if (record.members.empty() || record.members.size() % 2 != 0) {
        return "is not pairs of a shape (IX) and its points (VDC)";
    }
    for (size_t i = 0; i < record.members.size(); i += 2) {
        std::string problem = checkRegionPair(record.members[i], record.members[i + 1]);
        if (!problem.empty()) return problem;
    }
    return "";
}

std::string checkViewContext(const StructuredData& record) {
    const bool fits =
        record.members.size() == 1 && record.members[0].type == data_type::kVdc && record.members[0].values.size() == 4;
    return fits ? "" : "is not two corners (VDC, 4)";
}

using LayoutCheck = std::string (*)(const StructuredData&);

struct AttributeLayout {
    std::string_view name;
    LayoutCheck check;
};

// Names are compared exactly, including case. A check returns what is wrong without naming the
// attribute, which checkAttributeLayout puts in front.
constexpr AttributeLayout kAttributeLayouts[] = {
    {"region", checkRegion},
    {"viewcontext", checkViewContext},
    {"linkuri",
     [](const StructuredData& r) { return expectStrings(r, 3, "a destination, a title and a behaviour (SF, 3)"); }},
    {"screentip", [](const StructuredData& r) { return expectStrings(r, 1, "one string (SF, 1)"); }},
    {"name", [](const StructuredData& r) { return expectStrings(r, 1, "one string (SF, 1)"); }},
    {"layername", [](const StructuredData& r) { return expectStrings(r, 1, "one string (SF, 1)"); }},
    {"layerdesc", [](const StructuredData& r) { return expectStrings(r, 1, "one string (SF, 1)"); }},
    {"content", [](const StructuredData& r) { return expectStrings(r, 1, "one string (SF, 1)"); }},
};

}  // namespace

std::string checkAttributeLayout(const std::string& name, const StructuredData& record) {
    for (const AttributeLayout& layout : kAttributeLayouts) {
        if (layout.name != name) continue;
        const std::string problem = layout.check(record);
        return problem.empty() ? problem : "attribute \"" + name + "\" " + problem;
    }
    // An attribute name without a row has no known layout, so its record passes whatever it holds.
    return "";
}

namespace detail {

void decodeWithRecords(Element& element, const DecoderState& state) {
    ByteReader reader(element.raw.data);
    // One reader serves the whole element, so all its records share one allowance of values and
    // the first problem found in any of them is the one reported.
    RecordReader records{state, kMaximumRecordValues, {}};
    auto readRun = [&](std::string_view run) {
        for (const char letter : run) {
            Value value;
            // Q marks a structured record; every other letter is left to readParameter.
            if (letter == 'Q') {
                auto record = std::make_shared<StructuredData>();
                if (!records.readRecord(reader, 1, *record)) return false;
                value = {ParameterType::DataRecord, std::shared_ptr<const StructuredData>(std::move(record))};
            } else if (!readParameter(letter, reader, state, value)) {
                return false;
            }
            element.params.push_back(std::move(value));
        }
        return true;
    };
    const std::string_view letters = element.info->parameters;
    const size_t repeat = letters.find('*');
    bool complete = readRun(letters.substr(0, repeat));
    // No round at all is fine, but one that has begun must be complete. At least one letter has to
    // follow the star, since a round that reads nothing would never reach the end of the data.
    if (repeat != std::string_view::npos) {
        while (complete && reader.remaining() > 0) complete = readRun(letters.substr(repeat + 1));
    }
    // Goes first because a record's own message says more than a general one about missing data.
    if (!records.problem.empty()) return addProblem(element, records.problem);
    if (!complete) return reportTooShort(element);
    if (reader.remaining() > 0) return reportLeftOver(element, reader.remaining());
    // Set last, once all parameters were read and no byte is left over. Code such as the strict
    // checks relies on it before indexing params, and parameters read ahead of a failure stay in
    // the list without it.
    element.decoded = true;
}

}  // namespace detail
}  // namespace cgmread
