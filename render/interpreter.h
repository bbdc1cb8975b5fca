// The interpreter walks a metafile's elements with the decoder and draws the
// chosen picture onto a cairo context: delimiters pick the picture, the
// element table (element_table.cpp) hands every other element to its
// handler, and the handlers read and change the state kept here.
//
// The interpreter borrows the cairo context, the page and the warnings for
// its lifetime; it owns the drawing state and the pending text and cell
// arrays.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "reader/decoder.h"
#include "reader/validator.h"
#include "render/colours.h"
#include "render/drawing_state.h"
#include "render/page.h"
#include "render/paint_budget.h"
#include "render/renderer.h"

namespace cgmrender {

// Problems found while drawing, with their byte offsets.
class Warnings {
public:
    static constexpr size_t kLimit = 200;  // more are counted, not listed

    void add(size_t offset, std::string message);
    void addAll(const std::vector<cgmread::Problem>& problems);
    // "offset N: message" in the order of the offsets (stable), the last
    // line counting those beyond the limit.
    std::vector<std::string> lines() const;

private:
    std::vector<cgmread::Problem> problems_;
    size_t dropped_ = 0;
};

// What the metafile descriptor declares for every picture.
struct MetafileSettings {
    DirectColourSpace direct;
    std::vector<std::string> fontList;
};

class TextSession;
class CellArrayBands;
class TileArray;
struct Figure;
class Interpreter;

using ElementHandler = void (*)(Interpreter& interpreter, const cgmread::Element& element);

// Where an element's handler runs: in every part of the metafile
// (descriptor elements), or only inside the chosen picture.
enum class HandlerScope { Metafile, Picture };

struct HandlerEntry {
    cgmformat::ElementCode code;
    ElementHandler handler;
    HandlerScope scope;
};

// An element that stands for one handled earlier (a text block drawn at its
// final piece, bands of cells drawn when they end), for warnings about it.
inline cgmread::Element standIn(size_t offset, cgmformat::ElementCode code) {
    cgmread::Element element;
    element.raw.offset = offset;
    element.raw.elementClass = code.elementClass;
    element.raw.id = code.id;
    return element;
}

// The handler of an element, or null when it has none.
const HandlerEntry* findHandler(int elementClass, int id);

class Interpreter {
public:
    Interpreter(cairo_t* cairo, const Page& page, int picture, const RenderBudgets& budgets, Warnings& warnings);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Draws the chosen picture; false when its body never began.
    bool run(std::span<const uint8_t> metafile);

    cairo_t* cairo() const { return cairo_; }
    const Page& page() const { return page_; }
    DrawingState& state() { return state_; }
    ColourTable& colourTable() { return colourTable_; }
    MetafileSettings& metafile() { return metafile_; }
    // The declarations in force for the element being handled.
    const cgmread::DecoderState& decoderState() const { return *decoderState_; }
    TextSession& text() { return *text_; }
    CellArrayBands& cellArrays() { return *cellArrays_; }
    // Charges a stroke or a fill of the current path to the picture's paint
    // budget; false, the path cleared, when the budget is spent.
    bool chargeStroke(const cgmread::Element& element);
    bool chargeFill(const cgmread::Element& element);
    // Strokes or fills the current path within the budget, clearing it
    // either way.
    void strokePath(const cgmread::Element& element);
    void fillPath(const cgmread::Element& element);
    TileArray& tiles() { return *tiles_; }
    // The closed figure being collected (canvas.h).
    Figure& figure() { return *figure_; }

    void warn(const cgmread::Element& element, const std::string& message);
    void warnAt(size_t offset, const std::string& message);
    // Warns the first time that this message comes up in the picture.
    void warnOnce(const cgmread::Element& element, const std::string& message);

    // The colour a decoded colour stands for; an index outside the table
    // is drawn black, with a warning.
    Rgb resolve(const cgmread::Colour& colour, const cgmread::Element& element);
    // Device lengths of widths and sizes under their specification modes.
    double lineWidth(const Extent& width) const;
    double markerSize(const Extent& size) const;
    // The device length of an extent whose scaled mode multiplies unit.
    double extentLength(const Extent& extent, double unit) const;
    // The VDC character height when none was given.
    double defaultCharacterHeight() const;

    // True when every point is finite and lands within the page's reach;
    // otherwise warns that the element is not drawn.
    bool checkPoints(const cgmread::Element& element, std::span<const cgmread::Point> points);
    // Likewise for a VDC length such as a radius.
    bool checkLength(const cgmread::Element& element, double length);

    // Hands the elements of a METAFILE DEFAULTS REPLACEMENT to their
    // handlers on the state that every picture starts from.
    void replaceDefaults(const cgmread::Element& element);

    // CLIP RECTANGLE and CLIP INDICATOR into the context's clip.
    void applyClip();

    // Holds the drawing of a POLYMARKER's markers until the next element.
    // When that is the POLYLINE through the same points, as a connected
    // polymarker brings, the line is drawn first, so that the markers lie
    // on top of it; before any other element the markers are drawn at once.
    void holdMarkers(const cgmread::Element& element, std::function<void()> draw);

private:
    void handleInOrder(const cgmread::Element& element);
    void drawHeldMarkers();
    void handle(const cgmread::Element& element);
    void handleDelimiter(const cgmread::Element& element);
    void beginPicture();
    void beginBody(const cgmread::Element& element);
    void endPicture();
    void reportElement(const cgmread::Element& element);
    bool admitPrimitive(const cgmread::Element& element);
    bool noteDroppedPaint(const cgmread::Element& element, bool charged);
    void warnBudgetsSpent();
    bool drawing() const { return inChosenPicture_ && inBody_; }
    void followStructure(const cgmread::Element& element);
    bool hiddenByStructure() const { return !hiddenStructures_.empty() && hiddenStructures_.back(); }

    cairo_t* cairo_;
    const Page& page_;
    int picture_;
    Warnings& warnings_;
    DrawingState state_;
    ColourTable colourTable_;
    DrawingState pictureDefaults_;  // the standard's, or as replaced
    ColourTable pictureColourTable_;
    MetafileSettings metafile_;
    const cgmread::DecoderState* decoderState_ = nullptr;
    std::unique_ptr<TextSession> text_;
    std::unique_ptr<CellArrayBands> cellArrays_;
    PaintBudget paint_;
    size_t firstRefusedPrimitive_ = 0;  // offsets, for the warnings
    size_t firstDroppedPaint_ = 0;
    std::unique_ptr<TileArray> tiles_;
    std::unique_ptr<Figure> figure_;
    cgmread::StructureChecker structure_;
    std::set<std::string> warnedOnce_;
    std::function<void()> heldMarkers_;
    std::vector<uint8_t> heldMarkerData_;  // the POLYMARKER's point data
    // Per application structure open: whether it is hidden, by its own
    // visibility or else by the one around it.
    std::vector<bool> hiddenStructures_;
    int pictures_ = 0;
    bool inChosenPicture_ = false;
    bool inBody_ = false;
    bool bodyBegan_ = false;
    bool finished_ = false;
};

}  // namespace cgmrender
