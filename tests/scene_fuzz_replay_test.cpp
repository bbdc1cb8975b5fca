// Replays the scene fuzz check over its seed corpus (fuzz/corpus/scene/)
// and over every minimised input that once made it fail
// (tests/data/fuzz-regressions/scene/).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/scene_check.h"
#include "tests/support/test_files.h"

namespace cgmtest {
namespace {

class SceneFuzzReplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneFuzzReplayTest, EveryInputReadsOrFailsCleanlyAndConvertsSoundly) {
    const std::vector<std::filesystem::path> files = filesIn(GetParam());
    EXPECT_FALSE(files.empty()) << "no inputs in " << GetParam();
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<uint8_t> bytes = readTestFile(file);
        EXPECT_EQ(cgmfuzz::checkScene(bytes.data(), bytes.size()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, SceneFuzzReplayTest,
                         ::testing::Values(std::string(CGMTARGET_SOURCE_DIR) + "/fuzz/corpus/scene",
                                           std::string(CGMTARGET_TEST_DATA) + "/fuzz-regressions/scene"));

}  // namespace
}  // namespace cgmtest
