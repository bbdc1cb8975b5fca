// Placeholder for the check subcommand until it is written.
#include <iostream>

#include "tools/commands.h"

namespace cgmtool {

void addCheckCommand(CLI::App& app, int& exitCode) {
    CLI::App* command = app.add_subcommand("check", "(not available yet)");
    command->callback([&exitCode] {
        std::cerr << "cgmtarget check: not available yet\n";
        exitCode = kBadUsage;
    });
}

}  // namespace cgmtool
