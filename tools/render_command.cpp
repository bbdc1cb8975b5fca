// cgmtarget render FILE -o OUT [--format png|svg|pdf] [--width N | --dpi D]
// [--picture N]: draws one picture of a metafile as PNG, SVG or PDF. The
// format comes from --format or from OUT's extension. Warnings about what
// could not be drawn go to stderr with their byte offsets; the exit code is
// 0 whenever a picture was drawn and written.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/input_file.h"
#include "render/renderer.h"
#include "tools/commands.h"
#include "tools/output_file.h"

namespace cgmtool {
namespace {

// What the parser fills in for one render command. The two option pointers are kept because their
// count() tells whether the user gave --width or --dpi, which the values in options alone do not
// show.
struct RenderArguments {
    std::string input;
    std::string output;
    std::string format;
    cgmrender::RenderOptions options;
    CLI::Option* width = nullptr;
    CLI::Option* dpi = nullptr;
};

cgmrender::OutputFormat chooseFormat(const RenderArguments& arguments) {
    // A given --format wins over the extension, so "-o picture.svg --format png" writes PNG.
    if (!arguments.format.empty()) {
        const auto format = cgmrender::formatFromName(arguments.format);
        if (!format) throw Failure{kBadUsage, "unknown format \"" + arguments.format + "\"; use png, svg or pdf"};
        return *format;
    }
    // Standard output has no extension to go by, so this test comes before formatFromPath.
    if (isStandardOutput(arguments.output))
        throw Failure{kBadUsage, "-o - writes to standard output; name its format with --format png, svg or pdf"};
    const auto format = cgmrender::formatFromPath(arguments.output);
    if (!format)
        throw Failure{kBadUsage, "cannot tell the format from " + arguments.output +
                                     "; name it .png, .svg or .pdf or use --format"};
    return *format;
}

// Refuses what would spoil an input or garble the terminal, before anything
// is read.
void checkOutput(const RenderArguments& arguments, cgmrender::OutputFormat format) {
    const bool sized = arguments.width->count() > 0 || arguments.dpi->count() > 0;
    if (sized && format != cgmrender::OutputFormat::Png)
        throw Failure{kBadUsage, "--width and --dpi apply to PNG output only"};
    if (isStandardOutput(arguments.output)) {
        refuseTerminal(format == cgmrender::OutputFormat::Svg ? "an SVG document" : "a binary document");
        return;
    }
    // Writing the output would overwrite the metafile. An input from standard input has no path to
    // compare.
    if (arguments.input != kStandardStream && sameFile(arguments.output, arguments.input))
        throw Failure{kBadUsage, "the output " + arguments.output + " is the metafile being drawn; name another"};
}

// Runs one render from checked arguments to written file. The cheap refusals come first, then
// reading, drawing and writing, so a wrong option is reported before any input is consumed.
// Failures leave as exceptions; only a written picture returns kDone.
int runRender(const RenderArguments& arguments) {
    const cgmrender::OutputFormat format = chooseFormat(arguments);
    checkOutput(arguments, format);
    std::vector<uint8_t> metafile;
    std::string error;
    if (!cgmread::readInputFile(arguments.input, metafile, error)) throw Failure{kBadInput, error};
    std::vector<uint8_t> document;
    cgmrender::RenderReport report;
    cgmrender::RenderOptions options = arguments.options;
    // The default size applies only when the user asked for none. "--dpi 96" counts as asking,
    // though 96 is the default resolution.
    options.fitDefaultSide = arguments.width->count() == 0 && arguments.dpi->count() == 0;
    const bool drawn = cgmrender::renderToBytes(metafile, format, options, document, report);
    cgmrender::releaseFontCaches();  // nothing renders after this in the process
    const std::string name = cgmread::inputName(arguments.input);
    // Printed before drawn is tested, so the warnings gathered on the way to a failed drawing are
    // shown too.
    for (const std::string& warning : report.warnings) std::cerr << name << ": " << warning << "\n";
    if (!drawn) throw Failure{kBadInput, name + ": " + report.error};
    // Reached only with a complete document in memory, so a drawing that fails leaves an existing
    // output file untouched.
    writeWholeFile(arguments.output, document, newFileMode());
    return kDone;
}

// Turns a Failure into its exit code, so it does not travel on through the parser that runs the
// callback. A Failure with an empty message sets the code without printing; other exceptions pass
// through.
int runReportingFailures(const RenderArguments& arguments) {
    try {
        return runRender(arguments);
    } catch (const Failure& failure) {
        if (!failure.message.empty()) std::cerr << "cgmtarget render: " << failure.message << "\n";
        return failure.exitCode;
    }
}

}  // namespace

void addRenderCommand(CLI::App& app, int& exitCode) {
    // Shared ownership keeps the arguments alive after this function returns: the parser writes
    // into them by address later, and the callback's copy of the pointer holds them until then.
    auto arguments = std::make_shared<RenderArguments>();
    CLI::App* command = app.add_subcommand("render", "Draw a picture of a metafile as PNG, SVG or PDF");
    command->add_option("FILE", arguments->input, "binary CGM metafile; - reads it from standard input")->required();
    command
        ->add_option("-o,--output", arguments->output,
                     "output file: .png, .svg or .pdf; - for standard output (with --format)")
        ->required();
    command->add_option("--format", arguments->format, "png, svg or pdf (default: from the output's extension)");
    arguments->width = command->add_option("--width", arguments->options.width, "raster width in pixels")
                           ->check(CLI::Range(1, cgmrender::kMaximumRasterSide));
    arguments->dpi = command->add_option("--dpi", arguments->options.dpi, "raster resolution (default 96)")
                         ->check(atLeastOne())
                         ->excludes(arguments->width);
    command->add_option("--picture", arguments->options.picture, "which picture, counted from 1 (default 1)")
        ->check(atLeastOne());
    command->footer(kDocumentationFooter);
    // The callback runs during parsing, after the options are filled in. exitCode is captured by
    // reference, so the caller's variable must outlive the parse.
    command->callback([arguments, &exitCode] { exitCode = runReportingFailures(*arguments); });
}

}  // namespace cgmtool
