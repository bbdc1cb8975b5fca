// Elements whose own counts say how many values follow: the non-uniform
// B-splines and the pattern table. Nothing is reserved from a count; every
// value is read from the data, so that a count claims no memory the data
// does not hold.
//
// NON-UNIFORM B-SPLINE: order m, n control points, the points, n + m knots,
// the parameters where the curve starts and ends. NON-UNIFORM RATIONAL
// B-SPLINE: the same, then n weights. The points, the knots and the weights
// are each one packed list parameter.
// PATTERN TABLE: index, nx, ny, local colour precision, then nx * ny colours
// one after another at that precision (row 0 first).
#include "reader/decoding.h"

namespace cgmread::detail {
namespace {

// count values of one letter packed into a list, as far as the data holds
// them; false when it ends first.
template <typename Item>
bool readList(char letter, int64_t count, ByteReader& reader, const DecoderState& state, ParameterType type,
              std::vector<Value>& values, Item (*take)(const Value&)) {
    std::vector<Item> items;
    for (int64_t i = 0; i < count; ++i) {
        Value value;
        if (!readParameter(letter, reader, state, value)) return false;
        items.push_back(take(value));
    }
    Value& list = values.emplace_back();
    list.type = type;
    list.realVdc = state.realVdc;
    list.content.emplace<std::vector<Item>>(std::move(items));
    return true;
}

Point takePoint(const Value& value) { return value.point(); }
double takeReal(const Value& value) { return value.number(); }

bool validColourPrecision(int64_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

void decodeSpline(Element& element, const DecoderState& state) {
    ByteReader reader(element.raw.data);
    if (!readParameters("II", reader, state, element.params)) return reportTooShort(element);
    const int64_t order = element.params[0].integer();
    const int64_t count = element.params[1].integer();
    if (order < 1 || count < order) {
        return addProblem(element, "order " + std::to_string(order) + " with " + std::to_string(count) +
                                       " control points is not a spline (1 <= order <= points)");
    }
    const bool rational = element.is(cgmformat::element::kNonUniformRationalBSpline);
    const bool complete =
        readList('P', count, reader, state, ParameterType::PointList, element.params, takePoint) &&
        readList('R', count + order, reader, state, ParameterType::RealList, element.params, takeReal) &&
        readParameters("RR", reader, state, element.params) &&
        (!rational || readList('R', count, reader, state, ParameterType::RealList, element.params, takeReal));
    if (!complete) return reportTooShort(element);
    if (reader.remaining() > 0) return reportLeftOver(element, reader.remaining());
    element.decoded = true;
}

void decodePatternTable(Element& element, const DecoderState& state, const DecoderOptions& options) {
    ByteReader reader(element.raw.data);
    if (!readParameters("XIII", reader, state, element.params)) return reportTooShort(element);
    CellArray cells;
    cells.columns = element.params[1].integer();
    cells.rows = element.params[2].integer();
    cells.localPrecision = element.params[3].integer();
    cells.direct = state.picture.directColour;
    cells.componentsPerCell = cells.direct ? state.colourComponents : 1;
    const int64_t precision =
        cells.localPrecision == 0 ? (cells.direct ? state.colourBits : state.colourIndexBits) : cells.localPrecision;
    element.params.resize(1);
    if (cells.columns < 1 || cells.rows < 1 || !validColourPrecision(precision)) {
        return addProblem(element, std::to_string(cells.columns) + " by " + std::to_string(cells.rows) +
                                       " colours of local precision " + std::to_string(cells.localPrecision) +
                                       " is not a pattern");
    }
    cells.precision = static_cast<int>(precision);
    const std::span<const uint8_t> data = reader.rest();
    // Every colour takes a bit at least: more colours than the data's bits
    // are too many, and the products below cannot overflow.
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    if (static_cast<uint64_t>(cells.columns) > bits / static_cast<uint64_t>(cells.rows)) return reportTooShort(element);
    const uint64_t values = static_cast<uint64_t>(cells.columns) * static_cast<uint64_t>(cells.rows) *
                            static_cast<uint64_t>(cells.componentsPerCell);
    const uint64_t available = bits / static_cast<uint64_t>(cells.precision);
    if (values > available) return reportTooShort(element);
    const uint64_t bytes = (values * static_cast<uint64_t>(cells.precision) + 7) / 8;
    if (data.size() - bytes > 1) return reportLeftOver(element, static_cast<size_t>(data.size() - bytes));
    element.decoded = true;
    if (values <= options.cellLimit) {
        BitReader bits(data);
        cells.cells.resize(static_cast<size_t>(values));
        for (uint32_t& value : cells.cells) bits.read(cells.precision, value);
    }
    Value& value = element.params.emplace_back();
    value.type = ParameterType::CellArray;
    value.content.emplace<CellArray>(std::move(cells));
}

}  // namespace cgmread::detail
