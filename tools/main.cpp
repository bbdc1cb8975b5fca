// cgmtarget: converts scenes to metafiles through the plug-in, and inspects,
// checks and renders metafiles.
#include <iostream>

#include "tools/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"cgmtarget: write, inspect, check and render binary CGM metafiles"};
    app.set_version_flag("--version", std::string("cgmtarget ") + CGMTARGET_VERSION);
    app.require_subcommand(1);
    int exitCode = cgmtool::kDone;
    cgmtool::addDrawCommand(app, exitCode);
    cgmtool::addDumpCommand(app, exitCode);
    cgmtool::addCheckCommand(app, exitCode);
    cgmtool::addRenderCommand(app, exitCode);
    cgmtool::addConvertCommand(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? cgmtool::kDone : cgmtool::kBadUsage;
    }
    return exitCode;
}
