// What a page's links and its document's optional content become: each
// link a grobject with the link's rectangle as its pick region and a
// linkuri, an external URI as it stands, a link into the document to the
// metafile of the page it leads to.
#pragma once

#include <mupdf/fitz.h>

#include <string>
#include <unordered_set>

#include "convert/geometry.h"
#include "convert/page_builder.h"

namespace cgmconvert {

// The page number padded with zeros to the width of the document's page
// count, so that the names sort in page order: 01..10.
std::string pageLabel(int page, int count);

// How the metafiles of a document's pages are named, for the links between
// them: this page's metafile, its number (from 1) and the page count; the
// pictures are named STEM-LABEL. With several pages converted, page N's
// metafile is OUT-LABEL.cgm; a page converted alone takes OUT.cgm, and the
// links from it name the others as a conversion of every page would. An
// empty output (standard output) names no other page.
struct PageNaming {
    std::string output;
    int page = 0;
    int pageCount = 0;
    std::string stem;
};

// The link destination of a page (from 1): its metafile's file name,
// escaped for a URI, and the fragment of its picture when the picture's
// name is fit for one; for this page the fragment alone ("#" without one).
std::string pageDestination(const PageNaming& naming, int page);

// The names of a PDF's optional-content groups (none for other documents).
std::unordered_set<std::string> optionalContentNames(fz_context* context, fz_document* document);

// The page's links, as structures after its content.
void addPageLinks(fz_context* context, fz_document* document, fz_page* page, const PageFrame& frame,
                  const PageNaming& naming, PageBuilder& builder);

}  // namespace cgmconvert
