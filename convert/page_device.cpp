#include "convert/page_device.h"

#include <functional>
#include <memory>
#include <optional>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "convert/mupdf_call.h"

namespace cgmconvert {

namespace {

using ClipperLib::IntRect;

// The region drawing is clipped to, in fine units.
struct Clip {
    Paths area;
    IntRect bounds{};
    bool rectangle = false;
    // A clip by an image mask: the mask itself, with its grey levels, for
    // what MuPDF redraws, and the clip path it lies within (empty when that
    // is a rectangle).
    std::shared_ptr<fz_image> mask;
    fz_matrix maskCtm{};
    Paths within;
};

struct PageDevice {
    fz_device super;  // first: MuPDF hands the device back as this
    PageBuilder* builder;
    PageFrame page;
    std::vector<Clip> clips;
    int maskDepth = 0;  // inside a soft mask's own content, which is not drawn
};

PageDevice& deviceOf(fz_device* device) { return *reinterpret_cast<PageDevice*>(device); }

Clip makeClip(Paths area) {
    Clip clip;
    clip.bounds = boundsOf(area);
    clip.rectangle = isRectangle(area);
    clip.area = std::move(area);
    return clip;
}

void pushClip(PageDevice& device, const Paths& area) {
    const Clip& top = device.clips.back();
    if (top.rectangle && isRectangle(area) && contains(boundsOf(area), top.bounds)) {
        device.clips.push_back(top);
        return;
    }
    device.clips.push_back(makeClip(intersect(top.area, area)));
}

bool drawing(const PageDevice& device) { return device.maskDepth == 0; }

uint8_t toByte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); }

// The colour as RGB, with transparency approximated by mixing over white.
Rgb toRgb(fz_context* context, PageDevice& device, fz_colorspace* space, const float* colour, float alpha,
          fz_color_params params) {
    float rgb[3] = {0, 0, 0};
    if (space != nullptr)
        guarded(context,
                [&] { fz_convert_color(context, space, colour, fz_device_rgb(context), rgb, nullptr, params); });
    if (alpha < 1) {
        device.builder->warn("transparency", "transparency: colours are mixed with white by their opacity");
        for (float& c : rgb) c = c * alpha + (1 - alpha);
    }
    return {toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2])};
}

void fillArea(PageDevice& device, const Paths& subpaths, bool evenOdd, Rgb colour) {
    const Paths area = cgmconvert::fillArea(subpaths, evenOdd, device.clips.back().area);
    device.builder->polygon(chainRings(area), colour);
}

void drawLines(PageDevice& device, const Paths& lines, const LineStyle& style, double fineWidth) {
    const Clip& clip = device.clips.back();
    IntRect bounds = boundsOf(lines);
    const auto margin = static_cast<ClipperLib::cInt>(std::ceil(fineWidth / 2));
    bounds = {bounds.left - margin, bounds.top - margin, bounds.right + margin, bounds.bottom + margin};
    const Paths& inside = clip.rectangle && contains(clip.bounds, bounds) ? lines : clipLines(lines, clip.area);
    for (const Path& line : inside) device.builder->polyline(toVdc(line), style);
}

// The nearest of the metafile's line types for a dash pattern: each dash
// counts as a dot when it is at most twice the line width.
LineType nearestLineType(const fz_stroke_state* stroke) {
    if (stroke == nullptr || stroke->dash_len == 0) return LineType::Solid;
    int dashes = 0, dots = 0;
    for (int i = 0; i < stroke->dash_len; i += 2) {
        const float on = stroke->dash_list[i];
        if (on <= 0) continue;
        (on <= std::max(2 * stroke->linewidth, 1.0f) ? dots : dashes) += 1;
    }
    if (dashes == 0) return dots == 0 ? LineType::Solid : LineType::Dot;
    return dots == 0 ? LineType::Dash : dots == 1 ? LineType::DashDot : LineType::DashDotDot;
}

double fineWidthOf(const fz_stroke_state* stroke, fz_matrix ctm) {
    return (stroke != nullptr ? stroke->linewidth : 1.0f) * fz_matrix_expansion(ctm);
}

LineStyle lineStyle(const fz_stroke_state* stroke, fz_matrix ctm, Rgb colour) {
    const double width = fineWidthOf(stroke, ctm) / kFineUnits;
    return {nearestLineType(stroke), static_cast<int32_t>(std::max(1.0, std::round(width))), colour};
}

// ---- paths ---------------------------------------------------------------------

void fillPath(fz_context* context, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
              fz_colorspace* space, const float* colour, float alpha, fz_color_params params) {
    PageDevice& device = deviceOf(dev);
    if (!drawing(device)) return;
    const Outline outline = flattenPath(context, path, ctm);
    fillArea(device, outline.closed, evenOdd != 0, toRgb(context, device, space, colour, alpha, params));
}

