// Fidelity of the document converter: each corpus page is drawn by MuPDF
// and, converted through the plug-in, by the renderer, at the same width;
// the share of pixels whose colours differ by more than a tolerance on some
// channel must stay under the page's threshold.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "convert/document.h"
#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "reader/validator.h"
#include "render/renderer.h"
#include "tests/support/render_testing.h"  // releases the font caches after the last test

namespace {

constexpr int kWidth = 400;
constexpr int kTolerance = 64;  // per channel, of 255

struct FidelityCase {
    const char* file;
    double maximumShare;  // of pixels differing by more than kTolerance
};

std::string corpus(const char* file) { return std::string(CGMTARGET_TEST_DATA) + "/convert/" + file; }

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

Picture drawnByMupdf(const std::string& path) {
    fz_context* context = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    Picture picture;
    fz_document* document = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_var(document);
    fz_var(pixmap);
    fz_try(context) {
        fz_register_document_handlers(context);
        document = fz_open_document(context, path.c_str());
        fz_page* page = fz_load_page(context, document, 0);
        const fz_rect box = fz_bound_page(context, page);
        const float scale = kWidth / (box.x1 - box.x0);
        pixmap = fz_new_pixmap_from_page(context, page, fz_scale(scale, scale), fz_device_rgb(context), 0);
        fz_drop_page(context, page);
        picture.width = fz_pixmap_width(context, pixmap);
        picture.height = fz_pixmap_height(context, pixmap);
        const unsigned char* samples = fz_pixmap_samples(context, pixmap);
        for (int y = 0; y < picture.height; ++y)
            picture.rgb.insert(picture.rgb.end(), samples + y * fz_pixmap_stride(context, pixmap),
                               samples + y * fz_pixmap_stride(context, pixmap) + 3 * picture.width);
    }
    fz_always(context) {
        fz_drop_pixmap(context, pixmap);
        fz_drop_document(context, document);
    }
    fz_catch(context) picture = {};
    fz_drop_context(context);
    return picture;
}

std::vector<uint8_t> convertedMetafile(const std::string& path) {
    const cgmconvert::Library library;
    const cgmconvert::Document document(library, path);
    const cgmconvert::ConvertedPage page = document.convertPage(1, "fidelity");
    cgmhost::ReferenceHost host;
    cgmhost::MemorySink sink;
    const cgmscene::EntryPoints entry{startTrgCGM, putCGMobject, shutDownCGMtrg};
    const cgmscene::ConversionResult result = cgmscene::convertScene(*page.scene, entry, host, &sink.sink);
    EXPECT_TRUE(result.done) << result.failure;
    return sink.bytes;
}

Picture drawnByRenderer(const std::vector<uint8_t>& metafile) {
    cgmrender::RenderOptions options;
    options.width = kWidth;
    cgmrender::Raster raster;
    cgmrender::RenderReport report;
    EXPECT_TRUE(cgmrender::renderToRaster(metafile, options, raster, report)) << report.error;
    for (const std::string& warning : report.warnings) ADD_FAILURE() << warning;
    Picture picture{raster.width, raster.height, {}};
    for (const uint32_t pixel : raster.pixels)
        picture.rgb.insert(picture.rgb.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                               static_cast<uint8_t>(pixel)});
    return picture;
}

// The share of pixels of the common area that differ by more than the
// tolerance on some channel.
double differingShare(const Picture& a, const Picture& b) {
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    size_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = a.at(x, y), *q = b.at(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - q[c]) > kTolerance) {
                    ++differing;
                    break;
                }
        }
    return static_cast<double>(differing) / (static_cast<double>(w) * h);
}

class ConvertFidelity : public testing::TestWithParam<FidelityCase> {};

TEST_P(ConvertFidelity, ConvertedPageLooksLikeTheSource) {
    const std::string path = corpus(GetParam().file);
    const Picture source = drawnByMupdf(path);
    ASSERT_GT(source.width, 0) << "MuPDF cannot draw " << path;
    const std::vector<uint8_t> metafile = convertedMetafile(path);
    EXPECT_TRUE(cgmread::validate(metafile).empty()) << "the converted metafile does not pass check";
    const Picture converted = drawnByRenderer(metafile);
    ASSERT_LE(std::abs(source.height - converted.height), 1);
    const double share = differingShare(source, converted);
    RecordProperty("differing_share", std::to_string(share));
    std::printf("%s: %.4f of pixels differ by more than %d\n", GetParam().file, share, kTolerance);
    EXPECT_LE(share, GetParam().maximumShare);
}

// Thresholds: geometry matches to within antialiasing; text is set by the
// renderer in its own fonts, so pages with text get more room.
const FidelityCase kCases[] = {
    {"shapes.svg", 0.01},      {"fill-rules.svg", 0.01}, {"clip.svg", 0.01},       {"gradient.svg", 0.02},
    {"dashes.pdf", 0.03},      {"images.pdf", 0.08},     {"text.svg", 0.06},       {"pdf-text.pdf", 0.05},
    {"three-pages.pdf", 0.02}, {"gnuplot.pdf", 0.05},    {"matplotlib.pdf", 0.06}, {"clipped-images.pdf", 0.02},
    {"shading.pdf", 0.02},     {"paths.xps", 0.02},
};

INSTANTIATE_TEST_SUITE_P(Corpus, ConvertFidelity, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FidelityCase>& info) {
                             std::string name = info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

}  // namespace
