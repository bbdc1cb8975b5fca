// The structure layer of SVG output. cairo's SVG document holds the
// drawing as paths and glyphs without any grouping of ours, so the
// structures go into one layer of their own, drawn over it and painting
// nothing: each structure a group with its id, type and name, a title, a
// named view for its view context, and its pick area as an invisible path
// that takes the pointer, inside a link when it has one.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "render/page.h"
#include "render/structure.h"

namespace cgmrender {
namespace {

constexpr int kEllipseSegments = 72;
constexpr double kReach = 1e7;  // as Page::reach()
constexpr std::string_view kClosingTag = "</svg>";

// Coordinates far off the page, as a hostile file may give, are held at
// the renderer's reach.
std::string number(double value) {
    const double held = std::isfinite(value) ? std::clamp(value, -kReach, kReach) : 0.0;
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, std::round(held * 1000) / 1000, std::chars_format::fixed, 3);
    std::string formatted(text, result.ptr);
    while (formatted.back() == '0') formatted.pop_back();
    if (formatted.back() == '.') formatted.pop_back();
    return formatted == "-0" ? "0" : formatted;
}

// Text for XML: markup characters escaped, and control characters, which
// XML 1.0 cannot hold, replaced.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    out += "\xEF\xBF\xBD";
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + escaped(value) + "\"";
}

