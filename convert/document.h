// Documents read with MuPDF: per thread a context of its own with the
// document open, from which pages are turned into scenes for the plug-in.
#pragma once

#include <mupdf/fitz.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "convert/page_builder.h"
#include "convert/page_links.h"
#include "convert/svg_structures.h"
#include "scene/scene.h"

namespace cgmconvert {

// A document or page that cannot be converted; the message names the file
// and, where there is one, the page.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The message for a page number past the last page of a document.
std::string noSuchPage(const std::string& path, int number, int count);

// MuPDF as the converter sets it up. Each document gets a context of its
// own that shares nothing with the others: a cloned context would share
// the store and take its allocation lock on every allocation, which leaves
// threads waiting on each other more than they work.
class Library {
public:
    // A context with the document handlers, errors and warnings kept quiet;
    // drop it with fz_drop_context.
    fz_context* newContext() const;
};

struct ConvertedPage {
    std::unique_ptr<cgmscene::Scene> scene;
    std::vector<std::string> warnings;
    // Characters written as TEXT, and those drawn as glyph outlines.
    size_t textCharacters = 0, outlineCharacters = 0;
};

// One document open in a context of its own, for one thread.
class Document {
public:
    Document(const Library& library, const std::string& path);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    int pageCount() const { return pages_; }
    // The page (from 1) as drawing objects; name goes into the metafile.
    // Links to the document's other pages need the naming of their
    // metafiles; without it (an empty output) they are left out.
    ConvertedPage convertPage(int number, const std::string& name, const PageNaming& naming = {}) const;

private:
    static void keepWarning(void* user, const char* message);
    void warnAboutDropped(PageBuilder& builder) const;
    fz_document* open(const std::string& path);

    std::string path_;
    fz_context* context_ = nullptr;
    fz_document* document_ = nullptr;
    int pages_ = 0;
    // An SVG is read and rewritten here before MuPDF interprets it.
    std::optional<SvgStructures> svg_;
    std::unordered_set<std::string> layerNames_;
    // What MuPDF warned about while the current page ran.
    mutable std::vector<std::string> mupdfWarnings_;
};

}  // namespace cgmconvert
