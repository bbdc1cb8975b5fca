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
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "convert/document.h"
#include "host/driver/scene_driver.h"
#include "tools/commands.h"
#include "tools/failure.h"
#include "tools/jobs.h"
#include "tools/output_file.h"
#include "tools/plugin_loader.h"
#include "tools/profile_options.h"
#include "tools/progress_meter.h"

namespace {

namespace fs = std::filesystem;
using cgmtool::Failure;

constexpr const char* kName = "cgmtarget convert";

// Pages converted at once unless -j says otherwise: on real documents,
// four threads come close to what eight reach, while each thread reads the
// document and its fonts again in a MuPDF context of its own (the figures
// it was chosen by are in docs/convert.md).
constexpr unsigned kDefaultJobs = 4;

struct Options {
    std::vector<std::string> inputs;
    std::string output;
    std::string outDir;
    std::string plugin;
    std::vector<std::string> pages;
    cgmtool::ProfileOptions profile;
    unsigned jobs = 0;  // 0: kDefaultJobs, or one per processor when fewer
    bool quiet = false;
    bool verbose = false;
};

// One page to convert, settled by planJobs before any conversion starts; the workers only read it.
struct Job {
    std::string input;
    int page;           // from 1
    std::string label;  // the page number as in the output's name
    // The path from outputFor, or "-" for standard output.
    std::string output;
};

// ---- planning ----------------------------------------------------------------

// "3" or "2-5"; pages counted from 1.
std::vector<int> parsePages(const std::vector<std::string>& specs) {
    std::vector<int> pages;
    for (const std::string& spec : specs) {
        int first = 0, last = 0;
        char extra = 0;
        // n counts the fields read: "3" gives 1 and "2-5" gives 2, while "2-5x" also fills extra,
        // gives 3 and is refused below.
        const int n = std::sscanf(spec.c_str(), "%d-%d%c", &first, &last, &extra);
        if (n == 1) last = first;
        if ((n != 1 && n != 2) || first < 1 || last < first)
            throw Failure{cgmtool::kBadUsage, "--page " + spec + ": expected a page number N or a range N-M, from 1"};
        // Order and repeats are kept: "3" with "2-4" yields 3, 2, 3, 4. planJobs then refuses the
        // second 3, as it would write the same metafile as the first.
        for (int p = first; p <= last; ++p) pages.push_back(p);
    }
    return pages;
}

// The document is open for this expression alone. The conversion threads open it again for
// themselves, since a Document belongs to one thread.
int countPages(const cgmconvert::Library& library, const std::string& input) {
    return cgmconvert::Document(library, input).pageCount();
}

using cgmconvert::pageLabel;

// OUT.cgm for one page, OUT-N.cgm for page N of several.
std::string outputFor(const Options& options, const std::string& input, const std::string& label, bool several) {
    // With --out-dir the input's own folder is dropped, so a/map.svg and b/map.svg both lead to
    // map.cgm there; planJobs catches the clash.
    fs::path base = !options.output.empty()   ? fs::path(options.output)
                    : !options.outDir.empty() ? fs::path(options.outDir) / fs::path(input).filename()
                                              : fs::path(input);
    // A name given with -o is kept as typed, even without an extension; only a name derived from
    // the input is changed.
    if (options.output.empty()) base.replace_extension(".cgm");
    if (!several) return base.string();
    const std::string stem = base.stem().string() + "-" + label;
    // For "-o out" with several pages this gives "out-1.cgm" and so on, while a single page goes
    // to plain "out". "drawing.v2.cgm" keeps its inner dot: "drawing.v2-1.cgm".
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

// Turns the inputs and --page into one flat list of jobs. A breach of any rule throws, so a bad
// page in the last document stops the first one from being converted too.
std::vector<Job> planJobs(const Options& options, const cgmtool::ChosenProfile& profile,
                          const cgmconvert::Library& library) {
    if (!options.output.empty() && options.inputs.size() > 1)
        throw Failure{cgmtool::kBadUsage, "-o names the metafile of one document, but " +
                                              std::to_string(options.inputs.size()) +
                                              " were given; use --out-dir DIR to convert many"};
    if (cgmtool::isStandardOutput(options.output)) cgmtool::refuseTerminal("a binary metafile");
    const std::vector<int> chosen = parsePages(options.pages);
    std::vector<Job> jobs;
    std::map<std::string, std::string> sourceOf;
    for (const std::string& input : options.inputs) {
        // The same --page choice applies to every document; an empty one means all pages of this
        // document, filled in below.
        std::vector<int> pages = chosen;
        const int count = countPages(library, input);
        if (pages.empty())
            for (int p = 1; p <= count; ++p) pages.push_back(p);
        // Every page is checked before anything is written.
        for (const int page : pages)
            if (page > count) throw cgmconvert::InputError(cgmconvert::noSuchPage(input, page, count));
        if (!options.output.empty()) refuseSeveralPagesInOne(options, pages.size());
        for (const int page : pages) {
            // The width comes from the document's page count, not from how many pages were chosen:
            // page 3 of 10 is labelled "03" even when converted along with one other page.
            std::string label = pageLabel(page, count);
            std::string output = outputFor(options, input, label, pages.size() > 1);
            // Compared in canonical form, so "./a.cgm" and "a.cgm", or a path through a symbolic
            // link, count as the same file. The weak form is needed because the output need not
            // exist yet.
            const std::string key = fs::weakly_canonical(output).string();
            if (key == fs::weakly_canonical(input).string())
                throw Failure{cgmtool::kBadUsage, "\"" + input + "\" would be overwritten by its own metafile"};
            // emplace leaves an existing key alone and returns false, which shows that an earlier
            // page, of this or another document, has taken the name.
            if (!sourceOf.emplace(key, input).second)
                throw Failure{cgmtool::kBadUsage, "two pages would both write \"" + output + "\""};
            jobs.push_back({input, page, std::move(label), std::move(output)});
        }
    }
    cgmtool::refuseSharedIcn(profile, jobs.size(),
                             std::to_string(jobs.size()) + " pages were chosen; pick one with --page N");
    // Done after every check, so a refused command leaves no new folder behind.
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
    // The reference stays valid while this object lives: nothing is removed from the map, and the
    // Document sits behind a pointer of its own. It is meant for the calling thread alone.
    const cgmconvert::Document& get(const std::string& path) {
        // Held while a document is being opened as well, so threads open their documents one after
        // another; converting pages happens outside the lock.
        const std::lock_guard<std::mutex> lock(mutex_);
        auto& document = open_[{std::this_thread::get_id(), path}];
        // If opening throws, the entry stays null, and the next page of this document on this
        // thread tries again and reports its own failure.
        if (!document) document = std::make_unique<cgmconvert::Document>(library_, path);
        return *document;
    }

private:
    const cgmconvert::Library& library_;
    std::mutex mutex_;
    std::map<std::pair<std::thread::id, std::string>, std::unique_ptr<cgmconvert::Document>> open_;
};

// Warnings gathered per document and said once, each with the pages it
// concerns, unless every page's are wanted (-v).
class WarningLog {
public:
    void add(const std::string& input, int page, const std::string& text) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Entry>& entries = byInput_[input];
        // Entries are found by their full text and stay in order of first arrival, so two warnings
        // that differ in a single number are listed apart.
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.text == text; });
        if (entry == entries.end()) entry = entries.insert(entries.end(), Entry{text, {}});
        // Pages arrive in whatever order the threads finish; the set sorts them, which pageList
        // relies on, and drops repeats from one page.
        entry->pages.insert(page);
    }

    // One line per kind of warning of each document, in the order given.
    void report(const std::vector<std::string>& inputs, cgmtool::ProgressMeter& meter) const {
        // Reads without the lock, so it may run only once the workers have finished, as runConvert
        // sees to. Documents without warnings are passed over.
        for (const std::string& input : inputs) {
            const auto found = byInput_.find(input);
            if (found == byInput_.end()) continue;
            for (const Entry& entry : found->second)
                meter.message(std::string(kName) + ": " + input + ": " + pageList(entry.pages) + ": " + entry.text);
        }
    }

