// Documents read with MuPDF: one shared context with the locks that let
// several threads work at once, and per thread a clone of it with the
// document open, from which pages are turned into scenes for the plug-in.
#pragma once

#include <mupdf/fitz.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/page_builder.h"
#include "scene/scene.h"

namespace cgmconvert {

// A document or page that cannot be converted; the message names the file
// and, where there is one, the page.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The message for a page number past the last page of a document.
std::string noSuchPage(const std::string& path, int number, int count);

// The MuPDF context every thread's context is cloned from.
class Library {
public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    fz_context* context() const { return context_; }

private:
    static void lock(void* user, int which);
    static void unlock(void* user, int which);
    std::vector<std::mutex> locks_;
    fz_locks_context lockTable_{};
    fz_context* context_ = nullptr;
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
    ConvertedPage convertPage(int number, const std::string& name) const;

private:
    static void keepWarning(void* user, const char* message);
    void warnAboutDropped(PageBuilder& builder) const;

    std::string path_;
    fz_context* context_ = nullptr;
    fz_document* document_ = nullptr;
    int pages_ = 0;
    // What MuPDF warned about while the current page ran.
    mutable std::vector<std::string> mupdfWarnings_;
};

}  // namespace cgmconvert
