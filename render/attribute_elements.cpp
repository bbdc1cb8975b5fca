// Primitive attributes (class 5): each element stores its value in the
// drawing state; the primitives read it when they are drawn.
#include <cmath>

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
    takeExtent(element, interpreter.decoderState().lineWidthMode, interpreter.state().line.width);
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
    takeExtent(element, interpreter.decoderState().markerSizeMode, interpreter.state().marker.size);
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
    takeExtent(element, interpreter.decoderState().edgeWidthMode, interpreter.state().edge.width);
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
