// The elements of the binary encoding, classes 0 to 9, by their standard
// names: the one place where an element's class and id are written as
// numbers. The writer, the reader, the renderer and the tests name elements
// through these constants only.
#pragma once

#include <cstddef>

namespace cgmformat {

// An element's class (0..15) and id (0..127), the two fields that head it.
struct ElementCode {
    // Both fields are plain ints, so their order matters: {5, 4} is LINE COLOUR, and swapping the
    // fields would turn it into {4, 5}, RESTRICTED TEXT, with no complaint from the compiler. A
    // value-initialised ElementCode{} is {0, 0}, which equals kNoOp, so it cannot serve as "no
    // element".
    int elementClass;
    // Unique only within its class: id 1 is METAFILE VERSION in class 1 and POLYLINE in class 4,
    // so the two fields must be compared together. In the 16-bit header word the class takes the
    // top four bits, the id the next seven and the parameter length the last five; POLYLINE, {4,
    // 1}, gives 0x4020 before the length is added.
    int id;
    // Compares both fields, and standardName depends on it. There is no ordering, hash or
    // conversion to an integer, so a code cannot be a switch condition or a std::map key by
    // itself; switch on elementClass and then on id instead.
    friend constexpr bool operator==(ElementCode, ElementCode) = default;
};

// The element classes.
inline constexpr int kDelimiterClass = 0;
// The constants in namespace element repeat the class as a literal rather than use these names, so
// a number changed here must be changed there as well.
inline constexpr int kMetafileDescriptorClass = 1;
// These elements stand between BEGIN PICTURE and BEGIN PICTURE BODY and settle how the body is to
// be read.
inline constexpr int kPictureDescriptorClass = 2;
inline constexpr int kControlClass = 3;
inline constexpr int kPrimitiveClass = 4;
// Attributes are modal: a value set by one of these holds for the primitives that follow until it
// is set again, so their order relative to class 4 elements matters.
inline constexpr int kAttributeClass = 5;
inline constexpr int kEscapeClass = 6;
inline constexpr int kExternalClass = 7;
// The elements that open and close a segment are delimiters, {0, 6} and {0, 7}; a test for this
// class alone does not see them.
inline constexpr int kSegmentClass = 8;
// Holds the attribute element alone. The begin, body and end of an application structure are class
// 0, ids 21 to 23, and the directory of structures is {2, 20}.
inline constexpr int kApplicationStructureClass = 9;

namespace element {

// class 0: delimiter
inline constexpr ElementCode kNoOp{0, 0};
// Opens the file's outermost bracket, closed by END METAFILE; the class 1 descriptors come after
// it and before the first picture.
inline constexpr ElementCode kBeginMetafile{0, 1};
inline constexpr ElementCode kEndMetafile{0, 2};
inline constexpr ElementCode kBeginPicture{0, 3};
// Divides a picture in two: picture descriptors come before it, and control, primitive and
// attribute elements after it, up to END PICTURE.
inline constexpr ElementCode kBeginPictureBody{0, 4};
inline constexpr ElementCode kEndPicture{0, 5};
inline constexpr ElementCode kBeginSegment{0, 6};
inline constexpr ElementCode kEndSegment{0, 7};
inline constexpr ElementCode kBeginFigure{0, 8};
inline constexpr ElementCode kEndFigure{0, 9};
// The ids jump from 9 to 13. Codes {0, 10} to {0, 12} have no constant and no row in the table, so
// standardName gives null for them.
inline constexpr ElementCode kBeginProtectionRegion{0, 13};
inline constexpr ElementCode kEndProtectionRegion{0, 14};
inline constexpr ElementCode kBeginCompoundLine{0, 15};
inline constexpr ElementCode kEndCompoundLine{0, 16};
inline constexpr ElementCode kBeginCompoundTextPath{0, 17};
inline constexpr ElementCode kEndCompoundTextPath{0, 18};
// The tiles themselves are primitives, {4, 28} and {4, 29}, and stand between this element and its
// end.
inline constexpr ElementCode kBeginTileArray{0, 19};
inline constexpr ElementCode kEndTileArray{0, 20};
// A structure opens in two steps: this element names it, its {9, 1} attributes follow, and only
// then does the body element start the content. An attribute written after the body element would
// be out of place.
inline constexpr ElementCode kBeginApplicationStructure{0, 21};
inline constexpr ElementCode kBeginApplicationStructureBody{0, 22};
// Carries no identifier, so it closes the innermost open structure; begins and ends must therefore
// nest strictly.
inline constexpr ElementCode kEndApplicationStructure{0, 23};

// class 1: metafile descriptor
inline constexpr ElementCode kMetafileVersion{1, 1};
inline constexpr ElementCode kMetafileDescription{1, 2};
// Chooses integer or real coordinates for the whole metafile, and with that which of the two VDC
// precisions, {3, 1} or {3, 2}, governs how points are stored.
inline constexpr ElementCode kVdcType{1, 3};
// The precision elements change the width of the parameters that come after them, so they must be
// applied in stream order; a precision missed or applied late makes the following data decode
// wrongly.
inline constexpr ElementCode kIntegerPrecision{1, 4};
inline constexpr ElementCode kRealPrecision{1, 5};
inline constexpr ElementCode kIndexPrecision{1, 6};
// Applies to direct colour components, while COLOUR INDEX PRECISION, {1, 8}, applies to indexes
// into the colour table; COLOUR SELECTION MODE, {2, 2}, says which kind a colour parameter is.
inline constexpr ElementCode kColourPrecision{1, 7};
inline constexpr ElementCode kColourIndexPrecision{1, 8};
inline constexpr ElementCode kMaximumColourIndex{1, 9};
inline constexpr ElementCode kColourValueExtent{1, 10};
// Its parameters are themselves element codes, written as pairs of class and id.
inline constexpr ElementCode kMetafileElementList{1, 11};
// Its parameter data is a run of complete elements, each with its own header, and these set the
// defaults that every picture starts from.
inline constexpr ElementCode kMetafileDefaultsReplacement{1, 12};
// TEXT FONT INDEX, {5, 10}, refers to this list by position, counted from 1, so reordering the
// list changes the font of text already written.
inline constexpr ElementCode kFontList{1, 13};
// CHARACTER SET INDEX, {5, 19}, and its alternate, {5, 20}, select from this list, also counting
// from 1.
inline constexpr ElementCode kCharacterSetList{1, 14};
inline constexpr ElementCode kCharacterCodingAnnouncer{1, 15};
inline constexpr ElementCode kNamePrecision{1, 16};
inline constexpr ElementCode kMaximumVdcExtent{1, 17};
inline constexpr ElementCode kSegmentPriorityExtent{1, 18};
inline constexpr ElementCode kColourModel{1, 19};
inline constexpr ElementCode kColourCalibration{1, 20};
inline constexpr ElementCode kFontProperties{1, 21};
inline constexpr ElementCode kGlyphMapping{1, 22};
inline constexpr ElementCode kSymbolLibraryList{1, 23};
inline constexpr ElementCode kPictureDirectory{1, 24};

// class 2: picture descriptor
inline constexpr ElementCode kScalingMode{2, 1};
// Decides whether colour parameters such as those of LINE COLOUR and FILL COLOUR hold a table
// index or direct components, so it must be known before any of them is decoded.
inline constexpr ElementCode kColourSelectionMode{2, 2};
// Also decides the data type of LINE WIDTH, {5, 3}: a width in coordinate units is stored as a VDC
// value, a scaled one as a real. The marker size and edge width modes do the same for {5, 7} and
// {5, 28}.
inline constexpr ElementCode kLineWidthSpecificationMode{2, 3};
inline constexpr ElementCode kMarkerSizeSpecificationMode{2, 4};
inline constexpr ElementCode kEdgeWidthSpecificationMode{2, 5};
// Given by two corners, whose order also sets the directions of the axes: a first corner above the
// second makes y grow downwards.
inline constexpr ElementCode kVdcExtent{2, 6};
// Always direct colour, even in a picture whose selection mode is indexed.
inline constexpr ElementCode kBackgroundColour{2, 7};
inline constexpr ElementCode kDeviceViewport{2, 8};
inline constexpr ElementCode kDeviceViewportSpecificationMode{2, 9};
inline constexpr ElementCode kDeviceViewportMapping{2, 10};
// The representation elements define bundles, which the bundle index attributes then select: {5,
// 1} for lines, {5, 5} for markers, {5, 9} for text, {5, 21} for fills and {5, 26} for edges.
inline constexpr ElementCode kLineRepresentation{2, 11};
inline constexpr ElementCode kMarkerRepresentation{2, 12};
inline constexpr ElementCode kTextRepresentation{2, 13};
inline constexpr ElementCode kFillRepresentation{2, 14};
inline constexpr ElementCode kEdgeRepresentation{2, 15};
inline constexpr ElementCode kInteriorStyleSpecificationMode{2, 16};
inline constexpr ElementCode kLineAndEdgeTypeDefinition{2, 17};
inline constexpr ElementCode kHatchStyleDefinition{2, 18};
inline constexpr ElementCode kGeometricPatternDefinition{2, 19};
inline constexpr ElementCode kApplicationStructureDirectory{2, 20};

// class 3: control
inline constexpr ElementCode kVdcIntegerPrecision{3, 1};
// Governs coordinates and other VDC values only; the remaining real parameters follow REAL
// PRECISION, {1, 5}. The same split holds between {3, 1} and INTEGER PRECISION, {1, 4}.
inline constexpr ElementCode kVdcRealPrecision{3, 2};
inline constexpr ElementCode kAuxiliaryColour{3, 3};
inline constexpr ElementCode kTransparency{3, 4};
inline constexpr ElementCode kClipRectangle{3, 5};
// Switches clipping to the CLIP RECTANGLE on or off; the rectangle is kept while clipping is off.
inline constexpr ElementCode kClipIndicator{3, 6};
inline constexpr ElementCode kLineClippingMode{3, 7};
inline constexpr ElementCode kMarkerClippingMode{3, 8};
inline constexpr ElementCode kEdgeClippingMode{3, 9};
inline constexpr ElementCode kNewRegion{3, 10};
inline constexpr ElementCode kSavePrimitiveContext{3, 11};
inline constexpr ElementCode kRestorePrimitiveContext{3, 12};
// The ids jump from 12 to 17, so {3, 13} to {3, 16} have neither a constant nor a table row.
inline constexpr ElementCode kProtectionRegionIndicator{3, 17};
inline constexpr ElementCode kGeneralizedTextPathMode{3, 18};
// A control element, although it works together with the joins set by class 5, {5, 38} and {5,
// 45}.
inline constexpr ElementCode kMitreLimit{3, 19};
inline constexpr ElementCode kTransparentCellColour{3, 20};

// class 4: graphical primitives
inline constexpr ElementCode kPolyline{4, 1};
// Takes its points in pairs, each a separate segment: four points draw two lines, where POLYLINE
// would draw three.
inline constexpr ElementCode kDisjointPolyline{4, 2};
inline constexpr ElementCode kPolymarker{4, 3};
inline constexpr ElementCode kText{4, 4};
inline constexpr ElementCode kRestrictedText{4, 5};
inline constexpr ElementCode kAppendText{4, 6};
inline constexpr ElementCode kPolygon{4, 7};
inline constexpr ElementCode kPolygonSet{4, 8};
inline constexpr ElementCode kCellArray{4, 9};
inline constexpr ElementCode kGeneralizedDrawingPrimitive{4, 10};
inline constexpr ElementCode kRectangle{4, 11};
inline constexpr ElementCode kCircle{4, 12};
inline constexpr ElementCode kCircularArc3Point{4, 13};
// The "close" forms bound an area and so take fill and edge attributes, while the open arcs take
// line attributes.
inline constexpr ElementCode kCircularArc3PointClose{4, 14};
inline constexpr ElementCode kCircularArcCentre{4, 15};
inline constexpr ElementCode kCircularArcCentreClose{4, 16};
inline constexpr ElementCode kEllipse{4, 17};
inline constexpr ElementCode kEllipticalArc{4, 18};
inline constexpr ElementCode kEllipticalArcClose{4, 19};
inline constexpr ElementCode kCircularArcCentreReversed{4, 20};
inline constexpr ElementCode kConnectingEdge{4, 21};
inline constexpr ElementCode kHyperbolicArc{4, 22};
inline constexpr ElementCode kParabolicArc{4, 23};
inline constexpr ElementCode kNonUniformBSpline{4, 24};
inline constexpr ElementCode kNonUniformRationalBSpline{4, 25};
inline constexpr ElementCode kPolybezier{4, 26};
inline constexpr ElementCode kPolysymbol{4, 27};
inline constexpr ElementCode kBitonalTile{4, 28};
inline constexpr ElementCode kTile{4, 29};

// class 5: attributes
inline constexpr ElementCode kLineBundleIndex{5, 1};
inline constexpr ElementCode kLineType{5, 2};
inline constexpr ElementCode kLineWidth{5, 3};
inline constexpr ElementCode kLineColour{5, 4};
inline constexpr ElementCode kMarkerBundleIndex{5, 5};
inline constexpr ElementCode kMarkerType{5, 6};
inline constexpr ElementCode kMarkerSize{5, 7};
inline constexpr ElementCode kMarkerColour{5, 8};
inline constexpr ElementCode kTextBundleIndex{5, 9};
inline constexpr ElementCode kTextFontIndex{5, 10};
// Not a number format like the precisions of class 1: it says how faithfully text must follow the
// other text attributes.
inline constexpr ElementCode kTextPrecision{5, 11};
inline constexpr ElementCode kCharacterExpansionFactor{5, 12};
inline constexpr ElementCode kCharacterSpacing{5, 13};
inline constexpr ElementCode kTextColour{5, 14};
inline constexpr ElementCode kCharacterHeight{5, 15};
inline constexpr ElementCode kCharacterOrientation{5, 16};
inline constexpr ElementCode kTextPath{5, 17};
inline constexpr ElementCode kTextAlignment{5, 18};
inline constexpr ElementCode kCharacterSetIndex{5, 19};
inline constexpr ElementCode kAlternateCharacterSetIndex{5, 20};
inline constexpr ElementCode kFillBundleIndex{5, 21};
inline constexpr ElementCode kInteriorStyle{5, 22};
inline constexpr ElementCode kFillColour{5, 23};
inline constexpr ElementCode kHatchIndex{5, 24};
inline constexpr ElementCode kPatternIndex{5, 25};
inline constexpr ElementCode kEdgeBundleIndex{5, 26};
inline constexpr ElementCode kEdgeType{5, 27};
inline constexpr ElementCode kEdgeWidth{5, 28};
inline constexpr ElementCode kEdgeColour{5, 29};
inline constexpr ElementCode kEdgeVisibility{5, 30};
inline constexpr ElementCode kFillReferencePoint{5, 31};
inline constexpr ElementCode kPatternTable{5, 32};
inline constexpr ElementCode kPatternSize{5, 33};
inline constexpr ElementCode kColourTable{5, 34};
inline constexpr ElementCode kAspectSourceFlags{5, 35};
inline constexpr ElementCode kPickIdentifier{5, 36};
inline constexpr ElementCode kLineCap{5, 37};
inline constexpr ElementCode kLineJoin{5, 38};
inline constexpr ElementCode kLineTypeContinuation{5, 39};
inline constexpr ElementCode kLineTypeInitialOffset{5, 40};
inline constexpr ElementCode kTextScoreType{5, 41};
inline constexpr ElementCode kRestrictedTextType{5, 42};
inline constexpr ElementCode kInterpolatedInterior{5, 43};
inline constexpr ElementCode kEdgeCap{5, 44};
inline constexpr ElementCode kEdgeJoin{5, 45};
inline constexpr ElementCode kEdgeTypeContinuation{5, 46};
inline constexpr ElementCode kEdgeTypeInitialOffset{5, 47};
inline constexpr ElementCode kSymbolLibraryIndex{5, 48};
inline constexpr ElementCode kSymbolColour{5, 49};
inline constexpr ElementCode kSymbolSize{5, 50};
inline constexpr ElementCode kSymbolOrientation{5, 51};

// class 6: escape
inline constexpr ElementCode kEscape{6, 1};

// class 7: external
inline constexpr ElementCode kMessage{7, 1};
// Carries data for applications and has no effect on the drawing.
inline constexpr ElementCode kApplicationData{7, 2};

// class 8: segment control
inline constexpr ElementCode kCopySegment{8, 1};
inline constexpr ElementCode kInheritanceFilter{8, 2};
inline constexpr ElementCode kClipInheritance{8, 3};
inline constexpr ElementCode kSegmentTransformation{8, 4};
inline constexpr ElementCode kSegmentHighlighting{8, 5};
inline constexpr ElementCode kSegmentDisplayPriority{8, 6};
inline constexpr ElementCode kSegmentPickPriority{8, 7};

// class 9: application structure
inline constexpr ElementCode kApplicationStructureAttribute{9, 1};

}  // namespace element

// Every element above with its standard name, in class and id order.
struct NamedElement {
    // Filled from the constants above, so that a code's numbers are not typed a second time here.
    ElementCode code;
    // Points at a string literal, so it lives as long as the program and must not be freed.
    // Compare the characters, not the pointer.
    const char* name;
};

// A new constant needs a row here too, or standardName does not know it. The lookup itself works
// in any row order.
inline constexpr NamedElement kStandardElements[] = {
    {element::kNoOp, "NO-OP"},
    {element::kBeginMetafile, "BEGIN METAFILE"},
    {element::kEndMetafile, "END METAFILE"},
    {element::kBeginPicture, "BEGIN PICTURE"},
    {element::kBeginPictureBody, "BEGIN PICTURE BODY"},
    {element::kEndPicture, "END PICTURE"},
    {element::kBeginSegment, "BEGIN SEGMENT"},
    {element::kEndSegment, "END SEGMENT"},
    {element::kBeginFigure, "BEGIN FIGURE"},
    {element::kEndFigure, "END FIGURE"},
    {element::kBeginProtectionRegion, "BEGIN PROTECTION REGION"},
    {element::kEndProtectionRegion, "END PROTECTION REGION"},
    {element::kBeginCompoundLine, "BEGIN COMPOUND LINE"},
    {element::kEndCompoundLine, "END COMPOUND LINE"},
    {element::kBeginCompoundTextPath, "BEGIN COMPOUND TEXT PATH"},
    {element::kEndCompoundTextPath, "END COMPOUND TEXT PATH"},
    {element::kBeginTileArray, "BEGIN TILE ARRAY"},
    {element::kEndTileArray, "END TILE ARRAY"},
    {element::kBeginApplicationStructure, "BEGIN APPLICATION STRUCTURE"},
    {element::kBeginApplicationStructureBody, "BEGIN APPLICATION STRUCTURE BODY"},
    {element::kEndApplicationStructure, "END APPLICATION STRUCTURE"},
    {element::kMetafileVersion, "METAFILE VERSION"},
    {element::kMetafileDescription, "METAFILE DESCRIPTION"},
    {element::kVdcType, "VDC TYPE"},
    {element::kIntegerPrecision, "INTEGER PRECISION"},
    {element::kRealPrecision, "REAL PRECISION"},
    {element::kIndexPrecision, "INDEX PRECISION"},
    {element::kColourPrecision, "COLOUR PRECISION"},
    {element::kColourIndexPrecision, "COLOUR INDEX PRECISION"},
    {element::kMaximumColourIndex, "MAXIMUM COLOUR INDEX"},
    {element::kColourValueExtent, "COLOUR VALUE EXTENT"},
    {element::kMetafileElementList, "METAFILE ELEMENT LIST"},
    {element::kMetafileDefaultsReplacement, "METAFILE DEFAULTS REPLACEMENT"},
    {element::kFontList, "FONT LIST"},
    {element::kCharacterSetList, "CHARACTER SET LIST"},
    {element::kCharacterCodingAnnouncer, "CHARACTER CODING ANNOUNCER"},
    {element::kNamePrecision, "NAME PRECISION"},
    {element::kMaximumVdcExtent, "MAXIMUM VDC EXTENT"},
    {element::kSegmentPriorityExtent, "SEGMENT PRIORITY EXTENT"},
    {element::kColourModel, "COLOUR MODEL"},
    {element::kColourCalibration, "COLOUR CALIBRATION"},
    {element::kFontProperties, "FONT PROPERTIES"},
    {element::kGlyphMapping, "GLYPH MAPPING"},
    {element::kSymbolLibraryList, "SYMBOL LIBRARY LIST"},
    {element::kPictureDirectory, "PICTURE DIRECTORY"},
    {element::kScalingMode, "SCALING MODE"},
    {element::kColourSelectionMode, "COLOUR SELECTION MODE"},
    {element::kLineWidthSpecificationMode, "LINE WIDTH SPECIFICATION MODE"},
    {element::kMarkerSizeSpecificationMode, "MARKER SIZE SPECIFICATION MODE"},
    {element::kEdgeWidthSpecificationMode, "EDGE WIDTH SPECIFICATION MODE"},
    {element::kVdcExtent, "VDC EXTENT"},
    {element::kBackgroundColour, "BACKGROUND COLOUR"},
    {element::kDeviceViewport, "DEVICE VIEWPORT"},
    {element::kDeviceViewportSpecificationMode, "DEVICE VIEWPORT SPECIFICATION MODE"},
    {element::kDeviceViewportMapping, "DEVICE VIEWPORT MAPPING"},
    {element::kLineRepresentation, "LINE REPRESENTATION"},
    {element::kMarkerRepresentation, "MARKER REPRESENTATION"},
    {element::kTextRepresentation, "TEXT REPRESENTATION"},
    {element::kFillRepresentation, "FILL REPRESENTATION"},
    {element::kEdgeRepresentation, "EDGE REPRESENTATION"},
    {element::kInteriorStyleSpecificationMode, "INTERIOR STYLE SPECIFICATION MODE"},
    {element::kLineAndEdgeTypeDefinition, "LINE AND EDGE TYPE DEFINITION"},
    {element::kHatchStyleDefinition, "HATCH STYLE DEFINITION"},
    {element::kGeometricPatternDefinition, "GEOMETRIC PATTERN DEFINITION"},
    {element::kApplicationStructureDirectory, "APPLICATION STRUCTURE DIRECTORY"},
    {element::kVdcIntegerPrecision, "VDC INTEGER PRECISION"},
    {element::kVdcRealPrecision, "VDC REAL PRECISION"},
    {element::kAuxiliaryColour, "AUXILIARY COLOUR"},
    {element::kTransparency, "TRANSPARENCY"},
    {element::kClipRectangle, "CLIP RECTANGLE"},
    {element::kClipIndicator, "CLIP INDICATOR"},
    {element::kLineClippingMode, "LINE CLIPPING MODE"},
    {element::kMarkerClippingMode, "MARKER CLIPPING MODE"},
    {element::kEdgeClippingMode, "EDGE CLIPPING MODE"},
    {element::kNewRegion, "NEW REGION"},
    {element::kSavePrimitiveContext, "SAVE PRIMITIVE CONTEXT"},
    {element::kRestorePrimitiveContext, "RESTORE PRIMITIVE CONTEXT"},
    {element::kProtectionRegionIndicator, "PROTECTION REGION INDICATOR"},
    {element::kGeneralizedTextPathMode, "GENERALIZED TEXT PATH MODE"},
    {element::kMitreLimit, "MITRE LIMIT"},
    {element::kTransparentCellColour, "TRANSPARENT CELL COLOUR"},
    {element::kPolyline, "POLYLINE"},
    {element::kDisjointPolyline, "DISJOINT POLYLINE"},
    {element::kPolymarker, "POLYMARKER"},
    {element::kText, "TEXT"},
    {element::kRestrictedText, "RESTRICTED TEXT"},
    {element::kAppendText, "APPEND TEXT"},
    {element::kPolygon, "POLYGON"},
    {element::kPolygonSet, "POLYGON SET"},
    {element::kCellArray, "CELL ARRAY"},
    {element::kGeneralizedDrawingPrimitive, "GENERALIZED DRAWING PRIMITIVE"},
    {element::kRectangle, "RECTANGLE"},
    {element::kCircle, "CIRCLE"},
    {element::kCircularArc3Point, "CIRCULAR ARC 3 POINT"},
    {element::kCircularArc3PointClose, "CIRCULAR ARC 3 POINT CLOSE"},
    {element::kCircularArcCentre, "CIRCULAR ARC CENTRE"},
    {element::kCircularArcCentreClose, "CIRCULAR ARC CENTRE CLOSE"},
    {element::kEllipse, "ELLIPSE"},
    {element::kEllipticalArc, "ELLIPTICAL ARC"},
    {element::kEllipticalArcClose, "ELLIPTICAL ARC CLOSE"},
    {element::kCircularArcCentreReversed, "CIRCULAR ARC CENTRE REVERSED"},
    {element::kConnectingEdge, "CONNECTING EDGE"},
    {element::kHyperbolicArc, "HYPERBOLIC ARC"},
    {element::kParabolicArc, "PARABOLIC ARC"},
    {element::kNonUniformBSpline, "NON-UNIFORM B-SPLINE"},
    {element::kNonUniformRationalBSpline, "NON-UNIFORM RATIONAL B-SPLINE"},
    {element::kPolybezier, "POLYBEZIER"},
    {element::kPolysymbol, "POLYSYMBOL"},
    {element::kBitonalTile, "BITONAL TILE"},
    {element::kTile, "TILE"},
    {element::kLineBundleIndex, "LINE BUNDLE INDEX"},
    {element::kLineType, "LINE TYPE"},
    {element::kLineWidth, "LINE WIDTH"},
    {element::kLineColour, "LINE COLOUR"},
    {element::kMarkerBundleIndex, "MARKER BUNDLE INDEX"},
    {element::kMarkerType, "MARKER TYPE"},
    {element::kMarkerSize, "MARKER SIZE"},
    {element::kMarkerColour, "MARKER COLOUR"},
    {element::kTextBundleIndex, "TEXT BUNDLE INDEX"},
    {element::kTextFontIndex, "TEXT FONT INDEX"},
    {element::kTextPrecision, "TEXT PRECISION"},
    {element::kCharacterExpansionFactor, "CHARACTER EXPANSION FACTOR"},
    {element::kCharacterSpacing, "CHARACTER SPACING"},
    {element::kTextColour, "TEXT COLOUR"},
    {element::kCharacterHeight, "CHARACTER HEIGHT"},
    {element::kCharacterOrientation, "CHARACTER ORIENTATION"},
    {element::kTextPath, "TEXT PATH"},
    {element::kTextAlignment, "TEXT ALIGNMENT"},
    {element::kCharacterSetIndex, "CHARACTER SET INDEX"},
    {element::kAlternateCharacterSetIndex, "ALTERNATE CHARACTER SET INDEX"},
    {element::kFillBundleIndex, "FILL BUNDLE INDEX"},
    {element::kInteriorStyle, "INTERIOR STYLE"},
    {element::kFillColour, "FILL COLOUR"},
    {element::kHatchIndex, "HATCH INDEX"},
    {element::kPatternIndex, "PATTERN INDEX"},
    {element::kEdgeBundleIndex, "EDGE BUNDLE INDEX"},
    {element::kEdgeType, "EDGE TYPE"},
    {element::kEdgeWidth, "EDGE WIDTH"},
    {element::kEdgeColour, "EDGE COLOUR"},
    {element::kEdgeVisibility, "EDGE VISIBILITY"},
    {element::kFillReferencePoint, "FILL REFERENCE POINT"},
    {element::kPatternTable, "PATTERN TABLE"},
    {element::kPatternSize, "PATTERN SIZE"},
    {element::kColourTable, "COLOUR TABLE"},
    {element::kAspectSourceFlags, "ASPECT SOURCE FLAGS"},
    {element::kPickIdentifier, "PICK IDENTIFIER"},
    {element::kLineCap, "LINE CAP"},
    {element::kLineJoin, "LINE JOIN"},
    {element::kLineTypeContinuation, "LINE TYPE CONTINUATION"},
    {element::kLineTypeInitialOffset, "LINE TYPE INITIAL OFFSET"},
    {element::kTextScoreType, "TEXT SCORE TYPE"},
    {element::kRestrictedTextType, "RESTRICTED TEXT TYPE"},
    {element::kInterpolatedInterior, "INTERPOLATED INTERIOR"},
    {element::kEdgeCap, "EDGE CAP"},
    {element::kEdgeJoin, "EDGE JOIN"},
    {element::kEdgeTypeContinuation, "EDGE TYPE CONTINUATION"},
    {element::kEdgeTypeInitialOffset, "EDGE TYPE INITIAL OFFSET"},
    {element::kSymbolLibraryIndex, "SYMBOL LIBRARY INDEX"},
    {element::kSymbolColour, "SYMBOL COLOUR"},
    {element::kSymbolSize, "SYMBOL SIZE"},
    {element::kSymbolOrientation, "SYMBOL ORIENTATION"},
    {element::kEscape, "ESCAPE"},
    {element::kMessage, "MESSAGE"},
    {element::kApplicationData, "APPLICATION DATA"},
    {element::kCopySegment, "COPY SEGMENT"},
    {element::kInheritanceFilter, "INHERITANCE FILTER"},
    {element::kClipInheritance, "CLIP INHERITANCE"},
    {element::kSegmentTransformation, "SEGMENT TRANSFORMATION"},
    {element::kSegmentHighlighting, "SEGMENT HIGHLIGHTING"},
    {element::kSegmentDisplayPriority, "SEGMENT DISPLAY PRIORITY"},
    {element::kSegmentPickPriority, "SEGMENT PICK PRIORITY"},
    {element::kApplicationStructureAttribute, "APPLICATION STRUCTURE ATTRIBUTE"},
};
// By class, from 0 to 9: 21 + 24 + 20 + 16 + 29 + 51 + 1 + 2 + 7 + 1 = 172. Change it together
// with the table.
inline constexpr size_t kStandardElementCount = 172;
// Stops the build when a row is added or dropped without the count. It compares the number of rows
// only; their order, names and uniqueness are left to whoever edits the table.
static_assert(sizeof(kStandardElements) / sizeof(kStandardElements[0]) == kStandardElementCount);

// The standard name of an element above, or null for any other code.
constexpr const char* standardName(ElementCode code) {
    // A linear search, usable in constant expressions. For {4, 1} it passes the 81 rows of classes
    // 0 to 3 and stops at the 82nd, "POLYLINE".
    for (const NamedElement& named : kStandardElements) {
        if (named.code == code) return named.name;
    }
    // Reached for the gaps in the numbering, such as {0, 10}, for classes above 9 and for
    // out-of-range values. Callers must test for null before they print the result or build a
    // string from it.
    return nullptr;
}

}  // namespace cgmformat
