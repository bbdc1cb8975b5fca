// Helpers for the renderer's tests: metafiles written through the plug-in
// with the reference host (those built element by element are in
// metafile_builder.h), and probes that look at the rendered pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/elements.h"
#include "format/header.h"
#include "host/reference_host.h"
#include "render/renderer.h"
#include "tests/support/metafile_builder.h"

namespace cgmtest {

// ---- metafiles through the plug-in -----------------------------------------

inline ColourSpec index(uint8_t i) { return ColourSpec{{i, 0, 0, 0}}; }
// Fills the same bytes as index(), and the record doesn't tell which was meant: the picture's
// colour mode decides.
inline ColourSpec rgb(uint8_t r, uint8_t g, uint8_t b) { return ColourSpec{{r, g, b, 0}}; }

inline FontSpec fontNamed(const char* name, int32_t bold = 0, int32_t italic = 0) {
    FontSpec font{};
    // A longer name is cut. The last byte is never written and stays zero from the initialisation,
    // so the name is terminated.
    std::strncpy(font.name, name, sizeof(font.name) - 1);
    font.attrs[0] = bold;
    font.attrs[1] = italic;
    font.attrs[7] = 2;  // proportional
    return font;
}

// Holds the font by pointer without owning it, so the FontSpec must live at least until
// textStyle() has returned; a temporary from fontNamed() must not be stored here.
struct TextStyle {
    ColourSpec colour = index(1);
    int32_t height = 20;
    int32_t width = 0;  // 0: no expansion written
    int32_t alignH = 0;
    int32_t alignV = 0;
    int32_t path = 0;
    int32_t angle = 0;
    const FontSpec* font = nullptr;
};

// An image for the plug-in: rows of rowBytes bytes handed out in order.
struct ImageRows {
    // Pixels in a row, not bytes. The row length in bytes is taken from the first row, so the rows
    // should be equally long and fit columns times bitsPerPixel.
    int32_t columns = 0;
    int32_t bitsPerPixel = 8;
    std::vector<Bytes> rows;
    std::vector<std::array<uint8_t, 3>> palette;  // for 1, 4 and 8 bits
};

// One picture written by the plug-in into memory. The objects are built
// afresh for every call, since handlers change some of them in place.
class PluginPicture {
public:
    explicit PluginPicture(CgmFrame frame = {0, 0, 200, 100}, int32_t colourMode = 0, int32_t kind = 1,
                           int32_t relativeArcs = 0) {
        // Set before the target starts, so that the host's answer is in place from the beginning.
        host_.relativeArcs = relativeArcs;
        picture_ = cgmhost::makePicture(host_, "render test", "picture", frame);
        // These two follow makePicture() because its result replaces the whole record.
        picture_.colourMode = colourMode;
        picture_.kind = kind;
        target_ = startTrgCGM(&sink_.sink, &picture_, nullptr);
        // A failed start is recorded without ending the test; each later put() then fails on its
        // own check.
        EXPECT_NE(target_, nullptr);
    }
    ~PluginPicture() {
        // For a test that leaves without finish(), which clears target_ after its own shutdown.
        // This runs before the members are destroyed, so the host and the sink still exist while
        // the target shuts down.
        if (target_ != nullptr) shutDownCGMtrg(target_);
    }
    // A copy would share target_ and shut it down twice, and the target was started with the
    // addresses of this object's sink and picture.
    PluginPicture(const PluginPicture&) = delete;
    PluginPicture& operator=(const PluginPicture&) = delete;

    void palette(int32_t start, const std::vector<std::array<uint8_t, 3>>& colours) {
        // As in the functions below, the table and the object are locals that are gone on return,
        // so the plug-in has to be done with them when put() returns.
        cgmhost::OwnedPalette table(static_cast<int32_t>(colours.size()));
        for (size_t i = 0; i < colours.size(); ++i) {
            table.set(static_cast<int32_t>(i), colours[i][0], colours[i][1], colours[i][2]);
        }
        cgmhost::HostObject<PaletteParams> object(OBJ_PALETTE);
        // start is the index that the first colour goes to: three colours at 16 fill entries 16 to
        // 18.
        object.params = {start, table.get()};
        put(object.get());
    }

    void line(int32_t type, int32_t width, ColourSpec colour) {
        cgmhost::HostObject<LineAttributes> object(OBJ_LINE_ATTR);
        object.params.type = type;
        object.params.width = width;
        object.params.colour = colour;
        put(object.get());
    }