void strokePath(fz_context* context, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* space, const float* colour, float alpha, fz_color_params params) {
    PageDevice& device = deviceOf(dev);
    if (!drawing(device)) return;
    const Outline outline = flattenPath(context, path, ctm);
    const Rgb rgb = toRgb(context, device, space, colour, alpha, params);
    drawLines(device, outline.open, lineStyle(stroke, ctm, rgb), fineWidthOf(stroke, ctm));
}

void clipPath(fz_context* context, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect) {
    PageDevice& device = deviceOf(dev);
    const Outline outline = flattenPath(context, path, ctm);
    pushClip(device, cgmconvert::fillArea(outline.closed, evenOdd != 0, device.clips.back().area));
}

void clipStrokePath(fz_context* context, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect) {
    PageDevice& device = deviceOf(dev);
    const Outline outline = flattenPath(context, path, ctm);
    pushClip(device, strokeArea(outline.open, fineWidthOf(stroke, ctm)));
}

// ---- text ----------------------------------------------------------------------

struct FontChoice {
    bool stands = false;  // the font list has a face for it
    Family family = Family::Helvetica;
    double capRatio = 0.718;  // cap height of that face over the font size
};

bool hasWord(std::string_view name, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return name.find(word) != std::string_view::npos; });
}

// The face of the font list that stands for a font, by its family name;
// fonts of other families (symbols, dingbats, scripts) have none.
FontChoice chooseFont(fz_context* context, fz_font* font) {
    std::string name = fz_font_name(context, font);
    const size_t plus = name.find('+');
    if (plus != std::string::npos) name.erase(0, plus + 1);
    const std::string_view n = name;
    if (hasWord(n, {"Symbol", "Dingbat", "Wingding", "Math", "CMSY", "CMEX", "CMMI"})) return {};
    if (hasWord(n, {"Courier", "Mono", "Consol", "Typewriter", "CMTT"})) return {true, Family::Courier, 0.571};
    if (hasWord(n, {"Helvetica", "Arial", "Sans", "Arimo", "Verdana", "Calibri", "Tahoma", "Swiss", "Frutiger"}))
        return {true, Family::Helvetica, 0.718};
    if (hasWord(n, {"Times", "Roman", "Serif", "Tinos", "Georgia", "Cambria", "Garamond", "Palatino", "Book", "Century",
                    "CMR"}))
        return {true, Family::Times, 0.662};
    return {};
}

bool isLatin1(int ucs) { return (ucs >= 32 && ucs < 127) || (ucs >= 160 && ucs <= 255); }

fz_matrix glyphMatrix(const fz_text_span* span, const fz_text_item& item, fz_matrix ctm) {
    fz_matrix trm = span->trm;
    trm.e = item.x;
    trm.f = item.y;
    return fz_concat(trm, ctm);
}

void fillGlyph(fz_context* context, PageDevice& device, fz_font* font, int gid, fz_matrix trm, Rgb colour) {
    if (fz_font_t3_procs(context, font) != nullptr) {
        device.builder->warn("type3", "Type 3 glyphs are drawn with their own colours");
        guarded(context, [&] { fz_render_t3_glyph_direct(context, &device.super, font, gid, trm, nullptr, nullptr); });
        return;
    }
    const PathHold outline{guarded(context, [&] { return fz_outline_glyph(context, font, gid, trm); }), {context}};
    if (outline == nullptr) return;
    fillArea(device, flattenPath(context, outline.get(), fz_identity).closed, false, colour);
}

// A run of glyphs written as one TEXT: same span, Latin-1, each glyph where
// the previous one's advance puts it.
struct Run {
    CgmPoint start{};
    std::string latin1;
    fz_point next{};  // where the next glyph would go, in fine units
};

