#include "tools/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/failure.h"

namespace cgmtool {

namespace {

int writeToFile(OutputSink* sink, const uint8_t* data, size_t length) {
    auto* output = reinterpret_cast<FileOutput*>(sink);
    if (std::fwrite(data, 1, length, output->file) == length) return 1;
    output->error = errno != 0 ? errno : EIO;
    return 0;
}

}  // namespace

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void failWriting(const std::string& path, int error) {
    throw Failure{kOutputFailed, "cannot write \"" + path + "\": " + std::strerror(error)};
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

void refuseTerminal(const char* what) {
    if (isatty(STDOUT_FILENO))
        throw Failure{kBadUsage,
                      std::string("refusing to write ") + what + " to the terminal; redirect it or use -o FILE"};
}

void writeStandardOutput(const std::vector<uint8_t>& bytes) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0) return;
    if (errno == EPIPE) throw Failure{kDone, ""};
    throw Failure{kOutputFailed, std::string("cannot write to standard output: ") + std::strerror(errno)};
}

void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
    PendingFile file(path, mode);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.output().file) != bytes.size())
        failWriting(file.temporaryName(), errno != 0 ? errno : EIO);
    file.commit();
}

PendingFile::PendingFile(const std::string& path, mode_t mode)
    : path_(path), temporary_(path + ".tmp-XXXXXX"), output_{{nullptr, writeToFile, nullptr}, nullptr} {
    const int descriptor = mkstemp(temporary_.data());
    if (descriptor < 0)
        throw Failure{kOutputFailed, "cannot create a file beside \"" + path + "\": " + std::strerror(errno)};
    output_.file = fdopen(descriptor, "wb");
    if (output_.file == nullptr) {
        const int error = errno;
        close(descriptor);
        unlink(temporary_.c_str());
        failWriting(temporary_, error);
    }
    fchmod(descriptor, mode);
}

PendingFile::~PendingFile() {
    if (output_.file != nullptr) std::fclose(output_.file);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void PendingFile::commit() {
    std::FILE* file = output_.file;
    output_.file = nullptr;
    if (std::fclose(file) != 0) failWriting(temporary_, errno);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) failWriting(path_, errno);
    temporary_.clear();
}

}  // namespace cgmtool
