// Which handler draws or applies each element, one element a line. The
// delimiters (class 0) belong to the interpreter itself; elements without
// an entry change nothing that the renderer draws and are passed over.
#include <array>

#include "render/handlers.h"
#include "render/interpreter.h"

namespace cgmrender {
namespace {

constexpr HandlerScope kMetafile = HandlerScope::Metafile;
constexpr HandlerScope kPicture = HandlerScope::Picture;

constexpr HandlerEntry kHandlers[] = {
    // class 1: metafile descriptor
    {1, 10, setColourValueExtent, kMetafile},
    {1, 12, ignoreDefaultsReplacement, kMetafile},
    {1, 13, setFontList, kMetafile},
    {1, 19, setColourModel, kMetafile},
    // class 2: picture descriptor
    {2, 7, setBackgroundColour, kPicture},
    // class 3: control
    {3, 5, setClipRectangle, kPicture},
    {3, 6, setClipIndicator, kPicture},
    // class 4: graphical primitives
    {4, 1, drawPolyline, kPicture},
    {4, 2, drawDisjointPolyline, kPicture},
    {4, 3, drawPolymarker, kPicture},
    {4, 4, drawText, kPicture},
    {4, 5, drawRestrictedText, kPicture},
    {4, 6, drawAppendText, kPicture},
    {4, 7, drawPolygon, kPicture},
    {4, 8, drawPolygonSet, kPicture},
    {4, 9, drawCellArray, kPicture},
    {4, 10, reportNotDrawn, kPicture},  // GENERALIZED DRAWING PRIMITIVE
    {4, 11, drawRectangle, kPicture},
    {4, 12, drawCircle, kPicture},
    {4, 13, drawArcThreePoint, kPicture},
    {4, 14, drawArcThreePointClose, kPicture},
    {4, 15, drawArcCentre, kPicture},
    {4, 16, drawArcCentreClose, kPicture},
    {4, 17, drawEllipse, kPicture},
    {4, 18, drawEllipticalArc, kPicture},
    {4, 19, drawEllipticalArcClose, kPicture},
    {4, 20, drawArcCentreReversed, kPicture},
    {4, 22, reportNotDrawn, kPicture},  // HYPERBOLIC ARC
    {4, 23, reportNotDrawn, kPicture},  // PARABOLIC ARC
    {4, 24, reportNotDrawn, kPicture},  // NON-UNIFORM B-SPLINE
    {4, 25, reportNotDrawn, kPicture},  // NON-UNIFORM RATIONAL B-SPLINE
    {4, 26, drawPolybezier, kPicture},
    {4, 27, reportNotDrawn, kPicture},  // POLYSYMBOL
    {4, 28, reportNotDrawn, kPicture},  // BITONAL TILE
    {4, 29, reportNotDrawn, kPicture},  // TILE
    // class 5: attributes
    {5, 2, setLineType, kPicture},
    {5, 3, setLineWidth, kPicture},
    {5, 4, setLineColour, kPicture},
    {5, 6, setMarkerType, kPicture},
    {5, 7, setMarkerSize, kPicture},
    {5, 8, setMarkerColour, kPicture},
    {5, 10, setTextFontIndex, kPicture},
    {5, 12, setCharacterExpansion, kPicture},
    {5, 13, setCharacterSpacing, kPicture},
    {5, 14, setTextColour, kPicture},
    {5, 15, setCharacterHeight, kPicture},
    {5, 16, setCharacterOrientation, kPicture},
    {5, 17, setTextPath, kPicture},
    {5, 18, setTextAlignment, kPicture},
    {5, 22, setInteriorStyle, kPicture},
    {5, 23, setFillColour, kPicture},
    {5, 24, setHatchIndex, kPicture},
    {5, 27, setEdgeType, kPicture},
    {5, 28, setEdgeWidth, kPicture},
    {5, 29, setEdgeColour, kPicture},
    {5, 30, setEdgeVisibility, kPicture},
    {5, 34, setColourTable, kPicture},
    {5, 35, checkAspectSourceFlags, kPicture},
    {5, 37, setLineCap, kPicture},
    {5, 38, setLineJoin, kPicture},
    {5, 44, setEdgeCap, kPicture},
    {5, 45, setEdgeJoin, kPicture},
};

using HandlerIndex = std::array<std::array<const HandlerEntry*, 128>, 16>;

HandlerIndex buildIndex() {
    HandlerIndex index{};
    for (const HandlerEntry& entry : kHandlers) index[entry.elementClass][entry.id] = &entry;
    return index;
}

}  // namespace

const HandlerEntry* findHandler(int elementClass, int id) {
    static const HandlerIndex index = buildIndex();
    if (elementClass < 0 || elementClass > 15 || id < 0 || id > 127) return nullptr;
    return index[static_cast<size_t>(elementClass)][static_cast<size_t>(id)];
}

void reportNotDrawn(Interpreter& interpreter, const Element& element) {
    interpreter.warn(element, "this primitive is not drawn");
}

}  // namespace cgmrender