class TextWriter {
public:
    TextWriter(fz_context* context, PageDevice& device, const fz_text_span* span, fz_matrix ctm, Rgb colour)
        : context_(context),
          device_(device),
          span_(span),
          ctm_(ctm),
          colour_(colour),
          choice_(chooseFont(context, span->font)) {
        const fz_matrix m = fz_concat(fz_make_matrix(span->trm.a, span->trm.b, span->trm.c, span->trm.d, 0, 0),
                                      fz_make_matrix(ctm.a, ctm.b, ctm.c, ctm.d, 0, 0));
        const double along = std::hypot(m.a, m.b);
        const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
        size_ = along > 0 ? std::abs(det) / along : 0;  // the font size perpendicular to the baseline
        mirrored_ = det <= 0 || span->wmode != 0;
        em_ = along;
        const double height = size_ * choice_.capRatio / kFineUnits;
        style_.colour = colour;
        style_.height = static_cast<int32_t>(std::lround(height));
        style_.width = static_cast<int32_t>(std::lround(height * (size_ > 0 ? along / size_ : 1)));
        double angle = std::atan2(m.b, m.a) * 1800 / std::numbers::pi;
        style_.angle = static_cast<int32_t>(std::lround(angle));
        style_.family = choice_.family;
        style_.bold = fz_font_is_bold(context, span->font) != 0;
        style_.italic = fz_font_is_italic(context, span->font) != 0;
        asText_ = choice_.stands && !mirrored_ && style_.height >= 1;
        if (!choice_.stands)
            device.builder->warn("outline-font", "fonts without a face in the font list are drawn as glyph outlines");
    }

    void glyph(const fz_text_item& item) {
        if (item.gid < 0) return;
        const fz_matrix trm = glyphMatrix(span_, item, ctm_);
        const fz_point at{trm.e, trm.f};
        if (!asText_ || !isLatin1(item.ucs) || !insideClip(item, trm)) {
            flush();
            if (asText_ && !isLatin1(item.ucs) && item.ucs != ' ')
                device_.builder->warn("outline-char", "characters outside Latin-1 are drawn as glyph outlines");
            if (item.ucs != ' ') fillGlyph(context_, device_, span_->font, item.gid, trm, colour_);
            return;
        }
        if (!run_.latin1.empty() && std::hypot(at.x - run_.next.x, at.y - run_.next.y) > 0.15 * em_) flush();
        if (item.ucs == ' ') {
            flush();
            return;
        }
        if (run_.latin1.empty()) run_.start = toVdc(ClipperLib::IntPoint{std::lround(at.x), std::lround(at.y)});
        run_.latin1.push_back(static_cast<char>(item.ucs));
        const float advance = fz_advance_glyph(context_, span_->font, item.gid, span_->wmode);
        run_.next = fz_transform_point_xy(advance, 0, fz_make_matrix(trm.a, trm.b, trm.c, trm.d, trm.e, trm.f));
    }

    void flush() {
        if (!run_.latin1.empty()) device_.builder->text(run_.start, run_.latin1, style_);
        run_.latin1.clear();
    }

private:
    // TEXT cannot be clipped: a glyph not wholly inside the clip is drawn as
    // its outline, which can.
    bool insideClip(const fz_text_item& item, fz_matrix trm) const {
        const Clip& clip = device_.clips.back();
        const fz_rect box = fz_bound_glyph(context_, span_->font, item.gid, trm);
        const IntRect bounds{
            static_cast<ClipperLib::cInt>(std::floor(box.x0)), static_cast<ClipperLib::cInt>(std::floor(box.y0)),
            static_cast<ClipperLib::cInt>(std::ceil(box.x1)), static_cast<ClipperLib::cInt>(std::ceil(box.y1))};
        return clip.rectangle && contains(clip.bounds, bounds);
    }

    fz_context* context_;
    PageDevice& device_;
    const fz_text_span* span_;
    fz_matrix ctm_;
    Rgb colour_;
    FontChoice choice_;
    TextStyle style_;
    double size_ = 0, em_ = 0;
    bool mirrored_ = false, asText_ = false;
    Run run_;
};

void fillText(fz_context* context, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* space,
              const float* colour, float alpha, fz_color_params params) {
    PageDevice& device = deviceOf(dev);
    if (!drawing(device)) return;
    const Rgb rgb = toRgb(context, device, space, colour, alpha, params);
    for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
        TextWriter writer(context, device, span, ctm, rgb);
        for (int i = 0; i < span->len; ++i) writer.glyph(span->items[i]);
        writer.flush();
    }
}

// The outlines of every glyph of the text, each sub-path closed, in fine units.
Outline textOutline(fz_context* context, const fz_text* text, fz_matrix ctm) {
    Outline all;
    for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
        for (int i = 0; i < span->len; ++i) {
            if (span->items[i].gid < 0) continue;
            const fz_matrix trm = glyphMatrix(span, span->items[i], ctm);
            const PathHold outline{
                guarded(context, [&] { return fz_outline_glyph(context, span->font, span->items[i].gid, trm); }),
                {context}};
            if (outline == nullptr) continue;
            Outline flat = flattenPath(context, outline.get(), fz_identity);
            all.closed.insert(all.closed.end(), flat.closed.begin(), flat.closed.end());
            all.open.insert(all.open.end(), flat.open.begin(), flat.open.end());
        }
    }
    return all;
}

