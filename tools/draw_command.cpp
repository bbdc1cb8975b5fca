// The draw subcommand: converts scene files to metafiles. It acts as the
// picture-conversion host: it loads the plug-in as a dynamic library, finds
// its three entry points and drives one target per scene with the reference
// host, several scenes at once on as many threads, one host per thread.
//
// A metafile is written under a temporary name beside its final path and
// renamed into place only when its conversion succeeded, so a failed scene
// never leaves a partial file behind or spoils an earlier one.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/reference_host.h"
#include "render/renderer.h"
#include "scene/convert.h"
#include "scene/progress_meter.h"
#include "scene/scene.h"
#include "tools/commands.h"

// The plug-in's folder as seen from the tool's folder once both are
// installed; the build sets it from the install layout.
#ifndef CGMTARGET_PLUGIN_DIR_FROM_TOOL
#define CGMTARGET_PLUGIN_DIR_FROM_TOOL "../lib"
#endif

namespace cgmtool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPluginFile = "libcgmtarget.so";
constexpr const char* kStandardOutput = "-";

struct DrawOptions {
    std::vector<std::string> scenes;
    std::string output;
    std::string outDir;
    std::string plugin;
    unsigned jobs = 0;
    bool quiet = false;
    bool wrap = false;
    bool preview = false;
};

// What went wrong, and the exit code that says so.
struct Failure {
    int exitCode;
    std::string message;
};

// ---- the plug-in ----------------------------------------------------------

// The plug-in library, open for the whole command; targets of several
// threads share it, since it keeps no state between targets.
class Plugin {
public:
    explicit Plugin(const std::string& path);
    ~Plugin() { dlclose(handle_); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    const cgmscene::EntryPoints& entry() const { return entry_; }

private:
    void* symbol(const char* name) const;

    std::string path_;
    void* handle_ = nullptr;
    cgmscene::EntryPoints entry_{};
};

Plugin::Plugin(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw Failure{kBadUsage, "cannot load the plug-in \"" + path + "\": " + dlerror()};
    try {
        entry_.start = reinterpret_cast<decltype(entry_.start)>(symbol("startTrgCGM"));
        entry_.put = reinterpret_cast<decltype(entry_.put)>(symbol("putCGMobject"));
        entry_.shutDown = reinterpret_cast<decltype(entry_.shutDown)>(symbol("shutDownCGMtrg"));
    } catch (...) {
        dlclose(handle_);
        throw;
    }
}

void* Plugin::symbol(const char* name) const {
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr)
        throw Failure{kBadUsage,
                      "the plug-in \"" + path_ + "\" has no entry point " + name + "; is it a cgmtarget plug-in?"};
    return address;
}

fs::path toolFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path(".") : executable.parent_path();
}

// The plug-in named with --plugin, or the one beside the tool (a build
// folder), or the one in the installed library folder.
std::string findPlugin(const DrawOptions& options) {
    if (!options.plugin.empty()) {
        std::error_code error;
        if (!fs::exists(options.plugin, error))
            throw Failure{kBadUsage, "the plug-in \"" + options.plugin + "\" named with --plugin does not exist"};
        return fs::absolute(options.plugin).string();
    }
    const fs::path folder = toolFolder();
    const fs::path beside = folder / kPluginFile;
    const fs::path installed = (folder / CGMTARGET_PLUGIN_DIR_FROM_TOOL / kPluginFile).lexically_normal();
    for (const fs::path& place : {beside, installed}) {
        std::error_code error;
        if (fs::exists(place, error)) return place.string();
    }
    throw Failure{kBadUsage, std::string("cannot find the plug-in ") + kPluginFile + " beside the tool (" +
                                 beside.string() + ") or in its library folder (" + installed.string() +
                                 "); build it with \"cmake --build build\" or name one with --plugin PATH"};
}

// ---- outputs ----------------------------------------------------------------

struct Job {
    std::string scene;
    std::string output;  // "-" for standard output
};

std::string outputBeside(const std::string& scene) { return fs::path(scene).replace_extension(".cgm").string(); }

std::vector<Job> planJobs(const DrawOptions& options) {
    const size_t count = options.scenes.size();
    if (!options.output.empty() && count > 1)
        throw Failure{kBadUsage, "-o names one metafile, but " + std::to_string(count) +
                                     " scenes were given; use --out-dir DIR to convert many"};
    if (options.output == kStandardOutput && isatty(STDOUT_FILENO))
        throw Failure{kBadUsage, "refusing to write a binary metafile to the terminal; redirect it or use -o FILE"};
    if (!options.outDir.empty()) {
        std::error_code error;
        fs::create_directories(options.outDir, error);
        if (error)
            throw Failure{kOutputFailed, "cannot create the folder \"" + options.outDir + "\": " + error.message()};
    }
    std::vector<Job> jobs;
    std::map<std::string, std::string> sceneOf;
    for (const std::string& scene : options.scenes) {
        std::string output =
            !options.output.empty() ? options.output
            : !options.outDir.empty()
                ? (fs::path(options.outDir) / fs::path(scene).filename().replace_extension(".cgm")).string()
                : outputBeside(scene);
        const std::string key = fs::weakly_canonical(output).string();
        if (output != kStandardOutput && key == fs::weakly_canonical(scene).string())
            throw Failure{kBadUsage, "\"" + scene + "\" would be overwritten by its own metafile; use -o FILE"};
        if (output != kStandardOutput && !sceneOf.emplace(key, scene).second)
            throw Failure{kBadUsage,
                          "\"" + sceneOf[key] + "\" and \"" + scene + "\" would both write \"" + output + "\""};
        jobs.push_back({scene, std::move(output)});
    }
    return jobs;
}

