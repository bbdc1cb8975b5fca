// Collecting the application structures of a picture into a tree.
#include "render/structure.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "format/elements.h"
#include "format/enumerations.h"
#include "reader/structured_data.h"
#include "reader/utf8.h"
#include "render/page.h"

namespace cgmrender {
namespace {

namespace element = cgmformat::element;
namespace data_type = cgmread::data_type;

// Builds the application structures of one picture into a flat vector whose members refer to each
// other by index. collectStructures decodes the metafile and hands the elements of the chosen
// picture to a Collector, which keeps a stack of the open structures. An attribute record goes by
// name through kAttributes to the reader that fills in the innermost structure, while a primitive
// widens that structure's drawn box. Closing a structure merges its box into the one below it on
// the stack, so finish() has to run before the tree is taken out.
constexpr size_t kMaximumTreeDepth = 64;

// The lead byte gives the length of each sequence, and a stray continuation byte gets 0 and fails.
// A Latin-1 "caf" followed by 0xE9 fails too: 0xE9 announces three bytes and only one is left.
bool validUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

std::string asUtf8(const std::string& text) {
    if (validUtf8(text)) return text;
    std::string converted;
    // The whole string is converted, not just the bytes that failed. The cast matters where char
    // is signed: 0xE9 would otherwise reach utf8Of as a negative number.
    for (const char c : text) converted += cgmread::utf8Of(static_cast<unsigned char>(c));
    return converted;
}

// The strings of the record's S and SF members, in order.
std::vector<std::string> stringsOf(const cgmread::StructuredData& record) {
    std::vector<std::string> strings;
    for (const cgmread::DataMember& member : record.members) {
        if (member.type != data_type::kString && member.type != data_type::kFixedString) continue;
        for (const cgmread::Value& value : member.values) strings.push_back(asUtf8(value.text()));
    }
    return strings;
}

// An empty result means either no string in the record or an empty first one; callers cannot tell
// the two apart.
std::string firstString(const cgmread::StructuredData& record) {
    const std::vector<std::string> strings = stringsOf(record);
    return strings.empty() ? std::string() : strings.front();
}

// VDC values of a member, paired into points.
std::vector<cgmread::Point> pointsOf(const cgmread::DataMember& member) {
    std::vector<cgmread::Point> points;
    // A value left without a partner is dropped, so five values give two points. Writing the test
    // as i + 1 < size also keeps an empty member from wrapping below zero.
    for (size_t i = 0; i + 1 < member.values.size(); i += 2)
        points.push_back({member.values[i].number(), member.values[i + 1].number()});
    return points;
}

}  // namespace

// On or off, written as an enumerated value (1 on) or as a string.
std::optional<bool> switchOf(const cgmread::StructuredData& record) {
    // The first member whose leading value is a string or an integer decides; members that are
    // empty or lead with another type are passed over. A string is off only when it is exactly
    // "off", an integer only when it is 0.
    for (const cgmread::DataMember& member : record.members) {
        if (member.values.empty()) continue;
        const cgmread::Value& value = member.values.front();
        if (value.type == cgmread::ParameterType::String) return value.text() != "off";
        if (std::holds_alternative<int64_t>(value.content)) return value.integer() != 0;
    }
    return std::nullopt;
}

namespace {

using Structure = ApplicationStructure;
using Record = cgmread::StructuredData;

// A region is a list of pairs: a shape (IX), then its points (VDC).
void readRegion(Structure& structure, const Record& record) {
    int64_t shape = 0;  // 0: none read since the last points
    for (const cgmread::DataMember& member : record.members) {
        if (member.type == data_type::kIndex && !member.values.empty()) shape = member.values.front().integer();
        // Points with no shape before them are skipped. Because shape is cleared after use, a
        // second VDC member directly after the first adds no region.
        if (member.type != data_type::kVdc || shape == 0) continue;
        StructureRegion region{shape, pointsOf(member)};
        // The bounds are taken before the region is moved away, as the move empties its points.
        for (const cgmread::Point& point : region.points) structure.regionBounds.add(point);
        structure.regions.push_back(std::move(region));
        shape = 0;
    }
}

void readViewContext(Structure& structure, const Record& record) {
    const cgmread::DataMember* member = record.find(data_type::kVdc);
    if (member == nullptr) return;
    const std::vector<cgmread::Point> corners = pointsOf(*member);
    // Any other number of corners leaves the view context as it was.
    if (corners.size() == 2) structure.viewContext = std::array{corners[0], corners[1]};
}

// Destination, title and behaviour; title and behaviour may be empty.
void readLink(Structure& structure, const Record& record) {
    std::vector<std::string> strings = stringsOf(record);
    if (strings.empty()) return;
    // Pads missing strings with empty ones and cuts any beyond the third, so the three indexes
    // below always exist.
    strings.resize(3);
    structure.links.push_back({strings[0], strings[1], strings[2]});
}

using AttributeReader = void (*)(Structure&, const Record&);

struct AttributeEntry {
    std::string_view name;
    AttributeReader read;
};

// Names must match exactly, including case. When an attribute is repeated, regions and links
// accumulate, while the readers that assign a single value let the last record win. Each lambda
// captures nothing, which lets it convert to the plain function pointer in AttributeEntry.
constexpr AttributeEntry kAttributes[] = {
    {"region", readRegion},
    {"viewcontext", readViewContext},
    {"linkuri", readLink},
    {"screentip", [](Structure& s, const Record& r) { s.screentip = firstString(r); }},
    {"name", [](Structure& s, const Record& r) { s.name = firstString(r); }},
    {"layername", [](Structure& s, const Record& r) { s.layerName = firstString(r); }},
    {"layerdesc", [](Structure& s, const Record& r) { s.layerDescription = firstString(r); }},
    {"content", [](Structure& s, const Record& r) { s.content = firstString(r); }},
    {"visibility", [](Structure& s, const Record& r) { s.visible = switchOf(r); }},
    {"interactivity", [](Structure& s, const Record& r) { s.interactive = switchOf(r); }},
};

// Where restricted text lies: its box along the base and up directions of
// CHARACTER ORIENTATION, placed against its point by TEXT ALIGNMENT.
class TextPlacement {
public:
    // Keeps the latest orientation and alignment seen. An element that was not decoded, or has
    // another parameter count, leaves the earlier values in force. The up vector comes first in
    // the parameters, then the base vector.
    void take(const cgmread::Element& e) {
        if (!e.decoded) return;
        if (e.is(element::kCharacterOrientation) && e.params.size() == 4) {
            up_ = unit({e.params[0].number(), e.params[1].number()}, {0, 1});
            base_ = unit({e.params[2].number(), e.params[3].number()}, {1, 0});
        }
        if (e.is(element::kTextAlignment) && e.params.size() == 4) {
            across_ = horizontalShare(static_cast<int64_t>(e.params[0].number()), e.params[2].number());
            upward_ = verticalShare(static_cast<int64_t>(e.params[1].number()), e.params[3].number());
        }
    }