void strokeText(fz_context* context, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* space, const float* colour, float alpha, fz_color_params params) {
    PageDevice& device = deviceOf(dev);
    if (!drawing(device)) return;
    const Rgb rgb = toRgb(context, device, space, colour, alpha, params);
    const Outline outline = textOutline(context, text, ctm);
    drawLines(device, outline.open, lineStyle(stroke, ctm, rgb), fineWidthOf(stroke, ctm));
}

void clipText(fz_context* context, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    PageDevice& device = deviceOf(dev);
    const Outline outline = textOutline(context, text, ctm);
    pushClip(device, cgmconvert::fillArea(outline.closed, false, device.clips.back().area));
}

void clipStrokeText(fz_context* context, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect) {
    PageDevice& device = deviceOf(dev);
    pushClip(device, strokeArea(textOutline(context, text, ctm).open, fineWidthOf(stroke, ctm)));
}

// ---- images --------------------------------------------------------------------

constexpr int kMaximumSide = 4096;  // pixels along an image side sent to the plug-in

struct Placement {
    ImageCorners corners{};
    bool transpose = false;  // columns of the source become the rows of the cell array
};

CgmPoint vdcAt(fz_matrix ctm, float u, float v) {
    const fz_point p = fz_transform_point_xy(u, v, ctm);
    return toVdc(ClipperLib::IntPoint{std::lround(p.x), std::lround(p.y)});
}

// Corners for the unit square under ctm when the cell array can take it:
// its columns (or, transposed, its rows) must run parallel to the y axis.
std::optional<Placement> placeImage(fz_matrix ctm) {
    const CgmPoint origin = vdcAt(ctm, 0, 0), acrossRow = vdcAt(ctm, 1, 0), acrossColumn = vdcAt(ctm, 0, 1),
                   far = vdcAt(ctm, 1, 1);
    if (acrossColumn.x == origin.x) return Placement{{origin, acrossRow, far.y}, false};
    if (acrossRow.x == origin.x) return Placement{{origin, acrossColumn, far.y}, true};
    return std::nullopt;
}

// A rectangle of a pixmap's pixels: columns [x0, x1), rows [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The pixels of a box of a pixmap composited over white, as grey or RGB cells.
ImagePixels cellsOf(fz_context* context, fz_pixmap* pixmap, bool transpose, PixelBox box) {
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    const int n = fz_pixmap_components(context, pixmap), alpha = fz_pixmap_alpha(context, pixmap);
    const int colours = n - alpha;
    const unsigned char* samples = fz_pixmap_samples(context, pixmap);
    const ptrdiff_t stride = fz_pixmap_stride(context, pixmap);
    ImagePixels cells;
    cells.grey = colours == 1;
    cells.columns = transpose ? h : w;
    cells.rows = transpose ? w : h;
    const int out = cells.grey ? 1 : 3;
    cells.bytes.resize(static_cast<size_t>(w) * h * out);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* px = samples + (box.y0 + y) * stride + static_cast<ptrdiff_t>(box.x0 + x) * n;
            const int a = alpha ? px[n - 1] : 255;
            const size_t cell = transpose ? static_cast<size_t>(x) * h + y : static_cast<size_t>(y) * w + x;
            for (int c = 0; c < out; ++c) {
                // Samples are premultiplied: over white, v + (255 - a).
                const int v = px[std::min(c, colours - 1)] + (255 - a);
                cells.bytes[cell * out + c] = static_cast<uint8_t>(std::min(v, 255));
            }
        }
    }
    return cells;
}

// A pixmap in grey or RGB (with alpha when it has one) for the cells.
fz_pixmap* convertible(fz_context* context, fz_pixmap* pixmap) {
    fz_colorspace* space = fz_pixmap_colorspace(context, pixmap);
    if (space != nullptr && (space == fz_device_gray(context) || space == fz_device_rgb(context)))
        return fz_keep_pixmap(context, pixmap);
    fz_colorspace* target =
        space != nullptr && fz_colorspace_n(context, space) == 1 ? fz_device_gray(context) : fz_device_rgb(context);
    return fz_convert_pixmap(context, pixmap, target, nullptr, nullptr, fz_default_color_params, 1);
}

fz_rect rectOf(const IntRect& box) {
    return fz_make_rect(static_cast<float>(box.left), static_cast<float>(box.top), static_cast<float>(box.right),
                        static_cast<float>(box.bottom));
}

// About 150 pixels per inch of the page, in pixels per fine unit.
double redrawScale(const PageDevice& device) { return 150.0 / 72 / device.page.finePerPoint; }

