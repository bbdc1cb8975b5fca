/*
 * Reads whole inputs into byte vectors and turns a failure into a message. readInputFile clears
 * the buffer and errno, takes standard input for "-", turns directories away and hands other paths
 * to readWholeFile; both routes end in the readToEnd loop. errno carries the cause from the C
 * calls to reason(), so nothing may overwrite it in between. startsWithBeginMetafile looks at the
 * first two bytes, high byte first.
 */
#include "reader/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "format/header.h"

namespace cgmread {

namespace {

constexpr const char* kStandardInput = "-";

std::string reason(const char* fallback) { return errno != 0 ? std::strerror(errno) : fallback; }

}  // namespace

bool readToEnd(std::FILE* file, std::vector<uint8_t>& bytes) {
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    return std::ferror(file) == 0;
}

FileRead readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return FileRead::kCannotOpen;
    const bool read = readToEnd(file, bytes);
    // fclose can set errno itself, so the value left by the read is kept across it.
    const int reason = errno;
    std::fclose(file);
    errno = reason;
    return read ? FileRead::kRead : FileRead::kCannotRead;
}

bool startsWithBeginMetafile(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2) return false;
    const auto word = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    return cgmformat::unpackHeaderWord(word).code == cgmformat::element::kBeginMetafile;
}

std::string inputName(const std::string& path) { return path == kStandardInput ? "standard input" : path; }

bool readInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    // A value left from earlier work could otherwise be reported as the reason for this failure.
    errno = 0;
    if (path == kStandardInput) {
        if (readToEnd(stdin, bytes)) return true;
        error = "cannot read standard input: " + reason("read error");
        return false;
    }
    std::error_code status;
    if (std::filesystem::is_directory(path, status)) {
        error = "cannot read " + path + ": it is a directory";
        return false;
    }
    switch (readWholeFile(path, bytes)) {
        case FileRead::kRead: return true;
        case FileRead::kCannotOpen: error = "cannot open " + path + ": " + reason("unknown error"); break;
        case FileRead::kCannotRead: error = "cannot read " + path + ": " + reason("read error"); break;
    }
    return false;
}

}  // namespace cgmread
