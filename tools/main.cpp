// cgmtarget: converts scenes to metafiles through the plug-in, and inspects,
// checks and renders metafiles.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/commands.h"

namespace {

constexpr const char* kVersion = "cgmtarget " CGMTARGET_VERSION;

// The number of one-character edits that turn a into b.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> commandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
    return names;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// What is wrong with the word that should name the command, if anything.
std::optional<std::string> commandWordProblem(const CLI::App& app, int argc, char** argv) {
    const std::vector<std::string> names = commandNames(app);
    if (argc < 2) return "which command? " + listed(names) + " (cgmtarget --help describes them)";
    const std::string word = argv[1];
    if (word == "-h" || word == "--help" || word == "--version") return std::nullopt;
    if (word.starts_with("-"))
        return "unknown option \"" + word + "\"; a command comes first: " + listed(names) +
               " (--help describes them, --version prints the version)";
    if (std::find(names.begin(), names.end(), word) != names.end()) return std::nullopt;
    const auto closest = std::min_element(names.begin(), names.end(), [&word](const auto& a, const auto& b) {
        return editDistance(word, a) < editDistance(word, b);
    });
    if (editDistance(word, *closest) <= 2) return "unknown command \"" + word + "\"; did you mean " + *closest + "?";
    return "unknown command \"" + word + "\"; expected " + listed(names);
}

// Help and version go to stdout as CLI11 writes them; a usage mistake gets
// one line with the command's prefix and a pointer to its help.
int reportParseError(CLI::App& app, const CLI::ParseError& error, const std::string& command) {
    if (error.get_exit_code() == 0) {
        app.exit(error);
        return cgmtool::kDone;
    }
    std::cerr << "cgmtarget " << command << ": " << error.what() << "\n"
              << "(cgmtarget " << command << " --help lists the options)\n";
    return cgmtool::kBadUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that closes the pipe early ends the output quietly rather than
    // killing the tool with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App app{"cgmtarget: write, inspect, check and render binary CGM metafiles"};
    app.set_version_flag("--version", kVersion);
    app.require_subcommand(1);
    app.footer(cgmtool::kDocumentationFooter);
    int exitCode = cgmtool::kDone;
    cgmtool::addDrawCommand(app, exitCode);
    cgmtool::addDumpCommand(app, exitCode);
    cgmtool::addCheckCommand(app, exitCode);
    cgmtool::addRenderCommand(app, exitCode);
    cgmtool::addConvertCommand(app, exitCode);
    cgmtool::addObjectsCommand(app, exitCode);
    // A command that hands its arguments on (convert) answers --version itself.
    for (CLI::App* command : app.get_subcommands({}))
        if (!command->get_prefix_command()) command->set_version_flag("--version", kVersion);
    if (const std::optional<std::string> problem = commandWordProblem(app, argc, argv)) {
        std::cerr << "cgmtarget: " << *problem << "\n";
        return cgmtool::kBadUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return reportParseError(app, error, argv[1]);
    }
    return exitCode;
}
