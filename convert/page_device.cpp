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

#include "convert/font_map.h"
#include "convert/mupdf_call.h"
#include "convert/structure_ids.h"
#include "convert/svg_structures.h"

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

// A tiling pattern's tile being recorded, to be repeated once it is whole.
struct TileRecording {
    ListHold list;
    DeviceHold recorder;
    fz_rect area{}, view{};
    float xstep = 0, ystep = 0;
    fz_matrix ctm{};
    int depth = 0;     // tiles inside the tile, recorded as they are
    long objects = 0;  // drawing calls recorded, what each repetition costs
};

struct PageDevice {
    fz_device super;  // first: MuPDF hands the device back as this
    PageBuilder* builder;
    PageFrame page;
    std::vector<Clip> clips;
    int maskDepth = 0;  // inside a soft mask's own content, which is not drawn
    std::unique_ptr<TileRecording> tile;
    long tilesLeft;  // of the page's budget of drawing calls in repeated tiles
    PageStructures structures;
    // Per SVG structure: not met yet, open, or done with (ended or left
    // out); content drawn again (a <use>) meets its markers again.
    enum class Seen : uint8_t { No, Open, Done };
    std::vector<Seen> seen;
    std::vector<size_t> openMarked;  // the SVG structures open, outermost first
    // Per marked-content sequence open: whether it opened a layer.
    std::vector<bool> layers;
    int openLayers = 0;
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

// ---- structures ----------------------------------------------------------------

// A structure opens where it lies in the document, not where content drawn
// again (a <use>) meets its markers.
void beginMarked(PageDevice& device, size_t structure) {
    if (structure >= device.seen.size() || device.seen[structure] != PageDevice::Seen::No) return;
    const size_t innermost = device.openMarked.empty() ? kNoStructure : device.openMarked.back();
    if (device.structures.svg->parents[structure] != innermost) return;
    const bool begun = device.builder->beginStructure(device.structures.svg->structures[structure]);
    device.seen[structure] = begun ? PageDevice::Seen::Open : PageDevice::Seen::Done;
    if (begun) device.openMarked.push_back(structure);
}

// Ends the structure and any left open inside it.
void endMarked(PageDevice& device, size_t structure) {
    if (structure >= device.seen.size() || device.seen[structure] != PageDevice::Seen::Open) return;
    for (;;) {
        const size_t last = device.openMarked.back();
        device.openMarked.pop_back();
        device.seen[last] = PageDevice::Seen::Done;
        device.builder->endStructure();
        if (last == structure) return;
    }
}

// Whether the fill is an SVG structure's marker, which it then applies.
bool takeMarker(fz_context* context, PageDevice& device, const fz_path* path, fz_colorspace* space, const float* colour,
                float alpha) {
    if (device.structures.svg == nullptr) return false;
    const std::optional<Marker> marker = markerOf(context, path, space, colour, alpha);
    if (!marker) return false;
    if (marker->begins)
        beginMarked(device, marker->structure);
    else
        endMarked(device, marker->structure);
    return true;
}

// Marked content of an optional-content group, not inside another layer,
// becomes a layer; other marked content (tags of a tagged PDF) nothing.
void beginLayer(fz_context*, fz_device* dev, const char* name) {
    PageDevice& device = deviceOf(dev);
    if (device.tile) return;
    const std::unordered_set<std::string>* groups = device.structures.layerNames;
    bool opened = false;
    if (groups != nullptr && name != nullptr && groups->contains(name) && device.openLayers == 0) {
        cgmscene::StructureSpec spec;
        spec.type = CGM_STRUCTURE_LAYER;
        spec.id = device.builder->ids().unique(name);
        spec.layerName = cutString(name);
        opened = device.builder->beginStructure(spec);
    }
    device.layers.push_back(opened);
    device.openLayers += opened ? 1 : 0;
}

void endLayer(fz_context*, fz_device* dev) {
    PageDevice& device = deviceOf(dev);
    if (device.tile || device.layers.empty()) return;
    if (device.layers.back()) {
        device.builder->endStructure();
        --device.openLayers;
    }
    device.layers.pop_back();
}

// ---- paths ---------------------------------------------------------------------

void fillPath(fz_context* context, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
              fz_colorspace* space, const float* colour, float alpha, fz_color_params params) {
    PageDevice& device = deviceOf(dev);
    if (takeMarker(context, device, path, space, colour, alpha)) return;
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
    fz_point start{};  // in fine units
    std::string latin1;
    fz_point next{};  // where the next glyph would go, in fine units
};

// Whether the text matrix slants its glyphs: the up vector leans from the
// baseline's normal by more than about 3 degrees.
bool slanted(fz_matrix m) {
    const double base = std::hypot(m.a, m.b), up = std::hypot(m.c, m.d);
    if (base == 0 || up == 0) return false;
    return std::abs(static_cast<double>(m.a) * m.c + static_cast<double>(m.b) * m.d) / (base * up) > 0.05;
}

// The face for a span's font: by its name, bold and italic also from the
// font's own flags.
FaceChoice faceFor(fz_context* context, fz_font* font) {
    FaceChoice face = chooseFace(fz_font_name(context, font));
    face.bold = face.bold || fz_font_is_bold(context, font) != 0;
    face.italic = face.italic || fz_font_is_italic(context, font) != 0;
    return face;
}

// The characters a glyph stands for in a TEXT, or nothing when it has to be
// drawn as its outline.
std::string lettersOf(int ucs) {
    const std::string_view ligature = ligatureLetters(ucs);
    if (!ligature.empty()) return std::string(ligature);
    return isLatin1(ucs) ? std::string(1, static_cast<char>(ucs)) : std::string();
}

class TextWriter {
public:
    TextWriter(fz_context* context, PageDevice& device, const fz_text_span* span, fz_matrix ctm, Rgb colour)
        : context_(context), device_(device), span_(span), ctm_(ctm), face_(faceFor(context, span->font)) {
        const fz_matrix m = fz_concat(fz_make_matrix(span->trm.a, span->trm.b, span->trm.c, span->trm.d, 0, 0),
                                      fz_make_matrix(ctm.a, ctm.b, ctm.c, ctm.d, 0, 0));
        const double along = std::hypot(m.a, m.b);
        const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
        size_ = along > 0 ? std::abs(det) / along : 0;  // the font size perpendicular to the baseline
        mirrored_ = det <= 0 || span->wmode != 0;
        em_ = along;
        if (face_.stands && slanted(m) && !face_.italic) {
            face_.italic = true;
            device.builder->warn("slant", "slanted text is set in the italic face of its family");
        }
        const double height = size_ * face_.capRatio / kFineUnits;
        style_.colour = colour;
        style_.height = static_cast<int32_t>(std::lround(height));
        naturalWidth_ = height * (size_ > 0 ? along / size_ : 1);
        style_.width = static_cast<int32_t>(std::lround(naturalWidth_));
        style_.angle = static_cast<int32_t>(std::lround(std::atan2(m.b, m.a) * 1800 / std::numbers::pi));
        style_.family = face_.family;
        style_.bold = face_.bold;
        style_.italic = face_.italic;
        asText_ = face_.stands && !mirrored_ && style_.height >= 1;
        if (!face_.stands)
            device.builder->warn("outline-font", "fonts without a face in the font list are drawn as glyph outlines");
    }

