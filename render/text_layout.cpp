// Laying out a text block. The layout works in a text frame: x along the
// base vector, y against the up vector (downward, as cairo's glyph space
// has it), in VDC lengths, with the first character's baseline start at
// the origin. The character height is the cap height: each run's font size
// is its height divided by the font's cap-height ratio. Widths are scaled
// by the expansion factor and by |base| / |up|. Alignment moves the frame's
// origin so that the alignment point of the text extent lands on the
// text position; normal alignment is left/base for path right, right/base
// for left, centre/base for up and centre/top for down.
//
// The characters are walked twice, once to find the extent and once to draw
// them, so that a long text holds nothing per character; each run measures
// the advance of a character once, up to a bound on what it remembers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "format/enumerations.h"
#include "render/fonts.h"
#include "render/interpreter.h"
#include "render/text.h"

namespace cgmrender {
namespace {

using cgmread::Point;

constexpr double kMeasureSize = 100;        // font size at which metrics are taken
constexpr double kOutlineFromHeight = 256;  // device glyph heights drawn as outlines
constexpr double kDefaultCapRatio = 0.72;

struct FaceDeleter {
    void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};
using OwnedFace = std::unique_ptr<cairo_font_face_t, FaceDeleter>;

struct RunFont {
    OwnedFace face;
    FontChoice choice;
    bool symbol = false;
    double size = 0;         // font size, VDC
    double widthFactor = 1;  // expansion times |base| / |up|
    double ascent = 0;       // VDC
    double descent = 0;
    double cap = 0;
    double gap = 0;   // character spacing, VDC
    size_t same = 0;  // the first run of the block with this font, size and width
};

// The fonts of a block's runs, and the advances of the characters measured
// so far, by their run's same and the character. Past kMostAdvances a
// character is measured each time it comes, so that a text of many
// different characters costs its length, not its length in memory too.
constexpr size_t kMostAdvances = size_t{1} << 16;
constexpr int kCharacterBits = 21;  // Unicode's code points

struct TextFonts {
    std::vector<RunFont> runs;
    std::unordered_map<uint64_t, double> advances;
    const RunFont& operator[](size_t run) const { return runs[run]; }
};

struct Layout {
    double left = 0, right = 0;                             // along x
    double top = 0, capLine = 0, baseLine = 0, bottom = 0;  // along y (down)
};

void setMeasuringFont(cairo_t* cairo, const RunFont& font) {
    cairo_set_font_face(cairo, font.face.get());
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, kMeasureSize * font.widthFactor, kMeasureSize);
    cairo_set_font_matrix(cairo, &matrix);
}

// The advance of a character the face has no glyph for: such a character
// is not drawn at all, rather than as the face's box for a missing glyph.
constexpr double kNoGlyph = -1;

// Advance of a character in VDC, measured with the context's matrix the
// identity; kNoGlyph when the face lacks it.
double advance(cairo_t* cairo, const RunFont& font, const std::string& character) {
    setMeasuringFont(cairo, font);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cairo);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        scaled, 0, 0, character.data(), static_cast<int>(character.size()), &glyphs, &count, nullptr, nullptr, nullptr);
    const bool found = status == CAIRO_STATUS_SUCCESS && count > 0 && glyphs[0].index != 0;
    cairo_text_extents_t extents{};
    if (found) cairo_scaled_font_glyph_extents(scaled, glyphs, count, &extents);
    cairo_glyph_free(glyphs);
    return found ? extents.x_advance / kMeasureSize * font.size : kNoGlyph;
}

// The FONT LIST name of a font index; empty when the metafile has no list.
std::string_view fontListName(Interpreter& interpreter, const cgmread::Element& element, int64_t index) {
    const std::vector<std::string>& list = interpreter.metafile().fontList;
    if (index >= 1 && static_cast<size_t>(index) <= list.size()) return list[static_cast<size_t>(index - 1)];
    if (!list.empty()) {
        interpreter.warnOnce(element,
                             "font index " + std::to_string(index) + " is not in the FONT LIST; drawn in Helvetica");
    }
    return {};
}

