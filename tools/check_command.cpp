// cgmtarget check [--strict] [--profile NAME] FILE: validates a metafile,
// one message per problem with its byte offset. Exit code 0 when the file is
// well formed, 1 otherwise. Elements that draw nothing or make no sense are
// warnings; with --strict they are problems, and so is every construct that
// a strict reader of the standard rejects or misreads. --profile adds the
// rules of a publication profile: those it confirms are problems, the rest
// warnings.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "reader/input_file.h"
#include "reader/profile_checks.h"
#include "reader/strict_checks.h"
#include "reader/validator.h"
#include "tools/commands.h"

namespace cgmtool {
namespace {

struct CheckArguments {
    std::string path;
    bool strict = false;
    std::string profile;  // empty: no profile's rules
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

bool byOffset(const cgmread::Problem& a, const cgmread::Problem& b) { return a.offset < b.offset; }

// The profile's verdict on an element (an attribute's layout, a reused
// identifier) stands in for the general warning about it.
void dropWarningsAt(std::vector<cgmread::Problem>& warnings, const cgmread::ProfileReport& profile) {
    auto judged = [&profile](const cgmread::Problem& warning) {
        auto at = [&warning](const cgmread::Problem& p) { return p.offset == warning.offset; };
        return std::any_of(profile.problems.begin(), profile.problems.end(), at) ||
               std::any_of(profile.warnings.begin(), profile.warnings.end(), at);
    };
    warnings.erase(std::remove_if(warnings.begin(), warnings.end(), judged), warnings.end());
}

// The file name without folder and extension, which an ICN must equal.
std::string baseName(const std::string& path) {
    return path == "-" ? std::string() : std::filesystem::path(path).stem().string();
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
    cgmread::StrictReport strict = cgmread::checkStrictly(bytes);
    std::vector<cgmread::Problem> warnings;
    if (const auto profile = cgmread::findProfile(arguments.profile)) {
        const cgmread::ProfileReport report = cgmread::checkProfile(bytes, *profile, baseName(path));
        dropWarningsAt(strict.semantic, report);
        append(problems, report.problems);
        warnings = report.warnings;
    }
    if (arguments.strict) {
        append(problems, strict.interchange);
        append(problems, strict.semantic);
    } else {
        append(warnings, strict.semantic);
    }
    std::stable_sort(problems.begin(), problems.end(), byOffset);
    std::stable_sort(warnings.begin(), warnings.end(), byOffset);
    print(name, problems, "");
    print(name, warnings, "warning: ");
    if (!problems.empty()) {
        std::cerr << name << ": " << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
        return kBadInput;
    }
    std::cout << name << (arguments.strict ? ": well formed, and read alike by strict readers" : ": well formed");
    if (!arguments.profile.empty()) std::cout << ", and meets the " << arguments.profile << " profile";
    std::cout << "\n";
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
    command
        ->add_option("--profile", arguments->profile,
                     "Also check the rules of a publication profile: webcgm (WebCGM 2.1), s1000d or ata (ATA "
                     "GREXCHANGE); rules the profile texts confirm are problems, the others warnings")
        ->check(CLI::IsMember({"webcgm", "s1000d", "ata"}));
    command->footer(kDocumentationFooter);
    command->callback([arguments, &exitCode] { exitCode = runCheck(*arguments); });
}

}  // namespace cgmtool
