// Placeholder for the dump subcommand until it is written.
#include <iostream>

#include "tools/commands.h"

namespace cgmtool {

void addDumpCommand(CLI::App& app, int& exitCode) {
    CLI::App* command = app.add_subcommand("dump", "(not available yet)");
    command->callback([&exitCode] {
        std::cerr << "cgmtarget dump: not available yet\n";
        exitCode = kBadUsage;
    });
}

}  // namespace cgmtool
