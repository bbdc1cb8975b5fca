// cgmtarget objects FILE [--picture N]: prints the application structures
// of one picture (the objects, hotspots, links and layers that documents
// refer to) as a JSON tree, with each object's bounds in VDC and on the
// rendered page.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "reader/input_file.h"
#include "render/structure.h"
#include "tools/commands.h"

namespace cgmtool {
namespace {

struct ObjectsArguments {
    std::string path;
    int picture = 1;
};

int runObjects(const ObjectsArguments& arguments) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!cgmread::readInputFile(arguments.path, bytes, error)) {
        std::cerr << "cgmtarget objects: " << error << "\n";
        return kBadInput;
    }
    const std::string name = cgmread::inputName(arguments.path);
    if (!cgmread::startsWithBeginMetafile(bytes)) {
        std::cerr << "cgmtarget objects: " << name << ": " << (bytes.empty() ? "empty" : cgmread::kNotAMetafile)
                  << "\n";
        return kBadInput;
    }
    std::string json;
    if (!cgmrender::writeObjectsJson(bytes, arguments.picture, json, error)) {
        std::cerr << "cgmtarget objects: " << name << ": " << error << "\n";
        return kBadInput;
    }
    std::cout << json;
    if (!std::cout.flush()) {
        if (errno == EPIPE) return kDone;
        std::cerr << "cgmtarget objects: cannot write to standard output: " << std::strerror(errno) << "\n";
        return kOutputFailed;
    }
    return kDone;
}

}  // namespace

void addObjectsCommand(CLI::App& app, int& exitCode) {
    auto arguments = std::make_shared<ObjectsArguments>();
    CLI::App* command =
        app.add_subcommand("objects", "Print the application structures of a picture (ids, links, bounds) as JSON");
    command->add_option("FILE", arguments->path, "binary CGM metafile; - reads it from standard input")->required();
    command->add_option("--picture", arguments->picture, "which picture, counted from 1")->check(atLeastOne());
    command->footer(kDocumentationFooter);
    command->callback([arguments, &exitCode] { exitCode = runObjects(*arguments); });
}

}  // namespace cgmtool
