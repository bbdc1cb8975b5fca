/*
 * Draws one picture of a metafile in a single pass: run decodes an element, checks its place in
 * the structure and sends it through handleInOrder and handle to a delimiter case or a table
 * handler. Setters change state_ and colourTable_, which beginPicture copies from the picture
 * defaults, and later drawing reads them. Markers, cell bands, text, tiles and a figure can be
 * pending between elements, so endPicture has to finish them before the run stops. Paint and
 * primitives are charged to budgets on the way, and problems gather in Warnings until they are
 * listed.
 */
#include "render/interpreter.h"

#include <algorithm>
#include <cmath>

#include "format/elements.h"
#include "format/enumerations.h"
#include "render/canvas.h"
#include "render/cell_arrays.h"
#include "render/handlers.h"
#include "render/structure.h"
#include "render/text.h"
#include "render/tile_arrays.h"

namespace cgmrender {
namespace {

namespace element = cgmformat::element;

// An inch is 72 points and 25.4 mm, so 10 mm come to about 28.35 points.
constexpr double kPointsPerMillimetre = 72.0 / 25.4;

bool isDrawingPrimitive(const cgmread::Element& element) {
    return element.elementClass() == cgmformat::kPrimitiveClass;
}

// A primitive other than APPEND TEXT ends an unfinished text.
bool interruptsText(const cgmread::Element& element) {
    return isDrawingPrimitive(element) && !element.is(element::kAppendText);
}

// Cells the decoder may expand for the next cell array: none outside the
// picture drawn, and no more than the picture's budget allows.
size_t cellLimit(const cgmread::DecoderState& state, int64_t cellsLeft, bool drawing) {
    if (!drawing) return 0;
    // The decoder's limit counts colour values, not cells: with 1000 cells left and three
    // components per direct colour it is 3000, unless the decoder's own default is lower.
    const auto perCell = static_cast<size_t>(state.picture.directColour ? state.colourComponents : 1);
    return std::min(cgmread::DecoderOptions{}.cellLimit, static_cast<size_t>(cellsLeft) * perCell);
}

// Pixels of paint for the picture: so many pages of it, and never less than
// a small raster needs.
int64_t paintBudget(const RenderBudgets& budgets, const Page& page) {
    const double pages = budgets.paintPages * page.width() * page.height();
    // The cap comes before the cast because converting a double beyond the int64_t range is
    // undefined; 1e18 still fits.
    return std::max(budgets.leastPaint, static_cast<int64_t>(std::min(pages, 1e18)));
}

}  // namespace

void Warnings::add(size_t offset, std::string message) {
    // The first 200 problems to arrive are kept, whatever their offsets. Those that run adds at
    // its end are thus the first to be only counted.
    if (problems_.size() >= kLimit) {
        ++dropped_;
        return;
    }
    problems_.push_back({offset, std::move(message)});
}

void Warnings::addAll(const std::vector<cgmread::Problem>& problems) {
    for (const cgmread::Problem& problem : problems) add(problem.offset, problem.message);
}

std::vector<std::string> Warnings::lines() const {
    std::vector<cgmread::Problem> sorted = problems_;
    // Framing and structure problems arrive after the drawing warnings, so arrival order is not
    // file order. Stability keeps several problems at one offset in the order they were reported.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const cgmread::Problem& a, const cgmread::Problem& b) { return a.offset < b.offset; });
    std::vector<std::string> lines;
    lines.reserve(sorted.size() + 1);
    for (const cgmread::Problem& problem : sorted) {
        lines.push_back("offset " + std::to_string(problem.offset) + ": " + problem.message);
    }
    if (dropped_ > 0) lines.push_back(std::to_string(dropped_) + " more warnings not listed");
    return lines;
}

// The helpers receive *this while later members such as paint_ and tiles_ are not yet constructed,
// so their constructors may keep the reference but must not call back through it. Members are
// initialised in the order of their declaration in the class.
Interpreter::Interpreter(cairo_t* cairo, const Page& page, int picture, const RenderBudgets& budgets,
                         Warnings& warnings)
    : cairo_(cairo),
      page_(page),
      picture_(picture),
      warnings_(warnings),
      text_(std::make_unique<TextSession>(*this, budgets.characters)),
      cellArrays_(std::make_unique<CellArrayBands>(*this, budgets.cells)),
      paint_(paintBudget(budgets, page), budgets.primitives),
      tiles_(std::make_unique<TileArray>(*this)),
      figure_(std::make_unique<Figure>()) {}

// Defined here because the header only forward-declares the types behind the unique_ptr members,
// and deleting them needs the complete types.
Interpreter::~Interpreter() = default;

bool Interpreter::run(std::span<const uint8_t> metafile) {
    cgmread::Decoder decoder(metafile);
    cgmread::Element element;
    while (!finished_) {
        // Set before each decode, since next already expands the cells. The limit therefore rests
        // on the declarations in force before the element.
        decoder.setCellLimit(cellLimit(decoder.state(), cellArrays_->cellsLeft(), drawing()));
        if (!decoder.next(element)) break;
        // Points into the local decoder, so decoderState() may be used only while run is active.
        decoderState_ = &decoder.state();
        structure_.check(element);
        handleInOrder(element);
    }
    // Still unfinished here means that the elements ran out first. Pending drawing is then
    // completed, and the structure's final check runs; after a finished picture the rest of the
    // metafile is unread, so that check would have nothing to go by.
    if (!finished_) {
        if (inChosenPicture_) endPicture();
        structure_.finish(metafile.size(), decoder.broken());
    }
    warnings_.addAll(decoder.framingProblems());
    warnings_.addAll(structure_.problems());
    return bodyBegan_;
}

// The callback runs after the element's handler has returned, and run reuses its one Element, so
// draw must capture values rather than references into the element.
void Interpreter::holdMarkers(const cgmread::Element& element, std::function<void()> draw) {
    heldMarkers_ = std::move(draw);
    heldMarkerData_ = element.raw.data;
}

void Interpreter::drawHeldMarkers() {
    if (!heldMarkers_) return;
    // Moved out and cleared before the call, so the member is already empty while draw runs and
    // the markers cannot be drawn twice.
    const std::function<void()> draw = std::move(heldMarkers_);
    heldMarkers_ = nullptr;
    draw();
}

void Interpreter::handleInOrder(const cgmread::Element& element) {
    // The comparison is on the encoded bytes, so equal points count as the same only when they are
    // encoded alike.
    const bool underMarkers = heldMarkers_ && element.is(element::kPolyline) && element.raw.data == heldMarkerData_;
    // Markers that do not wait for a line are drawn before the element is handled, because
    // handling it may change the clip or other state they were meant to be drawn under.
    if (!underMarkers) drawHeldMarkers();
    handle(element);
    if (underMarkers) drawHeldMarkers();
}

void Interpreter::handle(const cgmread::Element& element) {
    // Problems are reported for the part before the first picture and for the chosen picture;
    // other pictures are passed over silently.
    const bool relevant = pictures_ == 0 || inChosenPicture_;
    if (relevant) reportElement(element);
    // Comes before the delimiter return, since the elements that open and close application
    // structures are delimiters themselves.
    if (inChosenPicture_) followStructure(element);
    if (element.elementClass() == cgmformat::kDelimiterClass) return handleDelimiter(element);
    // Held cells are drawn before another element's handler can change the state or paint where
    // they belong.
    if (drawing() && !element.is(element::kCellArray)) cellArrays_->flush();
    if (drawing() && text_->open() && interruptsText(element)) text_->interrupt(element);
    const HandlerEntry* entry = findHandler(element.elementClass(), element.id());
    if (entry == nullptr) {
        // A known element without a handler is skipped without a warning.
        if (element.info == nullptr && relevant) warn(element, "unknown element, ignored");
        return;
    }
    if (entry->scope == HandlerScope::Picture) {
        if (!inChosenPicture_) return;
        // A primitive outside the body is reported by the structure check.
        if (isDrawingPrimitive(element) && !inBody_) return;
        // The picture as it opens: what a hidden structure holds is not shown.
        if (isDrawingPrimitive(element) && hiddenByStructure()) return;
        // The budget check is last, so primitives outside the body or in a hidden structure use up
        // none of it.
        if (isDrawingPrimitive(element) && !admitPrimitive(element)) return;
    }
    entry->handler(*this, element);
}

bool Interpreter::admitPrimitive(const cgmread::Element& element) {
    if (paint_.admitPrimitive()) return true;
    // The budget counts its refusals, so a count of one marks the first, whose offset the warning
    // at the end of the picture carries.
    if (paint_.primitivesRefused() == 1) firstRefusedPrimitive_ = element.offset();
    return false;
}

bool Interpreter::chargeStroke(const cgmread::Element& element) {
    return noteDroppedPaint(element, paint_.chargeStroke(cairo_, page_.raster()));
}

bool Interpreter::chargeFill(const cgmread::Element& element) {
    return noteDroppedPaint(element, paint_.chargeFill(cairo_, page_.raster()));
}

// Needs no clean-up when the charge is refused, because the refusal has already cleared the path,
// as cairo_stroke would.
void Interpreter::strokePath(const cgmread::Element& element) {
    if (chargeStroke(element)) cairo_stroke(cairo_);
}

void Interpreter::fillPath(const cgmread::Element& element) {
    if (chargeFill(element)) cairo_fill(cairo_);
}

bool Interpreter::noteDroppedPaint(const cgmread::Element& element, bool charged) {
    if (!charged && paint_.paintDropped() == 1) firstDroppedPaint_ = element.offset();
    return charged;
}

void Interpreter::warnBudgetsSpent() {
    if (paint_.paintDropped() > 0)
        warnings_.add(firstDroppedPaint_, "the picture's budget of " + std::to_string(paint_.pixels()) +
                                              " pixels of paint is spent; " + std::to_string(paint_.paintDropped()) +
                                              " strokes and fills from here on are not drawn");
    if (paint_.primitivesRefused() > 0)
        warnings_.add(firstRefusedPrimitive_,
                      "the picture's budget of " + std::to_string(paint_.primitives()) + " primitives is spent; " +
                          std::to_string(paint_.primitivesRefused()) + " primitives from here on are not drawn");
}

void Interpreter::handleDelimiter(const cgmread::Element& element) {
    switch (element.id()) {
        case element::kEndMetafile.id:
            if (inChosenPicture_) endPicture();
            break;
        case element::kBeginPicture.id:
            // A new picture inside the chosen one means its END PICTURE is missing. The chosen
            // picture ends here, and the new one is not counted because the run stops.
            if (inChosenPicture_) return endPicture();
            ++pictures_;
            // The count is raised first, so pictures are numbered from 1.
            if (pictures_ == picture_) beginPicture();
            break;
        case element::kBeginPictureBody.id:
            // A repeated BEGIN PICTURE BODY is ignored; beginning again would paint the background
            // over what is drawn.
            if (inChosenPicture_ && !inBody_) beginBody(element);
            break;
        case element::kEndPicture.id:
            if (inChosenPicture_) endPicture();
            break;
        case element::kBeginTileArray.id:
            if (drawing()) beginTileArray(*this, element);
            break;
        case element::kEndTileArray.id:
            if (drawing()) endTileArray(*this, element);
            break;
        case element::kBeginFigure.id:
            if (drawing()) beginFigure(*this, element);
            break;
        case element::kEndFigure.id:
            if (drawing()) endFigure(*this, element);
            break;
        default: break;
    }
}

void Interpreter::followStructure(const cgmread::Element& element) {
    // A new structure starts with the visibility of the one around it. Inside a hidden structure
    // it starts hidden, but its own visibility attribute can show it again, because only the
    // innermost entry is consulted.
    if (element.is(element::kBeginApplicationStructure)) hiddenStructures_.push_back(hiddenByStructure());
    if (element.is(element::kEndApplicationStructure) && !hiddenStructures_.empty()) hiddenStructures_.pop_back();
    if (!element.is(element::kApplicationStructureAttribute) || hiddenStructures_.empty()) return;
    if (!element.decoded || element.params.size() != 2 || element.params[0].text() != "visibility") return;
    // A value that switchOf cannot read leaves the inherited visibility in place.
    if (const std::optional<bool> visible = switchOf(element.params[1].dataRecord()))
        hiddenStructures_.back() = !*visible;
}

void Interpreter::beginPicture() {
    inChosenPicture_ = true;
    // Copies, not moves. Whatever handlers wrote to state_ before the picture, outside a defaults
    // replacement, is lost here.
    state_ = pictureDefaults_;
    colourTable_ = pictureColourTable_;
    *figure_ = Figure{};
}

void Interpreter::replaceDefaults(const cgmread::Element& element) {
    // Handlers write through state() and colourTable(), so the defaults take their place for the
    // loop. The second pair of swaps restores the current state, untouched by the replacement.
    std::swap(state_, pictureDefaults_);
    std::swap(colourTable_, pictureColourTable_);
    for (const cgmread::Element& inner : element.embedded) {
        const HandlerEntry* entry = findHandler(inner.elementClass(), inner.id());
        // The entry's scope is not consulted, so handlers limited to pictures run here with no
        // picture open; primitives are left out.
        if (entry != nullptr && !isDrawingPrimitive(inner)) entry->handler(*this, inner);
    }
    std::swap(state_, pictureDefaults_);
    std::swap(colourTable_, pictureColourTable_);
}

void Interpreter::beginBody(const cgmread::Element& element) {
    inBody_ = true;
    bodyBegan_ = true;
    // An indexed background is looked up now, so colour table entries set earlier in the picture
    // count. Without a given background the page is white.
    const Rgb background = state_.backgroundGiven ? resolve(state_.background, element) : Rgb{1, 1, 1};
    cairo_save(cairo_);
    cairo_identity_matrix(cairo_);
    // Lifts the clip so that the paint covers the whole surface; cairo_restore then brings back
    // the earlier clip and matrix.
    cairo_reset_clip(cairo_);
    cairo_set_source_rgb(cairo_, background.red, background.green, background.blue);
    cairo_paint(cairo_);
    cairo_restore(cairo_);
    applyClip();
}

void Interpreter::endPicture() {
    // Comes first, while the body is still open, so the markers are drawn before the other pending
    // parts are finished.
    drawHeldMarkers();
    if (inBody_) {
        tiles_->endPicture();
        cellArrays_->flush();
        text_->endPicture();
        if (figure_->open) {
            // The BEGIN FIGURE element is long gone, so a substitute with its offset carries the
            // warning and the paint charges.
            const cgmread::Element figure = standIn(figure_->offset, element::kBeginFigure);
            warn(figure, "not closed by END FIGURE when the picture ends; filled as it stands");
            drawFigure(*this, figure);
        }
        // Follows the drawing above, whose paint can still be refused, so that the counts are
        // final.
        warnBudgetsSpent();
    }
    inBody_ = false;
    inChosenPicture_ = false;
    finished_ = true;
}

void Interpreter::reportElement(const cgmread::Element& element) { warnings_.addAll(element.problems); }

void Interpreter::warn(const cgmread::Element& element, const std::string& message) {
    warnings_.add(element.offset(), element.name() + ": " + message);
}

void Interpreter::warnAt(size_t offset, const std::string& message) { warnings_.add(offset, message); }

void Interpreter::warnOnce(const cgmread::Element& element, const std::string& message) {
    // The text alone is the key, whichever element raised it. A message containing an index, such
    // as 300 or 301, is reported once for each index.
    if (warnedOnce_.insert(message).second) warn(element, message + " (reported once)");
}

Rgb Interpreter::resolve(const cgmread::Colour& colour, const cgmread::Element& element) {
    if (colour.direct) {
        const int bits = decoderState().colourBits;
        return metafile_.direct.toRgb(colour, bits, bits);
    }
    Rgb rgb;
    if (!colourTable_.lookUp(colour.index, rgb)) {
        warnOnce(element, "colour index " + std::to_string(colour.index) + " is not in the colour table; drawn black");
    }
    return rgb;
}

namespace {

// For a nominal length of 2 on a page 800 wide, a scaled value of 1.5 gives 3 and a fractional
// value of 0.01 gives 8. An unknown mode keeps the nominal length.
double deviceExtent(const Page& page, const Extent& extent, double nominal) {
    if (!extent.given) return nominal;
    double length = nominal;
    switch (extent.mode) {
        case cgmformat::specification_mode::kAbsolute: length = extent.value * page.scale(); break;
        case cgmformat::specification_mode::kScaled: length = extent.value * nominal; break;
        case cgmformat::specification_mode::kFractional: length = extent.value * page.width(); break;
        case cgmformat::specification_mode::kMillimetres:
            length = page.points(extent.value * kPointsPerMillimetre);
            break;
        default: break;
    }
    const double largest = 2 * std::hypot(page.width(), page.height());
    // Tested before the upper limit, so an infinite length becomes the nominal one instead of the
    // largest. On an 800 by 600 page, finite lengths stop at 2000, twice the diagonal.
    if (!std::isfinite(length) || length < 0) return nominal;
    return std::min(length, largest);
}

}  // namespace

double Interpreter::lineWidth(const Extent& width) const {
    // The minimum keeps a line of width zero visible; marker sizes have no such floor.
    return std::max(deviceExtent(page_, width, page_.nominalLineWidth()), page_.minimumStroke());
}

double Interpreter::markerSize(const Extent& size) const {
    return deviceExtent(page_, size, page_.nominalMarkerSize());
}

double Interpreter::extentLength(const Extent& extent, double unit) const { return deviceExtent(page_, extent, unit); }

double Interpreter::defaultCharacterHeight() const {
    // The longer side is turned back into VDC and divided by 100: 1000 device units at a scale of
    // 0.5 are 2000 VDC, giving a height of 20.
    return std::max(page_.width(), page_.height()) / page_.scale() / 100;
}

bool Interpreter::checkPoints(const cgmread::Element& element, std::span<const cgmread::Point> points) {
    for (const cgmread::Point& point : points) {
        const cgmread::Point device = page_.toDevice(point);
        // The finiteness tests are needed beside the reach tests, because a NaN compares false and
        // would pass them. The first bad point rejects the whole element with one warning.
        if (!std::isfinite(device.x) || !std::isfinite(device.y) || std::abs(device.x) > page_.reach() ||
            std::abs(device.y) > page_.reach()) {
            warn(element, "coordinates are not finite or lie far outside the picture; not drawn");
            return false;
        }
    }
    return true;
}

bool Interpreter::checkLength(const cgmread::Element& element, double length) {
    // A length is only scaled, not shifted like a point. A negative length passes when its
    // magnitude is within reach.
    const double device = length * page_.scale();
    if (!std::isfinite(device) || std::abs(device) > page_.reach()) {
        warn(element, "a length is not finite or reaches far outside the picture; not drawn");
        return false;
    }
    return true;
}

void Interpreter::applyClip() {
    // cairo_clip can only narrow the existing clip, so a new or larger rectangle needs the old
    // clip removed first. It also leaves drawing unclipped when the next test returns.
    cairo_reset_clip(cairo_);
    const ClipAttributes& clip = state_.clip;
    if (!clip.on || !clip.rectangleGiven) return;
    const cgmread::Point a = page_.toDevice(clip.first);
    const cgmread::Point b = page_.toDevice(clip.second);
    // The two corners may come in either order, and the clamp limits far-off edges to the page's
    // reach.
    const double left = std::clamp(std::min(a.x, b.x), -page_.reach(), page_.reach());
    const double right = std::clamp(std::max(a.x, b.x), -page_.reach(), page_.reach());
    const double top = std::clamp(std::min(a.y, b.y), -page_.reach(), page_.reach());
    const double bottom = std::clamp(std::max(a.y, b.y), -page_.reach(), page_.reach());
    // The corners are already in device coordinates. The matrix stays at identity after the call.
    cairo_identity_matrix(cairo_);
    // A leftover path would otherwise become part of the clip region.
    cairo_new_path(cairo_);
    cairo_rectangle(cairo_, left, top, right - left, bottom - top);
    cairo_clip(cairo_);
}

}  // namespace cgmrender
