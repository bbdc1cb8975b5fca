// Primitive attributes (class 5): each element stores its value in the
// drawing state; the primitives read it when they are drawn.
#include <algorithm>
#include <cmath>

#include "format/enumerations.h"
#include "render/handlers.h"
#include "render/interpreter.h"
#include "render/parameters.h"

namespace cgmrender {
namespace {

void takeInteger(const Element& element, int64_t& target) { integerAt(element, 0, target); }

void takeColour(const Element& element, cgmread::Colour& target) { colourAt(element, 0, target); }

// A width or size under the specification mode in force.
void takeExtent(const Element& element, int mode, Extent& target) {
    double value = 0;
    if (!numberAt(element, 0, value) || !std::isfinite(value)) return;
    target = Extent{true, value, mode};
}

bool finitePair(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

}  // namespace

// LINE TYPE: class 5, id 2.
void setLineType(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().line.type);
}

// LINE WIDTH: class 5, id 3.
void setLineWidth(Interpreter& interpreter, const Element& element) {
    takeExtent(element, interpreter.decoderState().picture.lineWidthMode, interpreter.state().line.width);
}

// LINE COLOUR: class 5, id 4.
void setLineColour(Interpreter& interpreter, const Element& element) {
    takeColour(element, interpreter.state().line.colour);
}

// LINE CAP: class 5, id 37; the line cap, then the dash cap (not used).
void setLineCap(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().line.cap);
}

// LINE JOIN: class 5, id 38.
void setLineJoin(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().line.join);
}

// MARKER TYPE: class 5, id 6.
void setMarkerType(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().marker.type);
}

// MARKER SIZE: class 5, id 7.
void setMarkerSize(Interpreter& interpreter, const Element& element) {
    takeExtent(element, interpreter.decoderState().picture.markerSizeMode, interpreter.state().marker.size);
}

// MARKER COLOUR: class 5, id 8.
void setMarkerColour(Interpreter& interpreter, const Element& element) {
    takeColour(element, interpreter.state().marker.colour);
}

// TEXT FONT INDEX: class 5, id 10.
void setTextFontIndex(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().text.font);
}

// CHARACTER EXPANSION FACTOR: class 5, id 12.
void setCharacterExpansion(Interpreter& interpreter, const Element& element) {
    double expansion = 1;
    if (!numberAt(element, 0, expansion)) return;
    if (!std::isfinite(expansion) || expansion <= 0) {
        return interpreter.warn(element, "expansion factor is not positive; unchanged");
    }
    interpreter.state().text.expansion = expansion;
}

// CHARACTER SPACING: class 5, id 13.
void setCharacterSpacing(Interpreter& interpreter, const Element& element) {
    double spacing = 0;
    if (numberAt(element, 0, spacing) && std::isfinite(spacing)) interpreter.state().text.spacing = spacing;
}

// TEXT COLOUR: class 5, id 14.
void setTextColour(Interpreter& interpreter, const Element& element) {
    takeColour(element, interpreter.state().text.colour);
}

// CHARACTER HEIGHT: class 5, id 15; a VDC length.
void setCharacterHeight(Interpreter& interpreter, const Element& element) {
    double height = 0;
    if (!numberAt(element, 0, height)) return;
    if (!std::isfinite(height) || height < 0) {
        return interpreter.warn(element, "character height is negative or not finite; unchanged");
    }
    interpreter.state().text.heightGiven = true;
    interpreter.state().text.height = height;
}

// CHARACTER ORIENTATION: class 5, id 16; the up vector, then the base vector.
void setCharacterOrientation(Interpreter& interpreter, const Element& element) {
    double upX = 0, upY = 0, baseX = 0, baseY = 0;
    if (!numberAt(element, 0, upX) || !numberAt(element, 1, upY) || !numberAt(element, 2, baseX) ||
        !numberAt(element, 3, baseY)) {
        return;
    }
    if (!finitePair(upX, upY) || !finitePair(baseX, baseY) || (upX == 0 && upY == 0) || (baseX == 0 && baseY == 0)) {
        return interpreter.warn(element, "a zero or unreadable vector; the orientation is unchanged");
    }
    interpreter.state().text.up = {upX, upY};
    interpreter.state().text.base = {baseX, baseY};
}

// TEXT PATH: class 5, id 17; 0 right, 1 left, 2 up, 3 down.
void setTextPath(Interpreter& interpreter, const Element& element) {
    int64_t path = 0;
    if (!integerAt(element, 0, path)) return;
    if (path < 0 || path > 3) return interpreter.warn(element, "text path " + std::to_string(path) + " is not 0 to 3");
    interpreter.state().text.path = static_cast<TextPath>(path);
}