    // Adds all four corners, since turned text has its extremes at any of them. With the default
    // directions, a point at (100, 50), width 10, height 4, centred across and with upward_ 0, x
    // takes -5 and 5 and y takes 0 and 4, so the box runs from (95, 50) to (105, 54).
    void addBox(Bounds& bounds, cgmread::Point at, double width, double height) const {
        for (const double x : {-across_ * width, (1 - across_) * width}) {
            for (const double y : {-upward_ * height, (1 - upward_) * height})
                bounds.add({at.x + x * base_.x + y * up_.x, at.y + x * base_.y + y * up_.y});
        }
    }

private:
    static cgmread::Point unit(cgmread::Point v, cgmread::Point otherwise) {
        const double length = std::hypot(v.x, v.y);
        // A vector without a usable length gives the default direction; dividing by it would put
        // NaN into every corner of the box.
        if (!std::isfinite(length) || length == 0) return otherwise;
        return {v.x / length, v.y / length};
    }
    // The share of the width that lies before the point.
    static double horizontalShare(int64_t alignment, double continuous) {
        namespace h = cgmformat::horizontal_alignment;
        if (alignment == h::kCentre) return 0.5;
        if (alignment == h::kRight) return 1;
        if (alignment == h::kContinuous && std::isfinite(continuous)) return continuous;
        return 0;
    }
    // The share of the height that lies below the point.
    static double verticalShare(int64_t alignment, double continuous) {
        namespace v = cgmformat::vertical_alignment;
        if (alignment == v::kTop || alignment == v::kCap) return 1;
        if (alignment == v::kHalf) return 0.5;
        if (alignment == v::kContinuous && std::isfinite(continuous)) return continuous;
        // The remaining alignments put the point on the lower edge of the box.
        return 0;
    }

    cgmread::Point up_{0, 1}, base_{1, 0};
    double across_ = 0, upward_ = 0;
};

// What a primitive covers, as far as its points tell: a circle adds its
// radius, restricted text its box.
void addDrawn(Bounds& bounds, const cgmread::Element& e, const TextPlacement& text) {
    // Restricted text takes its width and height from the first two parameters and must have
    // exactly one point; otherwise it falls through and only its points are added.
    const std::vector<cgmread::Point> points = e.points();
    if (e.is(element::kRestrictedText) && e.params.size() >= 3 && points.size() == 1) {
        text.addBox(bounds, points[0], e.params[0].number(), e.params[1].number());
        return;
    }
    for (const cgmread::Point& point : points) bounds.add(point);
    if (e.is(element::kCircle) && e.params.size() == 2 && points.size() == 1) {
        // Two opposite corners of the enclosing square suffice: centre (10, 10) with radius 3
        // gives (7, 7) to (13, 13). A negative radius gives the same box.
        const double r = e.params[1].number();
        bounds.add({points[0].x - r, points[0].y - r});
        bounds.add({points[0].x + r, points[0].y + r});
    }
}

class Collector {
public:
    StructureTree tree;

