// The element handlers, one function per element, grouped by the source
// that holds them. The element table (element_table.cpp) names which
// element each one handles.
#pragma once

#include "reader/decoder.h"

namespace cgmrender {

// Each function here carries out one kind of metafile element, and they share one signature so
// that a table of ElementHandler pointers can hold them. Interpreter::handle finds the entry for
// an element and applies its scope, and for primitives the body, visibility and budget checks,
// before it makes the call. The figure and tile array delimiters take another way: handleDelimiter
// calls them directly while a picture body is being drawn. What one handler leaves for a later one
// is kept in the Interpreter passed in, so results depend on the order of the elements.
class Interpreter;
using cgmread::Element;

// descriptor_elements.cpp: metafile and picture descriptor, control.
void setColourValueExtent(Interpreter& interpreter, const Element& element);
void setFontList(Interpreter& interpreter, const Element& element);
void setColourModel(Interpreter& interpreter, const Element& element);
// While the embedded elements are handed out, state() and colourTable() give the picture defaults,
// so the setters below need no case of their own for a defaults replacement.
void replaceDefaults(Interpreter& interpreter, const Element& element);
// beginBody reads the background once, as the body begins, and resolves an index through the
// colour table of that moment.
void setBackgroundColour(Interpreter& interpreter, const Element& element);
// A rectangle set before the body needs no drawing context: beginBody calls applyClip, which reads
// the rectangle and the indicator from the state together.
void setClipRectangle(Interpreter& interpreter, const Element& element);
void setClipIndicator(Interpreter& interpreter, const Element& element);

// attribute_elements.cpp: line, marker, fill, edge and text attributes, and
// the colour table.
void setLineType(Interpreter& interpreter, const Element& element);
void setLineWidth(Interpreter& interpreter, const Element& element);
void setLineColour(Interpreter& interpreter, const Element& element);
void setLineCap(Interpreter& interpreter, const Element& element);
void setLineJoin(Interpreter& interpreter, const Element& element);
void setMarkerType(Interpreter& interpreter, const Element& element);
void setMarkerSize(Interpreter& interpreter, const Element& element);
void setMarkerColour(Interpreter& interpreter, const Element& element);
void setTextFontIndex(Interpreter& interpreter, const Element& element);
void setCharacterExpansion(Interpreter& interpreter, const Element& element);
void setCharacterSpacing(Interpreter& interpreter, const Element& element);
void setTextColour(Interpreter& interpreter, const Element& element);
void setCharacterHeight(Interpreter& interpreter, const Element& element);
void setCharacterOrientation(Interpreter& interpreter, const Element& element);
void setTextPath(Interpreter& interpreter, const Element& element);
void setTextAlignment(Interpreter& interpreter, const Element& element);
void setInteriorStyle(Interpreter& interpreter, const Element& element);
void setFillColour(Interpreter& interpreter, const Element& element);
void setHatchIndex(Interpreter& interpreter, const Element& element);
void setEdgeType(Interpreter& interpreter, const Element& element);
void setEdgeWidth(Interpreter& interpreter, const Element& element);
void setEdgeColour(Interpreter& interpreter, const Element& element);
void setEdgeVisibility(Interpreter& interpreter, const Element& element);
void setEdgeCap(Interpreter& interpreter, const Element& element);
void setEdgeJoin(Interpreter& interpreter, const Element& element);
// beginPicture overwrites the table that colourTable() gives, so entries meant for the start of a
// picture must arrive through a defaults replacement.
void setColourTable(Interpreter& interpreter, const Element& element);
void checkAspectSourceFlags(Interpreter& interpreter, const Element& element);
// attribute_elements.cpp, too: definitions, patterns, transparency, mitres.
void defineLineAndEdgeType(Interpreter& interpreter, const Element& element);
void defineHatchStyle(Interpreter& interpreter, const Element& element);
void setAuxiliaryColour(Interpreter& interpreter, const Element& element);
void setTransparency(Interpreter& interpreter, const Element& element);
void setMitreLimit(Interpreter& interpreter, const Element& element);
void setTransparentCellColour(Interpreter& interpreter, const Element& element);
void setPatternIndex(Interpreter& interpreter, const Element& element);
void setFillReferencePoint(Interpreter& interpreter, const Element& element);
void setPatternTable(Interpreter& interpreter, const Element& element);
void setPatternSize(Interpreter& interpreter, const Element& element);
void setRestrictedTextType(Interpreter& interpreter, const Element& element);

// line_elements.cpp: open figures and markers.
void drawPolyline(Interpreter& interpreter, const Element& element);
// Held markers are drawn before this runs, even when the points are the same: handleInOrder lets
// only POLYLINE go beneath them.
void drawDisjointPolyline(Interpreter& interpreter, const Element& element);
void drawPolybezier(Interpreter& interpreter, const Element& element);
// Markers still held from an earlier POLYMARKER are drawn before this runs, so there is at most
// one held drawing at a time.
void drawPolymarker(Interpreter& interpreter, const Element& element);

// area_elements.cpp: closed figures.
void drawPolygon(Interpreter& interpreter, const Element& element);
void drawPolygonSet(Interpreter& interpreter, const Element& element);
void drawRectangle(Interpreter& interpreter, const Element& element);
void drawCircle(Interpreter& interpreter, const Element& element);
void drawEllipse(Interpreter& interpreter, const Element& element);

// arc_elements.cpp: circular and elliptical arcs, open and closed.
void drawArcThreePoint(Interpreter& interpreter, const Element& element);
void drawArcThreePointClose(Interpreter& interpreter, const Element& element);
void drawArcCentre(Interpreter& interpreter, const Element& element);
void drawArcCentreClose(Interpreter& interpreter, const Element& element);
void drawArcCentreReversed(Interpreter& interpreter, const Element& element);
void drawEllipticalArc(Interpreter& interpreter, const Element& element);
void drawEllipticalArcClose(Interpreter& interpreter, const Element& element);

// curve_elements.cpp: splines and conics.
void drawNonUniformBSpline(Interpreter& interpreter, const Element& element);
void drawHyperbolicArc(Interpreter& interpreter, const Element& element);
void drawParabolicArc(Interpreter& interpreter, const Element& element);

// figure_elements.cpp: closed figures.
void beginFigure(Interpreter& interpreter, const Element& element);
// Not called when the picture ends with the figure still open; endPicture then draws the figure
// itself.
void endFigure(Interpreter& interpreter, const Element& element);
void startNewRegion(Interpreter& interpreter, const Element& element);
void connectEdge(Interpreter& interpreter, const Element& element);

// text_elements.cpp
void drawText(Interpreter& interpreter, const Element& element);
// As a primitive other than APPEND TEXT, this finds a text that was still open already interrupted
// by handle.
void drawRestrictedText(Interpreter& interpreter, const Element& element);
// The one primitive that handle passes on without interrupting an open text, which is what lets it
// continue that text.
void drawAppendText(Interpreter& interpreter, const Element& element);

// cell_array_elements.cpp
void drawCellArray(Interpreter& interpreter, const Element& element);

// tile_elements.cpp: BEGIN TILE ARRAY and END TILE ARRAY (called by the
// interpreter with the other delimiters), TILE and BITONAL TILE.
void beginTileArray(Interpreter& interpreter, const Element& element);
// Tiles pass the visibility and budget checks for primitives, but the delimiters around them do
// not. An array in a hidden structure is therefore begun and ended without its tiles arriving
// here.
void drawTile(Interpreter& interpreter, const Element& element);
// endPicture notifies the tile array by itself, so a picture that stops inside an array does not
// depend on this call.
void endTileArray(Interpreter& interpreter, const Element& element);

// element_table.cpp: primitives the renderer does not draw.
void reportNotDrawn(Interpreter& interpreter, const Element& element);
// Having a table entry keeps an element out of the unknown-element warning in handle, so the
// report has to come from the handler.
void reportNoSymbolLibrary(Interpreter& interpreter, const Element& element);

}  // namespace cgmrender
