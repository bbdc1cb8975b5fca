/*
 * Turns each usable link of a page into an empty structure that carries a pick region and one
 * destination. For each link the destination is worked out first, then the rectangle is mapped
 * into the page's VDC, and a link that fails either step is skipped without a warning.
 * Destinations inside the document are built from the same zero-padded labels that name the
 * metafiles, so both sides have to agree on PageNaming. The optional-content names are gathered
 * separately, for the page device to match against.
 */
#include "convert/page_links.h"

#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "convert/mupdf_call.h"
#include "convert/structure_ids.h"

namespace cgmconvert {

namespace {

namespace fs = std::filesystem;

bool isUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Escapes reserved characters too, unlike uriOf, because the text is a single file name: a space
// becomes %20 and "#" becomes %23, which would otherwise start the fragment.
std::string escapeForUri(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (isUnreserved(c)) {
            escaped += c;
            continue;
        }
        char hex[4];
        // The cast keeps bytes from 0x80 up from being sign-extended, which would print more than
        // two digits and be truncated by the four-byte buffer.
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        escaped += hex;
    }
    return escaped;
}

// A picture id travels in "pictid(...)" only with the characters of an id.
bool fitsFragment(const std::string& name) { return !name.empty() && fitId(name) == name; }

// Takes this page's own label off the output's stem before adding the target's: with 12 pages,
// "doc-03.cgm" as page 3 gives "doc-07.cgm" for page 7. A stem without that label is kept whole,
// so "doc.cgm" leads to the same name.
std::string fileNameOf(const PageNaming& naming, int page) {
    const fs::path output(naming.output);
    const std::string own = "-" + pageLabel(naming.page, naming.pageCount);
    std::string stem = output.stem().string();
    if (stem.size() > own.size() && stem.ends_with(own)) stem.resize(stem.size() - own.size());
    const std::string extension = output.has_extension() ? output.extension().string() : ".cgm";
    return stem + "-" + pageLabel(page, naming.pageCount) + extension;
}

// Where the link leads: an external URI as it stands, a page of the
// document to its metafile; empty when it leads nowhere we can name.
std::string destinationOf(fz_context* context, fz_document* document, const char* uri, const PageNaming& naming) {
    if (uri == nullptr || uri[0] == 0) return {};
    if (fz_is_external_link(context, uri)) return uriOf(uri);
    const int page = guarded(context, [&] {
        float x = 0, y = 0;
        return fz_page_number_from_location(context, document, fz_resolve_link(context, document, uri, &x, &y));
    });
    // MuPDF counts pages from 0 and PageNaming from 1, hence the page + 1 below. Without an output
    // name, only a link to the page itself can still be expressed.
    if (page < 0 || page >= naming.pageCount) return {};
    if (page + 1 != naming.page && naming.output.empty()) return {};
    return pageDestination(naming, page + 1);
}

// The link's rectangle in VDC, within the page; empty when nothing of it
// is left there.
std::optional<std::vector<CgmPoint>> regionOf(fz_rect rect, const PageFrame& frame) {
    const fz_rect fine = fz_transform_rect(rect, frame.toFine);
    const CgmFrame& f = frame.frame;
    const auto vdc = [](float value, int32_t low, int32_t high) {
        return std::clamp(static_cast<int32_t>(std::lround(value / kFineUnits)), low, high);
    };
    const CgmPoint first{vdc(fine.x0, f.x1, f.x2), vdc(fine.y0, f.y1, f.y2)};
    const CgmPoint second{vdc(fine.x1, f.x1, f.x2), vdc(fine.y1, f.y1, f.y2)};
    // Clamping moves a rectangle that lies wholly outside onto the nearest edge, so its two
    // corners share an x or y. One that rounds to no width or height is dropped here as well.
    if (first.x == second.x || first.y == second.y) return std::nullopt;
    return std::vector<CgmPoint>{first, second};
}

}  // namespace

std::string pageLabel(int page, int count) {
    const std::string number = std::to_string(page);
    const size_t width = std::to_string(count).size();
    return std::string(width > number.size() ? width - number.size() : 0, '0') + number;
}

std::string pageDestination(const PageNaming& naming, int page) {
    const std::string picture = naming.stem + "-" + pageLabel(page, naming.pageCount);
    // With stem "plan", page 3 of 12 gives "#pictid(plan-03)". A name that fitId would alter gets
    // no fragment, since the altered name would not match the picture.
    const std::string fragment = fitsFragment(picture) ? "#pictid(" + picture + ")" : "";
    // The page itself is this file, whatever it is named.
    if (page == naming.page) return fragment.empty() ? "#" : fragment;
    return escapeForUri(fileNameOf(naming, page)) + fragment;
}

std::unordered_set<std::string> optionalContentNames(fz_context* context, fz_document* document) {
    std::unordered_set<std::string> names;
    pdf_document* pdf = pdf_specifics(context, document);
    // pdf_specifics gives null for a document that is not a PDF, which leaves the set empty.
    if (pdf == nullptr) return names;
    const int count = guarded(context, [&] { return pdf_count_layers(context, pdf); });
    for (int i = 0; i < count; ++i) {
        const char* name = guarded(context, [&] { return pdf_layer_name(context, pdf, i); });
        if (name != nullptr && name[0] != 0) names.insert(name);
    }
    return names;
}

void addPageLinks(fz_context* context, fz_document* document, fz_page* page, const PageFrame& frame,
                  const PageNaming& naming, PageBuilder& builder) {
    const LinkHold links{guarded(context, [&] { return fz_load_links(context, page); }), {context}};
    size_t made = 0;
    for (const fz_link* link = links.get(); link != nullptr; link = link->next) {
        std::string destination = destinationOf(context, document, link->uri, naming);
        const auto region = regionOf(link->rect, frame);
        // An overlong destination is dropped, not cut, because a shortened URI would lead
        // somewhere else.
        if (destination.empty() || destination.size() > kLongestString || !region) continue;
        if (++made > kMostPageStructures) {
            builder.warn("links", "only the first " + std::to_string(kMostPageStructures) +
                                      " links of a page become structures");
            return;
        }
        cgmscene::StructureSpec spec;
        spec.id = builder.ids().generated("link");
        spec.region.push_back({CGM_REGION_RECTANGLE, *region});
        spec.links.push_back({std::move(destination), "", "_self"});
        // The structure is ended only if it was begun, so that begin and end stay paired.
        if (builder.beginStructure(spec)) builder.endStructure();
    }
}

}  // namespace cgmconvert
