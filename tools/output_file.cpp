#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "tools/failure.h"

namespace cgmtool {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path.
constexpr int kMaximumLinks = 40;

// Names of the process's open descriptors. Following their links would find
// a redirected file and replace it under the shell's open descriptor, so
// the descriptor itself is written.
struct DescriptorName {
    const char* name;
    int descriptor;
};
constexpr DescriptorName kDescriptorNames[] = {{"/dev/stdout", STDOUT_FILENO}, {"/dev/stderr", STDERR_FILENO}};
// Folders whose entries are the descriptors by number.
constexpr const char* kDescriptorFolders[] = {"/dev/fd/", "/proc/self/fd/"};

// The descriptor that the path names, or -1.
int descriptorNamed(const std::string& path) {
    for (const DescriptorName& known : kDescriptorNames)
        if (path == known.name) return known.descriptor;
    for (const char* folder : kDescriptorFolders) {
        const std::string_view prefix(folder);
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string number = path.substr(prefix.size());
        if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::stoi(number);
    }
    return -1;
}

int writeToFile(OutputSink* sink, const uint8_t* data, size_t length) {
    auto* output = reinterpret_cast<FileOutput*>(sink);
    if (output->error != 0) return 0;
    errno = 0;
    const size_t taken = std::fwrite(data, 1, length, output->file);
    output->written += taken;
    if (taken == length) return 1;
    output->error = errno != 0 ? errno : EIO;
    return 0;
}

FileOutput fileOutput(std::FILE* file) { return FileOutput{{nullptr, writeToFile, nullptr}, file}; }

// A stream written in place goes out unbuffered, so that the bytes counted
// as written are the bytes that went out; the target hands over whole
// buffers.
FileOutput directOutput(std::FILE* file) {
    std::setvbuf(file, nullptr, _IONBF, 0);
    return fileOutput(file);
}

// Where the bytes of a regular file go: the path with its symbolic links
// followed to the last target, which may not exist yet.
std::string followLinks(const std::string& path) {
    fs::path current(path);
    for (int depth = 0; depth < kMaximumLinks; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) return current.string();
        const fs::path target = fs::read_symlink(current, error);
        if (error) return current.string();
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    failWriting(path, ELOOP);
}

// A file that is not regular, or an open descriptor, opened for writing as
// it stands: never created, truncated or replaced.
std::FILE* openInPlace(const std::string& path) {
    const int named = descriptorNamed(path);
    const int descriptor = named >= 0 ? dup(named) : open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) failWriting(path, errno);
    struct stat status {};
    // Replaced by a regular file since it was looked at: writing over its
    // start would leave the rest of the old file behind. A descriptor goes
    // on from where it stands, as the shell left it.
    if (fstat(descriptor, &status) != 0 || (named < 0 && S_ISREG(status.st_mode))) {
        close(descriptor);
        throw Failure{kOutputFailed, "cannot write \"" + path + "\": it changed while it was opened"};
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(descriptor);
        failWriting(path, error);
    }
    return file;
}

// The replaced file's mode, and its owner when root can give it.
void takeOwnerAndMode(int descriptor, const std::string& replaced, mode_t newMode) {
    struct stat status {};
    if (stat(replaced.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        fchmod(descriptor, newMode);
        return;
    }
    // Root gives the new file the old one's owner; a set-id bit is kept only
    // with the owner it was given for.
    if (geteuid() == 0 && fchown(descriptor, status.st_uid, status.st_gid) != 0) status.st_mode &= 0777;
    fchmod(descriptor, status.st_mode & 07777);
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

bool isStandardOutput(const std::string& path) {
    return path == kStandardStream || descriptorNamed(path) == STDOUT_FILENO;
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

OutputKind outputKindOf(const std::string& path) {
    if (isStandardOutput(path)) return OutputKind::StandardOutput;
    if (descriptorNamed(path) >= 0) return OutputKind::InPlace;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return OutputKind::InPlace;
    return OutputKind::Replaced;
}

// ---- PendingFile ----------------------------------------------------------------

PendingFile::PendingFile(const std::string& path, mode_t mode)
    : path_(followLinks(path)), temporary_(path_ + ".tmp-XXXXXX"), output_(fileOutput(nullptr)) {
    const int descriptor = mkstemp(temporary_.data());
    if (descriptor < 0)
        throw Failure{kOutputFailed, "cannot create a file beside \"" + path_ + "\": " + std::strerror(errno)};
    output_.file = fdopen(descriptor, "wb");
    if (output_.file == nullptr) {
        const int error = errno;
        close(descriptor);
        unlink(temporary_.c_str());
        failWriting(temporary_, error);
    }
    takeOwnerAndMode(descriptor, path_, mode);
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

// ---- OutputFile -----------------------------------------------------------------

OutputFile::OutputFile(const std::string& path, mode_t mode)
    : kind_(outputKindOf(path)), path_(path), direct_(fileOutput(nullptr)) {
    if (kind_ == OutputKind::StandardOutput) {
        direct_ = directOutput(stdout);
    } else if (kind_ == OutputKind::InPlace) {
        direct_ = directOutput(openInPlace(path));
    } else {
        std::error_code error;
        if (fs::is_directory(path, error)) failWriting(path, EISDIR);
        pending_ = std::make_unique<PendingFile>(path, mode);
    }
}

OutputFile::~OutputFile() {
    if (kind_ == OutputKind::InPlace && direct_.file != nullptr) std::fclose(direct_.file);
}

FileOutput& OutputFile::output() { return pending_ ? pending_->output() : direct_; }

const FileOutput& OutputFile::output() const { return pending_ ? pending_->output() : direct_; }

void OutputFile::commit() {
    if (output().error != 0) failWrite();
    if (pending_) {
        pending_->commit();
        return;
    }
    errno = 0;
    const bool closed = kind_ == OutputKind::StandardOutput ? std::fflush(stdout) == 0 : std::fclose(direct_.file) == 0;
    if (kind_ == OutputKind::InPlace) direct_.file = nullptr;
    if (closed) return;
    direct_.error = errno != 0 ? errno : EIO;
    failWrite();
}

std::string OutputFile::name() const {
    if (pending_) return "\"" + pending_->temporaryName() + "\"";
    return kind_ == OutputKind::StandardOutput ? std::string("standard output") : "\"" + path_ + "\"";
}

void OutputFile::failWrite() const {
    const int error = output().error;
    if (kind_ == OutputKind::StandardOutput && error == EPIPE) throw Failure{kDone, ""};
    const std::string what = kind_ == OutputKind::StandardOutput ? "to " + name() : name();
    throw Failure{kOutputFailed, "cannot write " + what + ": " + std::strerror(error) + incompleteNote()};
}

std::string OutputFile::incompleteNote() const {
    if (pending_ || output().written == 0) return "";
    return "; what went to " + name() + " is incomplete";
}

void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
    OutputFile file(path, mode);
    FileOutput& output = file.output();
    if (!bytes.empty() && output.sink.writeOutput(&output.sink, bytes.data(), bytes.size()) == 0) file.failWrite();
    file.commit();
}

}  // namespace cgmtool