    // Host fill codes: 0 empty, 1 solid, 2 hollow, 7 to 12 the hatches.
    void fill(int32_t style, ColourSpec colour, int32_t edgeVisible = 0, ColourSpec edgeColour = index(1),
              int32_t edgeWidth = 1, int32_t edgeType = 1) {
        // Sets only what the parameters cover; the alternative colour and the pattern stay as
        // HostObject creates them.
        cgmhost::HostObject<FillAttributes> object(OBJ_FILL_ATTR);
        object.params.style = style;
        object.params.colour = colour;
        object.params.edgeVisible = edgeVisible;
        object.params.edgeColour = edgeColour;
        object.params.edgeWidth = edgeWidth;
        object.params.edgeType = edgeType;
        put(object.get());
    }

    // Host marker codes: 0 dot, 2056 plus, 2058 asterisk, 2064 circle, 2057 cross.
    void marker(int32_t type, int32_t size, ColourSpec colour) {
        cgmhost::HostObject<MarkerAttributes> object(OBJ_MARKER_ATTR);
        object.params.type = type;
        object.params.size = size;
        object.params.style = 1;
        object.params.colour = colour;
        put(object.get());
    }

    void textStyle(const TextStyle& style) {
        cgmhost::HostObject<TextAttributes> object(OBJ_TEXT_ATTR);
        // Filled by position, so the order must follow the fields of TextAttributes; several
        // neighbours are int32_t, and the compiler wouldn't notice a swap.
        object.params = {style.colour, style.height, style.width, style.alignH,
                         style.alignV, style.path,   style.angle, style.font};
        put(object.get());
    }

    // Pass final as false when appendText() is to continue the string; the last piece of the text
    // then passes true.
    void text(int32_t x, int32_t y, const char* string, bool final = true) {
        cgmhost::HostObject<TextParams> object(OBJ_TEXT);
        object.params.final = final ? 1 : 0;
        object.params.position = {x, y};
        object.params.string = string;
        put(object.get());
    }

    void appendText(const char* string, bool final = true) {
        cgmhost::HostObject<AppendTextParams> object(OBJ_APPEND_TEXT);
        object.params = {final ? 1 : 0, string};
        put(object.get());
    }

    void polyline(const std::vector<CgmPoint>& points, bool disjoint = false) {
        // Declared before the object that points into it and alive until put() has returned.
        const cgmhost::OwnedPointList list(points);
        cgmhost::HostObject<PolylineParams> object(OBJ_POLYLINE);
        // With disjoint set, the points are taken in pairs: four points give two separate segments
        // instead of three joined ones.
        object.params = {disjoint ? 1 : 0, list.get()};
        put(object.get());
    }

    void polygon(const std::vector<CgmPoint>& points) {
        const cgmhost::OwnedPointList list(points);
        cgmhost::HostObject<PolygonParams> object(OBJ_POLYGON);
        object.params = {list.get()};
        put(object.get());
    }

    // connect: also a POLYLINE through the points.
    void polymarker(const std::vector<CgmPoint>& points, int32_t connect = 0) {
        const cgmhost::OwnedPointList list(points);
        cgmhost::HostObject<PolymarkerParams> object(OBJ_POLYMARKER);
        object.params = {connect, list.get()};
        put(object.get());
    }

    void rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        cgmhost::HostObject<RectangleParams> object(OBJ_RECTANGLE);
        object.params = {{x1, y1}, {x2, y2}};
        put(object.get());
    }

    void circle(int32_t x, int32_t y, int32_t radius) {
        cgmhost::HostObject<CircleParams> object(OBJ_CIRCLE);
        object.params = {{x, y}, radius};
        put(object.get());
    }

    // cd1 and cd2 are end points of conjugate diameters and not offsets from the centre: centre
    // (100,100) with (150,100) and (100,130) gives half axes of 50 and 30.
    void ellipse(CgmPoint centre, CgmPoint cd1, CgmPoint cd2) {
        cgmhost::HostObject<EllipseParams> object(OBJ_ELLIPSE);
        object.params = {centre, cd1, cd2};
        put(object.get());
    }

    // form 1: centre p1, start vector p2, end vector p3 (points when the
    // host asks for relative arcs); otherwise three points.
    void arc(int32_t form, CgmPoint p1, CgmPoint p2, CgmPoint p3, int32_t radius = 0) {
        cgmhost::HostObject<ArcParams> object(OBJ_ARC);
        object.params = {form, p1, p2, p3, radius};
        put(object.get());
    }

    // chord joins the two ends of the arc by a straight line; without it the outline runs through
    // the centre, as a pie slice.
    void closedArc(int32_t form, bool chord, CgmPoint p1, CgmPoint p2, CgmPoint p3, int32_t radius = 0) {
        cgmhost::HostObject<ClosedArcParams> object(OBJ_CLOSED_ARC);
        object.params = {form, chord ? 1 : 0, p1, p2, p3, radius};
        put(object.get());
    }

