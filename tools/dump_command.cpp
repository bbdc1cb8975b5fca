// cgmtarget dump FILE [--offsets] [--raw] [--full]: lists a metafile's
// elements in clear text, one a line.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "reader/input_file.h"
#include "reader/listing.h"
#include "tools/commands.h"

namespace cgmtool {
namespace {

// The option parser writes straight into these fields; a flag that is not given leaves its listing
// default as it stands.
struct DumpArguments {
    std::string path;
    cgmread::ListingOptions listing{.problemLimit = kListedProblems};
};

// A reader that closed the pipe wanted no more: a quiet end. Any other
// failure to write is reported.
int standardOutputFailed() {
    // A closed pipe shows up here as EPIPE only because main ignores SIGPIPE; otherwise the signal
    // would end the process first.
    if (errno == EPIPE) return kDone;
    std::cerr << "cgmtarget dump: cannot write to standard output: " << std::strerror(errno) << "\n";
    return kOutputFailed;
}

int runDump(const DumpArguments& arguments) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!cgmread::readInputFile(arguments.path, bytes, error)) {
        std::cerr << "cgmtarget dump: " << error << "\n";
        return kBadInput;
    }
    const std::string name = cgmread::inputName(arguments.path);
    // Tested before the signature so that an empty input gets its own message rather than
    // kNotAMetafile.
    if (bytes.empty()) {
        std::cerr << "cgmtarget dump: " << name << " is empty\n";
        return kBadInput;
    }
    if (!cgmread::startsWithBeginMetafile(bytes)) {
        std::cerr << "cgmtarget dump: " << name << ": " << cgmread::kNotAMetafile << "\n";
        return kBadInput;
    }
    const bool whole = cgmread::writeListing(std::cout, bytes, arguments.listing);
    // The flush brings out write errors still held in the buffer. It comes before the test of
    // whole, so when output fails and the metafile is broken too, the output failure decides the
    // exit code.
    if (!std::cout.flush()) return standardOutputFailed();
    if (!whole) {
        std::cerr << "cgmtarget dump: " << name << " is broken where the listing stops\n";
        return kBadInput;
    }
    return kDone;
}

}  // namespace

void addDumpCommand(CLI::App& app, int& exitCode) {
    // Parsing happens after this function has returned, while the options still refer to these
    // fields; the callback's copy of the pointer keeps them alive.
    auto arguments = std::make_shared<DumpArguments>();
    CLI::App* command = app.add_subcommand("dump", "List the elements of a metafile in clear text");
    command->add_option("FILE", arguments->path, "binary CGM metafile; - reads it from standard input")->required();
    command->add_flag("--offsets", arguments->listing.offsets, "prefix each element with its byte offset and class/id");
    command->add_flag("--raw", arguments->listing.raw, "add the bytes of each element in hexadecimal");
    command->add_flag("--full", arguments->listing.full, "do not shorten point lists, colour tables and cell arrays");
    command->footer(kDocumentationFooter);
    // Held by reference: the caller's exitCode must outlive the parse, which runs this callback.
    command->callback([arguments, &exitCode] { exitCode = runDump(*arguments); });
}

}  // namespace cgmtool
