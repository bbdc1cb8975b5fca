// Placeholder for the draw subcommand until it is written.
#include <iostream>

#include "tools/commands.h"

namespace cgmtool {

void addDrawCommand(CLI::App& app, int& exitCode) {
    CLI::App* command = app.add_subcommand("draw", "(not available yet)");
    command->callback([&exitCode] {
        std::cerr << "cgmtarget draw: not available yet\n";
        exitCode = kBadUsage;
    });
}

}  // namespace cgmtool
