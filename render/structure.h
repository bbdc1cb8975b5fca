// The application structures of one picture as a tree: what each object
// is called, where it links, its pick regions and the extent of what it
// draws. The SVG and PDF outputs (structure_svg.cpp, structure_pdf.cpp) and
// `cgmtarget objects` read the same tree.
//
// Attributes are read by name (region, viewcontext, linkuri, screentip,
// name, layername, layerdesc, content, visibility, interactivity); other
// names are kept in the tree's count of unread attributes only. Strings
// are UTF-8: a string that is not valid UTF-8 is read as Latin-1.
#pragma once

#include <cairo.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/structured_data.h"
#include "reader/decoder.h"

namespace cgmrender {

class Page;

// An axis-aligned box; empty until a point is added.
struct Bounds {
    bool empty = true;
    cgmread::Point low;
    cgmread::Point high;

    void add(const cgmread::Point& point);
    void include(const Bounds& other);
};

struct StructureLink {
    std::string destination;
    std::string title;
    std::string behaviour;
};

// A pick region: 1 rectangle (two corners), 2 ellipse (centre and two
// conjugate diameter ends), 3 polygon, 4 continuous polybezier. VDC.
struct StructureRegion {
    int64_t shape = 0;
    std::vector<cgmread::Point> points;
};

namespace region_shape = cgmformat::region_type;

struct ApplicationStructure {
    std::string id;
    std::string type;   // layer, grobject, para, subpara, grnode, ...
    size_t offset = 0;  // of its BEGIN APPLICATION STRUCTURE
    std::optional<size_t> parent;
    std::vector<size_t> children;

    std::string name;
    std::string screentip;
    std::string layerName;
    std::string layerDescription;
    std::string content;
    std::vector<StructureLink> links;
    std::vector<StructureRegion> regions;
    std::optional<std::array<cgmread::Point, 2>> viewContext;
    std::optional<bool> visible;
    std::optional<bool> interactive;

    Bounds regionBounds;  // of its regions, VDC
    Bounds drawnBounds;   // of the points its primitives and its children's name, VDC

    // The pick area's extent when it has regions, else what it draws.
    const Bounds& bounds() const { return regionBounds.empty ? drawnBounds : regionBounds; }
};

struct StructureTree {
    std::vector<ApplicationStructure> structures;  // in the order they begin
    std::vector<size_t> roots;
    size_t unreadAttributes = 0;  // attributes of names not listed above
};

// The structures of the chosen picture (counted from 1).
StructureTree collectStructures(std::span<const uint8_t> metafile, int picture);

// The value of a visibility or interactivity record: on or off, written as
// an enumerated value (1 on) or as a string; none when it holds neither.
std::optional<bool> switchOf(const cgmread::StructuredData& record);

// A box in the page's device space (x right, y down).
Bounds toPage(const Bounds& vdc, const Page& page);

// SVG output (structure_svg.cpp): cairo's document gets a structure layer
// over its drawing, before its closing tag.
void addStructureLayer(std::vector<uint8_t>& svg, const StructureTree& tree, const Page& page);

// The object tree of the chosen picture as one JSON document
// (structure_json.cpp), for `cgmtarget objects`; false, with the error,
// when the metafile has no such picture.
bool writeObjectsJson(std::span<const uint8_t> metafile, int picture, std::string& json, std::string& error);

// PDF output (structure_pdf.cpp): a named destination for each structure
// and a link annotation over each pick area, tagged on the page being drawn.
void tagStructures(cairo_t* cairo, const StructureTree& tree, const Page& page);

}  // namespace cgmrender