// The clip as a MuPDF path in fine units, for the draw device.
fz_path* clipPathOf(fz_context* context, const Paths& area) {
    fz_path* path = fz_new_path(context);
    for (const Path& ring : area) {
        if (ring.empty()) continue;
        fz_moveto(context, path, static_cast<float>(ring[0].X), static_cast<float>(ring[0].Y));
        for (size_t i = 1; i < ring.size(); ++i)
            fz_lineto(context, path, static_cast<float>(ring[i].X), static_cast<float>(ring[i].Y));
        fz_closepath(context, path);
    }
    return path;
}

const Paths kNoPaths;

// Antialiasing off while a redrawing is made, so that its alpha holds only
// the drawing's own transparency and edges fall on whole pixels: partly
// covered pixels would otherwise be painted whitish over what lies below.
class HardEdges {
public:
    explicit HardEdges(fz_context* context) : context_(context), level_(fz_aa_level(context)) {
        fz_set_aa_level(context, 0);
    }
    ~HardEdges() { fz_set_aa_level(context_, level_); }
    HardEdges(const HardEdges&) = delete;
    HardEdges& operator=(const HardEdges&) = delete;

private:
    fz_context* context_;
    int level_;
};

// Rows [top, bottom) of a pixel column that the drawing covers.
struct RowRun {
    int top = 0, bottom = 0;
};

// The runs of a column that the drawing reaches.
std::vector<RowRun> coveredRuns(fz_context* context, fz_pixmap* pixmap, int x) {
    const int h = fz_pixmap_height(context, pixmap), n = fz_pixmap_components(context, pixmap);
    const unsigned char* column = fz_pixmap_samples(context, pixmap) + static_cast<ptrdiff_t>(x) * n + n - 1;
    const ptrdiff_t stride = fz_pixmap_stride(context, pixmap);
    std::vector<RowRun> runs;
    for (int y = 0; y < h;) {
        if (column[y * stride] == 0) {
            ++y;
            continue;
        }
        const int top = y;
        while (y < h && column[y * stride] != 0) ++y;
        runs.push_back({top, y});
    }
    return runs;
}

// Columns sent together: each run spans the rows any of the columns covers,
// as long as the columns' edges stay within kStripSlack pixels of each other.
struct Strip {
    int first = 0, last = 0;  // columns [first, last)
    std::vector<RowRun> outer, inner;
};

constexpr int kStripSlack = 1;

bool widen(Strip& strip, const std::vector<RowRun>& runs) {
    if (runs.size() != strip.outer.size()) return false;
    for (size_t i = 0; i < runs.size(); ++i) {
        const RowRun outer{std::min(strip.outer[i].top, runs[i].top), std::max(strip.outer[i].bottom, runs[i].bottom)};
        const RowRun inner{std::max(strip.inner[i].top, runs[i].top), std::min(strip.inner[i].bottom, runs[i].bottom)};
        if (inner.top - outer.top > kStripSlack || outer.bottom - inner.bottom > kStripSlack) return false;
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        strip.outer[i] = {std::min(strip.outer[i].top, runs[i].top), std::max(strip.outer[i].bottom, runs[i].bottom)};
        strip.inner[i] = {std::max(strip.inner[i].top, runs[i].top), std::min(strip.inner[i].bottom, runs[i].bottom)};
    }
    ++strip.last;
    return true;
}

// The covered parts of a pixmap laid over box (fine units) as upright
// images, one per run of a strip of columns, so that nothing is painted
// where the drawing does not reach.
void placeCovered(fz_context* context, PageDevice& device, fz_pixmap* pixmap, fz_rect box) {
    const int w = fz_pixmap_width(context, pixmap), h = fz_pixmap_height(context, pixmap);
    const fz_matrix onBox = fz_make_matrix((box.x1 - box.x0) / static_cast<float>(w), 0, 0,
                                           -(box.y1 - box.y0) / static_cast<float>(h), box.x0, box.y1);
    auto send = [&](const Strip& strip) {
        for (const RowRun& run : strip.outer) {
            const ImageCorners corners{vdcAt(onBox, static_cast<float>(strip.first), static_cast<float>(run.top)),
                                       vdcAt(onBox, static_cast<float>(strip.last), static_cast<float>(run.top)),
                                       vdcAt(onBox, 0, static_cast<float>(run.bottom)).y};
            device.builder->image(corners,
                                  cellsOf(context, pixmap, false, {strip.first, run.top, strip.last, run.bottom}));
        }
    };
    Strip strip;
    for (int x = 0; x < w; ++x) {
        const std::vector<RowRun> runs = coveredRuns(context, pixmap, x);
        if (x > 0 && widen(strip, runs)) continue;
        send(strip);
        strip = {x, x + 1, runs, runs};
    }
    send(strip);
}