private:
    struct Entry {
        std::string text;
        std::set<int> pages;
    };

    // "page 4", "pages 1-3, 7".
    static std::string pageList(const std::set<int>& pages) {
        std::string list;
        // The loop head has no step because the inner loop moves the iterator. For 1, 2, 3, 7 it
        // runs from 1 to 3 and stops at 7, giving "1-3", and the next round adds ", 7".
        for (auto at = pages.begin(); at != pages.end();) {
            const int first = *at;
            int last = first;
            while (++at != pages.end() && *at == last + 1) last = *at;
            list += (list.empty() ? "" : ", ") + std::to_string(first) +
                    (last > first ? "-" + std::to_string(last) : std::string());
        }
        return (pages.size() == 1 ? "page " : "pages ") + list;
    }

    std::mutex mutex_;
    std::map<std::string, std::vector<Entry>> byInput_;
};

// What all jobs share, held by reference to objects in runConvert that outlive the workers. The
// host is passed separately because convertJob changes it for every page.
struct Context {
    const cgmtool::Plugin& plugin;
    cgmtool::ProgressMeter& meter;
    OpenDocuments& documents;
    const cgmtool::ChosenProfile& profile;
    mode_t fileMode;
    bool verbose;
    WarningLog& warnings;
};

// Converts one page from document to finished file: the scene is built in full first, then driven
// through the plug-in into the output. Failures leave as exceptions, which runJob turns into exit
// codes.
void convertJob(const Job& job, const Context& context, cgmhost::ReferenceHost& host) {
    const std::string stem = fs::path(job.input).stem().string();
    const cgmconvert::Document& document = context.documents.get(job.input);
    // Left empty for standard output, which has no name to derive other pages' metafiles from;
    // convertPage then leaves out links between pages.
    const std::string output = cgmtool::isStandardOutput(job.output) ? std::string() : job.output;
    const cgmconvert::PageNaming naming{output, job.page, document.pageCount(), stem};
    const cgmconvert::ConvertedPage page = document.convertPage(job.page, stem + "-" + job.label, naming);
    for (const std::string& warning : page.warnings) {
        if (!context.verbose) {
            context.warnings.add(job.input, job.page, warning);
            continue;
        }
        context.meter.message(std::string(kName) + ": " + job.input + ": page " + std::to_string(job.page) + ": " +
                              warning);
    }
    // The units are known once the scene is built; they are announced before convertScene starts
    // to advance the meter.
    context.meter.addWork(page.scene->progressUnits());
    // Comes before OutputFile, so that an exception here is thrown before any output is opened.
    const cgmhost::ProfileChoice profile = cgmtool::chooseProfile(context.profile, {}, job.output);
    profile.applyTo(host);  // for this page's target alone
    cgmtool::OutputFile file(job.output, context.fileMode);
    host.onProgress = [&context] { context.meter.advance(); };
    const cgmscene::ConversionResult result = cgmscene::convertScene(
        *page.scene, context.plugin.entry(), host, &file.output().sink, [&context] { context.meter.advance(); });
    // The host is used again for other pages, so this page's callback is taken off it.
    host.onProgress = nullptr;
    if (!result.done) {
        // A write error is looked at first, so that a full disk is not blamed on the page; what
        // remains is reported as kBadInput.
        if (file.output().error != 0) file.failWrite();
        throw Failure{cgmtool::kBadInput,
                      "page " + std::to_string(job.page) + ": " + result.failure + file.incompleteNote()};
    }
    // Last on purpose: a throw anywhere above skips it, and the pending file is not renamed into
    // place.
    file.commit();
}