    void ellipticalArc(CgmPoint centre, CgmPoint cd1, CgmPoint cd2, CgmPoint start, CgmPoint end) {
        cgmhost::HostObject<EllipticalArcParams> object(OBJ_ELLIPTICAL_ARC);
        object.params = {centre, cd1, cd2, start, end};
        put(object.get());
    }

    void closedEllipticalArc(bool chord, CgmPoint centre, CgmPoint cd1, CgmPoint cd2, CgmPoint start, CgmPoint end) {
        cgmhost::HostObject<ClosedEllipticalArcParams> object(OBJ_CLOSED_ELLIPTICAL_ARC);
        object.params = {chord ? 1 : 0, centre, cd1, cd2, start, end};
        put(object.get());
    }

    // An image whose first row runs from P to R and whose last row ends at
    // Q = (rX, qY); rows are handed out top first.
    void image(const ImageRows& rows, int32_t pX, int32_t pY, int32_t rX, int32_t rY, int32_t qY) {
        cgmhost::OwnedPalette table(static_cast<int32_t>(rows.palette.size()));
        for (size_t i = 0; i < rows.palette.size(); ++i) {
            table.set(static_cast<int32_t>(i), rows.palette[i][0], rows.palette[i][1], rows.palette[i][2]);
        }
        // The fields behind params belong to this function: they tell the callback which row comes
        // next. header and params must stay first and in this order, since that is the layout an
        // object is handed over in.
        struct Source {
            DrawObject header;
            ImageParams params;
            const ImageRows* rows;
            size_t next;
        } source{};
        source.header.type = OBJ_IMAGE;
        ImageParams& image = source.params;
        image.qY = qY;
        image.rX = rX;
        image.rY = rY;
        image.pX = pX;
        image.pY = pY;
        image.columns = rows.columns;
        image.rows = static_cast<int32_t>(rows.rows.size());
        image.bitsPerPixel = rows.bitsPerPixel;
        // With no rows there is no first row to measure, so the length is 0.
        image.rowBytes = rows.rows.empty() ? 0 : static_cast<int32_t>(rows.rows[0].size());
        image.rowOrder = 1;
        // table exists even for an empty palette, so the record gets a null pointer to say that
        // there are no colours.
        image.colours = rows.palette.empty() ? nullptr : table.get();
        // The callback is a plain function pointer and can't capture anything. It finds its state
        // by stepping back from the address of params to the start of the Source around it.
        image.fetchRow = [](ImageParams* params, uint8_t* row) -> int32_t {
            auto* self = reinterpret_cast<Source*>(reinterpret_cast<char*>(params) - offsetof(Source, params));
            // Each call uses up one row and nothing checks the index, so no more than image.rows
            // rows may be asked for.
            const Bytes& bytes = self->rows->rows[self->next++];
            std::memcpy(row, bytes.data(), bytes.size());
            return 0;
        };
        source.rows = &rows;
        // source and the caller's rows are reached through pointers, so the rows must be fetched
        // during this call.
        put(&source.header);
    }

    void put(DrawObject* object) {
        // Leaves only this function and not the test. The assertion needs a function that returns
        // void, which is why put() reports no result.
        ASSERT_NE(target_, nullptr);
        // 1 is the answer to an ordinary object; the end object in finish() is answered with 2 and
        // therefore doesn't go through here.
        EXPECT_EQ(putCGMobject(target_, object), 1) << "object type " << object->type;
    }

    // Ends the picture and returns the metafile.
    Bytes finish() {
        cgmhost::HostObject<int32_t> end(OBJ_END);
        EXPECT_EQ(putCGMobject(target_, end.get()), 2);
        // The shutdown comes before the two counts are checked, because the target may hold host
        // blocks and palettes until then.
        shutDownCGMtrg(target_);
        // Keeps the destructor from shutting the target down again. A put() after this fails.
        target_ = nullptr;
        EXPECT_EQ(host_.liveBlocks, 0);
        EXPECT_EQ(host_.livePalettes, 0);
        return sink_.bytes;
    }

private:
    cgmhost::ReferenceHost host_;
    cgmhost::MemorySink sink_;
    PictureInfo picture_{};
    CgmTarget* target_ = nullptr;
};

// ---- looking at pixels -----------------------------------------------------

struct Rgb8 {
    // int rather than uint8_t, which a stream would print as characters in a failed test's
    // message.
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb8& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline constexpr Rgb8 kWhite{255, 255, 255};
inline constexpr Rgb8 kBlack{0, 0, 0};
inline constexpr Rgb8 kRed{255, 0, 0};
inline constexpr Rgb8 kGreen{0, 255, 0};
inline constexpr Rgb8 kBlue{0, 0, 255};

// Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF8000 gives (255, 128, 0);
// the top byte is ignored. The caller keeps x and y inside the raster.
inline Rgb8 pixel(const cgmrender::Raster& raster, int x, int y) {
    const uint32_t value = raster.at(x, y);
    return {static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF)};
}

