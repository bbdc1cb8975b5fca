// The structures of PDF output: each identifier a named destination at the
// top left of its object, each pick area a link annotation: to the first
// link's destination, or, for a hotspot without a link, to the object's own
// destination, so that the annotation marks it on the page. Hidden and
// inert objects get no annotation.
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "render/page.h"
#include "render/structure.h"

namespace cgmrender {
namespace {

// A string in cairo's tag attribute syntax: single quotes, with quotes and
// backslashes escaped.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// Numbers in the C form whatever the locale; every box is within the
// renderer's reach, so the text stays short.
std::string decimal(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    return std::string(text, result.ptr);
}

// cairo's rect attribute: x, y, width and height of each box.
std::string rectangles(const std::vector<Bounds>& boxes) {
    std::string text;
    for (const Bounds& box : boxes) {
        text += (text.empty() ? "" : " ") + decimal(box.low.x) + " " + decimal(box.low.y) + " " +
                decimal(box.high.x - box.low.x) + " " + decimal(box.high.y - box.low.y);
    }
    return "rect=[" + text + "]";
}

void tagDestination(cairo_t* cairo, const std::string& name, const Bounds& box) {
    const std::string attributes = "name=" + quoted(name) + " x=" + decimal(box.empty ? 0 : box.low.x) +
                                   " y=" + decimal(box.empty ? 0 : box.low.y);
    cairo_tag_begin(cairo, CAIRO_TAG_DEST, attributes.c_str());
    cairo_tag_end(cairo, CAIRO_TAG_DEST);
}

void tagLink(cairo_t* cairo, const std::string& target, const std::vector<Bounds>& boxes) {
    const std::string attributes = target + " " + rectangles(boxes);
    cairo_tag_begin(cairo, CAIRO_TAG_LINK, attributes.c_str());
    cairo_tag_end(cairo, CAIRO_TAG_LINK);
}

// A box on the page, or an empty one when it reaches past the renderer's
// reach (cairo would refuse such numbers, and the whole page with them).
Bounds onPage(const Bounds& vdc, const Page& page) {
    const Bounds box = toPage(vdc, page);
    auto near = [&page](const cgmread::Point& p) {
        return std::abs(p.x) <= page.reach() && std::abs(p.y) <= page.reach();
    };
    return box.empty || !near(box.low) || !near(box.high) ? Bounds{} : box;
}

// The pick area on the page: a box for each region, or for a linked object
// without one, the box of what it draws.
std::vector<Bounds> pickBoxes(const ApplicationStructure& structure, const Page& page) {
    std::vector<Bounds> boxes;
    for (const StructureRegion& region : structure.regions) {
        Bounds vdc;
        for (const cgmread::Point& point : region.points) vdc.add(point);
        const Bounds box = onPage(vdc, page);
        if (!box.empty) boxes.push_back(box);
    }
    if (structure.regions.empty() && !structure.links.empty()) {
        const Bounds box = onPage(structure.drawnBounds, page);
        if (!box.empty) boxes.push_back(box);
    }
    return boxes;
}

// A hidden or inert object, or one inside such an object, takes no pointer:
// it gets no link annotation.
bool takesPointer(const StructureTree& tree, size_t index) {
    for (std::optional<size_t> at = index; at; at = tree.structures[*at].parent) {
        const ApplicationStructure& s = tree.structures[*at];
        if (s.visible == false || s.interactive == false) return false;
    }
    return true;
}

}  // namespace

void tagStructures(cairo_t* cairo, const StructureTree& tree, const Page& page) {
    cairo_save(cairo);
    cairo_identity_matrix(cairo);
    cairo_reset_clip(cairo);
    // A reused identifier (a continued structure) names one destination,
    // its first part's.
    std::set<std::string> named;
    for (const ApplicationStructure& structure : tree.structures) {
        if (structure.id.empty() || !named.insert(structure.id).second) continue;
        tagDestination(cairo, structure.id, onPage(structure.bounds(), page));
    }
    for (size_t i = 0; i < tree.structures.size(); ++i) {
        const ApplicationStructure& structure = tree.structures[i];
        const std::vector<Bounds> boxes = pickBoxes(structure, page);
        if (boxes.empty() || !takesPointer(tree, i)) continue;
        if (!structure.links.empty()) {
            tagLink(cairo, "uri=" + quoted(structure.links.front().destination), boxes);
        } else if (!structure.id.empty()) {
            tagLink(cairo, "dest=" + quoted(structure.id), boxes);
        }
    }
    cairo_restore(cairo);
}

}  // namespace cgmrender
