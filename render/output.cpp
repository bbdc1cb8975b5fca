// The renderer's entry points: check the options, find the picture, make
// the cairo surface of the output format, run the interpreter over it and
// encode the result.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "render/interpreter.h"
#include "render/page.h"
#include "render/renderer.h"
#include "render/structure.h"

namespace cgmrender {
namespace {

struct FormatName {
    const char* name;
    OutputFormat format;
};
// Names must be lower case here, because formatFromName lowers its argument before comparing.
constexpr FormatName kFormatNames[] = {
    {"png", OutputFormat::Png},
    {"svg", OutputFormat::Svg},
    {"pdf", OutputFormat::Pdf},
};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using OwnedSurface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
using OwnedContext = std::unique_ptr<cairo_t, ContextDeleter>;

// Write callback for the PNG encoder and for the PDF and SVG surfaces alike. The closure must be
// the output vector, and that vector has to outlive any surface made with it, since cairo may
// still write while the surface is being finished.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The result is read from error itself, so error must be empty on entry; both callers of
// findPicture reset the report first. A width of 0 means that the resolution decides the size,
// which is why dpi is checked only in that case.
bool checkOptions(const RenderOptions& options, std::string& error) {
    if (options.picture < 1) {
        error = "pictures are counted from 1";
    } else if (options.width < 0 || options.width > kMaximumRasterSide) {
        error = "the width must be between 1 and " + std::to_string(kMaximumRasterSide) + " pixels";
    } else if (options.width == 0 && !(options.dpi > 0 && std::isfinite(options.dpi))) {
        error = "the resolution must be a positive number of dots per inch";
    }
    return error.empty();
}

// The chosen picture's layout; false, with the error, when it cannot be drawn.
bool findPicture(std::span<const uint8_t> metafile, const RenderOptions& options, PictureLayout& layout,
                 RenderReport& report) {
    // Options are checked before the scan, so a picture number below 1 never reaches scanPictures.
    if (!checkOptions(options, report.error)) return false;
    layout = scanPictures(metafile, options.picture);
    report.pictures = layout.pictures;
    if (!layout.found) {
        report.error = layout.pictures == 0 ? "the metafile holds no picture"
                                            : "the metafile holds " + std::to_string(layout.pictures) +
                                                  (layout.pictures == 1 ? " picture" : " pictures") +
                                                  "; there is no picture " + std::to_string(options.picture);
        return false;
    }
    if (!layout.hasBody) {
        report.error = "picture " + std::to_string(options.picture) + " ends before its body begins";
        return false;
    }
    return true;
}

// Draws onto the surface and finishes it.
bool drawOnto(cairo_surface_t* surface, std::span<const uint8_t> metafile, const Page& page,
              const PictureLayout& layout, const RenderOptions& options, RenderReport& report,
              const StructureTree* structures = nullptr) {
    // The layout's problems go in first, ahead of the warnings the interpreter adds while drawing.
    Warnings warnings;
    warnings.addAll(layout.problems);
    OwnedContext cairo(cairo_create(surface));
    Interpreter interpreter(cairo.get(), page, options.picture, options.budgets, warnings);
    const bool drawn = interpreter.run(metafile);
    // The tree is passed for SVG as well, so the surface type decides whether tags are written.
    // This has to happen while the context is still alive.
    if (structures != nullptr && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_PDF)
        tagStructures(cairo.get(), *structures, page);
    // Errors in cairo are sticky, so one look after all the drawing finds the first failure. It
    // must be taken before the reset destroys the context.
    const cairo_status_t status = cairo_status(cairo.get());
    // The interpreter still holds the raw context pointer, so nothing may draw through it from
    // here on.
    cairo.reset();
    // A vector document is complete once its surface is finished; an image
    // surface stays open so that its pixels can still be read.
    if (page.raster()) {
        cairo_surface_flush(surface);
    } else {
        // Finishing pushes the remaining bytes through appendBytes; before this the output vector
        // may hold only part of the document.
        cairo_surface_finish(surface);
    }
    report.warnings = warnings.lines();
    // The context's error is reported first. The surface is checked as well because finishing it
    // can fail after the context was found in order.
    if (status != CAIRO_STATUS_SUCCESS || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        const cairo_status_t failed = status != CAIRO_STATUS_SUCCESS ? status : cairo_surface_status(surface);
        report.error = std::string("drawing failed: ") + cairo_status_to_string(failed);
        return false;
    }
    if (!drawn) report.error = "picture " + std::to_string(options.picture) + " has no body to draw";
    return drawn;
}

OwnedSurface makeRaster(const PictureLayout& layout, const RenderOptions& options, std::unique_ptr<Page>& page,
                        std::string& error) {
    int width = 0;
    int height = 0;
    if (!rasterSize(layout, options, width, height, error)) return nullptr;
    const PageSize natural = naturalPageSize(layout);
    // The fourth size argument is pixels per point: a natural width of 576 points drawn 1152
    // pixels wide gives 2, so a nominal one-point line becomes 2 pixels wide.
    page = std::make_unique<Page>(layout, width, height, width / natural.width, true);
    OwnedSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // cairo returns a surface in an error state rather than null when it cannot create one, so the
    // status must be tested, not the pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = "no memory for a raster of " + std::to_string(width) + " by " + std::to_string(height) + " pixels";
        return nullptr;
    }
    return surface;
}

OwnedSurface makeVector(OutputFormat format, const PictureLayout& layout, std::vector<uint8_t>& output,
                        std::unique_ptr<Page>& page) {
    const PageSize natural = naturalPageSize(layout);
    // Device units are points here, hence 1 unit per point. A surface that could not be created is
    // not caught in this function; drawOnto reports it from the surface status.
    page = std::make_unique<Page>(layout, natural.width, natural.height, 1.0, false);
    if (format == OutputFormat::Pdf) {
        return OwnedSurface(cairo_pdf_surface_create_for_stream(appendBytes, &output, natural.width, natural.height));
    }
    return OwnedSurface(cairo_svg_surface_create_for_stream(appendBytes, &output, natural.width, natural.height));
}

// The surface is handed back through the parameter so that the caller can still read or encode its
// pixels after the page and layout are gone.
bool renderRaster(std::span<const uint8_t> metafile, const RenderOptions& options, OwnedSurface& surface,
                  RenderReport& report) {
    report = RenderReport{};
    PictureLayout layout;
    if (!findPicture(metafile, options, layout, report)) return false;
    std::unique_ptr<Page> page;
    surface = makeRaster(layout, options, page, report.error);
    if (!surface) return false;
    return drawOnto(surface.get(), metafile, *page, layout, options, report);
}

void copyPixels(cairo_surface_t* surface, Raster& raster) {
    raster.width = cairo_image_surface_get_width(surface);
    raster.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    raster.pixels.resize(static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height));
    for (int y = 0; y < raster.height; ++y) {
        // Rows are copied one by one because cairo's stride is in bytes and may include padding,
        // while the raster is packed: row y starts at pixel y * width. Each pixel is one 32-bit
        // ARGB value in native byte order, with premultiplied colour.
        std::memcpy(raster.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(raster.width),
                    data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                    static_cast<size_t>(raster.width) * sizeof(uint32_t));
    }
}

}  // namespace

