// Replays the object-stream fuzz check (both profiles; with the hostile host,
// its faults, resends and mid-stream ends) over its seed corpus and over
// every minimised input that once made it fail
// (tests/data/fuzz-regressions/object_stream/).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/object_stream.h"
#include "tests/support/test_files.h"

namespace cgmtest {
namespace {

class ObjectStreamReplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ObjectStreamReplayTest, EveryStreamLeavesTheHostBalancedAndTheOutputSound) {
    const std::vector<std::filesystem::path> files = filesIn(GetParam());
    EXPECT_FALSE(files.empty()) << "no inputs in " << GetParam();
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<uint8_t> bytes = readTestFile(file);
        const cgmfuzz::StreamOutcome outcome = cgmfuzz::runObjectStream(bytes.data(), bytes.size());
        EXPECT_TRUE(outcome.balanced);
        EXPECT_EQ(outcome.outputProblem, "") << "a broken promise or a malformed metafile";
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ObjectStreamReplayTest,
                         ::testing::Values(std::string(CGMTARGET_SOURCE_DIR) + "/fuzz/corpus/object_stream",
                                           std::string(CGMTARGET_TEST_DATA) + "/fuzz-regressions/object_stream"));

}  // namespace
}  // namespace cgmtest