// Redraws something with MuPDF's draw device, under the clip, onto a pixmap
// of its bounding box at scale pixels per fine unit (at most kMaximumSide a
// side), and places what it covers.
void redraw(fz_context* context, PageDevice& device, fz_rect box, double scale,
            const std::function<void(fz_device*, fz_matrix)>& draw) {
    const Clip& clip = device.clips.back();
    box = fz_intersect_rect(box, rectOf(clip.bounds));
    if (fz_is_empty_rect(box)) return;
    const double longSide = std::max(box.x1 - box.x0, box.y1 - box.y0);
    scale = std::min(scale, kMaximumSide / longSide);
    const int w = std::max(1, static_cast<int>(std::ceil((box.x1 - box.x0) * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil((box.y1 - box.y0) * scale)));
    // Fine units (y up) to pixels (y down) over the box.
    const fz_matrix toPixels = fz_make_matrix(static_cast<float>(w / (box.x1 - box.x0)), 0, 0,
                                              -static_cast<float>(h / (box.y1 - box.y0)), 0, 0);
    const fz_matrix place = fz_concat(fz_translate(-box.x0, -box.y1), toPixels);
    const PixmapHold pixmap{
        guarded(context, [&] { return fz_new_pixmap(context, fz_device_rgb(context), w, h, nullptr, 1); }), {context}};
    guarded(context, [&] { fz_clear_pixmap(context, pixmap.get()); });
    {
        const HardEdges hard(context);
        const DeviceHold painter{
            guarded(context, [&] { return fz_new_draw_device(context, fz_identity, pixmap.get()); }), {context}};
        const Paths& path = clip.mask ? clip.within : clip.rectangle ? kNoPaths : clip.area;
        const PathHold outline{path.empty() ? nullptr : guarded(context, [&] { return clipPathOf(context, path); }),
                               {context}};
        guarded(context, [&] {
            if (outline != nullptr) fz_clip_path(context, painter.get(), outline.get(), 1, place, fz_infinite_rect);
            if (clip.mask)
                fz_clip_image_mask(context, painter.get(), clip.mask.get(), fz_concat(clip.maskCtm, place),
                                   fz_infinite_rect);
            draw(painter.get(), place);
            if (clip.mask) fz_pop_clip(context, painter.get());
            if (outline != nullptr) fz_pop_clip(context, painter.get());
            fz_close_device(context, painter.get());
        });
    }
    placeCovered(context, device, pixmap.get(), box);
}

fz_rect boundsOf(fz_matrix ctm) { return fz_transform_rect(fz_unit_rect, ctm); }

// Whether the image's cells are no larger than two pixels of a redrawing,
// so that cutting it at cell edges moves its edges by at most one.
bool fineCells(const PageDevice& device, const fz_image* image, fz_matrix ctm) {
    const double across = std::hypot(ctm.a, ctm.b) / image->w, down = std::hypot(ctm.c, ctm.d) / image->h;
    return std::max(across, down) * redrawScale(device) <= 2;
}

// The unit-square part of an axis-parallel image that lies inside a
// rectangular clip, as whole cells: those whose centres are inside.
std::optional<PixelBox> cellsInside(const Clip& clip, const fz_image* image, fz_matrix ctm) {
    const fz_rect unit = fz_intersect_rect(fz_transform_rect(rectOf(clip.bounds), fz_invert_matrix(ctm)), fz_unit_rect);
    const PixelBox cells{
        static_cast<int>(std::lround(unit.x0 * image->w)), static_cast<int>(std::lround(unit.y0 * image->h)),
        static_cast<int>(std::lround(unit.x1 * image->w)), static_cast<int>(std::lround(unit.y1 * image->h))};
    if (cells.x1 <= cells.x0 || cells.y1 <= cells.y0) return std::nullopt;
    return cells;
}

bool axisParallel(fz_matrix ctm) { return (ctm.b == 0 && ctm.c == 0) || (ctm.a == 0 && ctm.d == 0); }

// An image the cell array can take, cut to a rectangular clip at cell edges.
void placeImageCells(fz_context* context, PageDevice& device, fz_image* image, fz_matrix ctm, PixelBox cells) {
    const fz_matrix part =
        fz_concat(fz_make_matrix(static_cast<float>(cells.x1 - cells.x0) / image->w, 0, 0,
                                 static_cast<float>(cells.y1 - cells.y0) / image->h,
                                 static_cast<float>(cells.x0) / image->w, static_cast<float>(cells.y0) / image->h),
                  ctm);
    const std::optional<Placement> placement = placeImage(part);
    if (!placement) return;
    int w = 0, h = 0;
    const PixmapHold decoded{
        guarded(context, [&] { return fz_get_pixmap_from_image(context, image, nullptr, nullptr, &w, &h); }),
        {context}};
    const PixmapHold pixmap{guarded(context, [&] { return convertible(context, decoded.get()); }), {context}};
    // The decoded pixmap can be subsampled: scale the cells to its size.
    const int pw = fz_pixmap_width(context, pixmap.get()), ph = fz_pixmap_height(context, pixmap.get());
    const PixelBox scaled{cells.x0 * pw / image->w, cells.y0 * ph / image->h,
                          std::max(cells.x0 * pw / image->w + 1, cells.x1 * pw / image->w),
                          std::max(cells.y0 * ph / image->h + 1, cells.y1 * ph / image->h)};
    device.builder->image(placement->corners, cellsOf(context, pixmap.get(), placement->transpose, scaled));
}

void fillImage(fz_context* context, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
               fz_color_params params) {
    PageDevice& device = deviceOf(dev);
    if (!drawing(device)) return;
    if (alpha < 1) device.builder->warn("transparency", "transparency: colours are mixed with white by their opacity");
    const Clip& clip = device.clips.back();
    const fz_rect box = boundsOf(ctm);
    if (fz_is_empty_rect(fz_intersect_rect(box, rectOf(clip.bounds)))) return;
    const bool placeable = placeImage(ctm).has_value() && std::max(image->w, image->h) <= kMaximumSide;
    const bool whole = clip.rectangle && contains(clip.bounds, {std::lround(box.x0), std::lround(box.y0),
                                                                std::lround(box.x1), std::lround(box.y1)});
    if (placeable && (whole || (clip.rectangle && axisParallel(ctm) && fineCells(device, image, ctm)))) {
        if (const std::optional<PixelBox> cells = cellsInside(clip, image, ctm))
            placeImageCells(context, device, image, ctm, *cells);
        return;
    }
    if (!placeImage(ctm)) device.builder->warn("image-rotation", "rotated and skewed images are redrawn by MuPDF");
    if (!clip.rectangle) device.builder->warn("image-clip", "images under a clip path are redrawn by MuPDF, clipped");
    const double pixelSide =
        std::sqrt(std::abs(static_cast<double>(ctm.a) * ctm.d - static_cast<double>(ctm.b) * ctm.c) /
                  (static_cast<double>(image->w) * image->h));
    const double scale = std::max(redrawScale(device), pixelSide > 0 ? 1 / pixelSide : 0.0);
    redraw(context, device, box, scale, [&](fz_device* draw, fz_matrix place) {
        fz_fill_image(context, draw, image, fz_concat(ctm, place), alpha, params);
    });
}

// The set pixels of a stencil mask as rings in fine units: runs of each
// row, joined.
Paths maskArea(fz_context* context, fz_image* image, fz_matrix ctm) {
    int w = 0, h = 0;
    const PixmapHold hold{
        guarded(context, [&] { return fz_get_pixmap_from_image(context, image, nullptr, nullptr, &w, &h); }),
        {context}};
    fz_pixmap* mask = hold.get();
    Paths runs;
    {
        const int pw = fz_pixmap_width(context, mask), ph = fz_pixmap_height(context, mask);
        const int n = fz_pixmap_components(context, mask);
        const unsigned char* samples = fz_pixmap_samples(context, mask);
        const ptrdiff_t stride = fz_pixmap_stride(context, mask);
        auto corner = [&](int x, int y) {
            const fz_point p = fz_transform_point_xy(static_cast<float>(x) / pw, static_cast<float>(y) / ph, ctm);
            return ClipperLib::IntPoint{std::lround(p.x), std::lround(p.y)};
        };
        for (int y = 0; y < ph; ++y) {
            const unsigned char* row = samples + y * stride;
            for (int x = 0; x < pw;) {
                if (row[static_cast<ptrdiff_t>(x) * n + n - 1] < 128) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < pw && row[static_cast<ptrdiff_t>(x) * n + n - 1] >= 128) ++x;
                runs.push_back({corner(start, y), corner(x, y), corner(x, y + 1), corner(start, y + 1)});
            }
        }
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(runs, ClipperLib::ptSubject, true);
    Paths area;
    clipper.Execute(ClipperLib::ctUnion, area, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return area;
}

void fillImageMask(fz_context* context, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* space,
                   const float* colour, float alpha, fz_color_params params) {
    PageDevice& device = deviceOf(dev);
    if (!drawing(device)) return;
    fillArea(device, maskArea(context, image, ctm), false, toRgb(context, device, space, colour, alpha, params));
}

// Geometry is clipped to the mask's pixels of at least half coverage;
// redrawn images and gradients take the mask with its grey levels.
void clipImageMask(fz_context* context, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect) {
    PageDevice& device = deviceOf(dev);
    const Clip outer = device.clips.back();
    Clip clip = makeClip(intersect(outer.area, maskArea(context, image, ctm)));
    const fz_rect box = fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm), rectOf(outer.bounds));
    clip.bounds = {static_cast<ClipperLib::cInt>(std::floor(box.x0)), static_cast<ClipperLib::cInt>(std::floor(box.y0)),
                   static_cast<ClipperLib::cInt>(std::ceil(box.x1)), static_cast<ClipperLib::cInt>(std::ceil(box.y1))};
    clip.rectangle = false;
    clip.mask = {fz_keep_image(context, image), [context](fz_image* kept) { fz_drop_image(context, kept); }};
    clip.maskCtm = ctm;
    if (!outer.rectangle) clip.within = outer.area;
    device.clips.push_back(std::move(clip));
}

