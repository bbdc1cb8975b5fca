// Replays the reader's fuzz check over its seed corpus and over every
// minimised input that once made it fail (tests/data/fuzz-regressions/metafile/).
// A failing check aborts the test binary, naming no test: run the fuzz
// target's replay program on the folder to find the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/reader_fuzz.h"
#include "tests/support/test_files.h"

namespace cgmtest {
namespace {

class ReaderFuzzReplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ReaderFuzzReplayTest, EveryInputPassesTheFuzzCheck) {
    const std::vector<std::filesystem::path> files = filesIn(GetParam());
    EXPECT_FALSE(files.empty()) << "no inputs in " << GetParam();
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<uint8_t> bytes = readTestFile(file);
        EXPECT_EQ(cgmfuzz::fuzzReaderInput(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ReaderFuzzReplayTest,
                         ::testing::Values(std::string(CGMTARGET_SOURCE_DIR) + "/fuzz/corpus/metafile",
                                           std::string(CGMTARGET_TEST_DATA) + "/fuzz-regressions/metafile"));

}  // namespace
}  // namespace cgmtest