    void glyph(const fz_text_item& item) {
        if (item.gid < 0) {
            continueGlyph(item);
            return;
        }
        const fz_matrix trm = glyphMatrix(span_, item, ctm_);
        const fz_point at{trm.e, trm.f};
        const std::string letters = lettersOf(item.ucs);
        lastInRun_ = false;
        if (!asText_ || letters.empty() || !insideClip(item, trm)) {
            flush();
            if (asText_ && letters.empty() && item.ucs != ' ')
                device_.builder->warn("outline-char", "characters outside Latin-1 are drawn as glyph outlines");
            if (item.ucs != ' ') {
                fillGlyph(context_, device_, span_->font, item.gid, trm, style_.colour);
                device_.builder->outlineCharacter();
            }
            return;
        }
        if (!run_.latin1.empty() && std::hypot(at.x - run_.next.x, at.y - run_.next.y) > 0.15 * em_) flush();
        if (item.ucs == ' ') {
            flush();
            return;
        }
        if (run_.latin1.empty()) run_.start = at;
        run_.latin1 += letters;
        lastInRun_ = true;
        const float advance = fz_advance_glyph(context_, span_->font, item.gid, span_->wmode);
        run_.next = fz_transform_point_xy(advance, 0, fz_make_matrix(trm.a, trm.b, trm.c, trm.d, trm.e, trm.f));
    }

