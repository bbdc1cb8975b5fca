// cgmtarget-convert: PDF, SVG, XPS (and whatever else MuPDF opens) pages to
// binary CGM metafiles through the plug-in. It acts as the conversion host:
// MuPDF interprets each page into the drawing objects of a scene
// (document, page_device, page_builder), and the scene driver sends them to
// a target of libcgmtarget.so loaded with dlopen, one target per page, into
// a pending file renamed into place only on success (or, with -o -, to
// standard output).
//
// It links MuPDF, which is under the GNU Affero General Public License 3.0,
// and is therefore distributed under that licence too (see LICENSE here).
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert/document.h"
#include "convert/profile.h"
#include "host/driver/scene_driver.h"
#include "tools/failure.h"
#include "tools/jobs.h"
#include "tools/output_file.h"
#include "tools/plugin_loader.h"
#include "tools/progress_meter.h"

namespace {

namespace fs = std::filesystem;
using cgmtool::Failure;

constexpr const char* kName = "cgmtarget convert";

struct Options {
    std::vector<std::string> inputs;
    std::string output;
    std::string outDir;
    std::string plugin;
    std::vector<std::string> pages;
    std::string profile = "interchange";
    unsigned jobs = 0;
    bool quiet = false;
};

struct Job {
    std::string input;
    int page;  // from 1
    std::string output;
};

// ---- planning ----------------------------------------------------------------

// "3" or "2-5"; pages counted from 1.
std::vector<int> parsePages(const std::vector<std::string>& specs) {
    std::vector<int> pages;
    for (const std::string& spec : specs) {
        int first = 0, last = 0;
        char extra = 0;
        const int n = std::sscanf(spec.c_str(), "%d-%d%c", &first, &last, &extra);
        if (n == 1) last = first;
        if ((n != 1 && n != 2) || first < 1 || last < first)
            throw Failure{cgmtool::kBadUsage, "--page " + spec + ": expected a page number N or a range N-M, from 1"};
        for (int p = first; p <= last; ++p) pages.push_back(p);
    }
    return pages;
}

int countPages(const cgmconvert::Library& library, const std::string& input) {
    return cgmconvert::Document(library, input).pageCount();
}

// OUT.cgm for one page, OUT-N.cgm for page N of several.
std::string outputFor(const Options& options, const std::string& input, int page, bool several) {
    fs::path base = !options.output.empty()   ? fs::path(options.output)
                    : !options.outDir.empty() ? fs::path(options.outDir) / fs::path(input).filename()
                                              : fs::path(input);
    if (options.output.empty()) base.replace_extension(".cgm");
    if (!several) return base.string();
    const std::string stem = base.stem().string() + "-" + std::to_string(page);
    return (base.parent_path() / (stem + (base.has_extension() ? base.extension().string() : ".cgm"))).string();
}

// Standard output, a device or a FIFO takes the metafile of one page: there
// are no names to derive for more.
void refuseSeveralPagesInOne(const Options& options, size_t pages) {
    if (pages <= 1 || cgmtool::outputKindOf(options.output) == cgmtool::OutputKind::Replaced) return;
    const std::string where =
        cgmtool::isStandardOutput(options.output) ? "standard output" : "\"" + options.output + "\"";
    throw Failure{cgmtool::kBadUsage, "-o " + options.output + " writes one page to " + where + ", but " +
                                          std::to_string(pages) + " pages were chosen; pick one with --page N"};
}

std::vector<Job> planJobs(const Options& options, const cgmconvert::Library& library) {
    if (!options.output.empty() && options.inputs.size() > 1)
        throw Failure{cgmtool::kBadUsage, "-o names the metafile of one document, but " +
                                              std::to_string(options.inputs.size()) +
                                              " were given; use --out-dir DIR to convert many"};
    if (cgmtool::isStandardOutput(options.output)) cgmtool::refuseTerminal("a binary metafile");
    const std::vector<int> chosen = parsePages(options.pages);
    std::vector<Job> jobs;
    std::map<std::string, std::string> sourceOf;
    for (const std::string& input : options.inputs) {
        std::vector<int> pages = chosen;
        if (pages.empty()) {
            const int count = countPages(library, input);
            for (int p = 1; p <= count; ++p) pages.push_back(p);
        }
        if (!options.output.empty()) refuseSeveralPagesInOne(options, pages.size());
        for (const int page : pages) {
            std::string output = outputFor(options, input, page, pages.size() > 1);
            const std::string key = fs::weakly_canonical(output).string();
            if (key == fs::weakly_canonical(input).string())
                throw Failure{cgmtool::kBadUsage, "\"" + input + "\" would be overwritten by its own metafile"};
            if (!sourceOf.emplace(key, input).second)
                throw Failure{cgmtool::kBadUsage, "two pages would both write \"" + output + "\""};
            jobs.push_back({input, page, std::move(output)});
        }
    }
    if (!options.outDir.empty()) {
        std::error_code error;
        fs::create_directories(options.outDir, error);
        if (error)
            throw Failure{cgmtool::kOutputFailed,
                          "cannot create the folder \"" + options.outDir + "\": " + error.message()};
    }
    return jobs;
}

// ---- conversion ---------------------------------------------------------------

// The documents open on each thread: MuPDF documents are not shared between
// threads, so each thread opens its own.
class OpenDocuments {
public:
    explicit OpenDocuments(const cgmconvert::Library& library) : library_(library) {}
    const cgmconvert::Document& get(const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto& document = open_[{std::this_thread::get_id(), path}];
        if (!document) document = std::make_unique<cgmconvert::Document>(library_, path);
        return *document;
    }

private:
    const cgmconvert::Library& library_;
    std::mutex mutex_;
    std::map<std::pair<std::thread::id, std::string>, std::unique_ptr<cgmconvert::Document>> open_;
};

struct Context {
    const cgmtool::Plugin& plugin;
    cgmtool::ProgressMeter& meter;
    OpenDocuments& documents;
    cgmconvert::Profile profile;
    mode_t fileMode;
};

void convertJob(const Job& job, const Context& context, cgmhost::ReferenceHost& host) {
    const std::string name = fs::path(job.input).stem().string() + "-" + std::to_string(job.page);
    const cgmconvert::ConvertedPage page = context.documents.get(job.input).convertPage(job.page, name);
    for (const std::string& warning : page.warnings)
        context.meter.message(std::string(kName) + ": " + job.input + ": page " + std::to_string(job.page) + ": " +
                              warning);
    context.meter.addWork(page.scene->progressUnits());
    cgmconvert::applyProfile(host, context.profile);
    cgmtool::OutputFile file(job.output, context.fileMode);
    host.onProgress = [&context] { context.meter.advance(); };
    const cgmscene::ConversionResult result = cgmscene::convertScene(
        *page.scene, context.plugin.entry(), host, &file.output().sink, [&context] { context.meter.advance(); });
    host.onProgress = nullptr;
    if (!result.done) {
        if (file.output().error != 0) file.failWrite();
        throw Failure{cgmtool::kBadInput,
                      "page " + std::to_string(job.page) + ": " + result.failure + file.incompleteNote()};
    }
    file.commit();
}

int runJob(const Job& job, const Context& context, cgmhost::ReferenceHost& host) {
    try {
        convertJob(job, context, host);
        return cgmtool::kDone;
    } catch (const cgmconvert::InputError& error) {
        context.meter.message(std::string(kName) + ": " + error.what());
        return cgmtool::kBadInput;
    } catch (const Failure& failure) {
        if (!failure.message.empty())
            context.meter.message(std::string(kName) + ": " + job.input + ": " + failure.message);
        return failure.exitCode;
    } catch (const std::exception& error) {
        context.meter.message(std::string(kName) + ": " + job.input + ": " + error.what());
        return cgmtool::kOutputFailed;
    }
}

int runConvert(const Options& options) {
    cgmtool::ProgressMeter meter(!options.quiet && isatty(STDERR_FILENO),
                                 [](const std::string& text) { std::fputs(text.c_str(), stderr); });
    try {
        cgmconvert::Profile profile{};
        if (!cgmconvert::profileFromName(options.profile, profile))
            throw Failure{cgmtool::kBadUsage, "--profile " + options.profile + ": expected interchange or exact"};
        const cgmconvert::Library library;
        const std::vector<Job> jobs = planJobs(options, library);
        const cgmtool::Plugin plugin(cgmtool::findPlugin(options.plugin));
        OpenDocuments documents(library);
        const mode_t mode = cgmtool::newFileMode();
        const Context context{plugin, meter, documents, profile, mode};
        meter.setSceneCount(static_cast<int>(jobs.size()));
        size_t failed = 0;
        const int exitCode = cgmtool::runJobs(
            jobs.size(), cgmtool::threadCount(options.jobs, jobs.size()),
            [&](size_t i, cgmhost::ReferenceHost& host) { return runJob(jobs[i], context, host); },
            [&] { meter.sceneFinished(); }, failed);
        if (jobs.size() > 1 && failed > 0)
            meter.message(std::string(kName) + ": " + std::to_string(failed) + " of " + std::to_string(jobs.size()) +
                          " pages failed");
        meter.finish();
        return exitCode;
    } catch (const cgmconvert::InputError& error) {
        meter.message(std::string(kName) + ": " + error.what());
        return cgmtool::kBadInput;
    } catch (const Failure& failure) {
        meter.message(std::string(kName) + ": " + failure.message);
        return failure.exitCode;
    } catch (const std::exception& error) {
        meter.message(std::string(kName) + ": " + error.what());
        return cgmtool::kOutputFailed;
    }
}

constexpr const char* kVersion = "cgmtarget-convert " CGMTARGET_VERSION " (MuPDF " FZ_VERSION R"()
Licence: GNU Affero General Public License 3.0 (AGPL-3.0). This program links
MuPDF, which is under the AGPL-3.0, so it is distributed under that licence
as well; the plug-in libcgmtarget.so and the cgmtarget tool it drives keep
their own MIT licence.)";