// Turns a page's failure into a message and an exit code, so that these exceptions do not reach
// runJobs.
int runJob(const Job& job, const Context& context, cgmhost::ReferenceHost& host) {
    try {
        convertJob(job, context, host);
        return cgmtool::kDone;
    } catch (const cgmconvert::InputError& error) {
        // An InputError already names its file, so unlike the handlers below this one does not add
        // job.input. It also has to stand before std::exception, from which it derives.
        context.meter.message(std::string(kName) + ": " + error.what());
        return cgmtool::kBadInput;
    } catch (const Failure& failure) {
        // A Failure without text still counts through its exit code.
        if (!failure.message.empty())
            context.meter.message(std::string(kName) + ": " + job.input + ": " + failure.message);
        return failure.exitCode;
    } catch (const std::exception& error) {
        context.meter.message(std::string(kName) + ": " + job.input + ": " + error.what());
        return cgmtool::kOutputFailed;
    }
}

unsigned jobsWanted(const Options& options) {
    if (options.jobs != 0) return options.jobs;
    // hardware_concurrency may return 0 when the number is unknown, hence the inner max. 16
    // processors give 4 jobs, 2 give 2 and an unknown number gives 1; a number from -j is not
    // capped here.
    return std::min(kDefaultJobs, std::max(1u, std::thread::hardware_concurrency()));
}

