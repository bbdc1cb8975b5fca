// The subcommands of the cgmtarget tool. Each registers itself on the app
// and runs when chosen, leaving its exit code in the shared result.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <string>

#include "tools/failure.h"

namespace cgmtool {

// A damaged file can hold a problem every few bytes: check and dump list the
// first ones and count the rest.
constexpr size_t kListedProblems = 1000;

void addDrawCommand(CLI::App& app, int& exitCode);
void addDumpCommand(CLI::App& app, int& exitCode);
void addCheckCommand(CLI::App& app, int& exitCode);
void addRenderCommand(CLI::App& app, int& exitCode);
void addConvertCommand(CLI::App& app, int& exitCode);
void addObjectsCommand(CLI::App& app, int& exitCode);

// Where the documentation is, for the end of every --help.
inline constexpr const char* kDocumentationFooter = R"(
Documentation: scene-format.md (scene files, draw) and rendering.md (render)
in docs/ of the sources, or in share/doc/cgmtarget/ of an installed tree.)";

// Counts and sizes that start at 1, with a message a person reads rather
// than the full range of a double.
inline CLI::Validator atLeastOne() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !(value >= 1))
                return "expected a number of at least 1, found \"" + text + "\"";
            return {};
        },
        "AT LEAST 1");
}

}  // namespace cgmtool
