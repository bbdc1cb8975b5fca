// Replays the scene fuzz check over its seed corpus (fuzz/corpus/scene/)
// and over every minimised input that once made it fail
// (tests/data/fuzz-regressions/scene/).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/scene_check.h"
#include "reader/input_file.h"

namespace cgmtest {
namespace {

class SceneFuzzReplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneFuzzReplayTest, EveryInputReadsOrFailsCleanlyAndConvertsSoundly) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(GetParam()))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty()) << "no inputs in " << GetParam();
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        std::vector<uint8_t> bytes;
        ASSERT_EQ(cgmread::readWholeFile(file, bytes), cgmread::FileRead::kRead);
        EXPECT_EQ(cgmfuzz::checkScene(bytes.data(), bytes.size()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, SceneFuzzReplayTest,
                         ::testing::Values(std::string(CGMTARGET_SOURCE_DIR) + "/fuzz/corpus/scene",
                                           std::string(CGMTARGET_TEST_DATA) + "/fuzz-regressions/scene"));

}  // namespace
}  // namespace cgmtest
