// The elements of classes 0 to 9: names, clear-text keywords, parameters.
//
// Parameter letters: I integer, X index, E enumerated, R real, V one VDC
// value, P point, F a metric scale factor (floating point whatever the
// REAL PRECISION), C colour (indexed or direct by COLOUR SELECTION MODE),
// D direct colour, K colour index, S string (and a data record, undecoded),
// N name, B a bitstream (the rest of the data); w, m and e a line
// width, marker size or edge width (VDC or real by its specification mode),
// i a size under the interior style specification mode; v a viewport
// coordinate (real, or an integer in physical device coordinates); Q a
// structured data record (reader/structured_data.h); '*' repeats what
// follows until the data ends. A, Y, G and L stand alone for the cell
// array, application data, generalized drawing primitive and a directory
// (PICTURE DIRECTORY, APPLICATION STRUCTURE DIRECTORY: a type, then entries
// of a name and 16- or 32-bit locations), U for the splines and T for the
// pattern table.
#include <array>
#include <string>

#include "reader/decoder.h"

namespace cgmread {
namespace {

// A keyword list is one string with single spaces between its words, and a word's place in it,
// counted from 0, is the value it stands for. enumKeyword in reader/listing.cpp cuts it up that
// way: here 0 gives OFF and 1 gives ON. Reordering the words, or putting two spaces between them,
// would change what the listing prints without a compile error.
constexpr const char* kOffOn = "OFF ON";
// Shared by the four specification modes, for line width, marker size, edge width and interior
// style, so an edit here reaches them together. MM is the fourth word and therefore value 3; a
// value of 4 has no word and is listed as the number.
constexpr const char* kWidthModes = "ABS SCALED FRACTIONAL MM";
// Serves TEXT, RESTRTEXT and APNDTEXT, whose letters have their one E just before the string: 0 is
// listed as NOTFINAL, 1 as FINAL.
constexpr const char* kFinal = "NOTFINAL FINAL";
constexpr const char* kClose = "PIE CHORD";
constexpr const char* kRealForms = "FLOAT FIXED";
// For the line, marker and edge clipping modes. The third choice is written as one word because a
// space inside it would split it into further values.
constexpr const char* kClipModes = "LOCUS SHAPE LOCUSTHENSHAPE";
// formatDirectory in reader/listing.cpp takes this list straight from the row's first enumeration
// slot, since the letter L holds no E to look it up by. Both L rows must therefore carry it;
// without it the type would be listed as a bare number.
constexpr const char* kDirectoryTypes = "UI16 UI32";
// GLYPHMAP has this as its one list: the E is the second letter of XESIXQ and has no other E
// before it, so it gets list 0. Value 4 is COMPLETECODE.
constexpr const char* kCharacterSetTypes = "STD94 STD96 STD94MULTIBYTE STD96MULTIBYTE COMPLETECODE";

namespace element = cgmformat::element;

// A row named by the vocabulary's standard name.
constexpr ElementInfo row(cgmformat::ElementCode code, const char* keyword, const char* parameters,
                          std::array<const char*, 3> enumerations = {}) {
    // The standard name comes from the vocabulary by code, so a row cannot spell it differently.
    // Being constexpr, the call lets the assertions below check the finished table at compile
    // time. Keyword lists left out become null pointers, and enumKeyword answers a null list with
    // the plain number.
    return {code, cgmformat::standardName(code), keyword, parameters, enumerations};
}

// One row per element, in the order of the vocabulary's kStandardElements, which the assertions
// below enforce; a new element goes in the same place in both. The strings in braces belong to the
// E letters from left to right, three at most. In PEEIIIIRRIIII, value 1 is 90 for the first E and
// 270 for the second. A nullptr list, as in INHFILTER, leaves that E a number. Letters of "" mean
// no parameters, while nullptr gives no letters to go by, so code that reads the letters has to
// deal with such elements first.
constexpr ElementInfo kElements[] = {
    // class 0: delimiters
    row(element::kNoOp, "NOOP", nullptr),
    row(element::kBeginMetafile, "BEGMF", "S"),
    row(element::kEndMetafile, "ENDMF", ""),
    row(element::kBeginPicture, "BEGPIC", "S"),
    row(element::kBeginPictureBody, "BEGPICBODY", ""),
    row(element::kEndPicture, "ENDPIC", ""),
    row(element::kBeginSegment, "BEGSEG", "N"),
    row(element::kEndSegment, "ENDSEG", ""),
    row(element::kBeginFigure, "BEGFIGURE", ""),
    row(element::kEndFigure, "ENDFIGURE", ""),
    row(element::kBeginProtectionRegion, "BEGPROTREGION", "X"),
    row(element::kEndProtectionRegion, "ENDPROTREGION", ""),
    row(element::kBeginCompoundLine, "BEGCOMPOLINE", ""),
    row(element::kEndCompoundLine, "ENDCOMPOLINE", ""),
    row(element::kBeginCompoundTextPath, "BEGCOMPOTEXTPATH", ""),
    row(element::kEndCompoundTextPath, "ENDCOMPOTEXTPATH", ""),
    row(element::kBeginTileArray, "BEGTILEARRAY", "PEEIIIIRRIIII", {"0 90 180 270", "90 270"}),
    row(element::kEndTileArray, "ENDTILEARRAY", ""),
    row(element::kBeginApplicationStructure, "BEGAPS", "SSE", {"STLIST INHERIT"}),
    row(element::kBeginApplicationStructureBody, "BEGAPSBODY", ""),
    row(element::kEndApplicationStructure, "ENDAPS", ""),
    // class 1: metafile descriptor
    row(element::kMetafileVersion, "MFVERSION", "I"),
    row(element::kMetafileDescription, "MFDESC", "S"),
    row(element::kVdcType, "VDCTYPE", "E", {"INTEGER REAL"}),
    row(element::kIntegerPrecision, "INTEGERPREC", "I"),
    row(element::kRealPrecision, "REALPREC", "EII", {kRealForms}),
    row(element::kIndexPrecision, "INDEXPREC", "I"),
    row(element::kColourPrecision, "COLRPREC", "I"),
    row(element::kColourIndexPrecision, "COLRINDEXPREC", "I"),
    row(element::kMaximumColourIndex, "MAXCOLRINDEX", "K"),
    row(element::kColourValueExtent, "COLRVALUEEXT", "DD"),
    row(element::kMetafileElementList, "MFELEMLIST", "I*XX"),
    row(element::kMetafileDefaultsReplacement, "BEGMFDEFAULTS", nullptr),
    row(element::kFontList, "FONTLIST", "*S"),
    row(element::kCharacterSetList, "CHARSETLIST", "*ES", {"STD94 STD96 STD94MULTIBYTE STD96MULTIBYTE COMPLETECODE"}),
    row(element::kCharacterCodingAnnouncer, "CHARCODING", "E", {"BASIC7BIT BASIC8BIT EXTD7BIT EXTD8BIT"}),
    row(element::kNamePrecision, "NAMEPREC", "I"),
    row(element::kMaximumVdcExtent, "MAXVDCEXT", "PP"),
    row(element::kSegmentPriorityExtent, "SEGPRIEXT", "II"),
    row(element::kColourModel, "COLRMODEL", "X"),
    row(element::kColourCalibration, "COLRCALIB", nullptr),
    row(element::kFontProperties, "FONTPROP", "*XIQ"),
    row(element::kGlyphMapping, "GLYPHMAP", "XESIXQ", {kCharacterSetTypes}),
    row(element::kSymbolLibraryList, "SYMBOLLIBLIST", "*S"),
    row(element::kPictureDirectory, "PICDIR", "L", {kDirectoryTypes}),
    // class 2: picture descriptor
    row(element::kScalingMode, "SCALEMODE", "EF", {"ABSTRACT METRIC"}),
    row(element::kColourSelectionMode, "COLRMODE", "E", {"INDEXED DIRECT"}),
    row(element::kLineWidthSpecificationMode, "LINEWIDTHMODE", "E", {kWidthModes}),
    row(element::kMarkerSizeSpecificationMode, "MARKERSIZEMODE", "E", {kWidthModes}),
    row(element::kEdgeWidthSpecificationMode, "EDGEWIDTHMODE", "E", {kWidthModes}),
    row(element::kVdcExtent, "VDCEXT", "PP"),
    row(element::kBackgroundColour, "BACKCOLR", "D"),
    row(element::kDeviceViewport, "DEVVP", "vvvv"),
    row(element::kDeviceViewportSpecificationMode, "DEVVPMODE", "EF", {"FRACTION MM PHYDEVCOORD"}),
    row(element::kDeviceViewportMapping, "DEVVPMAP", "EEE", {"NOTFORCED FORCED", "LEFT CTR RIGHT", "BOTTOM CTR TOP"}),
    row(element::kLineRepresentation, "LINEREP", "XXwC"),
    row(element::kMarkerRepresentation, "MARKERREP", "XXmC"),
    row(element::kTextRepresentation, "TEXTREP", "XXERRC", {"STRING CHAR STROKE"}),
    row(element::kFillRepresentation, "FILLREP", "XECXX", {"HOLLOW SOLID PAT HATCH EMPTY GEOPAT INTERP"}),
    row(element::kEdgeRepresentation, "EDGEREP", "XXeC"),
    row(element::kInteriorStyleSpecificationMode, "INTSTYLEMODE", "E", {kWidthModes}),
    row(element::kLineAndEdgeTypeDefinition, "LINEEDGETYPEDEF", "Xw*I"),
    row(element::kHatchStyleDefinition, "HATCHSTYLEDEF", "XEiiiiiI*I", {"PARALLEL CROSSHATCH"}),
    row(element::kGeometricPatternDefinition, "GEOPATDEF", "XNPP"),
    row(element::kApplicationStructureDirectory, "APSDIR", "L", {kDirectoryTypes}),
    // class 3: control
    row(element::kVdcIntegerPrecision, "VDCINTEGERPREC", "I"),
    row(element::kVdcRealPrecision, "VDCREALPREC", "EII", {kRealForms}),
    row(element::kAuxiliaryColour, "AUXCOLR", "C"),
    row(element::kTransparency, "TRANSPARENCY", "E", {kOffOn}),
    row(element::kClipRectangle, "CLIPRECT", "PP"),
    row(element::kClipIndicator, "CLIP", "E", {kOffOn}),
    row(element::kLineClippingMode, "LINECLIPMODE", "E", {kClipModes}),
    row(element::kMarkerClippingMode, "MARKERCLIPMODE", "E", {kClipModes}),
    row(element::kEdgeClippingMode, "EDGECLIPMODE", "E", {kClipModes}),
    row(element::kNewRegion, "NEWREGION", ""),
    row(element::kSavePrimitiveContext, "SAVEPRIMCONT", "N"),
    row(element::kRestorePrimitiveContext, "RESTPRIMCONT", "N"),
    row(element::kProtectionRegionIndicator, "PROTREGION", "XX"),
    row(element::kGeneralizedTextPathMode, "GENTEXTPATHMODE", "E", {"OFF NONAXIS AXIS"}),
    row(element::kMitreLimit, "MITRELIMIT", "R"),
    row(element::kTransparentCellColour, "TRANSPCELLCOLR", "EC", {kOffOn}),
    // class 4: graphical primitives
    row(element::kPolyline, "POLYLINE", "*P"),
    row(element::kDisjointPolyline, "DISJTLINE", "*P"),
    row(element::kPolymarker, "POLYMARKER", "*P"),
    row(element::kText, "TEXT", "PES", {kFinal}),
    row(element::kRestrictedText, "RESTRTEXT", "VVPES", {kFinal}),
    row(element::kAppendText, "APNDTEXT", "ES", {kFinal}),
    row(element::kPolygon, "POLYGON", "*P"),
    row(element::kPolygonSet, "POLYGONSET", "*PE", {"INVIS VIS CLOSEINVIS CLOSEVIS"}),
    row(element::kCellArray, "CELLARRAY", "A"),
    row(element::kGeneralizedDrawingPrimitive, "GDP", "G"),
    row(element::kRectangle, "RECT", "PP"),
    row(element::kCircle, "CIRCLE", "PV"),
    row(element::kCircularArc3Point, "ARC3PT", "PPP"),
    row(element::kCircularArc3PointClose, "ARC3PTCLOSE", "PPPE", {kClose}),
    row(element::kCircularArcCentre, "ARCCTR", "PVVVVV"),
    row(element::kCircularArcCentreClose, "ARCCTRCLOSE", "PVVVVVE", {kClose}),
    row(element::kEllipse, "ELLIPSE", "PPP"),
    row(element::kEllipticalArc, "ELLIPARC", "PPPVVVV"),
    row(element::kEllipticalArcClose, "ELLIPARCCLOSE", "PPPVVVVE", {kClose}),
    row(element::kCircularArcCentreReversed, "ARCCTRREV", "PVVVVV"),
    row(element::kConnectingEdge, "CONNEDGE", ""),
    row(element::kHyperbolicArc, "HYPERBARC", "PPPVVVV"),
    row(element::kParabolicArc, "PARABARC", "PPP"),
    row(element::kNonUniformBSpline, "NUB", "U"),
    row(element::kNonUniformRationalBSpline, "NURB", "U"),
    row(element::kPolybezier, "POLYBEZIER", "X*P"),
    row(element::kPolysymbol, "POLYSYMBOL", "X*P"),
    row(element::kBitonalTile, "BITONALTILE", "XICCSB"),
    row(element::kTile, "TILE", "XIISB"),
    // class 5: attributes
    row(element::kLineBundleIndex, "LINEINDEX", "X"),
    row(element::kLineType, "LINETYPE", "X"),
    row(element::kLineWidth, "LINEWIDTH", "w"),
    row(element::kLineColour, "LINECOLR", "C"),
    row(element::kMarkerBundleIndex, "MARKERINDEX", "X"),
    row(element::kMarkerType, "MARKERTYPE", "X"),
    row(element::kMarkerSize, "MARKERSIZE", "m"),
    row(element::kMarkerColour, "MARKERCOLR", "C"),
    row(element::kTextBundleIndex, "TEXTINDEX", "X"),
    row(element::kTextFontIndex, "TEXTFONTINDEX", "X"),
    row(element::kTextPrecision, "TEXTPREC", "E", {"STRING CHAR STROKE"}),
    row(element::kCharacterExpansionFactor, "CHAREXPAN", "R"),
    row(element::kCharacterSpacing, "CHARSPACE", "R"),
    row(element::kTextColour, "TEXTCOLR", "C"),
    row(element::kCharacterHeight, "CHARHEIGHT", "V"),
    row(element::kCharacterOrientation, "CHARORI", "VVVV"),
    row(element::kTextPath, "TEXTPATH", "E", {"RIGHT LEFT UP DOWN"}),
    row(element::kTextAlignment, "TEXTALIGN", "EERR",
        {"NORMHORIZ LEFT CTR RIGHT CONTHORIZ", "NORMVERT TOP CAP HALF BASE BOTTOM CONTVERT"}),
    row(element::kCharacterSetIndex, "CHARSETINDEX", "X"),
    row(element::kAlternateCharacterSetIndex, "ALTCHARSETINDEX", "X"),
    row(element::kFillBundleIndex, "FILLINDEX", "X"),
    row(element::kInteriorStyle, "INTSTYLE", "E", {"HOLLOW SOLID PAT HATCH EMPTY GEOPAT INTERP"}),
    row(element::kFillColour, "FILLCOLR", "C"),
    row(element::kHatchIndex, "HATCHINDEX", "X"),
    row(element::kPatternIndex, "PATINDEX", "X"),
    row(element::kEdgeBundleIndex, "EDGEINDEX", "X"),
    row(element::kEdgeType, "EDGETYPE", "X"),
    row(element::kEdgeWidth, "EDGEWIDTH", "e"),
    row(element::kEdgeColour, "EDGECOLR", "C"),
    row(element::kEdgeVisibility, "EDGEVIS", "E", {kOffOn}),
    row(element::kFillReferencePoint, "FILLREFPT", "P"),
    row(element::kPatternTable, "PATTABLE", "T"),
    row(element::kPatternSize, "PATSIZE", "iiii"),
    row(element::kColourTable, "COLRTABLE", "K*D"),
    row(element::kAspectSourceFlags, "ASF", "*EE"),
    row(element::kPickIdentifier, "PICKID", "N"),
    row(element::kLineCap, "LINECAP", "XX"),
    row(element::kLineJoin, "LINEJOIN", "X"),
    row(element::kLineTypeContinuation, "LINETYPECONT", "X"),
    row(element::kLineTypeInitialOffset, "LINETYPEINITOFFSET", "R"),
    row(element::kTextScoreType, "TEXTSCORETYPE", "*XE", {kOffOn}),
    row(element::kRestrictedTextType, "RESTRTEXTTYPE", "X"),
    row(element::kInterpolatedInterior, "INTERPINT", nullptr),
    row(element::kEdgeCap, "EDGECAP", "XX"),
    row(element::kEdgeJoin, "EDGEJOIN", "X"),
    row(element::kEdgeTypeContinuation, "EDGETYPECONT", "X"),
    row(element::kEdgeTypeInitialOffset, "EDGETYPEINITOFFSET", "R"),
    row(element::kSymbolLibraryIndex, "SYMBOLLIBINDEX", "X"),
    row(element::kSymbolColour, "SYMBOLCOLR", "C"),
    row(element::kSymbolSize, "SYMBOLSIZE", nullptr),
    row(element::kSymbolOrientation, "SYMBOLORI", "VVVV"),
    // class 6: escape
    row(element::kEscape, "ESCAPE", "IS"),
    // class 7: external
    row(element::kMessage, "MESSAGE", "ES", {"NOACTION ACTION"}),
    row(element::kApplicationData, "APPLDATA", "Y"),
    // class 8: segment control
    row(element::kCopySegment, "COPYSEG", "NRRRRVVE", {"NO YES"}),
    row(element::kInheritanceFilter, "INHFILTER", "*EE", {nullptr, "STLIST SEG"}),
    row(element::kClipInheritance, "CLIPINH", "E", {"STATELIST INTERSECTION"}),
    row(element::kSegmentTransformation, "SEGTRAN", "NRRRRVV"),
    row(element::kSegmentHighlighting, "SEGHIGHL", "NE", {"NORMAL HIGHL"}),
    row(element::kSegmentDisplayPriority, "SEGDISPPRI", "NI"),
    row(element::kSegmentPickPriority, "SEGPICKPRI", "NI"),
    // class 9: application structure
    row(element::kApplicationStructureAttribute, "APSATTR", "SQ"),
};
// The count alone would let through a table with one row missing and another written twice; the
// row-by-row comparison below catches that. The count is still needed, because that loop runs over
// this table's rows and would not notice vocabulary elements left over at the end.
static_assert(std::size(kElements) == cgmformat::kStandardElementCount, "every element of classes 0 to 9 once");

// Row by row the same elements as the vocabulary, so that what the reader
// names is what the writer means.
constexpr bool sameElementsAsTheVocabulary() {
    for (size_t i = 0; i < std::size(kElements); ++i) {
        // Codes are compared by position, so two swapped rows fail as well as a wrong one. The
        // null test covers a code for which standardName has no name; elementName relies on it,
        // since it builds a std::string from info->name, which must not be null.
        if (kElements[i].code != cgmformat::kStandardElements[i].code || kElements[i].name == nullptr) return false;
    }
    return true;
}
static_assert(sameElementsAsTheVocabulary(), "the reader's table follows format/elements.h");

using ElementIndex = std::array<std::array<const ElementInfo*, 128>, 16>;

// Spreads the table over a grid of 16 classes by 128 ids, 2048 pointers, so that a lookup is two
// subscripts instead of a search. The pointers refer to rows of kElements, which has static
// storage, so they stay valid for the whole run.
ElementIndex buildIndex() {
    // The braces set the slots to null, which is how findElement reports a pair that has no row.
    ElementIndex index{};
    // No range check is made here: the codes must fit a class of 0 to 15 and an id of 0 to 127,
    // the limits of the binary header's 4-bit class and 7-bit id. Should a code stand twice, its
    // later row would win.
    for (const ElementInfo& info : kElements) index[info.code.elementClass][info.code.id] = &info;
    return index;
}

}  // namespace

// Gives the row for a class and id, or null when the table has none, so callers must test the
// result. formatElementList relies on this for pairs read from the file, and elementName turns
// null into a numbered name.
const ElementInfo* findElement(int elementClass, int id) {
    // Built on the first call and then kept; the language makes this initialisation happen once
    // even when several threads call at the same time.
    static const ElementIndex index = buildIndex();
    // Tested before the subscripts, which std::array's operator[] need not check. Class 15 with id
    // 127 is the last slot; class 16 or id 128 gives null.
    if (elementClass < 0 || elementClass > 15 || id < 0 || id > 127) return nullptr;
    return index[elementClass][id];
}

// Gives a name for messages that works for unknown elements too: a pair without a row, say class
// 12 and id 5, becomes "element 12/5".
std::string elementName(int elementClass, int id) {
    const ElementInfo* info = findElement(elementClass, id);
    if (info != nullptr) return info->name;
    return "element " + std::to_string(elementClass) + "/" + std::to_string(id);
}

}  // namespace cgmread
