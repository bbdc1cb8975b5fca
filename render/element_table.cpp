// Which handler draws or applies each element, one element a line. The
// delimiters (class 0) belong to the interpreter itself; elements without
// an entry change nothing that the renderer draws and are passed over.
#include <array>

#include "render/handlers.h"
#include "render/interpreter.h"

namespace cgmrender {
namespace {

namespace element = cgmformat::element;

// Maps an element's class and id to the function that handles it and the scope it is registered
// under. The rows of one constant table are the source; on the first lookup they are spread into a
// grid of pointers indexed by class and id, and later lookups read that grid directly. The grid
// holds addresses of the rows, not copies, so both live until the program ends. Two small handlers
// at the end report primitives that have a row but no drawing code.
constexpr HandlerScope kMetafile = HandlerScope::Metafile;
// Carried by the rows of classes 2 to 5, while the class 1 rows carry kMetafile. The split follows
// what the handlers touch: setFontList writes to interpreter.metafile(), setBackgroundColour to
// interpreter.state().
constexpr HandlerScope kPicture = HandlerScope::Picture;

// Row order does not affect lookup, but each class and id pair should appear once. One function
// may serve several rows: both spline elements lead to drawNonUniformBSpline, which asks the
// element itself whether it carries weights.
constexpr HandlerEntry kHandlers[] = {
    // class 1: metafile descriptor
    {element::kColourValueExtent, setColourValueExtent, kMetafile},
    {element::kMetafileDefaultsReplacement, replaceDefaults, kMetafile},
    {element::kFontList, setFontList, kMetafile},
    {element::kColourModel, setColourModel, kMetafile},
    // class 2: picture descriptor
    {element::kBackgroundColour, setBackgroundColour, kPicture},
    {element::kLineAndEdgeTypeDefinition, defineLineAndEdgeType, kPicture},
    {element::kHatchStyleDefinition, defineHatchStyle, kPicture},
    // class 3: control
    {element::kClipRectangle, setClipRectangle, kPicture},
    {element::kClipIndicator, setClipIndicator, kPicture},
    {element::kAuxiliaryColour, setAuxiliaryColour, kPicture},
    {element::kTransparency, setTransparency, kPicture},
    {element::kNewRegion, startNewRegion, kPicture},
    {element::kMitreLimit, setMitreLimit, kPicture},
    {element::kTransparentCellColour, setTransparentCellColour, kPicture},
    // class 4: graphical primitives
    {element::kPolyline, drawPolyline, kPicture},
    {element::kDisjointPolyline, drawDisjointPolyline, kPicture},
    {element::kPolymarker, drawPolymarker, kPicture},
    {element::kText, drawText, kPicture},
    {element::kRestrictedText, drawRestrictedText, kPicture},
    {element::kAppendText, drawAppendText, kPicture},
    {element::kPolygon, drawPolygon, kPicture},
    {element::kPolygonSet, drawPolygonSet, kPicture},
    {element::kCellArray, drawCellArray, kPicture},
    {element::kGeneralizedDrawingPrimitive, reportNotDrawn, kPicture},
    {element::kRectangle, drawRectangle, kPicture},
    {element::kCircle, drawCircle, kPicture},
    {element::kCircularArc3Point, drawArcThreePoint, kPicture},
    {element::kCircularArc3PointClose, drawArcThreePointClose, kPicture},
    {element::kCircularArcCentre, drawArcCentre, kPicture},
    {element::kCircularArcCentreClose, drawArcCentreClose, kPicture},
    {element::kEllipse, drawEllipse, kPicture},
    {element::kEllipticalArc, drawEllipticalArc, kPicture},
    {element::kEllipticalArcClose, drawEllipticalArcClose, kPicture},
    {element::kCircularArcCentreReversed, drawArcCentreReversed, kPicture},
    {element::kConnectingEdge, connectEdge, kPicture},
    {element::kHyperbolicArc, drawHyperbolicArc, kPicture},
    {element::kParabolicArc, drawParabolicArc, kPicture},
    {element::kNonUniformBSpline, drawNonUniformBSpline, kPicture},
    {element::kNonUniformRationalBSpline, drawNonUniformBSpline, kPicture},
    {element::kPolybezier, drawPolybezier, kPicture},
    {element::kPolysymbol, reportNoSymbolLibrary, kPicture},
    {element::kBitonalTile, drawTile, kPicture},
    {element::kTile, drawTile, kPicture},
    // class 5: attributes
    {element::kLineType, setLineType, kPicture},
    {element::kLineWidth, setLineWidth, kPicture},
    {element::kLineColour, setLineColour, kPicture},
    {element::kMarkerType, setMarkerType, kPicture},
    {element::kMarkerSize, setMarkerSize, kPicture},
    {element::kMarkerColour, setMarkerColour, kPicture},
    {element::kTextFontIndex, setTextFontIndex, kPicture},
    {element::kCharacterExpansionFactor, setCharacterExpansion, kPicture},
    {element::kCharacterSpacing, setCharacterSpacing, kPicture},
    {element::kTextColour, setTextColour, kPicture},
    {element::kCharacterHeight, setCharacterHeight, kPicture},
    {element::kCharacterOrientation, setCharacterOrientation, kPicture},
    {element::kTextPath, setTextPath, kPicture},
    {element::kTextAlignment, setTextAlignment, kPicture},
    {element::kInteriorStyle, setInteriorStyle, kPicture},
    {element::kFillColour, setFillColour, kPicture},
    {element::kHatchIndex, setHatchIndex, kPicture},
    {element::kPatternIndex, setPatternIndex, kPicture},
    {element::kEdgeType, setEdgeType, kPicture},
    {element::kEdgeWidth, setEdgeWidth, kPicture},
    {element::kEdgeColour, setEdgeColour, kPicture},
    {element::kEdgeVisibility, setEdgeVisibility, kPicture},
    {element::kFillReferencePoint, setFillReferencePoint, kPicture},
    {element::kPatternTable, setPatternTable, kPicture},
    {element::kPatternSize, setPatternSize, kPicture},
    {element::kColourTable, setColourTable, kPicture},
    {element::kAspectSourceFlags, checkAspectSourceFlags, kPicture},
    {element::kLineCap, setLineCap, kPicture},
    {element::kLineJoin, setLineJoin, kPicture},
    {element::kEdgeCap, setEdgeCap, kPicture},
    {element::kEdgeJoin, setEdgeJoin, kPicture},
    {element::kRestrictedTextType, setRestrictedTextType, kPicture},
};

using HandlerIndex = std::array<std::array<const HandlerEntry*, 128>, 16>;

// Runs once, from findHandler. The subscripts are not checked here, so every row needs a class
// from 0 to 15 and an id from 0 to 127.
HandlerIndex buildIndex() {
    // The empty braces set every slot to null, which is how a pair without a row is recognised
    // later.
    HandlerIndex index{};
    // The loop variable must be a reference: the address of a copy would dangle after each pass.
    // If two rows had the same pair, the later one would win.
    for (const HandlerEntry& entry : kHandlers) index[entry.code.elementClass][entry.code.id] = &entry;
    return index;
}

}  // namespace

// Returns null both for a pair outside the grid and for one inside it without a row, so callers
// must test the result before using it.
const HandlerEntry* findHandler(int elementClass, int id) {
    // A local static is initialised on the first call only, and the language makes that safe when
    // several threads arrive together.
    static const HandlerIndex index = buildIndex();
    // This has to come before the casts below, since a negative int turned into size_t becomes a
    // huge subscript.
    if (elementClass < 0 || elementClass > 15 || id < 0 || id > 127) return nullptr;
    // Class 4 with id 24, for example, reads index[4][24] and yields the row for
    // drawNonUniformBSpline.
    return index[static_cast<size_t>(elementClass)][static_cast<size_t>(id)];
}

// Having a row that leads here makes the omission visible; without one, findHandler would return
// null and the element would be passed over.
void reportNotDrawn(Interpreter& interpreter, const Element& element) {
    interpreter.warn(element, "this primitive is not drawn");
}

// POLYSYMBOL: the renderer has no symbol library to draw from.
void reportNoSymbolLibrary(Interpreter& interpreter, const Element& element) {
    // The message is the same for every such element, so this goes through warnOnce where
    // reportNotDrawn uses warn.
    interpreter.warnOnce(element, "no symbol library is available; symbols are not drawn");
}

}  // namespace cgmrender