// Runs the whole command: check the options, plan the jobs, load the plug-in, convert on several
// threads, then sum up. The order puts bad usage and unreadable documents ahead of loading the
// plug-in.
int runConvert(const Options& options) {
    // Declared outside the try block so the handlers can still report through it. Its text goes to
    // stderr because stdout may be carrying a metafile. --quiet turns off the bar but not the
    // messages.
    cgmtool::ProgressMeter meter(!options.quiet && isatty(STDERR_FILENO),
                                 [](const std::string& text) { std::fputs(text.c_str(), stderr); });
    try {
        if (options.inputs.empty())
            throw Failure{cgmtool::kBadUsage,
                          "no document given: cgmtarget convert DOCUMENT.pdf [-o OUT.cgm] (PDF, SVG, XPS...)"};
        const cgmtool::ChosenProfile chosen = cgmtool::checkProfileOptions(options.profile);
        const cgmconvert::Library library;
        const std::vector<Job> jobs = planJobs(options, chosen, library);
        // The result is dropped here; convertJob chooses again for every page, with that page's
        // output name.
        cgmtool::chooseProfile(chosen);  // a description the plug-in would refuse stops here
        const cgmtool::Plugin plugin(cgmtool::findPlugin(options.plugin));
        // Declared after library, to which it keeps a reference, so it is destroyed first. The
        // documents the workers opened are closed with it, once runJobs has returned.
        OpenDocuments documents(library);
        const mode_t mode = cgmtool::newFileMode();
        WarningLog warnings;
        const Context context{plugin, meter, documents, chosen, mode, options.verbose, warnings};
        meter.setSceneCount(static_cast<int>(jobs.size()));
        size_t failed = 0;
        const int exitCode = cgmtool::runJobs(
            jobs.size(), cgmtool::threadCount(jobsWanted(options), jobs.size()),
            [&](size_t i, cgmhost::ReferenceHost& host) { return runJob(jobs[i], context, host); },
            [&] { meter.sceneFinished(); }, failed);
        // Waits until all pages are done, since a line names every page its warning concerns. With
        // -v the log is empty, as convertJob has already said each warning.
        warnings.report(options.inputs, meter);
        // For a single page the failure's own message is enough.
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

// The ")" right after R"( is text: it closes the "(MuPDF" bracket before the line ends.
// CGMTARGET_VERSION and FZ_VERSION have to be string literals, as the pieces are joined at compile
// time.
constexpr const char* kVersion = "cgmtarget-convert " CGMTARGET_VERSION " (MuPDF " FZ_VERSION R"()
Licence: GNU Affero General Public License 3.0 (AGPL-3.0). This program links
MuPDF, which is under the AGPL-3.0, so it is distributed under that licence
as well; the plug-in libcgmtarget.so and the cgmtarget tool it drives keep
their own MIT licence.)";

// In a raw string the backslash at the end of the example's line is printed as it stands and does
// not join the lines. The text must not contain a bracket followed by a double quote, which would
// end it.
constexpr const char* kFooter = R"(
Examples:
  cgmtarget convert drawing.pdf -o drawing.cgm
  cgmtarget convert manual.pdf --page 3-5 --out-dir out -j 4
  cgmtarget convert map.svg
  cgmtarget convert part.svg --profile s1000d --icn ICN-AB-A-123456-A-00001-00001-A-01-1 \
      -o ICN-AB-A-123456-A-00001-00001-A-01-1.cgm

One metafile per page: with several pages, OUT.cgm becomes OUT-1.cgm, OUT-2.cgm...
(numbers padded to the page count's width: OUT-01.cgm..OUT-10.cgm). Warnings
are summed up once per document, each with its pages; -v says them page by page.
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
    // Not marked as required, so a call without documents gets past the parser and is answered by
    // runConvert with a usage hint.
    app.add_option("inputs", options.inputs, "Documents to convert (PDF, SVG, XPS, EPUB...)");
    CLI::Option* output = app.add_option("-o,--output", options.output,
                                         "The metafile of one document (default: beside it, .cgm); "
                                         "several pages give OUT-1.cgm, OUT-2.cgm...");
    CLI::Option* outDir = app.add_option("--out-dir", options.outDir, "Folder for the metafiles");
    // Giving both is refused by the parser, so outputFor need not weigh one against the other.
    output->excludes(outDir);
    app.add_option("--page", options.pages, "Pages to convert, N or N-M, from 1 (default: all)");
    cgmtool::addProfileOptions(app, options.profile);
    app.add_option("--plugin", options.plugin,
                   "The plug-in library to load (default: libcgmtarget.so beside the tool or installed)");
    // Without -j the field keeps its 0, which jobsWanted takes as a request for the default.
    app.add_option(
           "-j,--jobs", options.jobs,
           "Pages converted at once (default: " + std::to_string(kDefaultJobs) + ", or one per processor when fewer)")
        ->check(cgmtool::atLeastOne());
    app.add_flag("-q,--quiet", options.quiet, "Show no progress bar");
    app.add_flag("-v,--verbose", options.verbose,
                 "Say every warning of every page (default: one line per kind of warning of each document)");
    app.footer(kFooter);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // As the tool's own commands say it: one line with the prefix.
        if (error.get_exit_code() == 0) {
            // CLI11 also ends parsing with a ParseError for --help and --version, but with exit
            // code 0; app.exit then prints the text asked for.
            app.exit(error);
            return cgmtool::kDone;
        }
        std::fprintf(stderr, "%s: %s\n(%s --help lists the options)\n", kName, error.what(), kName);
        return cgmtool::kBadUsage;
    }
    return runConvert(options);
}