// A sink that writes to a file and keeps the error of a failed write.
struct FileOutput {
    OutputSink sink;
    std::FILE* file;
    int error = 0;
};

int writeToFile(OutputSink* sink, const uint8_t* data, size_t length) {
    auto* output = reinterpret_cast<FileOutput*>(sink);
    if (std::fwrite(data, 1, length, output->file) == length) return 1;
    output->error = errno != 0 ? errno : EIO;
    return 0;
}

// The permission bits of a new file under the process's umask, read once
// before any thread starts.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The metafile under its temporary name; renamed into place by commit, and
// removed unless committed.
class PendingFile {
public:
    PendingFile(const std::string& path, mode_t mode);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    FileOutput& output() { return output_; }
    const std::string& temporaryName() const { return temporary_; }
    void commit();

private:
    std::string path_;
    std::string temporary_;
    FileOutput output_{{nullptr, writeToFile, nullptr}, nullptr};
};

[[noreturn]] void failWriting(const std::string& path, int error) {
    throw Failure{kOutputFailed, "cannot write \"" + path + "\": " + std::strerror(error)};
}

PendingFile::PendingFile(const std::string& path, mode_t mode) : path_(path), temporary_(path + ".tmp-XXXXXX") {
    const int descriptor = mkstemp(temporary_.data());
    if (descriptor < 0)
        throw Failure{kOutputFailed, "cannot create a file beside \"" + path + "\": " + std::strerror(errno)};
    output_.file = fdopen(descriptor, "wb");
    if (output_.file == nullptr) {
        const int error = errno;
        close(descriptor);
        unlink(temporary_.c_str());
        failWriting(temporary_, error);
    }
    fchmod(descriptor, mode);
}

PendingFile::~PendingFile() {
    if (output_.file != nullptr) std::fclose(output_.file);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void PendingFile::commit() {
    std::FILE* file = output_.file;
    output_.file = nullptr;
    if (std::fclose(file) != 0) failWriting(temporary_, errno);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) failWriting(path_, errno);
    temporary_.clear();
}

// ---- conversions --------------------------------------------------------------

struct Context {
    const DrawOptions& options;
    const Plugin& plugin;
    cgmscene::ProgressMeter& meter;
    mode_t fileMode;
};

void failConversion(const cgmscene::ConversionResult& result, const FileOutput* output, const std::string& path) {
    if (output != nullptr && output->error != 0) failWriting(path, output->error);
    throw Failure{kBadInput, result.failure};
}

cgmscene::ConversionResult run(const cgmscene::Scene& scene, const Context& context, cgmhost::ReferenceHost& host,
                               OutputSink* sink) {
    host.onProgress = [&context] { context.meter.advance(); };
    const cgmscene::ConversionResult result =
        cgmscene::convertScene(scene, context.plugin.entry(), host, sink, [&context] { context.meter.advance(); });
    host.onProgress = nullptr;
    return result;
}

void convertToStandardOutput(const cgmscene::Scene& scene, const Context& context, cgmhost::ReferenceHost& host) {
    cgmhost::MemorySink memory;
    const cgmscene::ConversionResult result = run(scene, context, host, &memory.sink);
    if (!result.done) failConversion(result, nullptr, kStandardOutput);
    if (std::fwrite(memory.bytes.data(), 1, memory.bytes.size(), stdout) != memory.bytes.size() ||
        std::fflush(stdout) != 0)
        throw Failure{kOutputFailed, std::string("cannot write to standard output: ") + std::strerror(errno)};
}

void convertToFile(const cgmscene::Scene& scene, const Job& job, const Context& context, cgmhost::ReferenceHost& host) {
    PendingFile file(job.output, context.fileMode);
    const cgmscene::ConversionResult result = run(scene, context, host, &file.output().sink);
    if (!result.done) failConversion(result, &file.output(), file.temporaryName());
    file.commit();
}

