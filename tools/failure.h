// What went wrong in a subcommand, and the exit code that says so. Thrown
// inside a subcommand, caught where it reports.
#pragma once

#include <string>

namespace cgmtool {

// Conventional exit codes of every subcommand.
enum ExitCode : int {
    kDone = 0,
    kBadInput = 1,
    kBadUsage = 2,
    kOutputFailed = 3,
};

struct Failure {
    int exitCode;
    std::string message;
};

}  // namespace cgmtool