// Each channel is compared by itself and the limit counts as near: (247, 8, 0) matches red at
// tolerance 8, (246, 0, 0) doesn't.
inline bool near(const Rgb8& a, const Rgb8& b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Since both edges belong to the box, 3 to 7 is 5 pixels wide. Check empty() before using the
// size: a search without a hit in a raster 200 wide yields a width of -200.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
    bool empty() const { return right < left || bottom < top; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

inline std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "[" << box.left << ".." << box.right << "] x [" << box.top << ".." << box.bottom << "]";
}

// Pixels of the box (clipped to the raster) for which the test holds.
inline int countPixels(const cgmrender::Raster& raster, Box box, const std::function<bool(const Rgb8&)>& test) {
    int count = 0;
    // A box may reach past the edges or lie outside altogether; the part outside is skipped and an
    // empty box counts 0.
    for (int y = std::max(box.top, 0); y <= std::min(box.bottom, raster.height - 1); ++y) {
        for (int x = std::max(box.left, 0); x <= std::min(box.right, raster.width - 1); ++x) {
            if (test(pixel(raster, x, y))) ++count;
        }
    }
    return count;
}

inline Box wholeRaster(const cgmrender::Raster& raster) { return {0, 0, raster.width - 1, raster.height - 1}; }

// The smallest box holding every pixel for which the test holds.
inline Box boundsIn(const cgmrender::Raster& raster, const Box& within, const std::function<bool(const Rgb8&)>& test);
inline Box boundsOf(const cgmrender::Raster& raster, const std::function<bool(const Rgb8&)>& test) {
    return boundsIn(raster, {0, 0, raster.width - 1, raster.height - 1}, test);
}

// The same within a box of the raster.
inline Box boundsIn(const cgmrender::Raster& raster, const Box& within, const std::function<bool(const Rgb8&)>& test) {
    // Starts inside out, so the first hit sets all four edges and later hits only widen them.
    // Without a hit it stays that way and empty() is true.
    Box box{raster.width, raster.height, -1, -1};
    for (int y = std::max(within.top, 0); y <= std::min(within.bottom, raster.height - 1); ++y) {
        for (int x = std::max(within.left, 0); x <= std::min(within.right, raster.width - 1); ++x) {
            if (!test(pixel(raster, x, y))) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

inline std::function<bool(const Rgb8&)> isColour(const Rgb8& colour, int tolerance = 8) {
    // Captures copies, so the test may outlive the colour it was made from.
    return [colour, tolerance](const Rgb8& c) { return near(c, colour, tolerance); };
}
// The exact opposite of isColour() at the same tolerance. With the background colour it also
// catches the blended pixels along edges, which a test for the drawn colour can miss.
inline std::function<bool(const Rgb8&)> notColour(const Rgb8& colour, int tolerance = 8) {
    return [colour, tolerance](const Rgb8& c) { return !near(c, colour, tolerance); };
}

// Renders at the given width, expecting success.
inline cgmrender::Raster renderRaster(const Bytes& metafile, int width, cgmrender::RenderReport* report = nullptr,
                                      int picture = 1) {
    cgmrender::RenderOptions options;
    // The options not set here keep their defaults.
    options.width = width;
    options.picture = picture;
    cgmrender::Raster raster;
    cgmrender::RenderReport local;
    // The caller's report is filled if there is one; otherwise the local one serves, so that the
    // failure message can still show the error.
    cgmrender::RenderReport& out = report != nullptr ? *report : local;
    // A failure is recorded but the raster is returned all the same, so the checks after it in the
    // test still run.
    EXPECT_TRUE(cgmrender::renderToRaster(metafile, options, raster, out)) << out.error;
    return raster;
}

// After the last test, releases the font caches that cairo and fontconfig
// keep, so that the leak checker of sanitizer builds sees a clean exit.
class ReleaseFontCaches : public ::testing::Environment {
public:
    void TearDown() override { cgmrender::releaseFontCaches(); }
};
// Registered during static initialisation, before the tests run. As an inline variable it is one
// object however many sources include this header, so the environment is added once. The framework
// owns it and deletes it.
inline ::testing::Environment* const kReleaseFontCaches = ::testing::AddGlobalTestEnvironment(new ReleaseFontCaches);

inline std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    // The last line ends in a newline too, and an empty list gives an empty string.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace cgmtest