// The ratio of cap height to font size, measured on the letter H.
double capRatio(cairo_t* cairo) {
    cairo_text_extents_t capital;
    cairo_text_extents(cairo, "H", &capital);
    return capital.y_bearing < 0 ? -capital.y_bearing / kMeasureSize : kDefaultCapRatio;
}

RunFont openFont(Interpreter& interpreter, const cgmread::Element& element, const TextRun& run, double widthRatio) {
    const FontChoice choice = chooseFont(fontListName(interpreter, element, run.attributes.font));
    RunFont font;
    const ChosenFace chosen = coveringFace(interpreter.cairo(), choice, run.characters);
    font.face.reset(chosen.face);
    if (chosen.missing > 0) {
        interpreter.warnOnce(element, "no installed font has " + std::to_string(chosen.missing) + " of the " +
                                          (choice.symbol ? "Symbol " : "") +
                                          "characters of this text; they are not drawn");
    }
    font.choice = choice;
    font.symbol = choice.symbol;
    font.widthFactor = std::clamp(run.attributes.expansion * widthRatio, 0.01, 100.0);
    cairo_t* cairo = interpreter.cairo();
    setMeasuringFont(cairo, font);
    const double height = run.attributes.heightGiven ? run.attributes.height : interpreter.defaultCharacterHeight();
    font.size = height / capRatio(cairo);
    cairo_font_extents_t extents;
    cairo_font_extents(cairo, &extents);
    font.ascent = extents.ascent / kMeasureSize * font.size;
    font.descent = extents.descent / kMeasureSize * font.size;
    font.cap = height;
    font.gap = run.attributes.spacing * height;
    return font;
}

struct VerticalMetrics {
    double ascent = 0, descent = 0, cap = 0;
};

VerticalMetrics largest(const TextFonts& fonts) {
    VerticalMetrics metrics;
    for (const RunFont& font : fonts.runs) {
        metrics.ascent = std::max(metrics.ascent, font.ascent);
        metrics.descent = std::max(metrics.descent, font.descent);
        metrics.cap = std::max(metrics.cap, font.cap);
    }
    return metrics;
}

// The advance of a character in a run's font, measured the first time it
// comes.
double advanceOf(cairo_t* cairo, TextFonts& fonts, size_t run, char32_t character) {
    const RunFont& font = fonts[run];
    const uint64_t key = uint64_t{font.same} << kCharacterBits | character;
    if (const auto found = fonts.advances.find(key); found != fonts.advances.end()) return found->second;
    const double width = advance(cairo, font, characterOf(character, font.symbol));
    if (fonts.advances.size() < kMostAdvances) fonts.advances.emplace(key, width);
    return width;
}

// Where the characters go: visit(run, character, x, y) for each drawn one, in
// order. Along a line (path right or left) end is the x after the last
// character; stacked (up or down), the y of the last one, and widest the
// widest character.
struct Walk {
    double end = 0;
    double widest = 0;
};

template <typename Visit>
Walk walkAlong(cairo_t* cairo, const TextBlock& block, TextFonts& fonts, bool leftward, Visit&& visit) {
    double x = 0;
    bool first = true;
    for (size_t i = 0; i < block.runs.size(); ++i) {
        for (const char32_t character : block.runs[i].characters) {
            if (!drawnCharacter(character, fonts[i].symbol)) continue;
            const double width = advanceOf(cairo, fonts, i, character);
            if (width == kNoGlyph) continue;
            if (!first) x += leftward ? -fonts[i].gap : fonts[i].gap;
            first = false;
            if (leftward) x -= width;
            visit(i, character, x, 0.0);
            if (!leftward) x += width;
        }
    }
    return {x, 0};
}

template <typename Visit>
Walk walkStacked(cairo_t* cairo, const TextBlock& block, TextFonts& fonts, bool upward, Visit&& visit) {
    Walk walk;
    bool first = true;
    for (size_t i = 0; i < block.runs.size(); ++i) {
        const double pitch = fonts[i].ascent + fonts[i].descent + fonts[i].gap;
        for (const char32_t character : block.runs[i].characters) {
            if (!drawnCharacter(character, fonts[i].symbol)) continue;
            const double width = advanceOf(cairo, fonts, i, character);
            if (width == kNoGlyph) continue;
            if (!first) walk.end += upward ? -pitch : pitch;
            first = false;
            walk.widest = std::max(walk.widest, width);
            visit(i, character, -width / 2, walk.end);
        }
    }
    return walk;
}

