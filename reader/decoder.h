// Reading binary metafiles (ISO/IEC 8632-3) element by element.
//
// Three layers, each usable on its own:
//  - ElementWalker splits the bytes into raw elements: short and long
//    headers, partitions joined, pad bytes skipped. It records framing
//    problems with their byte offsets and never reads past its input.
//  - Decoder walks the elements and decodes their parameters under the
//    precisions, VDC type, colour selection mode and width specification
//    modes that the metafile itself declares, following them as they change.
//    Unknown elements, and the few known ones whose parameters it does not
//    decode, keep their raw data only.
//  - findElement / elementName name the elements of classes 0 to 9.
//
// The input is borrowed: it must outlive the walker or decoder that reads
// it. Elements and values own their data. Nothing here throws for any input
// bytes; the value accessors throw std::bad_variant_access only when asked
// for a type the value does not hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "format/elements.h"
#include "format/enumerations.h"
#include "format/metafile_defaults.h"
#include "reader/character_sets.h"

namespace cgmread {

// Something wrong with the input, at the byte offset where it was found
// (for most element problems, the offset of the element's header).
struct Problem {
    size_t offset = 0;
    std::string message;
    bool operator==(const Problem&) const = default;
};

// ---- element names ---------------------------------------------------------

struct ElementInfo {
    cgmformat::ElementCode code;
    const char* name;     // "POLYLINE", "LINE COLOUR": the standard name
    const char* keyword;  // clear-text keyword: "POLYLINE", "LINECOLR"
    // The parameters, one letter each (see decoder.cpp); '*' repeats the
    // rest until the data ends. Null: the parameters stay raw.
    const char* parameters;
    // Keywords of the values of the element's enumerated parameters, one
    // space-separated list per enumerated parameter in order, or null.
    std::array<const char*, 3> enumerations;
};

// The element of that class and id, or null when classes 0 to 9 have none.
const ElementInfo* findElement(int elementClass, int id);
inline const ElementInfo* findElement(cgmformat::ElementCode code) { return findElement(code.elementClass, code.id); }
// "POLYLINE", or "element 12/5" when unknown.
std::string elementName(int elementClass, int id);

// ---- raw elements ----------------------------------------------------------

struct RawElement {
    size_t offset = 0;  // of the header
    int elementClass = 0;
    int id = 0;
    std::vector<uint8_t> data;  // every partition joined, pad byte excluded
    int partitions = 0;
    size_t end = 0;  // offset just after the last data byte

    cgmformat::ElementCode code() const { return {elementClass, id}; }
};

class ElementWalker {
public:
    explicit ElementWalker(std::span<const uint8_t> input) : input_(input) {}

    // Reads the next element. False at the end of the input, or when the
    // framing is broken so that nothing further can be read (a problem then
    // says why).
    bool next(RawElement& element);

    bool broken() const { return broken_; }
    size_t position() const { return position_; }
    const std::vector<Problem>& problems() const { return problems_; }

private:
    bool readWord(size_t at, unsigned& word) const;
    bool readPartitions(RawElement& element, unsigned length, bool more);
    void skipPad(const RawElement& element);
    bool looksLikeHeader(size_t at) const;
    bool fail(size_t offset, std::string message);

