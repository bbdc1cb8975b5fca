// cgmtarget render FILE -o OUT [--format png|svg|pdf] [--width N | --dpi D]
// [--picture N]: draws one picture of a metafile as PNG, SVG or PDF. The
// format comes from --format or from OUT's extension. Warnings about what
// could not be drawn go to stderr with their byte offsets; the exit code is
// 0 whenever a picture was drawn and written.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/input_file.h"
#include "render/renderer.h"
#include "tools/commands.h"

namespace cgmtool {
namespace {

struct RenderArguments {
    std::string input;
    std::string output;
    std::string format;
    cgmrender::RenderOptions options;
    CLI::Option* width = nullptr;
    CLI::Option* dpi = nullptr;
};

void complain(const std::string& message) { std::cerr << "cgmtarget render: " << message << "\n"; }

std::optional<cgmrender::OutputFormat> chooseFormat(const RenderArguments& arguments) {
    if (!arguments.format.empty()) {
        const auto format = cgmrender::formatFromName(arguments.format);
        if (!format) complain("unknown format \"" + arguments.format + "\"; use png, svg or pdf");
        return format;
    }
    const auto format = cgmrender::formatFromPath(arguments.output);
    if (!format)
        complain("cannot tell the format from " + arguments.output + "; name it .png, .svg or .pdf or use --format");
    return format;
}

bool writeOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file) file.close();
    if (!file) complain("cannot write " + path + ": " + std::strerror(errno));
    return static_cast<bool>(file);
}

int runRender(const RenderArguments& arguments) {
    const std::optional<cgmrender::OutputFormat> format = chooseFormat(arguments);
    if (!format) return kBadUsage;
    const bool sized = arguments.width->count() > 0 || arguments.dpi->count() > 0;
    if (sized && *format != cgmrender::OutputFormat::Png) {
        complain("--width and --dpi apply to PNG output only");
        return kBadUsage;
    }
    std::vector<uint8_t> metafile;
    std::string error;
    if (!cgmread::readInputFile(arguments.input, metafile, error)) {
        complain(error);
        return kBadInput;
    }
    std::vector<uint8_t> document;
    cgmrender::RenderReport report;
    cgmrender::RenderOptions options = arguments.options;
    options.fitDefaultSide = !sized;
    const bool drawn = cgmrender::renderToBytes(metafile, *format, options, document, report);
    cgmrender::releaseFontCaches();  // nothing renders after this in the process
    for (const std::string& warning : report.warnings) std::cerr << arguments.input << ": " << warning << "\n";
    if (!drawn) {
        complain(arguments.input + ": " + report.error);
        return kBadInput;
    }
    return writeOutput(arguments.output, document) ? kDone : kOutputFailed;
}

}  // namespace

void addRenderCommand(CLI::App& app, int& exitCode) {
    auto arguments = std::make_shared<RenderArguments>();
    CLI::App* command = app.add_subcommand("render", "Draw a picture of a metafile as PNG, SVG or PDF");
    command->add_option("FILE", arguments->input, "binary CGM metafile")->required();
    command->add_option("-o,--output", arguments->output, "output file: .png, .svg or .pdf")->required();
    command->add_option("--format", arguments->format, "png, svg or pdf (default: from the output's extension)");
    arguments->width = command->add_option("--width", arguments->options.width, "raster width in pixels")
                           ->check(CLI::Range(1, cgmrender::kMaximumRasterSide));
    arguments->dpi = command->add_option("--dpi", arguments->options.dpi, "raster resolution (default 96)")
                         ->check(CLI::PositiveNumber)
                         ->excludes(arguments->width);
    command->add_option("--picture", arguments->options.picture, "which picture, counted from 1 (default 1)")
        ->check(CLI::PositiveNumber);
    command->callback([arguments, &exitCode] { exitCode = runRender(*arguments); });
}

}  // namespace cgmtool
