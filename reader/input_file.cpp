#include "reader/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace cgmread {

bool readInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code status;
    if (std::filesystem::is_directory(path, status)) {
        error = "cannot read " + path + ": it is a directory";
        return false;
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path + ": " + (errno != 0 ? std::strerror(errno) : "unknown error");
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "cannot read " + path + ": " + (errno != 0 ? std::strerror(errno) : "read error");
        return false;
    }
    return true;
}

}  // namespace cgmread
