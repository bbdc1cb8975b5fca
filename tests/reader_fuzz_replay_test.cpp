// Replays the reader's fuzz check over its seed corpus and over every
// minimised input that once made it fail (tests/data/fuzz-regressions/metafile/).
// A failing check aborts the test binary, naming no test: run the fuzz
// target's replay program on the folder to find the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/reader_fuzz.h"
#include "reader/input_file.h"

namespace cgmtest {
namespace {

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class ReaderFuzzReplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ReaderFuzzReplayTest, EveryInputPassesTheFuzzCheck) {
    const std::vector<std::filesystem::path> files = filesIn(GetParam());
    EXPECT_FALSE(files.empty()) << "no inputs in " << GetParam();
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        std::vector<uint8_t> bytes;
        ASSERT_EQ(cgmread::readWholeFile(file, bytes), cgmread::FileRead::kRead);
        EXPECT_EQ(cgmfuzz::fuzzReaderInput(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ReaderFuzzReplayTest,
                         ::testing::Values(std::string(CGMTARGET_SOURCE_DIR) + "/fuzz/corpus/metafile",
                                           std::string(CGMTARGET_TEST_DATA) + "/fuzz-regressions/metafile"));

}  // namespace
}  // namespace cgmtest
