// The elements of classes 0 to 9: names, clear-text keywords, parameters.
//
// Parameter letters: I integer, X index, E enumerated, R real, V one VDC
// value, P point, C colour (indexed or direct by COLOUR SELECTION MODE),
// D direct colour, K colour index, S string, N name; w, m and e a line
// width, marker size or edge width (VDC or real by its specification mode);
// '*' repeats what follows until the data ends. A, Y and G stand alone for
// the cell array, application data and generalized drawing primitive.
#include <array>
#include <string>

#include "reader/decoder.h"

namespace cgmread {
namespace {

constexpr const char* kOffOn = "OFF ON";
constexpr const char* kWidthModes = "ABS SCALED FRACTIONAL MM";
constexpr const char* kFinal = "NOTFINAL FINAL";
constexpr const char* kClose = "PIE CHORD";
constexpr const char* kRealForms = "FLOAT FIXED";
constexpr const char* kClipModes = "LOCUS SHAPE LOCUSTHENSHAPE";

constexpr ElementInfo kElements[] = {
    // class 0: delimiters
    {0, 0, "NO-OP", "NOOP", nullptr, {}},
    {0, 1, "BEGIN METAFILE", "BEGMF", "S", {}},
    {0, 2, "END METAFILE", "ENDMF", "", {}},
    {0, 3, "BEGIN PICTURE", "BEGPIC", "S", {}},
    {0, 4, "BEGIN PICTURE BODY", "BEGPICBODY", "", {}},
    {0, 5, "END PICTURE", "ENDPIC", "", {}},
    {0, 6, "BEGIN SEGMENT", "BEGSEG", "N", {}},
    {0, 7, "END SEGMENT", "ENDSEG", "", {}},
    {0, 8, "BEGIN FIGURE", "BEGFIGURE", "", {}},
    {0, 9, "END FIGURE", "ENDFIGURE", "", {}},
    {0, 13, "BEGIN PROTECTION REGION", "BEGPROTREGION", "X", {}},
    {0, 14, "END PROTECTION REGION", "ENDPROTREGION", "", {}},
    {0, 15, "BEGIN COMPOUND LINE", "BEGCOMPOLINE", "", {}},
    {0, 16, "END COMPOUND LINE", "ENDCOMPOLINE", "", {}},
    {0, 17, "BEGIN COMPOUND TEXT PATH", "BEGCOMPOTEXTPATH", "", {}},
    {0, 18, "END COMPOUND TEXT PATH", "ENDCOMPOTEXTPATH", "", {}},
    {0, 19, "BEGIN TILE ARRAY", "BEGTILEARRAY", nullptr, {}},
    {0, 20, "END TILE ARRAY", "ENDTILEARRAY", "", {}},
    {0, 21, "BEGIN APPLICATION STRUCTURE", "BEGAPS", "SSE", {"STLIST INHERIT"}},
    {0, 22, "BEGIN APPLICATION STRUCTURE BODY", "BEGAPSBODY", "", {}},
    {0, 23, "END APPLICATION STRUCTURE", "ENDAPS", "", {}},
    // class 1: metafile descriptor
    {1, 1, "METAFILE VERSION", "MFVERSION", "I", {}},
    {1, 2, "METAFILE DESCRIPTION", "MFDESC", "S", {}},
    {1, 3, "VDC TYPE", "VDCTYPE", "E", {"INTEGER REAL"}},
    {1, 4, "INTEGER PRECISION", "INTEGERPREC", "I", {}},
    {1, 5, "REAL PRECISION", "REALPREC", "EII", {kRealForms}},
    {1, 6, "INDEX PRECISION", "INDEXPREC", "I", {}},
    {1, 7, "COLOUR PRECISION", "COLRPREC", "I", {}},
    {1, 8, "COLOUR INDEX PRECISION", "COLRINDEXPREC", "I", {}},
    {1, 9, "MAXIMUM COLOUR INDEX", "MAXCOLRINDEX", "K", {}},
    {1, 10, "COLOUR VALUE EXTENT", "COLRVALUEEXT", "DD", {}},
    {1, 11, "METAFILE ELEMENT LIST", "MFELEMLIST", "I*XX", {}},
    {1, 12, "METAFILE DEFAULTS REPLACEMENT", "BEGMFDEFAULTS", nullptr, {}},
    {1, 13, "FONT LIST", "FONTLIST", "*S", {}},
    {1, 14, "CHARACTER SET LIST", "CHARSETLIST", "*ES", {"STD94 STD96 STD94MULTIBYTE STD96MULTIBYTE COMPLETECODE"}},
    {1, 15, "CHARACTER CODING ANNOUNCER", "CHARCODING", "E", {"BASIC7BIT BASIC8BIT EXTD7BIT EXTD8BIT"}},
    {1, 16, "NAME PRECISION", "NAMEPREC", "I", {}},
    {1, 17, "MAXIMUM VDC EXTENT", "MAXVDCEXT", "PP", {}},
    {1, 18, "SEGMENT PRIORITY EXTENT", "SEGPRIEXT", "II", {}},
    {1, 19, "COLOUR MODEL", "COLRMODEL", "X", {}},
    {1, 20, "COLOUR CALIBRATION", "COLRCALIB", nullptr, {}},
    {1, 21, "FONT PROPERTIES", "FONTPROP", nullptr, {}},
    {1, 22, "GLYPH MAPPING", "GLYPHMAP", nullptr, {}},
    {1, 23, "SYMBOL LIBRARY LIST", "SYMBOLLIBLIST", "*S", {}},
    {1, 24, "PICTURE DIRECTORY", "PICDIR", nullptr, {}},
    // class 2: picture descriptor
    {2, 1, "SCALING MODE", "SCALEMODE", "ER", {"ABSTRACT METRIC"}},
    {2, 2, "COLOUR SELECTION MODE", "COLRMODE", "E", {"INDEXED DIRECT"}},
    {2, 3, "LINE WIDTH SPECIFICATION MODE", "LINEWIDTHMODE", "E", {kWidthModes}},
    {2, 4, "MARKER SIZE SPECIFICATION MODE", "MARKERSIZEMODE", "E", {kWidthModes}},
    {2, 5, "EDGE WIDTH SPECIFICATION MODE", "EDGEWIDTHMODE", "E", {kWidthModes}},
    {2, 6, "VDC EXTENT", "VDCEXT", "PP", {}},
    {2, 7, "BACKGROUND COLOUR", "BACKCOLR", "D", {}},
    {2, 8, "DEVICE VIEWPORT", "DEVVP", nullptr, {}},
    {2, 9, "DEVICE VIEWPORT SPECIFICATION MODE", "DEVVPMODE", nullptr, {}},
    {2, 10, "DEVICE VIEWPORT MAPPING", "DEVVPMAP", "EEE", {"NOTFORCED FORCED", "LEFT CTR RIGHT", "BOTTOM CTR TOP"}},
    {2, 11, "LINE REPRESENTATION", "LINEREP", "XXwC", {}},
    {2, 12, "MARKER REPRESENTATION", "MARKERREP", "XXmC", {}},
    {2, 13, "TEXT REPRESENTATION", "TEXTREP", "XXERRC", {"STRING CHAR STROKE"}},
    {2, 14, "FILL REPRESENTATION", "FILLREP", "XECXX", {"HOLLOW SOLID PAT HATCH EMPTY GEOPAT INTERP"}},
    {2, 15, "EDGE REPRESENTATION", "EDGEREP", "XXeC", {}},
    {2, 16, "INTERIOR STYLE SPECIFICATION MODE", "INTSTYLEMODE", "E", {kWidthModes}},
    {2, 17, "LINE AND EDGE TYPE DEFINITION", "LINEEDGETYPEDEF", nullptr, {}},
    {2, 18, "HATCH STYLE DEFINITION", "HATCHSTYLEDEF", nullptr, {}},
    {2, 19, "GEOMETRIC PATTERN DEFINITION", "GEOPATDEF", nullptr, {}},
    {2, 20, "APPLICATION STRUCTURE DIRECTORY", "APSDIR", nullptr, {}},
    // class 3: control
    {3, 1, "VDC INTEGER PRECISION", "VDCINTEGERPREC", "I", {}},
    {3, 2, "VDC REAL PRECISION", "VDCREALPREC", "EII", {kRealForms}},
    {3, 3, "AUXILIARY COLOUR", "AUXCOLR", "C", {}},
    {3, 4, "TRANSPARENCY", "TRANSPARENCY", "E", {kOffOn}},
    {3, 5, "CLIP RECTANGLE", "CLIPRECT", "PP", {}},
    {3, 6, "CLIP INDICATOR", "CLIP", "E", {kOffOn}},
    {3, 7, "LINE CLIPPING MODE", "LINECLIPMODE", "E", {kClipModes}},
    {3, 8, "MARKER CLIPPING MODE", "MARKERCLIPMODE", "E", {kClipModes}},
    {3, 9, "EDGE CLIPPING MODE", "EDGECLIPMODE", "E", {kClipModes}},
    {3, 10, "NEW REGION", "NEWREGION", "", {}},
    {3, 11, "SAVE PRIMITIVE CONTEXT", "SAVEPRIMCONT", "N", {}},
    {3, 12, "RESTORE PRIMITIVE CONTEXT", "RESTPRIMCONT", "N", {}},
    {3, 17, "PROTECTION REGION INDICATOR", "PROTREGION", "XX", {}},
    {3, 18, "GENERALIZED TEXT PATH MODE", "GENTEXTPATHMODE", "E", {"OFF NONAXIS AXIS"}},
    {3, 19, "MITRE LIMIT", "MITRELIMIT", "R", {}},
    {3, 20, "TRANSPARENT CELL COLOUR", "TRANSPCELLCOLR", "EC", {kOffOn}},
    // class 4: graphical primitives
    {4, 1, "POLYLINE", "POLYLINE", "*P", {}},
    {4, 2, "DISJOINT POLYLINE", "DISJTLINE", "*P", {}},
    {4, 3, "POLYMARKER", "POLYMARKER", "*P", {}},
    {4, 4, "TEXT", "TEXT", "PES", {kFinal}},
    {4, 5, "RESTRICTED TEXT", "RESTRTEXT", "VVPES", {kFinal}},
    {4, 6, "APPEND TEXT", "APNDTEXT", "ES", {kFinal}},
    {4, 7, "POLYGON", "POLYGON", "*P", {}},
    {4, 8, "POLYGON SET", "POLYGONSET", "*PE", {"INVIS VIS CLOSEINVIS CLOSEVIS"}},
    {4, 9, "CELL ARRAY", "CELLARRAY", "A", {}},
    {4, 10, "GENERALIZED DRAWING PRIMITIVE", "GDP", "G", {}},
    {4, 11, "RECTANGLE", "RECT", "PP", {}},
    {4, 12, "CIRCLE", "CIRCLE", "PV", {}},
    {4, 13, "CIRCULAR ARC 3 POINT", "ARC3PT", "PPP", {}},
    {4, 14, "CIRCULAR ARC 3 POINT CLOSE", "ARC3PTCLOSE", "PPPE", {kClose}},
    {4, 15, "CIRCULAR ARC CENTRE", "ARCCTR", "PVVVVV", {}},
    {4, 16, "CIRCULAR ARC CENTRE CLOSE", "ARCCTRCLOSE", "PVVVVVE", {kClose}},
    {4, 17, "ELLIPSE", "ELLIPSE", "PPP", {}},
    {4, 18, "ELLIPTICAL ARC", "ELLIPARC", "PPPVVVV", {}},
    {4, 19, "ELLIPTICAL ARC CLOSE", "ELLIPARCCLOSE", "PPPVVVVE", {kClose}},
    {4, 20, "CIRCULAR ARC CENTRE REVERSED", "ARCCTRREV", "PVVVVV", {}},
    {4, 21, "CONNECTING EDGE", "CONNEDGE", "", {}},
    {4, 22, "HYPERBOLIC ARC", "HYPERBARC", "PPPVVVV", {}},
    {4, 23, "PARABOLIC ARC", "PARABARC", "PPP", {}},
    {4, 24, "NON-UNIFORM B-SPLINE", "NUB", nullptr, {}},
    {4, 25, "NON-UNIFORM RATIONAL B-SPLINE", "NURB", nullptr, {}},
    {4, 26, "POLYBEZIER", "POLYBEZIER", "X*P", {}},
    {4, 27, "POLYSYMBOL", "POLYSYMBOL", "X*P", {}},
    {4, 28, "BITONAL TILE", "BITONALTILE", nullptr, {}},
    {4, 29, "TILE", "TILE", nullptr, {}},
    // class 5: attributes
    {5, 1, "LINE BUNDLE INDEX", "LINEINDEX", "X", {}},
    {5, 2, "LINE TYPE", "LINETYPE", "X", {}},
    {5, 3, "LINE WIDTH", "LINEWIDTH", "w", {}},
    {5, 4, "LINE COLOUR", "LINECOLR", "C", {}},
    {5, 5, "MARKER BUNDLE INDEX", "MARKERINDEX", "X", {}},
    {5, 6, "MARKER TYPE", "MARKERTYPE", "X", {}},
    {5, 7, "MARKER SIZE", "MARKERSIZE", "m", {}},
    {5, 8, "MARKER COLOUR", "MARKERCOLR", "C", {}},
    {5, 9, "TEXT BUNDLE INDEX", "TEXTINDEX", "X", {}},
    {5, 10, "TEXT FONT INDEX", "TEXTFONTINDEX", "X", {}},
    {5, 11, "TEXT PRECISION", "TEXTPREC", "E", {"STRING CHAR STROKE"}},
    {5, 12, "CHARACTER EXPANSION FACTOR", "CHAREXPAN", "R", {}},
    {5, 13, "CHARACTER SPACING", "CHARSPACE", "R", {}},
    {5, 14, "TEXT COLOUR", "TEXTCOLR", "C", {}},
    {5, 15, "CHARACTER HEIGHT", "CHARHEIGHT", "V", {}},
    {5, 16, "CHARACTER ORIENTATION", "CHARORI", "VVVV", {}},
    {5, 17, "TEXT PATH", "TEXTPATH", "E", {"RIGHT LEFT UP DOWN"}},
    {5,
     18,
     "TEXT ALIGNMENT",
     "TEXTALIGN",
     "EERR",
     {"NORMHORIZ LEFT CTR RIGHT CONTHORIZ", "NORMVERT TOP CAP HALF BASE BOTTOM CONTVERT"}},
    {5, 19, "CHARACTER SET INDEX", "CHARSETINDEX", "X", {}},
    {5, 20, "ALTERNATE CHARACTER SET INDEX", "ALTCHARSETINDEX", "X", {}},
    {5, 21, "FILL BUNDLE INDEX", "FILLINDEX", "X", {}},
    {5, 22, "INTERIOR STYLE", "INTSTYLE", "E", {"HOLLOW SOLID PAT HATCH EMPTY GEOPAT INTERP"}},
    {5, 23, "FILL COLOUR", "FILLCOLR", "C", {}},
    {5, 24, "HATCH INDEX", "HATCHINDEX", "X", {}},
    {5, 25, "PATTERN INDEX", "PATINDEX", "X", {}},
    {5, 26, "EDGE BUNDLE INDEX", "EDGEINDEX", "X", {}},
    {5, 27, "EDGE TYPE", "EDGETYPE", "X", {}},
    {5, 28, "EDGE WIDTH", "EDGEWIDTH", "e", {}},
    {5, 29, "EDGE COLOUR", "EDGECOLR", "C", {}},
    {5, 30, "EDGE VISIBILITY", "EDGEVIS", "E", {kOffOn}},
    {5, 31, "FILL REFERENCE POINT", "FILLREFPT", "P", {}},
    {5, 32, "PATTERN TABLE", "PATTABLE", nullptr, {}},
    {5, 33, "PATTERN SIZE", "PATSIZE", "VVVV", {}},
    {5, 34, "COLOUR TABLE", "COLRTABLE", "K*D", {}},
    {5, 35, "ASPECT SOURCE FLAGS", "ASF", "*EE", {}},
    {5, 36, "PICK IDENTIFIER", "PICKID", "N", {}},
    {5, 37, "LINE CAP", "LINECAP", "XX", {}},
    {5, 38, "LINE JOIN", "LINEJOIN", "X", {}},
    {5, 39, "LINE TYPE CONTINUATION", "LINETYPECONT", "X", {}},
    {5, 40, "LINE TYPE INITIAL OFFSET", "LINETYPEINITOFFSET", "R", {}},
    {5, 41, "TEXT SCORE TYPE", "TEXTSCORETYPE", nullptr, {}},
    {5, 42, "RESTRICTED TEXT TYPE", "RESTRTEXTTYPE", "X", {}},
    {5, 43, "INTERPOLATED INTERIOR", "INTERPINT", nullptr, {}},
    {5, 44, "EDGE CAP", "EDGECAP", "XX", {}},
    {5, 45, "EDGE JOIN", "EDGEJOIN", "X", {}},
    {5, 46, "EDGE TYPE CONTINUATION", "EDGETYPECONT", "X", {}},
    {5, 47, "EDGE TYPE INITIAL OFFSET", "EDGETYPEINITOFFSET", "R", {}},
    {5, 48, "SYMBOL LIBRARY INDEX", "SYMBOLLIBINDEX", "X", {}},
    {5, 49, "SYMBOL COLOUR", "SYMBOLCOLR", "C", {}},
    {5, 50, "SYMBOL SIZE", "SYMBOLSIZE", nullptr, {}},
    {5, 51, "SYMBOL ORIENTATION", "SYMBOLORI", "VVVV", {}},
    // class 6: escape
    {6, 1, "ESCAPE", "ESCAPE", "IS", {}},
    // class 7: external
    {7, 1, "MESSAGE", "MESSAGE", "ES", {"NOACTION ACTION"}},
    {7, 2, "APPLICATION DATA", "APPLDATA", "Y", {}},
    // class 8: segment control
    {8, 1, "COPY SEGMENT", "COPYSEG", nullptr, {}},
    {8, 2, "INHERITANCE FILTER", "INHFILTER", nullptr, {}},
    {8, 3, "CLIP INHERITANCE", "CLIPINH", "E", {"STATELIST INTERSECTION"}},
    {8, 4, "SEGMENT TRANSFORMATION", "SEGTRAN", nullptr, {}},
    {8, 5, "SEGMENT HIGHLIGHTING", "SEGHIGHL", "NE", {"NORMAL HIGHL"}},
    {8, 6, "SEGMENT DISPLAY PRIORITY", "SEGDISPPRI", "NI", {}},
    {8, 7, "SEGMENT PICK PRIORITY", "SEGPICKPRI", "NI", {}},
    // class 9: application structure
    {9, 1, "APPLICATION STRUCTURE ATTRIBUTE", "APSATTR", nullptr, {}},
};
static_assert(std::size(kElements) == 172, "every element of classes 0 to 9 once");

using ElementIndex = std::array<std::array<const ElementInfo*, 128>, 16>;

ElementIndex buildIndex() {
    ElementIndex index{};
    for (const ElementInfo& info : kElements) index[info.elementClass][info.id] = &info;
    return index;
}

}  // namespace

const ElementInfo* findElement(int elementClass, int id) {
    static const ElementIndex index = buildIndex();
    if (elementClass < 0 || elementClass > 15 || id < 0 || id > 127) return nullptr;
    return index[elementClass][id];
}

std::string elementName(int elementClass, int id) {
    const ElementInfo* info = findElement(elementClass, id);
    if (info != nullptr) return info->name;
    return "element " + std::to_string(elementClass) + "/" + std::to_string(id);
}

}  // namespace cgmread