    std::span<const uint8_t> input_;
    size_t position_ = 0;
    bool broken_ = false;
    std::vector<Problem> problems_;
};

// ---- decoded values --------------------------------------------------------

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// An indexed or a direct colour.
struct Colour {
    bool direct = false;
    uint32_t index = 0;                    // indexed colour
    std::array<uint32_t, 4> components{};  // direct colour: red, green, blue (or the model's)
    int componentCount = 0;
    bool operator==(const Colour&) const = default;
};

struct CellArray {
    Point p, q, r;  // the first row runs from P to R; Q is opposite P
    int64_t columns = 0;
    int64_t rows = 0;
    int64_t localPrecision = 0;  // as written; 0 stands for the metafile's
    int precision = 0;           // bits per cell value actually used
    int64_t representation = 1;  // 0 run length, 1 packed
    bool direct = false;
    int componentsPerCell = 1;
    // rows x columns x componentsPerCell values, row 0 first; empty when the
    // data did not match the dimensions or when there were too many cells.
    std::vector<uint32_t> cells;
};

struct RecordField {
    const char* name;
    int64_t value;
    bool operator==(const RecordField&) const = default;
};

// The plug-in's private APPLICATION DATA records (class 7, id 2): the first
// data byte is the kind, then fixed fields.
struct PrivateRecord {
    int kind = 0;
    const char* title = "";           // "fill extra", "font", ...
    std::vector<RecordField> fields;  // in data order
    std::string fontName;             // kind 5 only
};

struct StructuredData;  // reader/structured_data.h

enum class ParameterType : uint8_t {
    Integer,      // I
    Index,        // IX
    Enumerated,   // E
    Real,         // R
    Vdc,          // one VDC value
    Point,        // two VDC values
    PointList,    // the points of an element that holds nothing else, or of a spline
    RealList,     // a spline's knots or weights
    Colour,       // CO or CD
    ColourIndex,  // CI
    String,       // S, SF, and data records
    Name,         // N
    CellArray,
    PrivateRecord,
    Bitstream,   // BS: the bytes to the end of the element, in a std::string
    DataRecord,  // a structured data record (SDR)
};

struct Value {
    ParameterType type = ParameterType::Integer;
    // Integer, Index, Enumerated, ColourIndex, Name: int64_t. Real, Vdc:
    // double. String and Bitstream: std::string. Then the types of the same
    // names.
    // PointList: std::vector<Point>, packed, so that a long polyline costs
    // 16 bytes a point.
    // DataRecord: shared, never changed once decoded. RealList:
    // std::vector<double>, 8 bytes a real.
    std::variant<int64_t, double, Point, Colour, std::string, CellArray, PrivateRecord, std::vector<Point>,
                 std::shared_ptr<const StructuredData>, std::vector<double>>
        content;
    bool realVdc = false;  // Vdc and Point: the metafile's VDC are reals

    int64_t integer() const { return std::get<int64_t>(content); }
    // Real or Vdc, or an integer type as a double.
    double number() const;
    const Point& point() const { return std::get<Point>(content); }
    const std::vector<Point>& pointList() const { return std::get<std::vector<Point>>(content); }
    const std::vector<double>& realList() const { return std::get<std::vector<double>>(content); }
    const Colour& colour() const { return std::get<Colour>(content); }
    const std::string& text() const { return std::get<std::string>(content); }
    const CellArray& cellArray() const { return std::get<CellArray>(content); }
    const PrivateRecord& record() const { return std::get<PrivateRecord>(content); }
    const StructuredData& dataRecord() const { return *std::get<std::shared_ptr<const StructuredData>>(content); }
};

struct Element {
    RawElement raw;
    const ElementInfo* info = nullptr;  // null: an unknown element
    std::vector<Value> params;          // in the order of the data
    // The whole data was decoded as the element's parameters. False for
    // unknown and raw elements, and when the data was too short or too long.
    bool decoded = false;
    std::vector<Problem> problems;
    // TEXT, RESTRICTED TEXT, APPEND TEXT: the string's characters under the
    // character sets in force.
    std::u32string characters;
    // METAFILE DEFAULTS REPLACEMENT: the elements it holds, decoded in order.
    std::vector<Element> embedded;

