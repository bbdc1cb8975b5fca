// cgmtarget check [--strict] FILE: validates a metafile, one message per
// problem with its byte offset. Exit code 0 when the file is well formed, 1
// otherwise. Elements that draw nothing or make no sense are warnings; with
// --strict they are problems, and so is every construct that a strict
// reader of the standard rejects or misreads.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "reader/input_file.h"
#include "reader/strict_checks.h"
#include "reader/validator.h"
#include "tools/commands.h"

namespace cgmtool {
namespace {

struct CheckArguments {
    std::string path;
    bool strict = false;
};

void append(std::vector<cgmread::Problem>& to, const std::vector<cgmread::Problem>& problems) {
    to.insert(to.end(), problems.begin(), problems.end());
}

void print(const std::string& path, const std::vector<cgmread::Problem>& problems, const char* prefix) {
    for (size_t i = 0; i < problems.size() && i < kListedProblems; ++i)
        std::cout << path << ": offset " << problems[i].offset << ": " << prefix << problems[i].message << "\n";
    if (problems.size() > kListedProblems)
        std::cout << path << ": and " << problems.size() - kListedProblems << " more\n";
}

int runCheck(const CheckArguments& arguments) {
    const std::string& path = arguments.path;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!cgmread::readInputFile(path, bytes, error)) {
        std::cerr << "cgmtarget check: " << error << "\n";
        return kBadInput;
    }
    const std::string name = cgmread::inputName(path);
    if (!cgmread::startsWithBeginMetafile(bytes)) {
        std::cerr << "cgmtarget check: " << name << ": " << (bytes.empty() ? "empty" : cgmread::kNotAMetafile) << "\n";
        return kBadInput;
    }
    std::vector<cgmread::Problem> problems = cgmread::validate(bytes);
    const cgmread::StrictReport strict = cgmread::checkStrictly(bytes);
    if (arguments.strict) {
        append(problems, strict.interchange);
        append(problems, strict.semantic);
        std::stable_sort(problems.begin(), problems.end(),
                         [](const cgmread::Problem& a, const cgmread::Problem& b) { return a.offset < b.offset; });
    }
    print(name, problems, "");
    if (!arguments.strict) print(name, strict.semantic, "warning: ");
    if (!problems.empty()) {
        std::cerr << name << ": " << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
        return kBadInput;
    }
    std::cout << name << (arguments.strict ? ": well formed, and read alike by strict readers\n" : ": well formed\n");
    return kDone;
}

}  // namespace

void addCheckCommand(CLI::App& app, int& exitCode) {
    auto arguments = std::make_shared<CheckArguments>();
    CLI::App* command = app.add_subcommand("check", "Check that a metafile is well formed");
    command->add_option("FILE", arguments->path, "binary CGM metafile; - reads it from standard input")->required();
    command->add_flag("--strict", arguments->strict,
                      "Also report what a strict reader rejects or misreads (private application data, picture "
                      "descriptor elements in a body, undeclared Latin-1, text layout without stroke precision, "
                      "continued strings) and elements that draw nothing");
    command->footer(kDocumentationFooter);
    command->callback([arguments, &exitCode] { exitCode = runCheck(*arguments); });
}

}  // namespace cgmtool