    void take(const cgmread::Element& e) {
        // The order of these tests matters. A begin must work with nothing open, and text_ has to
        // see elements outside structures too, because an orientation or alignment set there still
        // applies to text inside a later one. After the empty check, open_.back() is valid, and an
        // unmatched end has been ignored.
        if (e.is(element::kBeginApplicationStructure)) return begin(e);
        text_.take(e);
        if (open_.empty()) return;
        Structure& innermost = tree.structures[open_.back()];
        if (e.is(element::kApplicationStructureAttribute)) return attribute(innermost, e);
        if (e.is(element::kEndApplicationStructure)) return end();
        if (e.decoded && e.elementClass() == cgmformat::kPrimitiveClass) addDrawn(innermost.drawnBounds, e, text_);
    }

    // Structures left open at the end of the picture end there.
    void finish() {
        while (!open_.empty()) end();
    }

private:
    // A structure is added even when its element was not decoded, with empty id and type, so that
    // its end element closes it and not the one around it.
    void begin(const cgmread::Element& e) {
        Structure structure;
        structure.offset = e.offset();
        if (e.decoded && e.params.size() >= 2) {
            structure.id = asUtf8(e.params[0].text());
            structure.type = asUtf8(e.params[1].text());
        }
        const size_t index = tree.structures.size();
        if (open_.empty()) {
            tree.roots.push_back(index);
        } else {
            // Deeper structures hang from the deepest one kept, so that the
            // tree's readers never go deeper than that.
            const size_t parent = open_[std::min(open_.size(), kMaximumTreeDepth) - 1];
            // With 64 or more open, the parent is open_[63]: the 65th and the 70th nested
            // structure both become children of the 64th.
            structure.parent = parent;
            tree.structures[parent].children.push_back(index);
        }
        tree.structures.push_back(std::move(structure));
        open_.push_back(index);
    }

    // Only well-formed attributes with an unknown name raise the unread count; malformed ones are
    // passed over uncounted.
    void attribute(Structure& structure, const cgmread::Element& e) {
        if (!e.decoded || e.params.size() != 2) return;
        const std::string& name = e.params[0].text();
        const auto* entry = std::find_if(std::begin(kAttributes), std::end(kAttributes),
                                         [&name](const AttributeEntry& a) { return a.name == name; });
        if (entry == std::end(kAttributes)) {
            ++tree.unreadAttributes;
            return;
        }
        entry->read(structure, e.params[1].dataRecord());
    }

    // A parent covers what its children draw.
    void end() {
        const Structure& closed = tree.structures[open_.back()];
        open_.pop_back();
        // The box goes to the next structure on the stack. Past the depth limit that is not the
        // tree parent, but the box still reaches the parent as the stack unwinds.
        if (!open_.empty()) tree.structures[open_.back()].drawnBounds.include(closed.drawnBounds);
    }

    // Indexes, not pointers: tree.structures may reallocate as structures are added.
    std::vector<size_t> open_;
    TextPlacement text_;
};

}  // namespace

void Bounds::add(const cgmread::Point& point) {
    // One NaN or infinite coordinate discards the whole point, so low and high stay finite once a
    // point is in.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
    if (empty) {
        low = high = point;
        empty = false;
        return;
    }
    low = {std::min(low.x, point.x), std::min(low.y, point.y)};
    high = {std::max(high.x, point.x), std::max(high.y, point.y)};
}

void Bounds::include(const Bounds& other) {
    // The corners of an empty box are not real points; adding them would stretch this box to
    // wherever they happen to lie.
    if (other.empty) return;
    add(other.low);
    add(other.high);
}

StructureTree collectStructures(std::span<const uint8_t> metafile, int picture) {
    cgmread::Decoder decoder(metafile, cgmread::DecoderOptions{0});
    cgmread::Element e;
    Collector collector;
    int pictures = 0;
    while (decoder.next(e)) {
        if (e.is(element::kBeginPicture)) ++pictures;
        if (pictures == picture) collector.take(e);
        // The end element is handed to the collector first, then decoding stops, so later pictures
        // cost nothing. If the picture is never reached, the tree comes back empty.
        if (pictures == picture && (e.is(element::kEndPicture) || e.is(element::kEndMetafile))) break;
    }
    collector.finish();
    return std::move(collector.tree);
}

// The mapping may flip an axis, so the low VDC corner can land at the bottom of the page. Passing
// the mapped corners through add sorts them again, leaving low as the top left in device space.
Bounds toPage(const Bounds& vdc, const Page& page) {
    Bounds device;
    if (vdc.empty) return device;
    device.add(page.toDevice(vdc.low));
    device.add(page.toDevice(vdc.high));
    device.add(page.toDevice({vdc.low.x, vdc.high.y}));
    device.add(page.toDevice({vdc.high.x, vdc.low.y}));
    return device;
}

}  // namespace cgmrender
