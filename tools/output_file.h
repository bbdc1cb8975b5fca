// Files the tool writes, each where it belongs:
//  - a regular file (or a name that is nothing yet) is written under a
//    temporary name beside it and renamed into place only once complete, so
//    that a failure never leaves a partial file behind or spoils an earlier
//    one; it keeps the mode (and, for root, the owner) of the file it
//    replaces. A symbolic link is followed to its final target, which is
//    replaced the same way; the link stays.
//  - a device, a FIFO or another file that is not regular is opened for
//    writing and written in place, never created, replaced or renamed.
//  - "-" and /dev/stdout are standard output, written as the bytes come;
//    /dev/stderr and /dev/fd/N are written through their descriptor.
// What went to a device, a FIFO or standard output cannot be taken back: a
// failure after bytes went there says that the output is incomplete.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cgmtarget.h"

namespace cgmtool {

// A sink that writes to a file and keeps the error of a failed write; after
// one, it takes nothing more, so that no byte is offered twice to a stream.
struct FileOutput {
    OutputSink sink;
    std::FILE* file;
    int error = 0;
    uint64_t written = 0;  // bytes taken
};

// The permission bits of a new file under the process's umask; read once
// before any thread starts.
mode_t newFileMode();

// Throws the Failure of a file that could not be written.
[[noreturn]] void failWriting(const std::string& path, int error);

// The name that stands for standard input or output on the command line.
inline constexpr const char* kStandardStream = "-";

// Whether an output path names standard output: "-", /dev/stdout,
// /dev/fd/1 or /proc/self/fd/1. The names of other descriptors are written
// in place, through the descriptor.
bool isStandardOutput(const std::string& path);

// Whether the two paths name one existing file (through links, too).
bool sameFile(const std::string& a, const std::string& b);

// Throws a usage Failure when standard output is a terminal, which binary
// output would garble.
void refuseTerminal(const char* what);

// How an output path is written; see the top of this file.
enum class OutputKind { StandardOutput, InPlace, Replaced };

// Decided from what the path names now.
OutputKind outputKindOf(const std::string& path);

// The file under its temporary name; renamed into place by commit, and
// removed unless committed. The temporary file takes owner and mode from
// the file it replaces, or the mode given for a new file.
class PendingFile {
public:
    PendingFile(const std::string& path, mode_t mode);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    FileOutput& output() { return output_; }
    const std::string& temporaryName() const { return temporary_; }
    void commit();

private:
    std::string path_;
    std::string temporary_;
    FileOutput output_;
};

// One output of the tool, opened where it belongs (see the top of this
// file). A replaced file that is not committed is left as it was.
class OutputFile {
public:
    OutputFile(const std::string& path, mode_t mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    FileOutput& output();
    const FileOutput& output() const;
    OutputKind kind() const { return kind_; }
    // Completes the output: throws the Failure of a write that failed
    // (here or earlier through the sink); renames a replaced file into place.
    void commit();
    // Throws the Failure of the write that failed through the sink. A reader
    // of standard output that closed the pipe early wanted no more: that is
    // a quiet Failure (empty message, exit code 0).
    [[noreturn]] void failWrite() const;
    // For a message about a failure: "" while nothing is lost, otherwise
    // a clause saying that the output already written to is incomplete.
    std::string incompleteNote() const;

private:
    std::string name() const;
    OutputKind kind_;
    std::string path_;
    std::unique_ptr<PendingFile> pending_;
    FileOutput direct_;
};

// Writes a whole document to an output; throws the Failure of a write that
// did not succeed, leaving any earlier file in place.
void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode);

}  // namespace cgmtool
