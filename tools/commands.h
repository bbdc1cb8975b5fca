// The subcommands of the cgmtarget tool. Each registers itself on the app
// and runs when chosen, leaving its exit code in the shared result.
#pragma once

#include <CLI/CLI.hpp>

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

}  // namespace cgmtool