// TEXT ALIGNMENT: class 5, id 18; horizontal and vertical, then the two
// continuous alignments.
void setTextAlignment(Interpreter& interpreter, const Element& element) {
    TextAttributes& text = interpreter.state().text;
    int64_t horizontal = 0;
    int64_t vertical = 0;
    if (!integerAt(element, 0, horizontal) || !integerAt(element, 1, vertical)) return;
    if (horizontal < 0 || horizontal > 4 || vertical < 0 || vertical > 6) {
        return interpreter.warn(element, "alignment " + std::to_string(horizontal) + ", " + std::to_string(vertical) +
                                             " is not one of the standard's; unchanged");
    }
    text.horizontal = horizontal;
    text.vertical = vertical;
    double continuousHorizontal = 0;
    double continuousVertical = 0;
    if (numberAt(element, 2, continuousHorizontal) && std::isfinite(continuousHorizontal)) {
        text.continuousHorizontal = continuousHorizontal;
    }
    if (numberAt(element, 3, continuousVertical) && std::isfinite(continuousVertical)) {
        text.continuousVertical = continuousVertical;
    }
}

// INTERIOR STYLE: class 5, id 22.
void setInteriorStyle(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().fill.interior);
}

// FILL COLOUR: class 5, id 23.
void setFillColour(Interpreter& interpreter, const Element& element) {
    takeColour(element, interpreter.state().fill.colour);
}

// HATCH INDEX: class 5, id 24.
void setHatchIndex(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().fill.hatch);
}

// EDGE TYPE: class 5, id 27.
void setEdgeType(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().edge.type);
}

// EDGE WIDTH: class 5, id 28.
void setEdgeWidth(Interpreter& interpreter, const Element& element) {
    takeExtent(element, interpreter.decoderState().picture.edgeWidthMode, interpreter.state().edge.width);
}

// EDGE COLOUR: class 5, id 29.
void setEdgeColour(Interpreter& interpreter, const Element& element) {
    takeColour(element, interpreter.state().edge.colour);
}

// EDGE VISIBILITY: class 5, id 30; 0 off, 1 on.
void setEdgeVisibility(Interpreter& interpreter, const Element& element) {
    int64_t visible = 0;
    if (integerAt(element, 0, visible)) interpreter.state().edge.visible = visible != 0;
}

// EDGE CAP: class 5, id 44.
void setEdgeCap(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().edge.cap);
}

// EDGE JOIN: class 5, id 45.
void setEdgeJoin(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().edge.join);
}

// COLOUR TABLE: class 5, id 34; the first index, then direct colours.
void setColourTable(Interpreter& interpreter, const Element& element) {
    int64_t start = 0;
    if (!integerAt(element, 0, start) || start < 0) return;
    const int bits = interpreter.decoderState().colourBits;
    std::vector<Rgb> entries;
    cgmread::Colour colour;
    for (size_t i = 1; colourAt(element, i, colour); ++i) {
        entries.push_back(interpreter.metafile().direct.toRgb(colour, bits, bits));
    }
    if (start + static_cast<int64_t>(entries.size()) > int64_t{ColourTable::kLargestIndex} + 1) {
        interpreter.warn(element,
                         "entries beyond index " + std::to_string(ColourTable::kLargestIndex) + " are not kept");
    }
    interpreter.colourTable().set(static_cast<uint32_t>(std::min<int64_t>(start, ColourTable::kLargestIndex + 1)),
                                  entries);
}

// ASPECT SOURCE FLAGS: class 5, id 35; pairs of an attribute and its
// source, 0 individual and 1 bundled. Bundles are not kept.
void checkAspectSourceFlags(Interpreter& interpreter, const Element& element) {
    int64_t source = 0;
    for (size_t i = 1; integerAt(element, i, source); i += 2) {
        if (source == 1) {
            return interpreter.warnOnce(element, "bundled attributes are drawn with their individual values");
        }
    }
}

}  // namespace cgmrender

