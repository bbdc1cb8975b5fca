// Decoding element parameters under the metafile's own declarations, and
// following those declarations as they come.
#include <bit>
#include <cmath>
#include <initializer_list>

#include "format/enumerations.h"
#include "reader/decoding.h"

namespace cgmread {

namespace element = cgmformat::element;

namespace detail {
namespace {

// Turns an element's raw bytes into typed parameter values and follows the declarations that alter
// how later elements are read. decodeElement chooses a path by the element's parameter letters:
// special layouts have their own decoders, and the rest go through readParameters, which reads
// values letter by letter under the current DecoderState. An element that the generic path decodes
// is then checked and given to applyDeclarations, which updates that same state, so elements must
// be decoded in file order. A METAFILE DEFAULTS REPLACEMENT runs its embedded elements through
// decodeElement on a copy of the state. Data that does not fit its layout leaves a problem on the
// element.
bool readReal(ByteReader& reader, const RealPrecision& precision, double& value) {
    if (precision.fixed) {
        int64_t whole = 0;
        uint64_t fraction = 0;
        if (!reader.readSigned(static_cast<int>(precision.whole), whole) ||
            !reader.readUnsigned(static_cast<int>(precision.fraction), fraction)) {
            return false;
        }
        // The whole part is signed and the fraction always adds to it: in 16/16 form -1.5 is
        // stored as whole -2 and fraction 32768, giving -2 + 0.5.
        value = static_cast<double>(whole) +
                std::ldexp(static_cast<double>(fraction), -static_cast<int>(precision.fraction));
        return true;
    }
    uint64_t bits = 0;
    // The fraction width alone tells the two floating formats apart, which relies on
    // declareRealPrecision admitting no floating forms but 9/23 and 12/52.
    if (precision.fraction == 23) {
        if (!reader.readUnsigned(32, bits)) return false;
        value = std::bit_cast<float>(static_cast<uint32_t>(bits));
        return true;
    }
    if (!reader.readUnsigned(64, bits)) return false;
    value = std::bit_cast<double>(bits);
    return true;
}

bool readVdc(ByteReader& reader, const DecoderState& state, double& value) {
    // Real coordinates use the picture's VDC real precision, not the metafile's REAL PRECISION
    // that the letter R uses.
    if (state.realVdc) return readReal(reader, state.picture.vdcReal, value);
    int64_t integer = 0;
    if (!reader.readSigned(state.picture.vdcIntegerBits, integer)) return false;
    value = static_cast<double>(integer);
    return true;
}

bool readDirectColour(ByteReader& reader, const DecoderState& state, Colour& colour) {
    colour.direct = true;
    // The component count follows the declared colour model, 4 for CMYK and 3 otherwise.
    // Components are kept as read, without scaling.
    colour.componentCount = state.colourComponents;
    for (int i = 0; i < state.colourComponents; ++i) {
        uint64_t component = 0;
        if (!reader.readUnsigned(state.colourBits, component)) return false;
        colour.components[static_cast<size_t>(i)] = static_cast<uint32_t>(component);
    }
    return true;
}

// The caller picks the form: letter C follows the colour selection mode in force, while D is
// direct whatever the mode.
bool readColour(ByteReader& reader, const DecoderState& state, bool direct, Value& value) {
    Colour colour;
    if (direct) {
        if (!readDirectColour(reader, state, colour)) return false;
    } else {
        uint64_t index = 0;
        if (!reader.readUnsigned(state.colourIndexBits, index)) return false;
        colour.index = static_cast<uint32_t>(index);
    }
    value = {ParameterType::Colour, colour};
    return true;
}

bool readInteger(ByteReader& reader, int bits, ParameterType type, Value& value) {
    int64_t integer = 0;
    if (!reader.readSigned(bits, integer)) return false;
    value = {type, integer};
    return true;
}

bool readNumberOfVdc(ByteReader& reader, const DecoderState& state, Value& value) {
    double vdc = 0;
    if (!readVdc(reader, state, vdc)) return false;
    value = {ParameterType::Vdc, vdc, state.realVdc};
    return true;
}

// A metric scale factor: floating point whatever the form of REAL
// PRECISION, in as many bits as that precision takes (32 for 9/23 and
// 16/16, 64 for 12/52 and 32/32).
bool readScaleFactor(ByteReader& reader, const DecoderState& state, Value& value) {
    const bool wide = state.real.fixed ? state.real.whole == 32 : state.real.fraction == 52;
    // Built afresh with fixed set to false, so that readReal takes its floating branch even when
    // reals are declared fixed: 32/32 becomes 12/52 and 16/16 becomes 9/23.
    const RealPrecision floating{false, wide ? 12 : 9, wide ? 52 : 23};
    double real = 0;
    if (!readReal(reader, floating, real)) return false;
    value = {ParameterType::Real, real};
    return true;
}

// A viewport coordinate: an integer in physical device coordinates, a real
// in the other modes.
bool readViewportCoordinate(ByteReader& reader, const DecoderState& state, Value& value) {
    if (state.picture.viewportMode == cgmformat::viewport_specification_mode::kPhysicalDeviceCoordinates)
        return readInteger(reader, state.integerBits, ParameterType::Integer, value);
    double real = 0;
    if (!readReal(reader, state.real, real)) return false;
    value = {ParameterType::Real, real};
    return true;
}

// A width or size: VDC in absolute mode, a real in every other mode.
bool readWidth(ByteReader& reader, const DecoderState& state, int mode, Value& value) {
    if (mode == 0) return readNumberOfVdc(reader, state, value);
    double real = 0;
    if (!readReal(reader, state.real, real)) return false;
    value = {ParameterType::Real, real};
    return true;
}

}  // namespace

bool readString(ByteReader& reader, std::string& text) {
    uint64_t count = 0;
    if (!reader.readUnsigned(8, count)) return false;
    // A first byte below 255 is the length itself; 255 announces the long form, made of segments.
    if (count < 255) return reader.readBytes(count, text);
    bool more = true;
    while (more) {
        uint64_t segment = 0;
        if (!reader.readUnsigned(16, segment)) return false;
        // The top bit of a segment's header says that another follows, and the low 15 bits are its
        // length. Headers 0x8003 and 0x0002 with their bytes make a string of 5, so the loop
        // relies on readBytes appending to text.
        more = (segment & 0x8000) != 0;
        if (!reader.readBytes(segment & 0x7FFF, text)) return false;
    }
    return true;
}

// Reads the one value that letter stands for. It returns false when the data ends first, and value
// is then left as it was, but bytes already consumed are not given back: a caller that needs them
// must rewind, as readParameters does for repeated groups.
bool readParameter(char letter, ByteReader& reader, const DecoderState& state, Value& value) {
    switch (letter) {
        case 'I': return readInteger(reader, state.integerBits, ParameterType::Integer, value);
        case 'X': return readInteger(reader, state.indexBits, ParameterType::Index, value);
        case 'E': return readInteger(reader, 16, ParameterType::Enumerated, value);
        case 'N': return readInteger(reader, state.nameBits, ParameterType::Name, value);
        case 'R': {
            double real = 0;
            if (!readReal(reader, state.real, real)) return false;
            value = {ParameterType::Real, real};
            return true;
        }
        case 'F': return readScaleFactor(reader, state, value);
        case 'V': return readNumberOfVdc(reader, state, value);
        case 'P': {
            Point point;
            // The x coordinate must be read before y, which the short-circuit also guarantees.
            if (!readVdc(reader, state, point.x) || !readVdc(reader, state, point.y)) return false;
            value = {ParameterType::Point, point, state.realVdc};
            return true;
        }
        case 'C': return readColour(reader, state, state.picture.directColour, value);
        case 'D': return readColour(reader, state, true, value);
        // Held as a plain integer under its own type, so the test on Colour values in
        // checkColourIndexes passes over it.
        case 'K': {
            uint64_t index = 0;
            if (!reader.readUnsigned(state.colourIndexBits, index)) return false;
            value = {ParameterType::ColourIndex, static_cast<int64_t>(index)};
            return true;
        }
        case 'S': {
            std::string text;
            if (!readString(reader, text)) return false;
            value = {ParameterType::String, std::move(text)};
            return true;
        }
        // Takes whatever data remains, possibly none, so nothing can be read for a letter placed
        // after it.
        case 'B': {
            std::string bytes;
            reader.readBytes(reader.remaining(), bytes);
            value = {ParameterType::Bitstream, std::move(bytes)};
            return true;
        }
        case 'w': return readWidth(reader, state, state.picture.lineWidthMode, value);
        case 'm': return readWidth(reader, state, state.picture.markerSizeMode, value);
        case 'e': return readWidth(reader, state, state.picture.edgeWidthMode, value);
        case 'i': return readWidth(reader, state, state.picture.interiorStyleMode, value);
        case 'v': return readViewportCoordinate(reader, state, value);
        // A letter without a case fails in the same way as data that ends early.
        default: return false;
    }
}

// Letters before a '*' are read once; those after it are read as a group, again and again until
// the data ends. The result is false only when the first part cannot be read. For example, "I*P"
// takes one integer and then as many points as follow.
bool readParameters(std::string_view letters, ByteReader& reader, const DecoderState& state,
                    std::vector<Value>& values) {
    const size_t repeat = letters.find('*');
    auto readRun = [&](std::string_view run) {
        for (char letter : run) {
            Value value;
            if (!readParameter(letter, reader, state, value)) return false;
            values.push_back(std::move(value));
        }
        return true;
    };
    // Without a '*', repeat is npos and substr yields the whole string.
    if (!readRun(letters.substr(0, repeat))) return false;
    // A '*' at the end has an empty group, which would consume nothing and keep the loop below
    // running forever.
    if (repeat == std::string_view::npos || repeat + 1 == letters.size()) return true;
    // A group that the data ends inside is left unread, as bytes left over.
    const std::string_view group = letters.substr(repeat + 1);
    while (reader.remaining() > 0) {
        const size_t groupStart = reader.position();
        const size_t valuesBefore = values.size();
        // Undoes the cut group, both its bytes and the values already pushed. With 4-byte points
        // and 10 bytes, two points stay and 2 bytes remain for the caller to report.
        if (!readRun(group)) {
            reader.rewind(groupStart);
            values.resize(valuesBefore);
            return true;
        }
    }
    return true;
}

// Places the problem at the element's own offset and puts its name in front of the message. It
// leaves the decoded flag alone, so a problem can also stand on an element that was decoded.
void addProblem(Element& element, const std::string& message) {
    element.problems.push_back({element.raw.offset, element.name() + ": " + message});
}

// Values read before the data ran out stay in element.params, and decoded stays false from
// decodeElement's reset.
void reportTooShort(Element& element) {
    addProblem(element, "data length " + std::to_string(element.raw.data.size()) + " is too short for its parameters");
}

void reportLeftOver(Element& element, size_t leftOver) {
    addProblem(element, "data length " + std::to_string(element.raw.data.size()) + " does not match its parameters (" +
                            std::to_string(leftOver) + (leftOver == 1 ? " byte" : " bytes") + " left over)");
}

}  // namespace detail

namespace {

using detail::addProblem;

bool isOneOf(int64_t value, std::initializer_list<int64_t> allowed) {
    for (int64_t candidate : allowed) {
        if (value == candidate) return true;
    }
    return false;
}

// The first parameter as an integer, for the declarations.
int64_t firstInteger(const Element& element) { return element.params.front().integer(); }

// A refused value leaves the previous precision in force, so later elements are still read with a
// width that the reader supports.
void declareBits(Element& element, int& bits, std::initializer_list<int64_t> allowed, const char* allowedText) {
    const int64_t value = firstInteger(element);
    if (!isOneOf(value, allowed)) {
        addProblem(element, std::to_string(value) + " bits is not one of " + allowedText);
        return;
    }
    bits = static_cast<int>(value);
}

void declareRealPrecision(Element& element, RealPrecision& precision) {
    // Any form other than 1 comes out as not fixed here, including numbers that are no form at
    // all.
    const RealPrecision declared{element.params[0].integer() == 1, element.params[1].integer(),
                                 element.params[2].integer()};
    const bool valid =
        declared.fixed
            ? (declared.whole == 16 && declared.fraction == 16) || (declared.whole == 32 && declared.fraction == 32)
            : (declared.whole == 9 && declared.fraction == 23) || (declared.whole == 12 && declared.fraction == 52);
    // The second test catches those: form 2 with 9 and 23 bits would otherwise pass as floating.
    if (!valid || !isOneOf(element.params[0].integer(), {0, 1})) {
        addProblem(element, "form " + std::to_string(element.params[0].integer()) + " with " +
                                std::to_string(declared.whole) + " and " + std::to_string(declared.fraction) +
                                " bits is not a real format (floating 9/23 or 12/52, fixed 16/16 or 32/32)");
        return;
    }
    // Assigned as a whole and only after the check, so readReal cannot meet a mix of an old and a
    // new format.
    precision = declared;
}

// Accepts 0 to highest; anything else is reported and the earlier mode stays.
void declareMode(Element& element, int& mode, int64_t highest) {
    const int64_t value = firstInteger(element);
    if (value < 0 || value > highest) {
        addProblem(element, "mode " + std::to_string(value) + " is not one of 0 to " + std::to_string(highest));
        return;
    }
    mode = static_cast<int>(value);
}

void declareFlag(Element& element, bool& flag) {
    // Starting from the current flag makes a refused value harmless: declareMode leaves mode alone
    // and the flag is written back unchanged.
    int mode = flag ? 1 : 0;
    declareMode(element, mode, 1);
    flag = mode == 1;
}

void declareColourModel(Element& element, DecoderState& state) {
    const int64_t model = firstInteger(element);
    if (model < cgmformat::colour_model::kRgb || model > cgmformat::colour_model::kLast) {
        addProblem(element, "colour model " + std::to_string(model) + " is not one of 1 to 5");
        return;
    }
    // Of the model, the state keeps only the number of components, which readDirectColour, cell
    // arrays and pattern tables depend on.
    state.colourComponents = model == cgmformat::colour_model::kCmyk ? 4 : 3;
}

// CHARACTER SET LIST: pairs of a type and a designation.
void declareCharacterSets(Element& element, DecoderState& state) {
    std::vector<CharacterSet> sets;
    // The bound i + 1 drops a type without a designation at the end. The new list replaces the
    // earlier one entirely, and the character set indexes count into it from 1.
    for (size_t i = 0; i + 1 < element.params.size(); i += 2)
        sets.push_back({element.params[i].integer(), element.params[i + 1].text()});
    state.characterSets = std::move(sets);
}

using Declare = void (*)(Element&, DecoderState&);

// Ties an element code to the function that changes the state for it. The lambdas in the table
// capture nothing, so they convert to plain function pointers.
struct Declaration {
    cgmformat::ElementCode code;
    Declare apply;
};

// Text for the problem message only. It must be kept in step with the lists of allowed values
// passed beside it.
constexpr const char* kByteSizes = "8, 16, 24, 32";

// The elements that change how later parameters are read.
constexpr Declaration kDeclarations[] = {
    {element::kVdcType, [](Element& e, DecoderState& s) { declareFlag(e, s.realVdc); }},
    {element::kIntegerPrecision,
     [](Element& e, DecoderState& s) {
         declareBits(e, s.integerBits, {8, 16, 24, 32}, kByteSizes);
     }},
    {element::kRealPrecision, [](Element& e, DecoderState& s) { declareRealPrecision(e, s.real); }},
    {element::kIndexPrecision,
     [](Element& e, DecoderState& s) {
         declareBits(e, s.indexBits, {8, 16, 24, 32}, kByteSizes);
     }},
    {element::kColourPrecision,
     [](Element& e, DecoderState& s) {
         declareBits(e, s.colourBits, {8, 16, 24, 32}, kByteSizes);
     }},
    {element::kColourIndexPrecision,
     [](Element& e, DecoderState& s) {
         declareBits(e, s.colourIndexBits, {8, 16, 24, 32}, kByteSizes);
     }},
    {element::kMaximumColourIndex,
     [](Element& e, DecoderState& s) { s.maximumColourIndex = static_cast<uint32_t>(firstInteger(e)); }},
    {element::kNamePrecision,
     [](Element& e, DecoderState& s) {
         declareBits(e, s.nameBits, {8, 16, 24, 32}, kByteSizes);
     }},
    {element::kColourModel, declareColourModel},
    {element::kColourSelectionMode, [](Element& e, DecoderState& s) { declareFlag(e, s.picture.directColour); }},
    {element::kLineWidthSpecificationMode,
     [](Element& e, DecoderState& s) {
         declareMode(e, s.picture.lineWidthMode, cgmformat::specification_mode::kMillimetres);
     }},
    {element::kMarkerSizeSpecificationMode,
     [](Element& e, DecoderState& s) {
         declareMode(e, s.picture.markerSizeMode, cgmformat::specification_mode::kMillimetres);
     }},
    {element::kEdgeWidthSpecificationMode,
     [](Element& e, DecoderState& s) {
         declareMode(e, s.picture.edgeWidthMode, cgmformat::specification_mode::kMillimetres);
     }},
    {element::kInteriorStyleSpecificationMode,
     [](Element& e, DecoderState& s) {
         declareMode(e, s.picture.interiorStyleMode, cgmformat::specification_mode::kMillimetres);
     }},
    {element::kDeviceViewportSpecificationMode,
     [](Element& e, DecoderState& s) {
         declareMode(e, s.picture.viewportMode, cgmformat::viewport_specification_mode::kPhysicalDeviceCoordinates);
     }},
    {element::kCharacterSetList, declareCharacterSets},
    {element::kCharacterSetIndex, [](Element& e, DecoderState& s) { s.picture.characterSetIndex = firstInteger(e); }},
    {element::kAlternateCharacterSetIndex,
     [](Element& e, DecoderState& s) { s.picture.alternateCharacterSetIndex = firstInteger(e); }},
    {element::kVdcIntegerPrecision,
     [](Element& e, DecoderState& s) {
         // Unlike the other integer widths, 8 bits is refused here. The value belongs to the
         // picture's declarations, so a defaults replacement can change it.
         declareBits(e, s.picture.vdcIntegerBits, {16, 24, 32}, "16, 24, 32");
     }},
    {element::kVdcRealPrecision, [](Element& e, DecoderState& s) { declareRealPrecision(e, s.picture.vdcReal); }},
};

// Needs a fully decoded element, because the functions in the table index element.params without
// checking its size. An element that matches no entry leaves the state unchanged.
void applyDeclarations(Element& element, DecoderState& state) {
    for (const Declaration& declaration : kDeclarations) {
        if (element.is(declaration.code)) declaration.apply(element, state);
    }
}

// Names the elements whose last parameter is a string to be turned into characters.
bool isText(const Element& element) {
    return element.is(element::kText) || element.is(element::kRestrictedText) || element.is(element::kAppendText);
}

void reportIndexAbove(Element& element, int64_t index, const DecoderState& state) {
    addProblem(element, "colour index " + std::to_string(index) + " is above MAXIMUM COLOUR INDEX " +
                            std::to_string(state.maximumColourIndex));
}

void checkColourIndexes(Element& element, const DecoderState& state) {
    for (const Value& value : element.params) {
        // Direct colours carry no index, so they are not compared.
        if (value.type == ParameterType::Colour && !value.colour().direct &&
            value.colour().index > state.maximumColourIndex) {
            reportIndexAbove(element, value.colour().index, state);
        }
    }
    if (element.is(element::kColourTable)) {
        // The first parameter is the starting index and one colour follows per parameter, so the
        // last index is start + (size - 1) - 1. A start of 10 with 3 colours has 4 parameters and
        // ends at 12.
        const int64_t last = element.params[0].integer() + static_cast<int64_t>(element.params.size()) - 2;
        if (last > static_cast<int64_t>(state.maximumColourIndex)) reportIndexAbove(element, last, state);
    }
}

void checkElementList(Element& element) {
    const int64_t count = element.params[0].integer();
    // The count itself is not part of a pair: 7 parameters make 3 pairs. A mismatch is reported,
    // but the element stays decoded.
    const auto pairs = static_cast<int64_t>((element.params.size() - 1) / 2);
    if (count != pairs) {
        addProblem(element, "the count " + std::to_string(count) + " does not match the " + std::to_string(pairs) +
                                " pairs that follow");
    }
}

// GENERALIZED DRAWING PRIMITIVE: identifier, point count, the points, then a
// data record.
void decodeDrawingPrimitive(Element& element, const DecoderState& state) {
    ByteReader reader(element.raw.data);
    if (!detail::readParameters("II", reader, state, element.params)) return detail::reportTooShort(element);
    const int64_t count = element.params[1].integer();
    // The count comes from the data, so nothing is reserved from it: a count that is too large
    // ends at the first missing point, and a negative one reads no points.
    for (int64_t i = 0; i < count; ++i) {
        Value point;
        if (!detail::readParameter('P', reader, state, point)) return detail::reportTooShort(element);
        element.params.push_back(std::move(point));
    }
    // The data record follows the points and so is the last parameter.
    if (!detail::readParameters("S", reader, state, element.params)) return detail::reportTooShort(element);
    if (reader.remaining() > 0) return detail::reportLeftOver(element, reader.remaining());
    element.decoded = true;
}

// PICTURE DIRECTORY and APPLICATION STRUCTURE DIRECTORY: the type (0
// 16-bit, 1 32-bit unsigned locations), then entries of a name and the
// locations: a picture's beginning and its directory information, an
// application structure's beginning.
void decodeDirectory(Element& element, const DecoderState& state) {
    ByteReader reader(element.raw.data);
    if (!detail::readParameters("E", reader, state, element.params)) return detail::reportTooShort(element);
    const int64_t type = element.params[0].integer();
    if (type != 0 && type != 1) return addProblem(element, "type " + std::to_string(type) + " is not 0 or 1");
    const int bits = type == 0 ? 16 : 32;
    const int locations = element.is(element::kPictureDirectory) ? 2 : 1;
    // There is no count of entries; they run to the end of the data. An entry that is cut off is
    // therefore reported as too short, and no bytes can be left over after the loop.
    while (reader.remaining() > 0) {
        if (!detail::readParameters("S", reader, state, element.params)) return detail::reportTooShort(element);
        for (int i = 0; i < locations; ++i) {
            uint64_t location = 0;
            // Locations are unsigned, so they are not read through readParameter, whose integers
            // are signed: a 16-bit 0xFFFF must be 65535 and not -1.
            if (!reader.readUnsigned(bits, location)) return detail::reportTooShort(element);
            element.params.push_back({ParameterType::Integer, static_cast<int64_t>(location)});
        }
    }
    element.decoded = true;
}

// An element of nothing but points: one PointList parameter, sized from the
// data length up front. A point the data ends inside is left over.
void decodePointList(Element& element, const DecoderState& state) {
    ByteReader reader(element.raw.data);
    std::vector<Point> points;
    Value point;
    if (detail::readParameter('P', reader, state, point)) {
        // The first point is read to learn the size of a point under the VDC type and precision in
        // force, for example 4 bytes for 16-bit integers.
        const size_t pointBytes = reader.position();
        // With 22 bytes and 4-byte points, 18 remain after the first, so this reserves 1 + 4 = 5
        // points and 2 bytes will be left over. A successful read has consumed bytes, so the
        // divisor is not zero.
        points.reserve(1 + reader.remaining() / pointBytes);
        points.push_back(point.point());
        // Testing the length first keeps the x of a cut point from being consumed, so the count of
        // bytes left over is right.
        while (reader.remaining() >= pointBytes && detail::readParameter('P', reader, state, point))
            points.push_back(point.point());
    } else {
        // Gives back what the failed first read may have taken, so that all the data counts as
        // left over. Empty data has nothing left over and decodes as an empty list.
        reader.rewind(0);
    }
    // The list is added before the check for bytes left over, so complete points are kept even
    // when the element is reported.
    Value& list = element.params.emplace_back();
    list.type = ParameterType::PointList;
    list.realVdc = state.realVdc;
    list.content.emplace<std::vector<Point>>(std::move(points));
    if (reader.remaining() > 0) return detail::reportLeftOver(element, reader.remaining());
    element.decoded = true;
}

// Reads an element by its table of letters alone. The caller must have made sure that info and its
// parameters are not null.
void decodeGeneric(Element& element, const DecoderState& state) {
    ByteReader reader(element.raw.data);
    if (!detail::readParameters(element.info->parameters, reader, state, element.params)) {
        return detail::reportTooShort(element);
    }
    // This is also where a cut repeated group comes to light, since readParameters rewinds over it
    // and still returns true.
    if (reader.remaining() > 0) return detail::reportLeftOver(element, reader.remaining());
    element.decoded = true;
}

}  // namespace

// The result refers to this state's character set list instead of copying it, so it must not
// outlive the state.
TextCoding DecoderState::textCoding() const {
    return {characterSets, picture.characterSetIndex, picture.alternateCharacterSetIndex};
}

// Lets integer parameters be used where a real is wanted. Content that is neither makes std::get
// throw.
double Value::number() const {
    if (const double* real = std::get_if<double>(&content)) return *real;
    return static_cast<double>(std::get<int64_t>(content));
}

// Gathers single points and point lists in parameter order, so callers need not know which decoder
// produced them. The corners of a cell array are not included.
std::vector<Point> Element::points() const {
    std::vector<Point> result;
    for (const Value& value : params) {
        if (value.type == ParameterType::Point) result.push_back(value.point());
        if (value.type == ParameterType::PointList)
            result.insert(result.end(), value.pointList().begin(), value.pointList().end());
    }
    return result;
}

namespace {

// METAFILE DEFAULTS REPLACEMENT: class 1, id 12; whole elements, each read
// under the declarations before it (those of the standard, or of an
// earlier replacement), which it then replaces for every picture. Only the
// picture declarations are kept: the metafile's own precisions are not the
// replacement's to change.
void decodeDefaultsReplacement(Element& element, DecoderState& state, const DecoderOptions& options) {
    const size_t dataStart = element.raw.end - element.raw.data.size();
    // Embedded declarations act on this copy, so a precision of the metafile changed inside the
    // replacement is dropped with it.
    DecoderState replaced = state;
    // Starts the copy from the picture defaults now in force instead of from whatever was last
    // declared.
    replaced.beginPicture();
    ElementWalker walker(element.raw.data);
    Element inner;
    while (walker.next(inner.raw)) {
        // The walker counts from the start of the replacement's data; adding dataStart moves the
        // positions to where that data lies in the outer element's input.
        inner.raw.offset += dataStart;
        inner.raw.end += dataStart;
        // Refusing a nested replacement also keeps decodeElement and this function from calling
        // each other ever deeper.
        if (inner.is(element::kMetafileDefaultsReplacement) || inner.elementClass() == cgmformat::kDelimiterClass) {
            // decodeElement normally looks this up, but it is not run for a refused element.
            inner.info = findElement(inner.raw.elementClass, inner.raw.id);
            addProblem(inner, "is not one of the elements a METAFILE DEFAULTS REPLACEMENT may hold");
        } else {
            // Passing the copy makes an embedded declaration govern the embedded elements after
            // it: a new VDC integer precision applies to the next coordinates.
            decodeElement(inner, replaced, options);
        }
        // The message already starts with the inner element's name; the outer name goes in front,
        // so a reader of the outer element alone sees both.
        for (const Problem& problem : inner.problems) addProblem(element, problem.message);
        element.embedded.push_back(std::move(inner));
        // The moved-from element is replaced, so that no parameters or problems carry over to the
        // next.
        inner = Element{};
    }
    for (const Problem& problem : walker.problems()) addProblem(element, problem.message);
    // Only the picture declarations go back. They become the defaults for later pictures, and the
    // beginPicture call below puts them in force at once.
    state.pictureDefaults = replaced.picture;
    state.beginPicture();
    // Depends on the framing alone: an embedded element that fails to decode adds problems but
    // does not clear this flag.
    element.decoded = !walker.broken();
}

}  // namespace

// Decodes the bytes in element.raw and lets the element change state for those that follow. The
// paths that return early skip the text, colour index and declaration steps at the end, so an
// element that declares something must be one that decodeGeneric reads.
void decodeElement(Element& element, DecoderState& state, const DecoderOptions& options) {
    element.info = findElement(element.raw.elementClass, element.raw.id);
    element.params.clear();
    element.decoded = false;
    element.embedded.clear();
    element.characters.clear();
    // Done before any parameter is read, so BEGIN PICTURE and what follows it are read under the
    // defaults and not under the previous picture's declarations.
    if (element.is(element::kBeginPicture)) state.beginPicture();
    if (element.is(element::kMetafileDefaultsReplacement)) return decodeDefaultsReplacement(element, state, options);
    // An unknown element, or one without a parameter description, stays undecoded but gets no
    // problem.
    if (element.info == nullptr || element.info->parameters == nullptr) return;
    const std::string_view letters = element.info->parameters;
    if (letters == "A") return detail::decodeCellArray(element, state, options);
    if (letters == "Y") return detail::decodeApplicationData(element, state);
    if (letters == "G") return decodeDrawingPrimitive(element, state);
    if (letters == "L") return decodeDirectory(element, state);
    // The generic path could read these letters too, but would make one parameter per point; this
    // yields a single list.
    if (letters == "*P") return decodePointList(element, state);
    // The letter Q may stand anywhere among others, hence a search where the other tests compare
    // the whole string.
    if (letters.find('Q') != std::string_view::npos) return detail::decodeWithRecords(element, state);
    if (letters == "U") return detail::decodeSpline(element, state);
    if (letters == "T") return detail::decodePatternTable(element, state, options);
    decodeGeneric(element, state);
    // A declaration that was cut short or had bytes left over must not reach applyDeclarations, so
    // the state stays as it was.
    if (!element.decoded) return;
    // The characters depend on the sets and indexes declared so far, so they are worked out now,
    // before later elements can change the state.
    if (isText(element)) element.characters = decodeCharacters(element.params.back().text(), state.textCoding());
    checkColourIndexes(element, state);
    if (element.is(element::kMetafileElementList)) checkElementList(element);
    applyDeclarations(element, state);
}

// Returns false once the walker yields no more elements. The state lives in the decoder between
// calls, which is how one element's declarations reach the next.
bool Decoder::next(Element& element) {
    // Clears everything the caller's element held, including problems, so one object can be reused
    // for the whole input.
    element = Element{};
    if (!walker_.next(element.raw)) return false;
    decodeElement(element, state_, options_);
    return true;
}

// Decodes the whole input with default options. A null framingProblems means that the caller does
// not want them; otherwise its former content is replaced.
std::vector<Element> decodeAll(std::span<const uint8_t> input, std::vector<Problem>* framingProblems) {
    Decoder decoder(input);
    std::vector<Element> elements;
    Element element;
    while (decoder.next(element)) elements.push_back(std::move(element));
    // Asked for after the loop, since the framing problems arise while the elements are walked.
    if (framingProblems != nullptr) *framingProblems = decoder.framingProblems();
    return elements;
}

}  // namespace cgmread