// ---- what a metafile cannot say --------------------------------------------------

void fillShade(fz_context* context, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
               fz_color_params params) {
    PageDevice& device = deviceOf(dev);
    if (!drawing(device)) return;
    device.builder->warn("gradient", "gradients are drawn as images rendered by MuPDF");
    redraw(context, device, fz_bound_shade(context, shade, ctm), redrawScale(device),
           [&](fz_device* draw, fz_matrix place) {
               fz_fill_shade(context, draw, shade, fz_concat(ctm, place), alpha, params);
           });
}

void popClip(fz_context*, fz_device* dev) {
    PageDevice& device = deviceOf(dev);
    if (device.clips.size() > 1) device.clips.pop_back();
}

void beginMask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*, fz_color_params) {
    PageDevice& device = deviceOf(dev);
    device.builder->warn("soft-mask", "soft masks are left out: what they mask is drawn unmasked");
    ++device.maskDepth;
}

// The mask ends its own content and acts as a clip until its pop.
void endMask(fz_context*, fz_device* dev) {
    PageDevice& device = deviceOf(dev);
    if (device.maskDepth > 0) --device.maskDepth;
    device.clips.push_back(device.clips.back());
}

void beginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int knockout, int blendMode, float alpha) {
    PageDevice& device = deviceOf(dev);
    if (blendMode != FZ_BLEND_NORMAL) device.builder->warn("blend-mode", "blend modes are drawn as normal painting");
    if (alpha < 1 || knockout) device.builder->warn("group", "transparency groups are drawn as their content, opaque");
}