bool alongLine(const TextBlock& block) {
    return block.attributes.path == TextPath::Right || block.attributes.path == TextPath::Left;
}

template <typename Visit>
Walk walkCharacters(cairo_t* cairo, const TextBlock& block, TextFonts& fonts, Visit&& visit) {
    if (alongLine(block)) return walkAlong(cairo, block, fonts, block.attributes.path == TextPath::Left, visit);
    return walkStacked(cairo, block, fonts, block.attributes.path == TextPath::Up, visit);
}

// Characters one after another along x: to the right, or to the left.
Layout layOutAlong(const Walk& walk, const TextFonts& fonts) {
    Layout layout;
    layout.left = std::min(0.0, walk.end);
    layout.right = std::max(0.0, walk.end);
    const VerticalMetrics metrics = largest(fonts);
    layout.top = -metrics.ascent;
    layout.capLine = -metrics.cap;
    layout.bottom = metrics.descent;
    return layout;
}

// Characters stacked along y, each centred on the text position's line.
Layout layOutStacked(const Walk& walk, const TextFonts& fonts, bool upward) {
    Layout layout;
    const VerticalMetrics metrics = largest(fonts);
    layout.left = -walk.widest / 2;
    layout.right = walk.widest / 2;
    const double topLine = upward ? walk.end : 0;
    const double lowLine = upward ? 0 : walk.end;
    layout.top = topLine - metrics.ascent;
    layout.capLine = topLine - metrics.cap;
    layout.baseLine = lowLine;
    layout.bottom = lowLine + metrics.descent;
    return layout;
}

namespace halign = cgmformat::horizontal_alignment;
namespace valign = cgmformat::vertical_alignment;

// What normal alignment stands for on each text path: right, left, up, down.
struct NormalAlignment {
    int64_t horizontal;
    int64_t vertical;
};
constexpr NormalAlignment kNormalAlignments[] = {{halign::kLeft, valign::kBase},
                                                 {halign::kRight, valign::kBase},
                                                 {halign::kCentre, valign::kBase},
                                                 {halign::kCentre, valign::kTop}};
static_assert(std::size(kNormalAlignments) == 4, "one for each text path");

const NormalAlignment& normalAlignment(TextPath path) { return kNormalAlignments[static_cast<size_t>(path)]; }

double alignmentX(const Layout& layout, const TextAttributes& text) {
    const int64_t horizontal =
        text.horizontal == halign::kNormal ? normalAlignment(text.path).horizontal : text.horizontal;
    switch (horizontal) {
        case halign::kLeft: return layout.left;
        case halign::kCentre: return (layout.left + layout.right) / 2;
        case halign::kRight: return layout.right;
        default: return layout.left + text.continuousHorizontal * (layout.right - layout.left);
    }
}

double alignmentY(const Layout& layout, const TextAttributes& text) {
    const int64_t vertical = text.vertical == valign::kNormal ? normalAlignment(text.path).vertical : text.vertical;
    switch (vertical) {
        case valign::kTop: return layout.top;
        case valign::kCap: return layout.capLine;
        case valign::kHalf: return (layout.capLine + layout.baseLine) / 2;
        case valign::kBase: return layout.baseLine;
        case valign::kBottom: return layout.bottom;
        default: return layout.bottom + text.continuousVertical * (layout.top - layout.bottom);
    }
}

// The text frame in device space, or false when up and base are parallel.
bool textFrame(const Page& page, const TextBlock& block, cairo_matrix_t& frame) {
    const Point up = page.vectorToDevice(block.attributes.up);
    const Point base = page.vectorToDevice(block.attributes.base);
    const double upLength = std::hypot(up.x, up.y);
    const double baseLength = std::hypot(base.x, base.y);
    if (!(upLength > 0) || !(baseLength > 0)) return false;
    const Point u{up.x / upLength, up.y / upLength};
    const Point b{base.x / baseLength, base.y / baseLength};
    if (std::abs(b.x * u.y - b.y * u.x) < 1e-6) return false;
    const Point at = page.toDevice(block.position);
    const double s = page.scale();
    cairo_matrix_init(&frame, b.x * s, b.y * s, -u.x * s, -u.y * s, at.x, at.y);
    return true;
}

