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
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "convert/document.h"
#include "convert/font_map.h"
#include "format/elements.h"
#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "reader/utf8.h"
#include "reader/validator.h"
#include "render/renderer.h"
#include "tests/support/element_walker.h"
#include "tests/support/render_testing.h"
#include "tests/support/test_files.h"  // releases the font caches after the last test

namespace {

constexpr int kWidth = 400;
constexpr int kTolerance = 64;  // per channel, of 255

struct FidelityCase {
    const char* file;
    double maximumShare;  // of pixels differing by more than kTolerance
    double minimumSsim;
};

// A file name as a test name: letters and digits, the rest underscores.
std::string testName(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

std::string corpus(const char* file) { return std::string(CGMTARGET_TEST_DATA) + "/convert/" + file; }

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Calls use(context, page) on the first page of a document, in a MuPDF
// context of its own; false when MuPDF fails.
template <class Use>
bool onFirstPage(const std::string& path, Use use) {
    fz_context* context = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    volatile bool done = true;
    fz_document* document = nullptr;
    fz_page* page = nullptr;
    fz_var(document);
    fz_var(page);
    fz_try(context) {
        fz_register_document_handlers(context);
        document = fz_open_document(context, path.c_str());
        page = fz_load_page(context, document, 0);
        use(context, page);
    }
    fz_always(context) {
        fz_drop_page(context, page);
        fz_drop_document(context, document);
    }
    fz_catch(context) done = false;
    fz_drop_context(context);
    return done;
}

Picture drawnByMupdf(const std::string& path) {
    Picture picture;
    const bool drawn = onFirstPage(path, [&](fz_context* context, fz_page* page) {
        const fz_rect box = fz_bound_page(context, page);
        const float scale = kWidth / (box.x1 - box.x0);
        fz_pixmap* pixmap = fz_new_pixmap_from_page(context, page, fz_scale(scale, scale), fz_device_rgb(context), 0);
        picture.width = fz_pixmap_width(context, pixmap);
        picture.height = fz_pixmap_height(context, pixmap);
        const unsigned char* samples = fz_pixmap_samples(context, pixmap);
        for (int y = 0; y < picture.height; ++y)
            picture.rgb.insert(picture.rgb.end(), samples + y * fz_pixmap_stride(context, pixmap),
                               samples + y * fz_pixmap_stride(context, pixmap) + 3 * picture.width);
        fz_drop_pixmap(context, pixmap);
    });
    return drawn ? picture : Picture{};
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
    {"shapes.svg", 0.01, 0.99},
    {"fill-rules.svg", 0.01, 0.99},
    {"clip.svg", 0.01, 0.99},
    {"gradient.svg", 0.02, 0.97},
    {"dashes.pdf", 0.03, 0.9},
    {"images.pdf", 0.08, 0.96},
    {"text.svg", 0.06, 0.84},
    {"pdf-text.pdf", 0.05, 0.95},
    {"three-pages.pdf", 0.02, 0.97},
    {"gnuplot.pdf", 0.05, 0.78},
    {"matplotlib.pdf", 0.06, 0.93},
    {"clipped-images.pdf", 0.02, 0.97},
    {"shading.pdf", 0.02, 0.97},
    {"paths.xps", 0.02, 0.96},
    // Ligatures in Nimbus and Latin Modern faces on a Letter page, with bars
    // under a hatch pattern of hairlines (the plots' room); hatches and dots
    // of two tiling patterns over most of the page; text slanted by its
    // matrix.
    {"ligatures.pdf", 0.09, 0.8},
    {"pattern.pdf", 0.01, 0.97},
    {"slanted.pdf", 0.06, 0.86},
    // A pattern of cells finer than a pixel, past the budget for repeating
    // it: redrawn by MuPDF at 150 dpi, where its cells beat against the
    // pixels (rows the cells miss), so only its tone is compared.
    {"fine-pattern.pdf", 0.12, 0.35},
};

// A pattern cell far too small to repeat as geometry over the whole page is
// redrawn by MuPDF instead, and says so.
TEST(ConvertedPattern, PastTheBudgetIsRedrawnWithAWarning) {
    const cgmconvert::Library library;
    const cgmconvert::Document document(library, corpus("fine-pattern.pdf"));
    const cgmconvert::ConvertedPage page = document.convertPage(1, "fine");
    ASSERT_EQ(page.warnings.size(), 1u);
    EXPECT_NE(page.warnings[0].find("tiling patterns past"), std::string::npos) << page.warnings[0];
}

INSTANTIATE_TEST_SUITE_P(Corpus, ConvertFidelity, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FidelityCase>& info) { return testName(info.param.file); });

}  // namespace

