// The convert subcommand: runs cgmtarget-convert, the document converter
// found beside the tool (or in the installed tool folder), with the same
// arguments, as "git foo" runs "git-foo". The converter is a program of its
// own because it links MuPDF, which is under the AGPL-3.0.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/plugin_loader.h"

namespace cgmtool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kConverter = "cgmtarget-convert";

fs::path converterPath() { return toolFolder() / kConverter; }

int runConverter(const std::vector<std::string>& arguments) {
    const fs::path converter = converterPath();
    std::vector<char*> argv;
    std::string program = converter.string();
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    const int error = errno;
    if (error == ENOENT)
        std::cerr << "cgmtarget convert: not available: " << kConverter << " is not installed beside the tool ("
                  << program << "). It is built when MuPDF (libmupdf-dev) is found; see README.md.\n";
    else
        std::cerr << "cgmtarget convert: cannot run " << program << ": " << std::strerror(error) << "\n";
    return kBadUsage;
}

}  // namespace

void addConvertCommand(CLI::App& app, int& exitCode) {
    CLI::App* command = app.add_subcommand(
        "convert", "Convert PDF, SVG and XPS pages to metafiles (runs cgmtarget-convert, AGPL-3.0, with MuPDF)");
    command->prefix_command();
    command->set_help_flag();
    command->callback([command, &exitCode] { exitCode = runConverter(command->remaining()); });
}

}  // namespace cgmtool
