// Files of the repository that tests go through: the regular files of a
// folder in name order (fuzz corpora, regression folders), each read whole.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "reader/input_file.h"

namespace cgmtest {

inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The metafiles of a folder (.cgm in any case), in name order: the samples'
// folders hold their licences beside them.
inline std::vector<std::filesystem::path> metafilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> metafiles;
    for (const std::filesystem::path& file : filesIn(folder)) {
        std::string extension = file.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".cgm") metafiles.push_back(file);
    }
    return metafiles;
}

// The file's bytes; a file that cannot be read fails the test.
inline std::vector<uint8_t> readTestFile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(cgmread::readWholeFile(path, bytes), cgmread::FileRead::kRead) << path;
    return bytes;
}

// A folder of this test process's own: ctest runs the tests of one program
// at once in several processes, which must not share files. It is removed
// when the process ends.
inline std::filesystem::path ownTestFolder() {
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder{std::filesystem::path(::testing::TempDir()) /
                               ("cgmtarget-tests-" + std::to_string(getpid()))};
    std::filesystem::create_directories(folder.path);
    return folder.path;
}

}  // namespace cgmtest