bool nameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool nameCharacter(char c) { return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The ids cairo's document already holds.
std::set<std::string> idsIn(std::string_view svg) {
    std::set<std::string> ids;
    constexpr std::string_view kId = " id=\"";
    for (size_t at = svg.find(kId); at != std::string_view::npos; at = svg.find(kId, at + 1)) {
        const size_t start = at + kId.size();
        const size_t end = svg.find('"', start);
        if (end == std::string_view::npos) break;
        ids.emplace(svg.substr(start, end - start));
    }
    return ids;
}

// An XML name for a structure id: the id itself when it is one and free;
// otherwise its other characters as '_', with a prefix where it cannot
// start a name or collides, and a number where it is still taken.
std::string svgId(const std::string& id, std::set<std::string>& taken) {
    std::string name;
    for (const char c : id) name += nameCharacter(c) ? c : '_';
    if (name.empty() || !nameStart(name.front()) || taken.count(name) > 0) name = "aps-" + name;
    std::string unique = name;
    for (int n = 2; taken.count(unique) > 0; ++n) unique = name + "-" + std::to_string(n);
    taken.insert(unique);
    return unique;
}

std::string moveTo(const cgmread::Point& p) { return "M" + number(p.x) + " " + number(p.y); }
std::string lineTo(const cgmread::Point& p) { return "L" + number(p.x) + " " + number(p.y); }

std::string polygonPath(const std::vector<cgmread::Point>& points) {
    std::string d;
    for (size_t i = 0; i < points.size(); ++i) d += i == 0 ? moveTo(points[i]) : lineTo(points[i]);
    return d.empty() ? d : d + "Z";
}

std::vector<cgmread::Point> onPage(const std::vector<cgmread::Point>& vdc, const Page& page) {
    std::vector<cgmread::Point> device;
    device.reserve(vdc.size());
    for (const cgmread::Point& p : vdc) device.push_back(page.toDevice(p));
    return device;
}

std::string rectanglePath(const std::vector<cgmread::Point>& corners) {
    if (corners.size() < 2) return "";
    const cgmread::Point& a = corners[0];
    const cgmread::Point& b = corners[1];
    return polygonPath({a, {b.x, a.y}, b, {a.x, b.y}});
}

// Centre and the ends of two conjugate diameters; the mapping to the page
// is affine, so the ellipse is traced on the page.
std::string ellipsePath(const std::vector<cgmread::Point>& points) {
    if (points.size() < 3) return "";
    const cgmread::Point c = points[0];
    const cgmread::Point u{points[1].x - c.x, points[1].y - c.y};
    const cgmread::Point v{points[2].x - c.x, points[2].y - c.y};
    std::vector<cgmread::Point> outline;
    for (int i = 0; i < kEllipseSegments; ++i) {
        const double t = 2 * M_PI * i / kEllipseSegments;
        outline.push_back({c.x + u.x * std::cos(t) + v.x * std::sin(t), c.y + u.y * std::cos(t) + v.y * std::sin(t)});
    }
    return polygonPath(outline);
}

std::string polybezierPath(const std::vector<cgmread::Point>& points) {
    if (points.size() < 4) return "";
    std::string d = moveTo(points[0]);
    for (size_t i = 1; i + 2 < points.size(); i += 3) {
        d += "C" + number(points[i].x) + " " + number(points[i].y) + " " + number(points[i + 1].x) + " " +
             number(points[i + 1].y) + " " + number(points[i + 2].x) + " " + number(points[i + 2].y);
    }
    return d + "Z";
}

std::string regionPath(const StructureRegion& region, const Page& page) {
    const std::vector<cgmread::Point> points = onPage(region.points, page);
    switch (region.shape) {
        case region_shape::kRectangle: return rectanglePath(points);
        case region_shape::kEllipse: return ellipsePath(points);
        case region_shape::kPolygon: return polygonPath(points);
        case region_shape::kPolybezier: return polybezierPath(points);
        default: return "";
    }
}

// The pick area: the regions, or, for a link without one, the extent of
// what the structure draws.
std::string pickPath(const ApplicationStructure& structure, const Page& page) {
    std::string d;
    for (const StructureRegion& region : structure.regions) d += regionPath(region, page);
    if (!d.empty() || structure.links.empty() || structure.drawnBounds.empty) return d;
    const Bounds box = toPage(structure.drawnBounds, page);
    return rectanglePath({box.low, box.high});
}

std::string linkTarget(const std::string& behaviour) {
    if (behaviour.empty()) return "";
    return attribute("target", behaviour == "_replace" ? "_self" : behaviour);
}

class LayerWriter {
public:
    LayerWriter(const StructureTree& tree, const Page& page, std::set<std::string> taken)
        : tree_(tree), page_(page), taken_(std::move(taken)) {}

    std::string write() {
        std::string out = "<g id=\"" + svgId("cgm-structure", taken_) + "\" fill=\"none\" stroke=\"none\">\n";
        for (const size_t root : tree_.roots) writeStructure(root, true, true, out);
        return out + "</g>\n";
    }

private:
    void writeStructure(size_t index, bool shown, bool interactive, std::string& out);
    void writeOpening(const ApplicationStructure& s, const std::string& id, std::string& out);
    void writePickArea(const ApplicationStructure& s, bool active, std::string& out);

    const StructureTree& tree_;
    const Page& page_;
    std::set<std::string> taken_;
};

void LayerWriter::writeOpening(const ApplicationStructure& s, const std::string& id, std::string& out) {
    out += "<g" + attribute("id", id) + attribute("data-aps-id", s.id) + attribute("class", s.type);
    if (!s.name.empty()) out += attribute("data-name", s.name);
    if (!s.layerName.empty()) out += attribute("data-layername", s.layerName);
    for (size_t i = 1; i < s.links.size(); ++i)
        out += attribute("data-linkuri-" + std::to_string(i + 1), s.links[i].destination);
    if (s.visible) out += attribute("visibility", *s.visible ? "visible" : "hidden");
    if (s.interactive == false) out += attribute("pointer-events", "none");
    out += ">";
    if (!s.screentip.empty() || !s.name.empty())
        out += "<title>" + escaped(s.screentip.empty() ? s.name : s.screentip) + "</title>";
    const std::string& description = s.content.empty() ? s.layerDescription : s.content;
    if (!description.empty()) out += "<desc>" + escaped(description) + "</desc>";
    out += "\n";
    if (s.viewContext) {
        Bounds corners;
        corners.add((*s.viewContext)[0]);
        corners.add((*s.viewContext)[1]);
        const Bounds box = toPage(corners, page_);
        out += "<view" + attribute("id", svgId(id + "-vc", taken_)) +
               attribute("viewBox", number(box.low.x) + " " + number(box.low.y) + " " + number(box.high.x - box.low.x) +
                                        " " + number(box.high.y - box.low.y)) +
               "/>\n";
    }
}

// A hidden or inert structure keeps its pick area, which then takes no
// pointer.
void LayerWriter::writePickArea(const ApplicationStructure& s, bool active, std::string& out) {
    const std::string d = pickPath(s, page_);
    if (d.empty()) return;
    const std::string path = "<path" + attribute("d", d) + attribute("pointer-events", active ? "all" : "none") + "/>";
    if (s.links.empty()) {
        out += path + "\n";
        return;
    }
    const StructureLink& link = s.links.front();
    out += "<a" + attribute("xlink:href", link.destination) + linkTarget(link.behaviour) + ">";
    if (!link.title.empty()) out += "<title>" + escaped(link.title) + "</title>";
    out += path + "</a>\n";
}

void LayerWriter::writeStructure(size_t index, bool shown, bool interactive, std::string& out) {
    const ApplicationStructure& s = tree_.structures[index];
    const std::string id = svgId(s.id, taken_);
    const bool visibleHere = s.visible.value_or(shown);
    const bool interactiveHere = s.interactive.value_or(interactive);
    writeOpening(s, id, out);
    writePickArea(s, visibleHere && interactiveHere, out);
    for (const size_t child : s.children) writeStructure(child, visibleHere, interactiveHere, out);
    out += "</g>\n";
}

}  // namespace

void addStructureLayer(std::vector<uint8_t>& svg, const StructureTree& tree, const Page& page) {
    if (tree.structures.empty()) return;
    const std::string_view document(reinterpret_cast<const char*>(svg.data()), svg.size());
    const size_t closing = document.rfind(kClosingTag);
    if (closing == std::string_view::npos) return;
    const std::string layer = LayerWriter(tree, page, idsIn(document)).write();
    svg.insert(svg.begin() + static_cast<std::ptrdiff_t>(closing), layer.begin(), layer.end());
}

}  // namespace cgmrender