namespace cgmrender {
namespace {

bool finitePoint(const cgmread::Point& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// The integer parameters from first on, as reals.
std::vector<double> integersFrom(const Element& element, size_t first) {
    std::vector<double> values;
    int64_t value = 0;
    for (size_t i = first; integerAt(element, i, value); ++i) values.push_back(static_cast<double>(value));
    return values;
}

}  // namespace

// LINE AND EDGE TYPE DEFINITION: class 2, id 17; a negative type, the dash
// cycle repeat length, then the dash and gap elements.
void defineLineAndEdgeType(Interpreter& interpreter, const Element& element) {
    int64_t type = 0;
    double cycle = 0;
    if (!integerAt(element, 0, type) || !numberAt(element, 1, cycle)) return;
    if (type >= 0) return interpreter.warn(element, "line type " + std::to_string(type) + " is not negative; ignored");
    DashDefinition definition{Extent{true, cycle, interpreter.decoderState().picture.lineWidthMode}, integersFrom(element, 2)};
    interpreter.state().dashDefinitions[type] = std::move(definition);
}

// HATCH STYLE DEFINITION: class 2, id 18; a negative index, parallel or
// crosshatch, the line direction and spacing vectors, the cycle length, the
// number of lines n, then n gaps and n line types (drawn solid).
void defineHatchStyle(Interpreter& interpreter, const Element& element) {
    int64_t index = 0;
    int64_t style = 0;
    HatchDefinition definition;
    double values[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        if (!numberAt(element, 2 + i, values[i])) return;
    }
    int64_t lines = 0;
    if (!integerAt(element, 0, index) || !integerAt(element, 1, style) || !integerAt(element, 7, lines)) return;
    if (index >= 0)
        return interpreter.warn(element, "hatch index " + std::to_string(index) + " is not negative; ignored");
    definition.cross = style == cgmformat::hatch_style::kCrosshatch;
    definition.directions = {cgmread::Point{values[0], values[1]}, cgmread::Point{values[2], values[3]}};
    std::vector<double> gaps = integersFrom(element, 8);
    gaps.resize(std::min(gaps.size(), static_cast<size_t>(std::max<int64_t>(lines, 0))));
    double total = 0;
    for (double gap : gaps) total += std::max(gap, 0.0);
    if (!(values[4] > 0) || !std::isfinite(values[4]) || !(total > 0) || !std::isfinite(total) ||
        !finitePoint(definition.directions[0]) || !finitePoint(definition.directions[1])) {
        return interpreter.warn(
            element, "no usable cycle of hatch lines; hatch index " + std::to_string(index) + " stays undefined");
    }
    for (double& gap : gaps) gap = std::max(gap, 0.0) / total * values[4];
    definition.gaps = std::move(gaps);
    interpreter.state().hatchDefinitions[index] = std::move(definition);
}

// AUXILIARY COLOUR: class 3, id 3.
void setAuxiliaryColour(Interpreter& interpreter, const Element& element) {
    takeColour(element, interpreter.state().auxiliary);
}

// TRANSPARENCY: class 3, id 4; off: the gaps of broken lines and hatches,
// and the background of patterns, take the auxiliary colour.
void setTransparency(Interpreter& interpreter, const Element& element) {
    int64_t on = cgmformat::on_off::kOn;
    if (integerAt(element, 0, on)) interpreter.state().transparent = on != cgmformat::on_off::kOff;
}

// MITRE LIMIT: class 3, id 19; the longest mitre, in line widths.
void setMitreLimit(Interpreter& interpreter, const Element& element) {
    double limit = kDefaultMitreLimit;
    if (!numberAt(element, 0, limit) || !std::isfinite(limit)) return;
    interpreter.state().mitreLimit = std::max(limit, 1.0);
}

// TRANSPARENT CELL COLOUR: class 3, id 20; on or off, then the colour of the
// cells that are not drawn.
void setTransparentCellColour(Interpreter& interpreter, const Element& element) {
    int64_t on = cgmformat::on_off::kOff;
    if (!integerAt(element, 0, on)) return;
    interpreter.state().transparentCellGiven = on == cgmformat::on_off::kOn;
    colourAt(element, 1, interpreter.state().transparentCell);
}

// PATTERN INDEX: class 5, id 25.
void setPatternIndex(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().patternIndex);
}

// FILL REFERENCE POINT: class 5, id 31; where a pattern's first cell begins.
void setFillReferencePoint(Interpreter& interpreter, const Element& element) {
    cgmread::Point point;
    if (pointAt(element, 0, point) && finitePoint(point)) interpreter.state().pattern.reference = point;
}

// PATTERN TABLE: class 5, id 32; an index and its colours.
void setPatternTable(Interpreter& interpreter, const Element& element) {
    int64_t index = 0;
    if (!integerAt(element, 0, index) || element.params.size() < 2 ||
        element.params[1].type != cgmread::ParameterType::CellArray) {
        return;
    }
    const cgmread::CellArray& cells = element.params[1].cellArray();
    if (cells.cells.empty()) return interpreter.warn(element, "too many colours to keep; pattern not defined");
    PatternDefinition pattern{cells.columns, cells.rows, {}};
    pattern.colours.reserve(static_cast<size_t>(cells.columns * cells.rows));
    const auto step = static_cast<size_t>(cells.componentsPerCell);
    for (size_t i = 0; i + step <= cells.cells.size(); i += step) {
        cgmread::Colour colour;
        colour.direct = cells.direct;
        colour.index = cells.cells[i];
        colour.componentCount = cells.componentsPerCell;
        if (cells.direct)
            std::copy_n(cells.cells.begin() + static_cast<std::ptrdiff_t>(i), step, colour.components.begin());
        pattern.colours.push_back(colour);
    }
    interpreter.state().patterns[index] = std::move(pattern);
}

// PATTERN SIZE: class 5, id 33; the pattern's height vector, then its width
// vector.
void setPatternSize(Interpreter& interpreter, const Element& element) {
    double values[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        if (!numberAt(element, i, values[i]) || !std::isfinite(values[i])) return;
    }
    PatternPlacement& placement = interpreter.state().pattern;
    placement.sizeGiven = true;
    placement.height = {values[0], values[1]};
    placement.width = {values[2], values[3]};
}

// RESTRICTED TEXT TYPE: class 5, id 42.
void setRestrictedTextType(Interpreter& interpreter, const Element& element) {
    takeInteger(element, interpreter.state().restrictedTextType);
}

}  // namespace cgmrender
