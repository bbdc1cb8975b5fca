// The drawing objects of one page, built for the plug-in: attribute objects
// when the style changes, polylines, polygons, text and images, into a
// cgmscene::Scene that the scene driver then sends to a target.
//
// Colours travel in index mode: the builder gives each new RGB colour the
// next free colour index (1 to 255) and sends a one-entry palette for it;
// once the table is full a colour takes the nearest colour already there.
//
// Application structures (a link, an object with an id, a layer) open
// lazily: a structure opens before the first thing drawn inside it, and one
// inside which nothing is drawn is left out, since there is nothing in it to
// click. A structure with a pick region of its own opens at once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "convert/structure_ids.h"
#include "scene/scene.h"

namespace cgmconvert {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    auto operator<=>(const Rgb&) const = default;
};

enum class LineType : int32_t { Solid = 1, Dash = 2, Dot = 3, DashDot = 4, DashDotDot = 5 };

struct LineStyle {
    LineType type = LineType::Solid;
    int32_t width = 1;  // VDC units
    Rgb colour;
};

// The families of the metafile's font list that text is set in.
enum class Family : int { Courier = 0, Helvetica = 1, Times = 2 };

struct TextStyle {
    Rgb colour;
    int32_t height = 1;  // cap height, VDC units
    int32_t width = 1;   // height times the horizontal expansion
    int32_t angle = 0;   // tenths of a degree
    Family family = Family::Helvetica;
    bool bold = false, italic = false;
    bool operator==(const TextStyle&) const = default;
};

// Pixels of an image laid out for the cell array: rows from P towards Q.
struct ImagePixels {
    int32_t columns = 0, rows = 0;
    bool grey = false;  // 8-bit grey; otherwise 24-bit RGB
    std::vector<uint8_t> bytes;
};

// The three corners of a cell array: P and R bound the first row, Q is
// opposite P with the x of R.
struct ImageCorners {
    CgmPoint p, r;
    int32_t qY;
};

class PageBuilder {
public:
    // millimetresPerUnit: the page's real size, written as a metric scale.
    PageBuilder(const std::string& name, CgmFrame frame, double millimetresPerUnit);

    void polyline(const std::vector<CgmPoint>& points, const LineStyle& style);
    // A polygon filled under the even-odd rule with its edges off.
    void polygon(const std::vector<CgmPoint>& points, Rgb colour);
    void text(CgmPoint position, const std::string& latin1, const TextStyle& style);
    void image(const ImageCorners& corners, ImagePixels pixels);

    // At most kMostOpenStructures structures open at once, and a layer only
    // where none is: what the metafile's structures allow. False when the
    // structure is left out, for which no endStructure follows.
    bool beginStructure(const cgmscene::StructureSpec& spec);
    // Ends the structure begun last.
    void endStructure();
    size_t openStructures() const { return structures_.size(); }
    // The ids the page's structures take.
    IdBook& ids() { return ids_; }

    // A warning about the page, kept once per kind.
    void warn(const std::string& kind, const std::string& text);
    const std::vector<std::string>& warnings() const { return warnings_; }

    // A character drawn as its glyph's outline rather than as text.
    void outlineCharacter() { ++outlineCharacters_; }
    size_t textCharacters() const { return textCharacters_; }
    size_t outlineCharacters() const { return outlineCharacters_; }

    bool empty() const { return drawn_ == 0; }
    // Ends the picture and hands the scene over.
    std::unique_ptr<cgmscene::Scene> finish();

private:
    ColourSpec colourIndex(Rgb colour);
    void add(const cgmscene::ObjectRecord& record, const char* label);
    void selectLine(const LineStyle& style);
    void selectFill(Rgb colour);
    void selectText(const TextStyle& style);
    const FontSpec* font(const TextStyle& style);
    void openPendingStructures();

    std::unique_ptr<cgmscene::Scene> scene_;
    std::map<Rgb, uint8_t> indexOf_;
    std::vector<Rgb> table_;
    const FontSpec* fonts_[3][4] = {};
    std::set<std::string> warned_;
    std::vector<std::string> warnings_;
    int drawn_ = 0;
    size_t textCharacters_ = 0, outlineCharacters_ = 0;
    // What the last attribute objects said, so that unchanged styles send nothing.
    bool lineSet_ = false, fillSet_ = false, textSet_ = false;
    LineStyle line_;
    Rgb fill_;
    TextStyle text_;
    // The structures begun and not ended, outermost first; those from
    // pendingFrom_ on are not opened yet, kept until something is drawn.
    std::vector<cgmscene::StructureSpec> structures_;
    size_t pendingFrom_ = 0;
    IdBook ids_;
};

inline constexpr size_t kMostOpenStructures = 32;

}  // namespace cgmconvert
