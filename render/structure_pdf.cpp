// The structures of PDF output: each identifier a named destination at the
// top left of its object, each pick area a link annotation: to the first
// link's destination, or, for a hotspot without a link, to the object's own
// destination, so that the annotation marks it on the page.
#include <cmath>
#include <set>
#include <string>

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

std::string rectangle(const Bounds& box) {
    return "rect=[" + std::to_string(box.low.x) + " " + std::to_string(box.low.y) + " " +
           std::to_string(box.high.x - box.low.x) + " " + std::to_string(box.high.y - box.low.y) + "]";
}

void tagDestination(cairo_t* cairo, const std::string& name, const Bounds& box) {
    const std::string attributes = "name=" + quoted(name) + " x=" + std::to_string(box.empty ? 0 : box.low.x) +
                                   " y=" + std::to_string(box.empty ? 0 : box.low.y);
    cairo_tag_begin(cairo, CAIRO_TAG_DEST, attributes.c_str());
    cairo_tag_end(cairo, CAIRO_TAG_DEST);
}

void tagLink(cairo_t* cairo, const std::string& target, const Bounds& box) {
    const std::string attributes = target + " " + rectangle(box);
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

// The pick area on the page: the regions, or what a linked object draws.
Bounds pickBox(const ApplicationStructure& structure, const Page& page) {
    if (!structure.regionBounds.empty) return onPage(structure.regionBounds, page);
    if (!structure.links.empty()) return onPage(structure.drawnBounds, page);
    return {};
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
    for (const ApplicationStructure& structure : tree.structures) {
        const Bounds box = pickBox(structure, page);
        if (box.empty) continue;
        if (!structure.links.empty()) {
            tagLink(cairo, "uri=" + quoted(structure.links.front().destination), box);
        } else if (!structure.id.empty()) {
            tagLink(cairo, "dest=" + quoted(structure.id), box);
        }
    }
    cairo_restore(cairo);
}

}  // namespace cgmrender
