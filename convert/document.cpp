/*
 * Opens a document with MuPDF and converts it page by page into scenes. The constructor gives each
 * Document its own context, opens the file, turns away encrypted, repaired and empty documents,
 * and reads the layer names; an SVG is rewritten in memory before MuPDF sees it. convertPage then
 * runs a page through a device into a PageBuilder and adds links and warnings. MuPDF's warnings
 * arrive by callback in a list on the Document that each conversion clears, so conversions of one
 * Document must not overlap.
 */
#include "convert/document.h"

#include <mupdf/pdf.h>

#include <string_view>

#include "convert/mupdf_call.h"
#include "convert/page_device.h"

namespace cgmconvert {

namespace {

// Replaces MuPDF's default callbacks, which print to standard error.
void quiet(void*, const char*) {}

std::string pageName(const std::string& path, int number) { return path + ": page " + std::to_string(number); }

// Goes by the path string and not by the file's content: MuPDF picks a handler for the name, and
// its null-terminated list of MIME types is searched. No handler means no SVG.
bool isSvg(fz_context* context, const std::string& path) {
    const fz_document_handler* handler = guarded(context, [&] { return fz_recognize_document(context, path.c_str()); });
    if (handler == nullptr || handler->mimetypes == nullptr) return false;
    for (const char** type = handler->mimetypes; *type != nullptr; ++type)
        if (std::string_view(*type) == "image/svg+xml") return true;
    return false;
}

// What MuPDF says when it leaves out an image of an SVG that lies in a file
// of its own.
constexpr std::string_view kExternalImage = "svg: ignoring external image ";

}  // namespace

// For number 5 and count 1 the message ends "there is no page 5; the document has 1 page".
std::string noSuchPage(const std::string& path, int number, int count) {
    return path + ": there is no page " + std::to_string(number) + "; the document has " + std::to_string(count) +
           (count == 1 ? " page" : " pages");
}

void Document::keepWarning(void* user, const char* message) {
    static_cast<Document*>(user)->mupdfWarnings_.emplace_back(message);
}

// MuPDF drops some content with only a warning of its own: say so.
void Document::warnAboutDropped(PageBuilder& builder) const {
    // Only messages with the external image prefix are passed on, and the rest of such a message
    // names the image.
    for (const std::string& warning : mupdfWarnings_)
        if (warning.starts_with(kExternalImage))
            builder.warn("external-image", "external images are left out (they are not loaded from files), " +
                                               warning.substr(kExternalImage.size()) + " among them");
}

// The caller owns the context and must drop it. It is made without locks, so it must not be shared
// between threads. If registering the handlers fails, it is dropped here, as nobody else holds it
// yet.
fz_context* Library::newContext() const {
    fz_context* context = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (context == nullptr) throw std::runtime_error("cannot start MuPDF");
    fz_set_warning_callback(context, quiet, nullptr);
    fz_set_error_callback(context, quiet, nullptr);
    try {
        guarded(context, [&] { fz_register_document_handlers(context); });
    } catch (...) {
        fz_drop_context(context);
        throw;
    }
    return context;
}

Document::Document(const Library& library, const std::string& path) : path_(path) {
    context_ = library.newContext();
    // The callback keeps this pointer, so the Document must stay at its address as long as the
    // context lives.
    fz_set_warning_callback(context_, keepWarning, this);
    try {
        document_ = open(path);
        if (guarded(context_, [&] { return fz_needs_password(context_, document_); }))
            throw InputError(path + ": the document is encrypted and needs a password");
        // MuPDF may repair a PDF while opening it or only while counting pages, so the repair test
        // follows both. It also precedes the test for no pages, so that a broken file is reported
        // as damaged.
        pages_ = guarded(context_, [&] { return fz_count_pages(context_, document_); });
        pdf_document* pdf = pdf_specifics(context_, document_);
        if (pdf != nullptr && pdf_was_repaired(context_, pdf))
            throw InputError(path + ": the PDF is damaged or truncated (its cross-reference table is broken)");
        if (pages_ <= 0) throw InputError(path + ": the document has no pages");
        layerNames_ = optionalContentNames(context_, document_);
    } catch (const MupdfError& error) {
        // A constructor that throws gets no destructor call, so both handlers release what was
        // made, the document first because dropping it needs the context.
        fz_drop_document(context_, document_);
        fz_drop_context(context_);
        throw InputError(path + ": cannot open the document: " + error.what());
    } catch (...) {
        fz_drop_document(context_, document_);
        fz_drop_context(context_);
        throw;
    }
}

// An SVG is opened from its rewritten text, as MuPDF would open the file.
fz_document* Document::open(const std::string& path) {
    if (!isSvg(context_, path)) return guarded(context_, [&] { return fz_open_document(context_, path.c_str()); });
    {
        // The block releases the raw file bytes before MuPDF parses the rewritten text.
        const BufferHold file{guarded(context_, [&] { return fz_read_file(context_, path.c_str()); }), {context_}};
        svg_ = rewriteSvg(context_, file.get());
    }
    const std::string& text = svg_->document;
    // The buffer shares the string's bytes without copying them, so svg_->document must stay
    // unchanged until the document has been opened.
    const BufferHold rewritten{guarded(context_,
                                       [&] {
                                           return fz_new_buffer_from_shared_data(
                                               context_, reinterpret_cast<const unsigned char*>(text.data()),
                                               text.size());
                                       }),
                               {context_}};
    const StreamHold stream{guarded(context_, [&] { return fz_open_buffer(context_, rewritten.get()); }), {context_}};
    // A stream has no file name to recognise the type by, so the MIME type is given.
    fz_document* document =
        guarded(context_, [&] { return fz_open_document_with_stream(context_, "image/svg+xml", stream.get()); });
    // Only the text is emptied; convertPage still needs the rest of svg_ for the structures and
    // warnings.
    svg_->document = std::string();  // MuPDF has read it into a tree of its own
    return document;
}

Document::~Document() {
    fz_drop_document(context_, document_);
    fz_drop_context(context_);
}

ConvertedPage Document::convertPage(int number, const std::string& name, const PageNaming& naming) const {
    if (number < 1 || number > pages_) throw InputError(noSuchPage(path_, number, pages_));
    try {
        // Pages count from 1 here and from 0 in MuPDF: page 1 loads index 0.
        const PageHold page{guarded(context_, [&] { return fz_load_page(context_, document_, number - 1); }),
                            {context_}};
        const fz_rect box = guarded(context_, [&] { return fz_bound_page(context_, page.get()); });
        if (fz_is_empty_rect(box)) throw InputError(pageName(path_, number) + ": the page has no size");
        const PageFrame frame = framePage(box);
        PageBuilder builder(name, frame.frame, frame.millimetresPerUnit);
        // Discards messages from opening or from an earlier page, which would otherwise be
        // reported for this one.
        mupdfWarnings_.clear();
        PageStructures structures;
        if (svg_) structures.svg = &*svg_;
        if (!layerNames_.empty()) structures.layerNames = &layerNames_;
        {
            // The device writes into builder, so the block closes and drops it before the links
            // are added and the scene is finished.
            const DeviceHold device{
                guarded(context_, [&] { return newPageDevice(context_, builder, frame, structures); }), {context_}};
            guarded(context_, [&] {
                fz_run_page(context_, page.get(), device.get(), frame.toFine, nullptr);
                fz_close_device(context_, device.get());
            });
        }
        addPageLinks(context_, document_, page.get(), frame, naming, builder);
        // MuPDF counts consecutive identical warnings instead of sending each one. The flush ends
        // such a run, so the same message on the next page is sent again.
        fz_flush_warnings(context_);
        warnAboutDropped(builder);
        if (svg_)
            for (const std::string& warning : svg_->warnings) builder.warn(warning, warning);
        ConvertedPage converted;
        converted.warnings = builder.warnings();
        converted.textCharacters = builder.textCharacters();
        converted.outlineCharacters = builder.outlineCharacters();
        // finish comes last, after the warnings and both counts have been read from the builder.
        converted.scene = builder.finish();
        return converted;
    } catch (const MupdfError& error) {
        throw InputError(pageName(path_, number) + ": " + error.what());
    }
}

}  // namespace cgmconvert
