// Fidelity of the document converter: each corpus page is drawn by MuPDF
// and, converted through the plug-in, by the renderer, at the same width;
// the share of pixels whose colours differ by more than a tolerance on some
// channel must stay under the page's threshold, and the structural
// similarity (SSIM) of their grey levels above the page's floor.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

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
    double minimumSsim;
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

// Grey levels (ITU-R BT.601 weights) of the common area.
std::vector<double> greyLevels(const Picture& picture, int w, int h) {
    std::vector<double> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = picture.at(x, y);
            grey[static_cast<size_t>(y) * w + x] = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        }
    return grey;
}

constexpr int kWindow = 8, kWindowStep = 4;

// The mean SSIM over 8x8 windows, every 4 pixels, with the usual constants
// (0.01 and 0.03 of the range, squared).
double structuralSimilarity(const Picture& a, const Picture& b) {
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    const std::vector<double> ga = greyLevels(a, w, h), gb = greyLevels(b, w, h);
    const double c1 = std::pow(0.01 * 255, 2), c2 = std::pow(0.03 * 255, 2);
    constexpr double n = kWindow * kWindow;
    double total = 0;
    int windows = 0;
    for (int y0 = 0; y0 + kWindow <= h; y0 += kWindowStep)
        for (int x0 = 0; x0 + kWindow <= w; x0 += kWindowStep) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = y0; y < y0 + kWindow; ++y)
                for (int x = x0; x < x0 + kWindow; ++x) {
                    const double p = ga[static_cast<size_t>(y) * w + x], q = gb[static_cast<size_t>(y) * w + x];
                    sa += p, sb += q, saa += p * p, sbb += q * q, sab += p * q;
                }
            const double ma = sa / n, mb = sb / n;
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            total += (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    return windows > 0 ? total / windows : 0;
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
    const double ssim = structuralSimilarity(source, converted);
    RecordProperty("differing_share", std::to_string(share));
    RecordProperty("ssim", std::to_string(ssim));
    std::printf("%s: %.4f of pixels differ by more than %d, SSIM %.4f\n", GetParam().file, share, kTolerance, ssim);
    EXPECT_LE(share, GetParam().maximumShare);
    EXPECT_GE(ssim, GetParam().minimumSsim);
}

// Thresholds: geometry matches to within antialiasing; text is set by the
// renderer in its own fonts, so pages with text get more room. SSIM is most
// sensitive to thin lines, whose antialiasing differs between the two
// drawings: the plots, full of hairlines and dashes, get the lowest floors.
const FidelityCase kCases[] = {
    {"shapes.svg", 0.01, 0.99},   {"fill-rules.svg", 0.01, 0.99}, {"clip.svg", 0.01, 0.99},
    {"gradient.svg", 0.02, 0.97}, {"dashes.pdf", 0.03, 0.9},      {"images.pdf", 0.08, 0.96},
    {"text.svg", 0.06, 0.84},     {"pdf-text.pdf", 0.05, 0.95},   {"three-pages.pdf", 0.02, 0.97},
    {"gnuplot.pdf", 0.05, 0.78},  {"matplotlib.pdf", 0.06, 0.93}, {"clipped-images.pdf", 0.02, 0.97},
    {"shading.pdf", 0.02, 0.97},  {"paths.xps", 0.02, 0.96},
};

INSTANTIATE_TEST_SUITE_P(Corpus, ConvertFidelity, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FidelityCase>& info) {
                             std::string name = info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

}  // namespace