std::optional<OutputFormat> formatFromName(const std::string& name) {
    std::string lower(name);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const FormatName& entry : kFormatNames) {
        if (lower == entry.name) return entry.format;
    }
    return std::nullopt;
}

std::optional<OutputFormat> formatFromPath(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: "out.d/chart" has no format, while
    // "out.d/chart.svg" gives "svg". A trailing dot leaves an empty name, which matches no entry.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    return formatFromName(path.substr(dot + 1));
}

bool renderToRaster(std::span<const uint8_t> metafile, const RenderOptions& options, Raster& raster,
                    RenderReport& report) {
    OwnedSurface surface;
    // On failure the raster is left as the caller passed it.
    if (!renderRaster(metafile, options, surface, report)) return false;
    copyPixels(surface.get(), raster);
    return true;
}

bool renderToBytes(std::span<const uint8_t> metafile, OutputFormat format, const RenderOptions& options,
                   std::vector<uint8_t>& output, RenderReport& report) {
    output.clear();
    if (format == OutputFormat::Png) {
        OwnedSurface surface;
        if (!renderRaster(metafile, options, surface, report)) return false;
        const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), appendBytes, &output);
        if (status != CAIRO_STATUS_SUCCESS) {
            report.error = std::string("PNG encoding failed: ") + cairo_status_to_string(status);
            return false;
        }
        return true;
    }
    report = RenderReport{};
    PictureLayout layout;
    if (!findPicture(metafile, options, layout, report)) return false;
    std::unique_ptr<Page> page;
    OwnedSurface surface = makeVector(format, layout, output, page);
    // Vector documents keep the picture's application structures.
    const StructureTree structures = collectStructures(metafile, options.picture);
    // drawOnto must return first, since it finishes the surface and so completes the SVG text that
    // addStructureLayer then edits. For PDF the tags were already written inside drawOnto.
    if (drawOnto(surface.get(), metafile, *page, layout, options, report, &structures)) {
        if (format == OutputFormat::Svg) addStructureLayer(output, structures, *page);
        return true;
    }
    // Removes the partial document, so a failed vector rendering leaves no bytes behind.
    output.clear();
    return false;
}

bool renderToFile(std::span<const uint8_t> metafile, const std::string& path, OutputFormat format,
                  const RenderOptions& options, RenderReport& report) {
    std::vector<uint8_t> output;
    // Rendering comes before the file is opened, so a picture that cannot be drawn does not
    // truncate an existing file.
    if (!renderToBytes(metafile, format, options, output, report)) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(output.data()), static_cast<std::streamsize>(output.size()));
    // Closing explicitly flushes the buffer and sets the stream's fail state if that goes wrong,
    // for example on a full disk; the destructor would hide the failure.
    if (file) file.close();
    if (!file) {
        report.error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool renderToPng(std::span<const uint8_t> metafile, const std::string& path, const RenderOptions& options,
                 std::vector<std::string>& warnings) {
    RenderReport report;
    const bool written = renderToFile(metafile, path, OutputFormat::Png, options, report);
    // Warnings are appended to whatever the caller's list holds, and the error, if any, comes
    // last.
    warnings.insert(warnings.end(), report.warnings.begin(), report.warnings.end());
    if (!written) warnings.push_back(report.error);
    return written;
}

}  // namespace cgmrender