constexpr const char* kFooter = R"(
Examples:
  cgmtarget convert drawing.pdf -o drawing.cgm
  cgmtarget convert manual.pdf --page 3-5 --out-dir out -j 4
  cgmtarget convert map.svg

One metafile per page: with several pages, OUT.cgm becomes OUT-1.cgm, OUT-2.cgm...
-o - writes the metafile of one page to standard output.
Exit codes: 0 done, 1 a document or page could not be read or converted,
2 bad usage (or no plug-in), 3 a metafile could not be written.
The mapping onto metafile objects is described in docs/convert.md.
)";

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"cgmtarget convert: PDF, SVG and XPS pages to binary CGM metafiles through the plug-in"};
    app.name("cgmtarget convert");
    app.set_version_flag("--version", kVersion);
    app.add_option("inputs", options.inputs, "Documents to convert (PDF, SVG, XPS, EPUB...)")->required();
    CLI::Option* output = app.add_option("-o,--output", options.output,
                                         "The metafile of one document (default: beside it, .cgm); "
                                         "several pages give OUT-1.cgm, OUT-2.cgm...");
    CLI::Option* outDir = app.add_option("--out-dir", options.outDir, "Folder for the metafiles");
    output->excludes(outDir);
    app.add_option("--page", options.pages, "Pages to convert, N or N-M, from 1 (default: all)");
    app.add_option("--profile", options.profile, "Metafile profile: interchange (default) or exact");
    app.add_option("--plugin", options.plugin,
                   "The plug-in library to load (default: libcgmtarget.so beside the tool or installed)");
    app.add_option("-j,--jobs", options.jobs, "Pages converted at once (default: one per processor)")
        ->check(CLI::PositiveNumber);
    app.add_flag("-q,--quiet", options.quiet, "Show no progress bar");
    app.footer(kFooter);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? cgmtool::kDone : cgmtool::kBadUsage;
    }
    return runConvert(options);
}
