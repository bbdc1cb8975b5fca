// Placeholder for the render subcommand until it is written.
#include <iostream>

#include "tools/commands.h"

namespace cgmtool {

void addRenderCommand(CLI::App& app, int& exitCode) {
    CLI::App* command = app.add_subcommand("render", "(not available yet)");
    command->callback([&exitCode] {
        std::cerr << "cgmtarget render: not available yet\n";
        exitCode = kBadUsage;
    });
}

}  // namespace cgmtool