void setDrawingFont(cairo_t* cairo, const RunFont& font, const Rgb& colour) {
    cairo_set_font_face(cairo, font.face.get());
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, font.size * font.widthFactor, font.size);
    cairo_set_font_matrix(cairo, &matrix);
    cairo_set_source_rgb(cairo, colour.red, colour.green, colour.blue);
}

void showCharacter(cairo_t* cairo, const std::string& character, double x, double y, bool outline) {
    cairo_move_to(cairo, x, y);
    if (outline) {
        cairo_text_path(cairo, character.c_str());
        cairo_fill(cairo);
    } else {
        cairo_show_text(cairo, character.c_str());
    }
}

void setLinearMetrics(cairo_t* cairo) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cairo, options);
    cairo_font_options_destroy(options);
}

bool sizesDrawable(Interpreter& interpreter, const cgmread::Element& element, const TextFonts& fonts) {
    const Page& page = interpreter.page();
    const double limit = 4 * std::max(page.width(), page.height());
    for (const RunFont& font : fonts.runs) {
        const double device = font.size * page.scale() * std::max(font.widthFactor, 1.0);
        if (!std::isfinite(device) || device > limit) {
            interpreter.warn(element, "characters far larger than the page; not drawn");
            return false;
        }
    }
    return true;
}

// Faces are chosen for the characters of their run, so runs share
// measurements through the family their face was made of, read the same
// way (a Symbol font's bytes stand for other characters).
bool sameFont(const RunFont& a, const RunFont& b) {
    const bool sameFace =
        std::strcmp(cairo_toy_font_face_get_family(a.face.get()), cairo_toy_font_face_get_family(b.face.get())) == 0 &&
        a.choice.slant == b.choice.slant && a.choice.weight == b.choice.weight;
    return sameFace && a.symbol == b.symbol && a.size == b.size && a.widthFactor == b.widthFactor;
}

TextFonts openFonts(Interpreter& interpreter, const cgmread::Element& element, const TextBlock& block) {
    const double widthRatio = std::hypot(block.attributes.base.x, block.attributes.base.y) /
                              std::hypot(block.attributes.up.x, block.attributes.up.y);
    TextFonts fonts;
    fonts.runs.reserve(block.runs.size());
    for (const TextRun& run : block.runs) {
        RunFont font = openFont(interpreter, element, run, widthRatio);
        font.same =
            !fonts.runs.empty() && sameFont(font, fonts.runs.back()) ? fonts.runs.back().same : fonts.runs.size();
        fonts.runs.push_back(std::move(font));
    }
    return fonts;
}

Layout layOut(cairo_t* cairo, const TextBlock& block, TextFonts& fonts) {
    const Walk walk = walkCharacters(cairo, block, fonts, [](size_t, char32_t, double, double) {});
    if (alongLine(block)) return layOutAlong(walk, fonts);
    return layOutStacked(walk, fonts, block.attributes.path == TextPath::Up);
}

namespace fit_type = cgmformat::restricted_text_type;

// How each RESTRICTED TEXT TYPE fills the box: the height it fits (cap
// line to baseline, or top to bottom), whether both directions take one
// scale, and whether the width is reached by spacing the characters out.
// Basic fits like boxed-cap.
struct BoxFit {
    int64_t type;
    bool wholeHeight;
    bool isotropic;
    bool justified;
};
constexpr BoxFit kBoxFits[] = {
    {fit_type::kBasic, false, false, false},      {fit_type::kBoxedCap, false, false, false},
    {fit_type::kBoxedAll, true, false, false},    {fit_type::kIsotropicCap, false, true, false},
    {fit_type::kIsotropicAll, true, true, false}, {fit_type::kJustified, false, false, true},
};
static_assert(std::size(kBoxFits) == 6, "the six restricted text types");

