// Files the tool writes: under a temporary name beside the final path,
// renamed into place only once complete, so that a failure never leaves a
// partial file behind or spoils an earlier one.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cgmtarget.h"

namespace cgmtool {

// A sink that writes to a file and keeps the error of a failed write.
struct FileOutput {
    OutputSink sink;
    std::FILE* file;
    int error = 0;
};

// The permission bits of a new file under the process's umask; read once
// before any thread starts.
mode_t newFileMode();

// Throws the Failure of a file that could not be written.
[[noreturn]] void failWriting(const std::string& path, int error);

// The name that stands for standard input or output on the command line.
inline constexpr const char* kStandardStream = "-";

// Whether the two paths name one existing file (through links, too).
bool sameFile(const std::string& a, const std::string& b);

// Throws a usage Failure when standard output is a terminal, which binary
// output would garble.
void refuseTerminal(const char* what);

// Writes the bytes to standard output. A reader that closed the pipe early
// wanted no more: that throws a quiet Failure (empty message, exit code 0).
void writeStandardOutput(const std::vector<uint8_t>& bytes);

// Writes a whole file through a PendingFile; throws the Failure of a write
// that did not succeed, leaving any earlier file in place.
void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode);

// The file under its temporary name; renamed into place by commit, and
// removed unless committed.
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

}  // namespace cgmtool
