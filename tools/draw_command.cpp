// The draw subcommand: converts scene files to metafiles. It acts as the
// picture-conversion host: it loads the plug-in (plugin_loader), drives one
// target per scene with the reference host (host/driver), several scenes at
// once (jobs), and writes each metafile through a pending file renamed into
// place only when its conversion succeeded (output_file).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "render/renderer.h"
#include "scene/scene.h"
#include "tools/commands.h"
#include "tools/jobs.h"
#include "tools/output_file.h"
#include "tools/plugin_loader.h"
#include "tools/progress_meter.h"

namespace cgmtool {

namespace {

namespace fs = std::filesystem;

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
    std::string profile = "interchange";
};

// What the metafiles are written for: any reader, or the host's own reader.
const std::map<std::string, int32_t> kProfiles{{"interchange", CGM_PROFILE_INTERCHANGE}, {"exact", CGM_PROFILE_EXACT}};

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

// ---- conversions --------------------------------------------------------------

struct Context {
    const DrawOptions& options;
    const Plugin& plugin;
    ProgressMeter& meter;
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
    cgmrender::RenderOptions options;
    options.fitDefaultSide = true;
    const bool drawn = cgmrender::renderToPng(metafile, png, options, warnings);
    for (const std::string& warning : warnings) context.meter.message("cgmtarget draw: " + png + ": " + warning);
    if (!drawn) throw Failure{kOutputFailed, "cannot write the preview " + png};
}

// Converts one scene; reports a failure and returns its exit code.
int convertJob(const Job& job, const Context& context, cgmhost::ReferenceHost& host) {
    try {
        const std::unique_ptr<cgmscene::Scene> scene = cgmscene::loadScene(job.scene, {context.options.wrap});
        context.meter.addWork(scene->progressUnits());
        host.profile = kProfiles.at(context.options.profile);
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

// Runs every job on the threads; the exit code is that of the first scene,
// in command-line order, that failed.
int runDrawJobs(const std::vector<Job>& jobs, const Context& context) {
    size_t failed = 0;
    const int exitCode = runJobs(
        jobs.size(), threadCount(context.options.jobs, jobs.size()),
        [&](size_t i, cgmhost::ReferenceHost& host) { return convertJob(jobs[i], context, host); },
        [&] { context.meter.sceneFinished(); }, failed);
    if (jobs.size() > 1 && failed > 0)
        context.meter.message("cgmtarget draw: " + std::to_string(failed) + " of " + std::to_string(jobs.size()) +
                              " scenes failed");
    return exitCode;
}

int runDraw(const DrawOptions& options) {
    ProgressMeter meter(!options.quiet && isatty(STDERR_FILENO),
                        [](const std::string& text) { std::fputs(text.c_str(), stderr); });
    try {
        const std::vector<Job> jobs = planJobs(options);
        const Plugin plugin(findPlugin(options.plugin));
        meter.setSceneCount(static_cast<int>(jobs.size()));
        const Context context{options, plugin, meter, newFileMode()};
        const int exitCode = runDrawJobs(jobs, context);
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
  cgmtarget draw scene.json --profile exact -o scene.cgm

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
    command
        ->add_option("--profile", options->profile,
                     "interchange: files any CGM reader reads (the default); exact: every host value, with "
                     "private records, for the host's own reader")
        ->check(CLI::IsMember({"interchange", "exact"}));
    command->add_flag("--wrap", options->wrap,
                      "Pass values outside -32768..32767 on as their low 16 bits instead of refusing them");
    command->footer(kFooter);
    command->callback([options, &exitCode] { exitCode = runDraw(*options); });
}

}  // namespace cgmtool