    int elementClass() const { return raw.elementClass; }
    int id() const { return raw.id; }
    size_t offset() const { return raw.offset; }
    cgmformat::ElementCode code() const { return raw.code(); }
    bool is(cgmformat::ElementCode code) const { return raw.code() == code; }
    std::string name() const { return elementName(raw.elementClass, raw.id); }
    // Every point of the Point and PointList parameters, in order.
    std::vector<Point> points() const;
};

// ---- decoding --------------------------------------------------------------

// A real format of REAL PRECISION or VDC REAL PRECISION: floating point
// (exponent and fraction bits 9/23 or 12/52) or fixed point (whole and
// fraction bits 16/16 or 32/32).
struct RealPrecision {
    bool fixed = cgmformat::metafile_default::kRealForm == cgmformat::real_form::kFixedPoint;
    int64_t whole = cgmformat::metafile_default::kRealWholeBits;  // exponent bits for floating point
    int64_t fraction = cgmformat::metafile_default::kRealFractionBits;
    bool operator==(const RealPrecision&) const = default;
};

// The declarations of the picture descriptor and control elements, and the
// character set indexes: what every BEGIN PICTURE returns to, the
// standard's defaults or those that METAFILE DEFAULTS REPLACEMENT puts in
// their place.
struct PictureDeclarations {
    int vdcIntegerBits = cgmformat::metafile_default::kVdcIntegerPrecision;
    RealPrecision vdcReal;
    bool directColour = cgmformat::metafile_default::kColourSelectionMode == cgmformat::colour_selection_mode::kDirect;
    // A specification mode: absolute (VDC), or a real that is scaled,
    // fractional or millimetres.
    int lineWidthMode = cgmformat::metafile_default::kWidthSpecificationMode;
    int markerSizeMode = cgmformat::metafile_default::kWidthSpecificationMode;
    int edgeWidthMode = cgmformat::metafile_default::kWidthSpecificationMode;
    int interiorStyleMode = cgmformat::metafile_default::kInteriorStyleSpecificationMode;
    // DEVICE VIEWPORT SPECIFICATION MODE: 0 fraction of the drawing surface,
    // 1 millimetres, 2 physical device coordinates (integer viewport
    // coordinates).
    int viewportMode = cgmformat::viewport_specification_mode::kFraction;
    int64_t characterSetIndex = 1;  // from 1
    int64_t alternateCharacterSetIndex = 1;
};

// What the metafile has declared so far, starting from the standard's
// defaults.
struct DecoderState {
    int integerBits = cgmformat::metafile_default::kIntegerPrecision;
    int indexBits = cgmformat::metafile_default::kIndexPrecision;
    int colourBits = cgmformat::metafile_default::kColourPrecision;
    int colourIndexBits = cgmformat::metafile_default::kColourIndexPrecision;
    int nameBits = cgmformat::metafile_default::kNamePrecision;
    RealPrecision real;
    uint32_t maximumColourIndex = cgmformat::metafile_default::kMaximumColourIndex;
    int colourComponents = 3;  // of RGB, the default colour model; 4 under CMYK
    bool realVdc = cgmformat::metafile_default::kVdcType == cgmformat::vdc_type::kReal;
    // CHARACTER SET LIST; its default is ASCII alone.
    std::vector<CharacterSet> characterSets{{character_set_type::k94, "B"}};
    PictureDeclarations picture;  // in force
    PictureDeclarations pictureDefaults;

    void beginPicture() { picture = pictureDefaults; }
    TextCoding textCoding() const;
};

struct DecoderOptions {
    // Cell arrays with more cell values than this are checked but not
    // expanded into CellArray::cells.
    size_t cellLimit = size_t{1} << 24;
};

class Decoder {
public:
    explicit Decoder(std::span<const uint8_t> input, DecoderOptions options = {}) : walker_(input), options_(options) {}

    // Decodes the next element; false at the end of the input or when the
    // framing is broken (see framingProblems).
    bool next(Element& element);

    // The declarations in force after the last element decoded.
    const DecoderState& state() const { return state_; }
    // Changes the cell limit for the elements that follow.
    void setCellLimit(size_t limit) { options_.cellLimit = limit; }
    const std::vector<Problem>& framingProblems() const { return walker_.problems(); }
    bool broken() const { return walker_.broken(); }
    size_t position() const { return walker_.position(); }

private:
    ElementWalker walker_;
    DecoderOptions options_;
    DecoderState state_;
};

// Decodes one element's parameters under a state, and applies what the
// element declares to it. For decoders that walk on their own.
void decodeElement(Element& element, DecoderState& state, const DecoderOptions& options = {});

// Every element of the input, stopping where the framing breaks.
std::vector<Element> decodeAll(std::span<const uint8_t> input, std::vector<Problem>* framingProblems = nullptr);

}  // namespace cgmread
