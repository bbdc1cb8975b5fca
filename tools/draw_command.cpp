// The draw subcommand: converts scene files to metafiles. It acts as the
// picture-conversion host: it loads the plug-in (plugin_loader), drives one
// target per scene with the reference host (host/driver), several scenes at
// once (jobs), and writes each metafile where it belongs (output_file): a
// file through a pending file renamed into place only when its conversion
// succeeded; standard output, a device or a FIFO as the bytes come.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "reader/input_file.h"
#include "render/renderer.h"
#include "scene/page_size.h"
#include "scene/scene.h"
#include "tools/commands.h"
#include "tools/jobs.h"
#include "tools/output_file.h"
#include "tools/plugin_loader.h"
#include "tools/profile_options.h"
#include "tools/progress_meter.h"

namespace cgmtool {

namespace {

namespace fs = std::filesystem;

struct DrawOptions {
    std::vector<std::string> scenes;
    std::string output;
    std::string outDir;
    std::string plugin;
    unsigned jobs = 0;
    bool quiet = false;
    bool wrap = false;
    bool preview = false;
    ProfileOptions profile;
    std::string pageSize;  // empty: as the scene says
};

// ---- outputs ----------------------------------------------------------------

struct Job {
    std::string scene;
    std::string output;  // "-" for standard output
};

std::string outputBeside(const std::string& scene) { return fs::path(scene).replace_extension(".cgm").string(); }

// The key under which two outputs count as one file.
std::string outputKey(const std::string& output) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(output, error);
    return error ? fs::absolute(output, error).lexically_normal().string() : canonical.string();
}

std::string outputOf(const DrawOptions& options, const std::string& scene) {
    if (!options.output.empty()) return options.output;
    if (scene == cgmscene::kStandardInput)
        throw Failure{kBadUsage, "a scene from standard input (-) needs -o FILE, or -o - for standard output"};
    if (!options.outDir.empty())
        return (fs::path(options.outDir) / fs::path(scene).filename().replace_extension(".cgm")).string();
    return outputBeside(scene);
}

void refuseOverwritingScene(const DrawOptions& options, const std::string& scene, const std::string& output) {
    if (isStandardOutput(output) || !sameFile(output, scene)) return;
    const char* remedy = !options.output.empty()   ? "name another metafile with -o"
                         : !options.outDir.empty() ? "choose another --out-dir"
                                                   : "name the metafile with -o FILE";
    throw Failure{kBadUsage,
                  "\"" + scene + "\" would be overwritten by its own metafile \"" + output + "\"; " + remedy};
}

// A preview draws the metafile read back from its file, which a device or
// a FIFO cannot give.
void refuseUnreadablePreview(const DrawOptions& options, const std::string& output) {
    if (!options.preview || outputKindOf(output) != OutputKind::InPlace) return;
    throw Failure{kBadUsage, "--preview draws the metafile read back from its file, and \"" + output +
                                 "\" is not a regular file; write the metafile to a file"};
}

std::vector<Job> planJobs(const DrawOptions& options) {
    const size_t count = options.scenes.size();
    if (!options.output.empty() && count > 1)
        throw Failure{kBadUsage, "-o names one metafile, but " + std::to_string(count) +
                                     " scenes were given; use --out-dir DIR to convert many"};
    if (isStandardOutput(options.output)) refuseTerminal("a binary metafile");
    std::vector<Job> jobs;
    std::map<std::string, std::string> sceneOf;
    for (const std::string& scene : options.scenes) {
        std::string output = outputOf(options, scene);
        refuseOverwritingScene(options, scene, output);
        refuseUnreadablePreview(options, output);
        const std::string key = outputKey(output);
        if (!isStandardOutput(output) && !sceneOf.emplace(key, scene).second)
            throw Failure{kBadUsage,
                          "\"" + sceneOf[key] + "\" and \"" + scene + "\" would both write \"" + output + "\""};
        jobs.push_back({scene, std::move(output)});
    }
    // Created only once the batch is known to be sound, so that a refused
    // command leaves nothing behind.
    if (!options.outDir.empty()) {
        std::error_code error;
        fs::create_directories(options.outDir, error);
        if (error)
            throw Failure{kOutputFailed, "cannot create the folder \"" + options.outDir + "\": " + error.message()};
    }
    return jobs;
}

// ---- conversions --------------------------------------------------------------

struct Context {
    const DrawOptions& options;
    const Plugin& plugin;
    const ChosenProfile& profile;
    ProgressMeter& meter;
    mode_t fileMode;
};

void failConversion(const cgmscene::ConversionResult& result, const OutputFile& file) {
    if (file.output().error != 0) file.failWrite();
    throw Failure{kBadInput, result.failure + file.incompleteNote()};
}

cgmscene::ConversionResult run(const cgmscene::Scene& scene, const Context& context, cgmhost::ReferenceHost& host,
                               OutputSink* sink) {
    host.onProgress = [&context] { context.meter.advance(); };
    const cgmscene::ConversionResult result =
        cgmscene::convertScene(scene, context.plugin.entry(), host, sink, [&context] { context.meter.advance(); });
    host.onProgress = nullptr;
    return result;
}

// The metafile goes out as the target hands it over: into a pending file,
// or straight to standard output, a device or a FIFO.
void convertToOutput(const cgmscene::Scene& scene, const Job& job, const Context& context,
                     cgmhost::ReferenceHost& host) {
    OutputFile file(job.output, context.fileMode);
    const cgmscene::ConversionResult result = run(scene, context, host, &file.output().sink);
    if (!result.done) failConversion(result, file);
    file.commit();
}

// The PNG path of a preview, refused when it would replace the scene or a
// file the scene reads (an image beside it of the same name).
std::string previewPath(const Job& job, const cgmscene::Scene& scene) {
    const std::string png = fs::path(job.output).replace_extension(".png").string();
    for (const std::string& input : scene.inputFiles)
        if (sameFile(png, input))
            throw Failure{kBadUsage, "the preview " + png + " would replace \"" + input +
                                         "\", which the scene reads; name the metafile otherwise with -o"};
    if (sameFile(png, job.scene)) throw Failure{kBadUsage, "the preview " + png + " would replace the scene itself"};
    return png;
}

// The picture of a metafile just written, drawn into a PNG beside it.
void writePreview(const Job& job, const std::string& png, const Context& context) {
    // What cannot be read back is no metafile, and the renderer says so.
    std::vector<uint8_t> metafile;
    cgmread::readWholeFile(job.output, metafile);
    std::vector<uint8_t> document;
    cgmrender::RenderReport report;
    cgmrender::RenderOptions options;
    options.fitDefaultSide = true;
    const bool drawn = cgmrender::renderToBytes(metafile, cgmrender::OutputFormat::Png, options, document, report);
    for (const std::string& warning : report.warnings) context.meter.message("cgmtarget draw: " + png + ": " + warning);
    if (!drawn) throw Failure{kOutputFailed, "cannot draw the preview " + png + ": " + report.error};
    writeWholeFile(png, document, context.fileMode);
}

// --page-size, checked before any scene is read, over the scene's own.
void setPageSize(cgmscene::Scene& scene, const std::string& name) {
    const double scale = cgmscene::millimetresPerUnit(*cgmscene::parsePageSize(name), scene.picture.frame);
    if (scale == 0.0) throw Failure{kBadInput, "--page-size needs a picture frame with area"};
    scene.picture.millimetresPerUnit = scale;
}

// Objects the metafile holds that draw nothing are written as the scene
// says, and named.
void reportWarnings(const cgmscene::Scene& scene, const Context& context) {
    for (const std::string& warning : scene.warnings)
        context.meter.message("cgmtarget draw: " + scene.source + ": " + warning);
    if (scene.warningCount > scene.warnings.size())
        context.meter.message("cgmtarget draw: " + scene.source + ": and " +
                              std::to_string(scene.warningCount - scene.warnings.size()) +
                              " more objects that draw nothing");
}

// Converts one scene; reports a failure and returns its exit code.
int convertJob(const Job& job, const Context& context, cgmhost::ReferenceHost& host) {
    try {
        cgmscene::ReadOptions read;
        read.wrap = context.options.wrap;
        read.directColourCells = context.profile.profile->profile != CGM_PROFILE_EXACT;
        const std::unique_ptr<cgmscene::Scene> scene = cgmscene::loadScene(job.scene, read);
        reportWarnings(*scene, context);
        if (!context.options.pageSize.empty()) setPageSize(*scene, context.options.pageSize);
        const bool preview = context.options.preview && !isStandardOutput(job.output);
        const std::string png = preview ? previewPath(job, *scene) : "";
        context.meter.addWork(scene->progressUnits());
        // The host points into the choice for this scene's target alone;
        // the next scene on the thread applies its own.
        const cgmhost::ProfileChoice choice = chooseProfile(context.profile, scene->picture.description, job.output);
        choice.applyTo(host);
        convertToOutput(*scene, job, context, host);
        if (preview) writePreview(job, png, context);
        return kDone;
    } catch (const cgmscene::SceneError& error) {
        for (const std::string& message : error.messages()) context.meter.message("cgmtarget draw: " + message);
        return kBadInput;
    } catch (const Failure& failure) {
        if (!failure.message.empty()) context.meter.message("cgmtarget draw: " + job.scene + ": " + failure.message);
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
        if (options.scenes.empty())
            throw Failure{kBadUsage, "no scene given: cgmtarget draw SCENE.json [-o OUT.cgm] (- reads standard input)"};
        if (!options.pageSize.empty() && !cgmscene::parsePageSize(options.pageSize))
            throw Failure{kBadUsage, "--page-size: expected " + std::string(cgmscene::kPageSizeForms) + ", found \"" +
                                         options.pageSize + "\""};
        const ChosenProfile profile = checkProfileOptions(options.profile);
        refuseSharedIcn(profile, options.scenes.size(), std::to_string(options.scenes.size()) + " scenes were given");
        const std::vector<Job> jobs = planJobs(options);
        const Plugin plugin(findPlugin(options.plugin));
        meter.setSceneCount(static_cast<int>(jobs.size()));
        const Context context{options, plugin, profile, meter, newFileMode()};
        const int exitCode = runDrawJobs(jobs, context);
        // The previews' threads are done and nothing renders after them.
        if (options.preview) cgmrender::releaseFontCaches();
        meter.finish();
        return exitCode;
    } catch (const Failure& failure) {
        if (!failure.message.empty()) meter.message("cgmtarget draw: " + failure.message);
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
  cgmtarget draw part.json --profile s1000d --icn ICN-AB-A-123456-A-00001-00001-A-01-1 \
      --date 20261226 -o ICN-AB-A-123456-A-00001-00001-A-01-1.cgm

Exit codes: 0 done, 1 a scene could not be read or converted,
2 bad usage (or no plug-in), 3 a metafile could not be written.
A scene file of - is read from standard input (with -o); relative image
paths in it are then taken from the current folder.
)";

}  // namespace

void addDrawCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<DrawOptions>();
    CLI::App* command =
        app.add_subcommand("draw", "Convert JSON scene files to binary CGM metafiles through the plug-in");
    command->add_option("scenes", options->scenes, "Scene files to convert; - reads one from standard input");
    CLI::Option* output =
        command->add_option("-o,--output", options->output,
                            "The metafile of a single scene; - for standard output (default: beside the scene, .cgm)");
    CLI::Option* outDir = command->add_option("--out-dir", options->outDir,
                                              "Folder for the metafiles of many scenes, NAME.cgm for each NAME.json");
    output->excludes(outDir);
    command->add_option("--plugin", options->plugin,
                        "The plug-in library to load (default: libcgmtarget.so beside the tool or installed)");
    command->add_option("-j,--jobs", options->jobs, "Scenes converted at once (default: one per processor)")
        ->check(atLeastOne());
    command->add_flag("-q,--quiet", options->quiet, "Show no progress bar");
    command->add_flag("--preview", options->preview, "Also draw each metafile into a PNG beside it (OUT.png)");
    addProfileOptions(*command, options->profile);
    command->add_option("--page-size", options->pageSize,
                        "The picture's real size, the frame fitted onto the page (a4, letter, 210x297mm...); "
                        "written in the interchange profile");
    command->add_flag("--wrap", options->wrap,
                      "Pass values outside -32768..32767 on as their low 16 bits instead of refusing them");
    command->footer(std::string(kFooter) + kDocumentationFooter);
    command->callback([options, &exitCode] { exitCode = runDraw(*options); });
}

}  // namespace cgmtool
