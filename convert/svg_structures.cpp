#include "convert/svg_structures.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "convert/mupdf_call.h"
#include "convert/page_builder.h"
#include "convert/structure_ids.h"

namespace cgmconvert {

namespace {

// Elements whose content is not drawn where it stands (definitions, clip
// paths, text about the drawing): nothing in them becomes a structure.
constexpr std::string_view kNotDrawnInPlace[] = {
    "defs",           "symbol", "clipPath", "mask",  "pattern", "marker",   "linearGradient",
    "radialGradient", "style",  "script",   "title", "desc",    "metadata", "foreignObject"};

// Elements that draw (or group what draws): with an id, a grobject.
constexpr std::string_view kDrawing[] = {"g",       "path",  "rect", "circle", "ellipse", "line", "polyline",
                                         "polygon", "image", "text", "use",    "svg",     "a"};

template <size_t N>
bool among(const std::string_view (&names)[N], const char* tag) {
    for (const std::string_view name : names)
        if (name == tag) return true;
    return false;
}

std::optional<std::string> attribute(fz_xml* node, const char* name) {
    const char* value = fz_xml_att(node, name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The text of the element's <title> child, if it has one.
std::optional<std::string> titleOf(fz_xml* node) {
    fz_xml* title = fz_xml_find_down(node, "title");
    if (title == nullptr) return std::nullopt;
    std::string text;
    for (fz_xml* part = fz_xml_down(title); part != nullptr; part = fz_xml_next(part))
        if (const char* piece = fz_xml_text(part)) text += piece;
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    return cutString(std::move(text));
}

void escapeInto(std::string& out, const char* text) {
    for (const char* c = text; *c != 0; ++c) {
        switch (*c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += *c;
        }
    }
}

// Where an element stands, as far as its structure goes.
struct Place {
    bool drawnInPlace = true;
    bool inText = false;
    bool atTop = false;               // a child of the root <svg>
    size_t depth = 0;                 // structures around it
    size_t structure = kNoStructure;  // the innermost of them
};

struct Frame {
    fz_xml* node;
    std::string tag;  // as written
    std::optional<size_t> structure;
    Place inside;  // the place of its children
};

class Rewriter {
public:
    Rewriter(fz_context* context, SvgStructures& out) : context_(context), out_(out) {}
    void run(fz_xml* root);
    void finishLinks();

private:
    bool enter(fz_xml* node, const Place& place);
    fz_xml* leave();
    std::optional<cgmscene::StructureSpec> structureOf(fz_xml* node, const Place& place);
    std::optional<size_t> keep(std::optional<cgmscene::StructureSpec> spec, const Place& place);
    void writeMarker(size_t number);
    void writeAttributes(fz_xml* node);
    void warnOnce(bool& said, const std::string& text);

    fz_context* context_;
    SvgStructures& out_;
    IdBook ids_;
    std::vector<Frame> open_;
    std::unordered_map<std::string, std::string> idOf_;  // a structure's id by its element's
    bool saidTooMany_ = false, saidTooDeep_ = false, saidLongLink_ = false;
};

void Rewriter::warnOnce(bool& said, const std::string& text) {
    if (!said) out_.warnings.push_back(text);
    said = true;
}

void Rewriter::writeMarker(size_t number) {
    char marker[128];
    std::snprintf(marker, sizeof marker,
                  R"(<path d="M0 0" fill="#%06zx" fill-opacity="%s" opacity="1" stroke="none"/>)", number,
                  kMarkerOpacity);
    out_.document += marker;
}

// Written in the order of the source: MuPDF keeps an element's attributes
// last first, and reading them back must give the same list (the first of
// two equal names wins as before). Taking each from the front and removing
// it keeps this linear in the number of attributes.
void Rewriter::writeAttributes(fz_xml* node) {
    std::vector<std::pair<const char*, const char*>> attributes;
    for (;;) {
        const char* name = nullptr;
        const char* value = guarded(context_, [&] { return fz_dom_get_attribute(context_, node, 0, &name); });
        if (name == nullptr) break;
        attributes.emplace_back(name, value != nullptr ? value : "");
        guarded(context_, [&] { fz_dom_remove_attribute(context_, node, name); });
    }
    for (auto a = attributes.rbegin(); a != attributes.rend(); ++a) {
        out_.document += ' ';
        out_.document += a->first;
        out_.document += "=\"";
        escapeInto(out_.document, a->second);
        out_.document += '"';
    }
}

std::optional<cgmscene::StructureSpec> Rewriter::structureOf(fz_xml* node, const Place& place) {
    if (!place.drawnInPlace || place.inText) return std::nullopt;
    const char* tag = fz_xml_tag(node);
    const std::optional<std::string> id = attribute(node, "id");
    const std::optional<std::string> label = attribute(node, "inkscape:label");
    cgmscene::StructureSpec spec;
    if (place.atTop && std::strcmp(tag, "g") == 0 && fz_xml_att_eq(node, "inkscape:groupmode", "layer")) {
        spec.type = CGM_STRUCTURE_LAYER;
        spec.id = id ? ids_.unique(*id) : ids_.generated("layer");
        spec.layerName = cutString(label ? *label : id ? *id : spec.id);
        return spec;
    }
    const char* href = fz_xml_att_alt(node, "xlink:href", "href");
    const bool link = std::strcmp(tag, "a") == 0 && href != nullptr && href[0] != 0;
    if (!link && (!id || !among(kDrawing, tag))) return std::nullopt;
    spec.type = CGM_STRUCTURE_GROBJECT;
    spec.id = id ? ids_.unique(*id) : ids_.generated("link");
    if (label) spec.name = cutString(*label);
    spec.screentip = titleOf(node);
    if (!link) return spec;
    const char* title = fz_xml_att_alt(node, "xlink:title", "title");
    const char* target = fz_xml_att(node, "target");
    spec.links.push_back({href, cutString(title != nullptr ? title : ""),
                          cutString(target != nullptr && target[0] != 0 ? target : "_self")});
    return spec;
}

std::optional<size_t> Rewriter::keep(std::optional<cgmscene::StructureSpec> spec, const Place& place) {
    if (!spec) return std::nullopt;
    if (out_.structures.size() >= kMostPageStructures) {
        warnOnce(saidTooMany_, "only the first " + std::to_string(kMostPageStructures) +
                                   " links, ids and layers of a page become structures");
        return std::nullopt;
    }
    if (place.depth >= kMostOpenStructures) {
        warnOnce(saidTooDeep_, "links, ids and layers nested more than " + std::to_string(kMostOpenStructures) +
                                   " deep are left out");
        return std::nullopt;
    }
    out_.structures.push_back(std::move(*spec));
    out_.parents.push_back(place.structure);
    return out_.structures.size() - 1;
}

// Writes the element's start (the begin marker before it); true when its
// children follow, false when it was written whole.
bool Rewriter::enter(fz_xml* node, const Place& place) {
    if (const char* text = fz_xml_text(node)) {
        escapeInto(out_.document, text);
        return false;
    }
    const char* tag = fz_xml_tag(node);
    if (tag == nullptr) return false;
    // The root's markers would stand outside the document.
    const std::optional<size_t> structure = open_.empty() ? std::nullopt : keep(structureOf(node, place), place);
    if (structure) {
        writeMarker(2 * *structure);
        if (const char* id = fz_xml_att(node, "id")) idOf_.try_emplace(id, out_.structures[*structure].id);
    }
    Frame frame{node, std::strcmp(tag, "a") != 0 ? tag : place.inText ? "tspan" : "g", structure, place};
    frame.inside.atTop = open_.empty();
    frame.inside.depth = place.depth + (structure ? 1 : 0);
    if (structure) frame.inside.structure = *structure;
    frame.inside.drawnInPlace = place.drawnInPlace && !among(kNotDrawnInPlace, tag);
    frame.inside.inText = place.inText || std::strcmp(tag, "text") == 0;
    out_.document += '<';
    out_.document += frame.tag;
    writeAttributes(node);
    if (fz_xml_down(node) != nullptr) {
        out_.document += '>';
        open_.push_back(std::move(frame));
        return true;
    }
    out_.document += "/>";
    if (structure) writeMarker(2 * *structure + 1);
    return false;
}

// Ends the innermost open element; returns it.
fz_xml* Rewriter::leave() {
    Frame frame = std::move(open_.back());
    open_.pop_back();
    out_.document += "</" + frame.tag + ">";
    if (frame.structure) writeMarker(2 * *frame.structure + 1);
    return frame.node;
}

// Walks the tree in document order without recursion, so that deep
// nesting costs no stack.
void Rewriter::run(fz_xml* root) {
    fz_xml* node = root;
    while (node != nullptr) {
        const Place place = open_.empty() ? Place{} : open_.back().inside;
        if (enter(node, place)) {
            node = fz_xml_down(node);
            continue;
        }
        for (;;) {
            if (node == root) return;
            if (fz_xml* next = fz_xml_next(node)) {
                node = next;
                break;
            }
            node = leave();
        }
    }
}

// A link to an element of the document ("#plate") leads to the structure
// the element became, by the id it took; other links go as URIs carry them.
// A destination too long to write whole is left out.
void Rewriter::finishLinks() {
    for (cgmscene::StructureSpec& spec : out_.structures) {
        for (cgmscene::LinkSpec& link : spec.links) {
            const auto local = link.destination.starts_with('#') ? idOf_.find(link.destination.substr(1)) : idOf_.end();
            link.destination = local != idOf_.end() ? "#" + local->second : uriOf(link.destination);
        }
        const size_t before = spec.links.size();
        std::erase_if(spec.links,
                      [](const cgmscene::LinkSpec& link) { return link.destination.size() > kLongestString; });
        if (spec.links.size() < before)
            warnOnce(saidLongLink_, "links longer than " + std::to_string(kLongestString) + " bytes are left out");
    }
}

float markerOpacity() {
    static const float opacity = fz_atof(kMarkerOpacity);
    return opacity;
}

}  // namespace

SvgStructures rewriteSvg(fz_context* context, fz_buffer* file) {
    const XmlHold xml{guarded(context, [&] { return fz_parse_xml(context, file, 0); }), {context}};
    SvgStructures out;
    fz_xml* root = fz_xml_root(xml.get());
    if (root != nullptr) {
        Rewriter rewriter(context, out);
        rewriter.run(root);
        rewriter.finishLinks();
    }
    return out;
}

std::optional<Marker> markerOf(fz_context* context, const fz_path* path, fz_colorspace* space, const float* colour,
                               float alpha) {
    if (alpha != markerOpacity() || space != fz_device_rgb(context)) return std::nullopt;
    const fz_rect bounds = guarded(context, [&] { return fz_bound_path(context, path, nullptr, fz_identity); });
    if (!fz_is_empty_rect(bounds)) return std::nullopt;
    size_t number = 0;
    for (int i = 0; i < 3; ++i) number = number << 8 | static_cast<size_t>(std::lround(colour[i] * 255));
    return Marker{number / 2, number % 2 == 0};
}

}  // namespace cgmconvert
