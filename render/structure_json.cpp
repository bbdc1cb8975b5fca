// The object tree as JSON:
//
//   {"picture": 1, "pictures": 1, "page": {"width": 595.3, "height": 841.9, "unit": "pt"},
//    "objects": [{"id": "hot001", "type": "grobject", "name": "1", "screentip": "",
//                 "links": [{"uri": "...", "title": "", "behaviour": "_self"}],
//                 "bounds": {"vdc": [x1, y1, x2, y2], "page": [left, top, right, bottom]},
//                 "regions": 1, "children": [...]}]}
//
// Page units are the points of the SVG and PDF pages, x right and y down
// from the top left corner; bounds are null when an object has neither a
// region nor a primitive with points. Layer names, descriptions, content,
// view contexts, visibility and interactivity appear where given.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "render/page.h"
#include "render/structure.h"

namespace cgmrender {
namespace {

// Turns the structure tree of one picture into JSON text by joining strings. writeObjectsJson
// first checks that the picture exists, then sets up a page, collects the tree and lets JsonWriter
// descend from the roots. There objects and object call each other for the children, and the depth
// limit of the collector bounds that recursion. The small helpers return finished fragments;
// jsonString escapes quotes, backslashes and bytes below 0x20 and passes the rest through, relying
// on the collector to have made the strings UTF-8.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) return "null";
    char text[32];
    // to_chars writes the shortest digits that read back as the same double, with a point whatever
    // the locale. It adds no terminating zero, hence the string built from the pointer range.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Page coordinates to a thousandth of a point; VDC as written.
std::string box(const Bounds& bounds, bool onPage) {
    // On the page 595.27559 becomes 595.276.
    auto value = [onPage](double v) { return jsonNumber(onPage ? std::round(v * 1000) / 1000 : v); };
    return "[" + value(bounds.low.x) + ", " + value(bounds.low.y) + ", " + value(bounds.high.x) + ", " +
           value(bounds.high.y) + "]";
}

// The leading comma means this can never write the first member of an object. The value must
// already be JSON: strings go through jsonString first.
std::string field(const char* name, const std::string& value) { return ", " + jsonString(name) + ": " + value; }

class JsonWriter {
public:
    JsonWriter(const StructureTree& tree, const Page& page) : tree_(tree), page_(page) {}

    // The caller places the opening bracket after a key, so indent applies only to the lines that
    // follow. With one space at the root, objects start at three spaces and their children at
    // five.
    std::string objects(const std::vector<size_t>& indexes, const std::string& indent) const {
        if (indexes.empty()) return "[]";
        std::string out = "[\n";
        for (size_t i = 0; i < indexes.size(); ++i) {
            out += indent + "  " + object(tree_.structures[indexes[i]], indent + "  ");
            out += i + 1 < indexes.size() ? ",\n" : "\n";
        }
        return out + indent + "]";
    }

private:
    // The id opens the object without a comma and so has to stay first. Optional texts are left
    // out when empty. For the two switches, the test asks whether a value was given and the
    // dereference reads it, so an explicit off is written as false.
    std::string object(const ApplicationStructure& s, const std::string& indent) const {
        std::string out = "{\"id\": " + jsonString(s.id) + field("type", jsonString(s.type)) +
                          field("name", jsonString(s.name)) + field("screentip", jsonString(s.screentip));
        if (!s.layerName.empty()) out += field("layername", jsonString(s.layerName));
        if (!s.layerDescription.empty()) out += field("layerdesc", jsonString(s.layerDescription));
        if (!s.content.empty()) out += field("content", jsonString(s.content));
        if (s.visible) out += field("visibility", *s.visible ? "true" : "false");
        if (s.interactive) out += field("interactivity", *s.interactive ? "true" : "false");
        out += field("links", links(s)) + field("bounds", bounds(s.bounds()));
        if (s.viewContext) out += field("viewcontext", viewContext(*s.viewContext));
        out += field("regions", std::to_string(s.regions.size())) + field("offset", std::to_string(s.offset));
        return out + field("children", objects(s.children, indent)) + "}";
    }

    static std::string links(const ApplicationStructure& s) {
        std::string out = "[";
        for (const StructureLink& link : s.links) {
            // out starts as "[", so a size above 1 means a link is already there and needs a
            // separator.
            out += (out.size() > 1 ? ", " : "") + std::string("{\"uri\": ") + jsonString(link.destination) +
                   field("title", jsonString(link.title)) + field("behaviour", jsonString(link.behaviour)) + "}";
        }
        return out + "]";
    }

    std::string bounds(const Bounds& vdc) const {
        if (vdc.empty) return "null";
        return "{\"vdc\": " + box(vdc, false) + field("page", box(toPage(vdc, page_), true)) + "}";
    }

    // Going through Bounds sorts the corners: (10, 0) and (0, 20) are written as [0, 0, 10, 20],
    // whichever came first in the metafile.
    std::string viewContext(const std::array<cgmread::Point, 2>& corners) const {
        Bounds vdc;
        vdc.add(corners[0]);
        vdc.add(corners[1]);
        return bounds(vdc);
    }

    // Held by reference, so the tree and page must outlive the writer.
    const StructureTree& tree_;
    const Page& page_;
};

}  // namespace

bool writeObjectsJson(std::span<const uint8_t> metafile, int picture, std::string& json, std::string& error) {
    const PictureLayout layout = scanPictures(metafile, picture);
    // Checked here because collectStructures returns an empty tree both for a missing picture and
    // for one without structures. On failure json is left untouched.
    if (!layout.found) {
        error = layout.pictures == 0 ? "the metafile holds no picture"
                                     : "the metafile holds " + std::to_string(layout.pictures) +
                                           (layout.pictures == 1 ? " picture" : " pictures") +
                                           "; there is no picture " + std::to_string(picture);
        return false;
    }
    const PageSize size = naturalPageSize(layout);
    // The same size goes into the mapping and into the "page" member, which keeps the page boxes
    // comparable with the width and height written there.
    const Page page(layout, size.width, size.height, 1.0, false);
    const StructureTree tree = collectStructures(metafile, picture);
    json = "{\"picture\": " + std::to_string(picture) + field("pictures", std::to_string(layout.pictures)) +
           field("page", "{\"width\": " + jsonNumber(size.width) + ", \"height\": " + jsonNumber(size.height) +
                             ", \"unit\": \"pt\"}") +
           ",\n \"objects\": " + JsonWriter(tree, page).objects(tree.roots, " ") + "}\n";
    return true;
}

}  // namespace cgmrender