const BoxFit& boxFit(Interpreter& interpreter, const cgmread::Element& element, int64_t type) {
    for (const BoxFit& fit : kBoxFits) {
        if (fit.type == type) return fit;
    }
    interpreter.warnOnce(element, "restricted text type " + std::to_string(type) + " is fitted as basic");
    return kBoxFits[0];
}

// A scale that a box asks for, kept within what a sane box needs.
double boxScale(double box, double extent) {
    if (!(extent > 0) || !(box > 0) || !std::isfinite(box / extent)) return 1;
    return std::clamp(box / extent, 1e-3, 1e3);
}

// Justified text along a line: spacing added between characters until it
// reaches the box's width.
void spreadToBox(cairo_t* cairo, const TextBlock& block, TextFonts& fonts, Layout& layout) {
    const double width = layout.right - layout.left;
    if (!alongLine(block) || !(width < block.box->x)) return;
    size_t characters = 0;
    walkCharacters(cairo, block, fonts, [&characters](size_t, char32_t, double, double) { ++characters; });
    if (characters < 2) return;
    const double extra = (block.box->x - width) / static_cast<double>(characters - 1);
    for (RunFont& font : fonts.runs) font.gap += extra;
    layout = layOut(cairo, block, fonts);
}

// RESTRICTED TEXT scaled about its alignment point to fill its box as its
// type says; justified text is only narrowed when wider than the box.
void fitToBox(Interpreter& interpreter, const cgmread::Element& element, const TextBlock& block, TextFonts& fonts,
              Layout& layout, cairo_matrix_t& frame) {
    if (!block.box) return;
    const BoxFit& fit = boxFit(interpreter, element, block.boxFit);
    if (fit.justified) spreadToBox(interpreter.cairo(), block, fonts, layout);
    const double height = fit.wholeHeight ? layout.bottom - layout.top : layout.baseLine - layout.capLine;
    double sx = boxScale(block.box->x, layout.right - layout.left);
    double sy = fit.justified ? 1 : boxScale(block.box->y, height);
    if (fit.justified) sx = std::min(sx, 1.0);
    if (fit.isotropic) sx = sy = std::min(sx, sy);
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, sx, sy);
    cairo_matrix_multiply(&frame, &scale, &frame);
}

// Draws the characters moved so that the alignment point is the origin;
// the context's matrix is the text frame.
void showLayout(Interpreter& interpreter, const Layout& layout, const TextBlock& block, TextFonts& fonts) {
    cairo_t* cairo = interpreter.cairo();
    const double dx = alignmentX(layout, block.attributes);
    const double dy = alignmentY(layout, block.attributes);
    cairo_new_path(cairo);
    size_t fontSet = block.runs.size();
    walkCharacters(cairo, block, fonts, [&](size_t run, char32_t character, double x, double y) {
        const RunFont& font = fonts[run];
        const double deviceHeight = font.size * interpreter.page().scale();
        if (deviceHeight < 0.05) return;  // too small to show
        if (fontSet != run) setDrawingFont(cairo, font, block.runs[run].colour);
        fontSet = run;
        showCharacter(cairo, characterOf(character, font.symbol), x - dx, y - dy, deviceHeight > kOutlineFromHeight);
    });
}

}  // namespace

void drawTextBlock(Interpreter& interpreter, const TextBlock& block) {
    cairo_t* cairo = interpreter.cairo();
    const cgmread::Element element =
        standIn(block.offset, block.box ? cgmformat::element::kRestrictedText : cgmformat::element::kText);
    cairo_matrix_t frame;
    if (!textFrame(interpreter.page(), block, frame)) {
        return interpreter.warn(element, "up and base vectors are parallel; not drawn");
    }
    cairo_save(cairo);
    cairo_identity_matrix(cairo);
    setLinearMetrics(cairo);
    TextFonts fonts = openFonts(interpreter, element, block);
    if (sizesDrawable(interpreter, element, fonts)) {
        Layout layout = layOut(cairo, block, fonts);
        fitToBox(interpreter, element, block, fonts, layout, frame);
        cairo_set_matrix(cairo, &frame);
        showLayout(interpreter, layout, block, fonts);
    }
    cairo_restore(cairo);
}

}  // namespace cgmrender
