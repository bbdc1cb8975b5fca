// Files the tool writes: under a temporary name beside the final path,
// renamed into place only once complete, so that a failure never leaves a
// partial file behind or spoils an earlier one.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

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