// The picture of a metafile just written, drawn into a PNG beside it.
void writePreview(const Job& job, const Context& context) {
    std::ifstream in(job.output, std::ios::binary);
    const std::vector<uint8_t> metafile{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string png = fs::path(job.output).replace_extension(".png").string();
    std::vector<std::string> warnings;
    const bool drawn = cgmrender::renderToPng(metafile, png, {}, warnings);
    for (const std::string& warning : warnings) context.meter.message("cgmtarget draw: " + png + ": " + warning);
    if (!drawn) throw Failure{kOutputFailed, "cannot write the preview " + png};
}

// Converts one scene; reports a failure and returns its exit code.
int convertJob(const Job& job, const Context& context, cgmhost::ReferenceHost& host) {
    try {
        const std::unique_ptr<cgmscene::Scene> scene = cgmscene::loadScene(job.scene, {context.options.wrap});
        context.meter.addWork(scene->progressUnits());
        if (job.output == kStandardOutput)
            convertToStandardOutput(*scene, context, host);
        else
            convertToFile(*scene, job, context, host);
        if (context.options.preview && job.output != kStandardOutput) writePreview(job, context);
        return kDone;
    } catch (const cgmscene::SceneError& error) {
        context.meter.message(std::string("cgmtarget draw: ") + error.what());
        return kBadInput;
    } catch (const Failure& failure) {
        context.meter.message("cgmtarget draw: " + job.scene + ": " + failure.message);
        return failure.exitCode;
    } catch (const std::exception& error) {
        context.meter.message("cgmtarget draw: " + job.scene + ": " + error.what());
        return kOutputFailed;
    }
}

unsigned threadCount(const DrawOptions& options, size_t jobs) {
    const unsigned wanted = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<size_t>(wanted, std::max<size_t>(jobs, 1)));
}

// Runs every job on the threads; the exit code is that of the first scene,
// in command-line order, that failed.
int runJobs(const std::vector<Job>& jobs, const Context& context) {
    std::vector<int> codes(jobs.size(), kDone);
    std::atomic<size_t> next{0};
    auto work = [&] {
        cgmhost::ReferenceHost host;
        for (size_t i = next++; i < jobs.size(); i = next++) {
            codes[i] = convertJob(jobs[i], context, host);
            context.meter.sceneFinished();
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threadCount(context.options, jobs.size()); ++i) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    size_t failed = 0;
    int exitCode = kDone;
    for (const int code : codes) {
        if (code == kDone) continue;
        ++failed;
        if (exitCode == kDone) exitCode = code;
    }
    if (jobs.size() > 1 && failed > 0)
        context.meter.message("cgmtarget draw: " + std::to_string(failed) + " of " + std::to_string(jobs.size()) +
                              " scenes failed");
    return exitCode;
}

int runDraw(const DrawOptions& options) {
    cgmscene::ProgressMeter meter(!options.quiet && isatty(STDERR_FILENO),
                                  [](const std::string& text) { std::fputs(text.c_str(), stderr); });
    try {
        const std::vector<Job> jobs = planJobs(options);
        const Plugin plugin(findPlugin(options));
        meter.setSceneCount(static_cast<int>(jobs.size()));
        const Context context{options, plugin, meter, newFileMode()};
        const int exitCode = runJobs(jobs, context);
        meter.finish();
        return exitCode;
    } catch (const Failure& failure) {
        meter.message("cgmtarget draw: " + failure.message);
        return failure.exitCode;
    } catch (const std::exception& error) {
        meter.message(std::string("cgmtarget draw: ") + error.what());
        return kOutputFailed;
    }
}

constexpr const char* kFooter = R"(
Examples:
  cgmtarget draw examples/bar-chart.json -o bar-chart.cgm
  cgmtarget draw examples/*.json --out-dir out -j 4
  cgmtarget draw scene.json -o - > scene.cgm

Exit codes: 0 done, 1 a scene could not be read or converted,
2 bad usage (or no plug-in), 3 a metafile could not be written.
The scene format is described in docs/scene-format.md.
)";

}  // namespace

void addDrawCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<DrawOptions>();
    CLI::App* command =
        app.add_subcommand("draw", "Convert JSON scene files to binary CGM metafiles through the plug-in");
    command->add_option("scenes", options->scenes, "Scene files to convert")->required();
    CLI::Option* output =
        command->add_option("-o,--output", options->output,
                            "The metafile of a single scene; - for standard output (default: beside the scene, .cgm)");
    CLI::Option* outDir = command->add_option("--out-dir", options->outDir,
                                              "Folder for the metafiles of many scenes, NAME.cgm for each NAME.json");
    output->excludes(outDir);
    command->add_option("--plugin", options->plugin,
                        "The plug-in library to load (default: libcgmtarget.so beside the tool or installed)");
    command->add_option("-j,--jobs", options->jobs, "Scenes converted at once (default: one per processor)")
        ->check(CLI::PositiveNumber);
    command->add_flag("-q,--quiet", options->quiet, "Show no progress bar");
    command->add_flag("--preview", options->preview, "Also draw each metafile into a PNG beside it (OUT.png)");
    command->add_flag("--wrap", options->wrap,
                      "Pass values outside -32768..32767 on as their low 16 bits instead of refusing them");
    command->footer(kFooter);
    command->callback([options, &exitCode] { exitCode = runDraw(*options); });
}

}  // namespace cgmtool