namespace {

// ---- text: every character, as MuPDF extracts it ---------------------------------

// The characters MuPDF extracts from the first page (ligatures expanded into
// their letters), without white space.
std::u32string extractedByMupdf(const std::string& path) {
    std::u32string characters;
    const bool extracted = onFirstPage(path, [&](fz_context* context, fz_page* page) {
        fz_stext_page* text = fz_new_stext_page_from_page(context, page, nullptr);
        for (fz_stext_block* block = text->first_block; block != nullptr; block = block->next) {
            if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
            for (fz_stext_line* line = block->u.t.first_line; line != nullptr; line = line->next)
                for (fz_stext_char* c = line->first_char; c != nullptr; c = c->next)
                    if (c->c > ' ') characters.push_back(static_cast<char32_t>(c->c));
        }
        fz_drop_stext_page(context, text);
    });
    return extracted ? characters : std::u32string{};
}

// The string of a TEXT or APPEND TEXT element: after the point (two 16-bit
// VDC) and the final flag, or after the flag alone.
std::u32string stringOf(const cgmtest::WalkedElement& element) {
    const size_t start = element.code() == cgmformat::element::kText ? 6 : 2;
    std::u32string characters;
    if (element.data.size() <= start) return characters;
    size_t length = element.data[start], at = start + 1;
    if (length == 255 && element.data.size() >= at + 2) {
        length = ((element.data[at] & 0x7F) << 8) | element.data[at + 1];
        at += 2;
    }
    for (size_t i = at; i < at + length && i < element.data.size(); ++i)
        if (element.data[i] > ' ') characters.push_back(element.data[i]);
    return characters;
}

// The characters of the metafile's text elements, without white space.
std::u32string textOfMetafile(const std::vector<uint8_t>& metafile) {
    const auto elements = cgmtest::walkElements(metafile);
    std::u32string characters;
    if (!elements) return characters;
    for (const cgmtest::WalkedElement& element : *elements)
        if (element.code() == cgmformat::element::kText || element.code() == cgmformat::element::kAppendText)
            characters += stringOf(element);
    return characters;
}

std::string utf8(const std::u32string& characters) {
    std::string bytes;
    for (const char32_t c : characters) bytes += cgmread::utf8Of(c);
    return bytes;
}

class ConvertedText : public testing::TestWithParam<const char*> {};

// Ligatures (fi, fl, ff, ffi, ffl) in Nimbus and Latin Modern faces, set by
// a shaping engine, and slanted text: every character reaches the metafile
// as text, in the source's order.
TEST_P(ConvertedText, EqualsWhatMupdfExtracts) {
    const std::string path = corpus(GetParam());
    const std::u32string source = extractedByMupdf(path);
    ASSERT_FALSE(source.empty()) << "MuPDF extracts no text from " << path;
    EXPECT_EQ(utf8(textOfMetafile(convertedMetafile(path))), utf8(source));
}

INSTANTIATE_TEST_SUITE_P(Corpus, ConvertedText, testing::Values("ligatures.pdf", "slanted.pdf", "tex-names.pdf"),
                         [](const testing::TestParamInfo<const char*>& info) { return testName(info.param); });

// ---- fonts: names onto the font list's faces --------------------------------------

struct FaceCase {
    const char* name;
    bool stands;
    cgmconvert::Family family;
    bool bold, italic;
};

using cgmconvert::Family;

const FaceCase kFaceCases[] = {
    {"ABCDEF+NimbusRomNo9L-Regu", true, Family::Times, false, false},
    {"NimbusRomNo9L-MediItal", true, Family::Times, true, true},
    {"NimbusSanL-Bold", true, Family::Helvetica, true, false},
    {"NimbusSanL-ReguItal", true, Family::Helvetica, false, true},
    {"NimbusMonL-BoldObli", true, Family::Courier, true, true},
    {"NimbusRoman-Regular", true, Family::Times, false, false},
    {"NimbusSans-Bold", true, Family::Helvetica, true, false},
    {"NimbusMonoPS-Italic", true, Family::Courier, false, true},
    {"CMR10", true, Family::Times, false, false},
    {"CMBX12", true, Family::Times, true, false},
    {"CMTI10", true, Family::Times, false, true},
    {"CMSS10", true, Family::Helvetica, false, false},
    {"CMSSBX10", true, Family::Helvetica, true, false},
    {"CMTT10", true, Family::Courier, false, false},
    {"CMMI10", false, Family::Helvetica, false, false},
    {"CMSY10", false, Family::Helvetica, false, false},
    {"CMEX10", false, Family::Helvetica, false, false},
    {"LMRoman10-Regular", true, Family::Times, false, false},
    {"LMRoman10-BoldItalic", true, Family::Times, true, true},
    {"LMSans10-Oblique", true, Family::Helvetica, false, true},
    {"LMRomanSlant10-Regular", true, Family::Times, false, true},
    {"LMMono10-Regular", true, Family::Courier, false, false},
    {"TeXGyreTermes-BoldItalic", true, Family::Times, true, true},
    {"TeXGyreHeros-Regular", true, Family::Helvetica, false, false},
    {"TeXGyreCursor-Regular", true, Family::Courier, false, false},
    {"Arial,BoldItalic", true, Family::Helvetica, true, true},
    {"TimesNewRomanPSMT", true, Family::Times, false, false},
    {"DejaVuSansMono-Bold", true, Family::Courier, true, false},
    {"DejaVuSans-Oblique", true, Family::Helvetica, false, true},
    {"Symbol", false, Family::Helvetica, false, false},
    {"ZapfDingbats", false, Family::Helvetica, false, false},
    {"Unheard-Of", false, Family::Helvetica, false, false},
};

class FaceByName : public testing::TestWithParam<FaceCase> {};

TEST_P(FaceByName, ChoosesTheFamilyAndStyle) {
    const FaceCase& expected = GetParam();
    const cgmconvert::FaceChoice face = cgmconvert::chooseFace(expected.name);
    ASSERT_EQ(face.stands, expected.stands) << expected.name;
    if (!expected.stands) return;
    EXPECT_EQ(face.family, expected.family) << expected.name;
    EXPECT_EQ(face.bold, expected.bold) << expected.name;
    EXPECT_EQ(face.italic, expected.italic) << expected.name;
}

INSTANTIATE_TEST_SUITE_P(Names, FaceByName, testing::ValuesIn(kFaceCases),
                         [](const testing::TestParamInfo<FaceCase>& info) { return testName(info.param.name); });

// The strings of a FONT LIST, each a length byte and its characters.
std::vector<std::string> fontList(const cgmtest::WalkedElement& element) {
    std::vector<std::string> names;
    for (size_t at = 0; at < element.data.size();) {
        const size_t length = element.data[at];
        const size_t end = std::min(element.data.size(), at + 1 + length);
        names.emplace_back(element.data.begin() + static_cast<ptrdiff_t>(at + 1),
                           element.data.begin() + static_cast<ptrdiff_t>(end));
        at = end;
    }
    return names;
}

// The names of the fonts the metafile selects, in the order it selects them.
std::vector<std::string> selectedFonts(const std::vector<uint8_t>& metafile) {
    const auto elements = cgmtest::walkElements(metafile);
    std::vector<std::string> names, selected;
    if (!elements) return selected;
    for (const cgmtest::WalkedElement& element : *elements) {
        if (element.code() == cgmformat::element::kFontList) names = fontList(element);
        if (element.code() != cgmformat::element::kTextFontIndex || element.data.size() < 2) continue;
        const size_t index = (static_cast<size_t>(element.data[0]) << 8) | element.data[1];
        selected.push_back(index >= 1 && index <= names.size() ? names[index - 1] : "?");
    }
    return selected;
}

// Fonts named as TeX (Computer Modern) and the older URW releases name them
// land on the faces of their family, weight and slant.
TEST(ConvertedFonts, TexAndUrwNamesTakeTheirFaces) {
    EXPECT_EQ(selectedFonts(convertedMetafile(corpus("tex-names.pdf"))),
              (std::vector<std::string>{"Times-Roman", "Times-Bold", "Times-Italic", "Helvetica", "Courier",
                                        "Times-Roman", "Helvetica-Bold", "Courier-Oblique"}));
}

// ---- the share of characters written as text ---------------------------------------

const std::set<std::string> kDocumentKinds = {".pdf", ".svg", ".xps"};

// Over every page of the corpus: the share of characters that stay TEXT
// (the rest are glyph outlines: symbols, characters outside Latin-1,
// stroked, mirrored or clipped text).
TEST(ConvertedCorpus, KeepsMostCharactersAsText) {
    size_t text = 0, outlines = 0;
    const cgmconvert::Library library;
    for (const std::filesystem::path& file : cgmtest::filesIn(corpus(""))) {
        if (!kDocumentKinds.contains(file.extension().string())) continue;  // the notes beside them
        const cgmconvert::Document document(library, file.string());
        for (int page = 1; page <= document.pageCount(); ++page) {
            const cgmconvert::ConvertedPage converted = document.convertPage(page, "share");
            text += converted.textCharacters;
            outlines += converted.outlineCharacters;
        }
    }
    const double share = static_cast<double>(text) / static_cast<double>(text + outlines);
    RecordProperty("text_share", std::to_string(share));
    std::printf("characters as TEXT: %zu of %zu (%.1f %%)\n", text, text + outlines, 100 * share);
    EXPECT_GE(share, 0.9);
}

}  // namespace
