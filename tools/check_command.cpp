// cgmtarget check FILE: validates a metafile, one message per problem with
// its byte offset. Exit code 0 when the file is well formed, 1 otherwise.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "reader/input_file.h"
#include "reader/validator.h"
#include "tools/commands.h"

namespace cgmtool {
namespace {

int runCheck(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!cgmread::readInputFile(path, bytes, error)) {
        std::cerr << "cgmtarget check: " << error << "\n";
        return kBadInput;
    }
    const std::vector<cgmread::Problem> problems = cgmread::validate(bytes);
    for (size_t i = 0; i < problems.size() && i < kListedProblems; ++i)
        std::cout << path << ":" << problems[i].offset << ": " << problems[i].message << "\n";
    if (problems.size() > kListedProblems)
        std::cout << path << ": and " << problems.size() - kListedProblems << " more\n";
    if (!problems.empty()) {
        std::cerr << path << ": " << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
        return kBadInput;
    }
    std::cout << path << ": well formed\n";
    return kDone;
}

}  // namespace

void addCheckCommand(CLI::App& app, int& exitCode) {
    auto path = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand("check", "Check that a metafile is well formed");
    command->add_option("FILE", *path, "binary CGM metafile")->required();
    command->callback([path, &exitCode] { exitCode = runCheck(*path); });
}

}  // namespace cgmtool