    // Carries the run on into the glyphs of the next span when they are set
    // in the same style: a font split into subsets (the ligatures often in
    // a second one) then still gives whole words.
    bool adopt(const TextWriter& next) {
        if (!asText_ || !next.asText_ || !(style_ == next.style_)) return false;
        span_ = next.span_;
        return true;
    }

    // Sends the run, its expansion fitted so that it ends where the source's
    // advances end it, whatever the widths of the face that stands in.
    void flush() {
        if (run_.latin1.empty()) return;
        const double source = std::hypot(run_.next.x - run_.start.x, run_.next.y - run_.start.y);
        const double set = faceAdvance(context_, face_, run_.latin1) * em_;
        const double fit = set > 0 && source > 0 ? source / set : 1;
        TextStyle style = style_;
        style.width = static_cast<int32_t>(std::max(1L, std::lround(naturalWidth_ * fit)));
        device_.builder->text(toVdc(ClipperLib::IntPoint{std::lround(run_.start.x), std::lround(run_.start.y)}),
                              run_.latin1, style);
        run_.latin1.clear();
    }

private:
    // A character that shares the previous glyph (the "i" of an "fi"
    // ligature): it joins the run when its glyph did; otherwise that glyph's
    // outline already draws it.
    void continueGlyph(const fz_text_item& item) {
        if (!lastInRun_) {
            device_.builder->outlineCharacter();
            return;
        }
        const std::string letters = lettersOf(item.ucs);
        if (letters.empty())
            device_.builder->warn("outline-char", "characters outside Latin-1 are drawn as glyph outlines");
        run_.latin1 += letters;
    }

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
    FaceChoice face_;
    TextStyle style_;
    double size_ = 0, em_ = 0, naturalWidth_ = 1;
    bool mirrored_ = false, asText_ = false, lastInRun_ = false;
    Run run_;
};

void fillText(fz_context* context, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* space,
              const float* colour, float alpha, fz_color_params params) {
    PageDevice& device = deviceOf(dev);
    if (!drawing(device)) return;
    const Rgb rgb = toRgb(context, device, space, colour, alpha, params);
    std::optional<TextWriter> writer;
    for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
        TextWriter next(context, device, span, ctm, rgb);
        if (!writer || !writer->adopt(next)) {
            if (writer) writer->flush();
            writer.emplace(next);
        }
        for (int i = 0; i < span->len; ++i) writer->glyph(span->items[i]);
    }
    if (writer) writer->flush();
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
    for (const fz_text_span* span = text->head; span != nullptr; span = span->next)
        for (int i = 0; i < span->len; ++i)
            if (span->items[i].ucs != ' ') device.builder->outlineCharacter();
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
// side), and places what it covers. Without hard edges the drawing keeps its
// antialiasing: what is finer than a pixel (a pattern's small cells) is then
// drawn by its coverage rather than hit or missed.
void redraw(fz_context* context, PageDevice& device, fz_rect box, double scale,
            const std::function<void(fz_device*, fz_matrix)>& draw, bool hardEdges = true) {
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
        std::optional<HardEdges> hard;
        if (hardEdges) hard.emplace(context);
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

// The content of a tile is recorded (MuPDF runs it once, as the tile is
// not cached here) and repeated over the clip at its end.
int beginTile(fz_context* context, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
              int id) {
    PageDevice& device = deviceOf(dev);
    if (device.tile) {
        ++device.tile->depth;
        return fz_begin_tile_id(context, device.tile->recorder.get(), area, view, xstep, ystep, ctm, id);
    }
    auto tile = std::make_unique<TileRecording>();
    tile->list = {guarded(context, [&] { return fz_new_display_list(context, fz_infinite_rect); }), {context}};
    tile->recorder = {guarded(context, [&] { return fz_new_list_device(context, tile->list.get()); }), {context}};
    tile->area = area;
    tile->view = view;
    tile->xstep = xstep;
    tile->ystep = ystep;
    tile->ctm = ctm;
    device.tile = std::move(tile);
    return 0;
}

// The work a page's repeated tiles may cost, in drawing calls against a
// simple clip: tiles times the calls of each, times the clip's weight, since
// every call is cut to the clip. A small pattern cell over a large or
// intricate area is redrawn instead (about half a second at the bound).
constexpr long kPageTileCalls = 50000;
constexpr double kClipPointsPerCall = 32;  // clip points that cost as much as a call

double clipWeight(const Clip& clip) {
    size_t points = 0;
    for (const Path& ring : clip.area) points += ring.size();
    return 1 + static_cast<double>(points) / kClipPointsPerCall;
}

// The range of tile offsets along one axis whose cell [lo, hi] + k * step
// meets [from, to]; NaN or huge for degenerate patterns, which the caller
// refuses before it counts on them.
std::pair<double, double> tileRange(double from, double to, double lo, double hi, double step) {
    if (!(step > 0)) return {0, 0};
    return {std::floor((from - hi) / step), std::ceil((to - lo) / step)};
}

// Offsets beyond this cannot be placed exactly in single precision.
constexpr double kFarthestTile = 1 << 20;

bool placeable(std::pair<double, double> range) {
    return std::abs(range.first) <= kFarthestTile && std::abs(range.second) <= kFarthestTile;
}

// Draws the tile at offset (i, j), clipped to its cell when its content
// reaches out of it.
void drawTile(fz_context* context, PageDevice& device, const TileRecording& tile, long i, long j, bool spills) {
    const fz_matrix shift =
        fz_concat(fz_translate(static_cast<float>(i) * tile.xstep, static_cast<float>(j) * tile.ystep), tile.ctm);
    if (spills) {
        const fz_quad cell = fz_transform_quad(fz_quad_from_rect(tile.view), shift);
        const Path ring{{std::lround(cell.ll.x), std::lround(cell.ll.y)},
                        {std::lround(cell.lr.x), std::lround(cell.lr.y)},
                        {std::lround(cell.ur.x), std::lround(cell.ur.y)},
                        {std::lround(cell.ul.x), std::lround(cell.ul.y)}};
        pushClip(device, cgmconvert::fillArea({ring}, false, device.clips.back().area));
    }
    const fz_matrix replay = fz_concat(fz_invert_matrix(tile.ctm), shift);
    guarded(context,
            [&] { fz_run_display_list(context, tile.list.get(), &device.super, replay, fz_infinite_rect, nullptr); });
    if (spills) device.clips.pop_back();
}

// Whether the tile's content reaches out of its cell (bounds taken back into
// pattern space, so at worst too large).
bool spillsOutOfCell(fz_context* context, const TileRecording& tile) {
    const fz_rect drawn = guarded(context, [&] { return fz_bound_display_list(context, tile.list.get()); });
    const fz_rect inCell = fz_transform_rect(drawn, fz_invert_matrix(tile.ctm));
    return !fz_contains_rect(tile.view, inCell);
}

// A whole tile, repeated over what the clip leaves of the pattern's area;
// past the page's budget of tiles, the pattern is redrawn by MuPDF.
void repeatTile(fz_context* context, PageDevice& device, const TileRecording& tile) {
    const fz_rect cover = fz_transform_rect(rectOf(device.clips.back().bounds), fz_invert_matrix(tile.ctm));
    const auto across = tileRange(cover.x0, cover.x1, tile.view.x0, tile.view.x1, tile.xstep);
    const auto down = tileRange(cover.y0, cover.y1, tile.view.y0, tile.view.y1, tile.ystep);
    const double count = (across.second - across.first + 1) * (down.second - down.first + 1);
    const double cost = count * static_cast<double>(std::max(1L, tile.objects)) * clipWeight(device.clips.back());
    if (!(cost <= static_cast<double>(device.tilesLeft)) || !placeable(across) || !placeable(down)) {
        device.builder->warn("pattern", "tiling patterns past the page's budget of " + std::to_string(kPageTileCalls) +
                                            " drawing calls are drawn as images rendered by MuPDF");
        redraw(
            context, device, rectOf(device.clips.back().bounds), redrawScale(device),
            [&](fz_device* draw, fz_matrix place) {
                fz_begin_tile_id(context, draw, tile.area, tile.view, tile.xstep, tile.ystep,
                                 fz_concat(tile.ctm, place), 0);
                fz_run_display_list(context, tile.list.get(), draw, place, fz_infinite_rect, nullptr);
                fz_end_tile(context, draw);
            },
            false);
        return;
    }
    device.tilesLeft -= static_cast<long>(cost);
    const bool spills = spillsOutOfCell(context, tile);
    for (auto j = static_cast<long>(down.first); j <= static_cast<long>(down.second); ++j)
        for (auto i = static_cast<long>(across.first); i <= static_cast<long>(across.second); ++i)
            drawTile(context, device, tile, i, j, spills);
}

void endTile(fz_context* context, fz_device* dev) {
    PageDevice& device = deviceOf(dev);
    if (!device.tile) return;
    if (device.tile->depth > 0) {
        --device.tile->depth;
        fz_end_tile(context, device.tile->recorder.get());
        return;
    }
    const std::unique_ptr<TileRecording> tile = std::move(device.tile);
    guarded(context, [&] { fz_close_device(context, tile->recorder.get()); });
    repeatTile(context, device, *tile);
}

void dropDevice(fz_context*, fz_device* dev) { deviceOf(dev).~PageDevice(); }

// Callbacks that go to the tile's recorder while a tile is recorded, and
// to the device's own handling otherwise.
template <auto Callback, auto Forward>
struct Routed {
    template <class... Args>
    static auto call(fz_context* context, fz_device* dev, Args... args) -> decltype(Callback(context, dev, args...)) {
        if (TileRecording* tile = deviceOf(dev).tile.get()) {
            ++tile->objects;
            return Forward(context, tile->recorder.get(), args...);
        }
        return Guard<Callback>::call(context, dev, args...);
    }
};

}  // namespace

fz_device* newPageDevice(fz_context* context, PageBuilder& builder, const PageFrame& page,
                         const PageStructures& structures) {
    auto* device = reinterpret_cast<PageDevice*>(fz_new_device_of_size(context, sizeof(PageDevice)));
    fz_device base = device->super;
    new (device) PageDevice{base, &builder, page, {}, 0, nullptr, kPageTileCalls, structures, {}, {}, {}, 0};
    if (structures.svg != nullptr) device->seen.assign(structures.svg->structures.size(), PageDevice::Seen::No);
    fz_device& d = device->super;
    d.drop_device = dropDevice;
    d.fill_path = Routed<fillPath, fz_fill_path>::call;
    d.stroke_path = Routed<strokePath, fz_stroke_path>::call;
    d.clip_path = Routed<clipPath, fz_clip_path>::call;
    d.clip_stroke_path = Routed<clipStrokePath, fz_clip_stroke_path>::call;
    d.fill_text = Routed<fillText, fz_fill_text>::call;
    d.stroke_text = Routed<strokeText, fz_stroke_text>::call;
    d.clip_text = Routed<clipText, fz_clip_text>::call;
    d.clip_stroke_text = Routed<clipStrokeText, fz_clip_stroke_text>::call;
    d.fill_shade = Routed<fillShade, fz_fill_shade>::call;
    d.fill_image = Routed<fillImage, fz_fill_image>::call;
    d.fill_image_mask = Routed<fillImageMask, fz_fill_image_mask>::call;
    d.clip_image_mask = Routed<clipImageMask, fz_clip_image_mask>::call;
    d.pop_clip = Routed<popClip, fz_pop_clip>::call;
    d.begin_mask = Routed<beginMask, fz_begin_mask>::call;
    d.end_mask = Routed<endMask, fz_end_mask>::call;
    d.begin_group = Routed<beginGroup, fz_begin_group>::call;
    d.end_group = Routed<endGroup, fz_end_group>::call;
    d.begin_tile = Guard<beginTile>::call;
    d.end_tile = Guard<endTile>::call;
    d.begin_layer = Guard<beginLayer>::call;
    d.end_layer = Guard<endLayer>::call;
    const CgmFrame& f = page.frame;
    device->clips.push_back(
        makeClip(rectanglePath({f.x1 * kFineUnits, f.y1 * kFineUnits, f.x2 * kFineUnits, f.y2 * kFineUnits})));
    return d.drop_device != nullptr ? &d : nullptr;
}

}  // namespace cgmconvert