void endGroup(fz_context*, fz_device*) {}

int beginTile(fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
    deviceOf(dev).builder->warn("pattern", "tiling patterns are drawn as a single tile");
    return 0;
}

void endTile(fz_context*, fz_device*) {}

void dropDevice(fz_context*, fz_device* dev) { deviceOf(dev).~PageDevice(); }

}  // namespace

fz_device* newPageDevice(fz_context* context, PageBuilder& builder, const PageFrame& page) {
    auto* device = reinterpret_cast<PageDevice*>(fz_new_device_of_size(context, sizeof(PageDevice)));
    fz_device base = device->super;
    new (device) PageDevice{base, &builder, page, {}, 0};
    fz_device& d = device->super;
    d.drop_device = dropDevice;
    d.fill_path = Guard<fillPath>::call;
    d.stroke_path = Guard<strokePath>::call;
    d.clip_path = Guard<clipPath>::call;
    d.clip_stroke_path = Guard<clipStrokePath>::call;
    d.fill_text = Guard<fillText>::call;
    d.stroke_text = Guard<strokeText>::call;
    d.clip_text = Guard<clipText>::call;
    d.clip_stroke_text = Guard<clipStrokeText>::call;
    d.fill_shade = Guard<fillShade>::call;
    d.fill_image = Guard<fillImage>::call;
    d.fill_image_mask = Guard<fillImageMask>::call;
    d.clip_image_mask = Guard<clipImageMask>::call;
    d.pop_clip = Guard<popClip>::call;
    d.begin_mask = Guard<beginMask>::call;
    d.end_mask = Guard<endMask>::call;
    d.begin_group = Guard<beginGroup>::call;
    d.end_group = Guard<endGroup>::call;
    d.begin_tile = Guard<beginTile>::call;
    d.end_tile = Guard<endTile>::call;
    const CgmFrame& f = page.frame;
    device->clips.push_back(
        makeClip(rectanglePath({f.x1 * kFineUnits, f.y1 * kFineUnits, f.x2 * kFineUnits, f.y2 * kFineUnits})));
    return d.drop_device != nullptr ? &d : nullptr;
}

}  // namespace cgmconvert
