// Every packing path this processor can run, against the byte form written
// out by hand, over the full 32-bit range, every length up to a few vector
// steps, and every misalignment of the values and of the bytes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/encoder/word_packing.h"

namespace cgmtest {
namespace {

constexpr size_t kLongest = 40;  // two AVX2 steps and a tail of 8 words
constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;
// Start positions in the values: every misalignment of a 128- and 256-bit
// load, and every edge value below in every lane of a step.
constexpr size_t kValueOffsets = 32;
constexpr size_t kByteOffsets = 32;  // every misalignment of a 256-bit store

// Values whose low 16 bits differ from what a saturating or sign-confused
// conversion would give, repeated so that each one meets every lane of a
// step at some start position.
std::vector<int32_t> edgeValues(size_t count) {
    const int32_t edges[] = {0,           1,           -1,        255,       256,           32767,         32768,
                             -32768,      -32769,      65535,     65536,     65537,         -65536,        -65537,
                             0x12345678,  -0x12345678, INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1, 0x7FFF8000,
                             -0x7FFF8000, 0x00FF00FF,  0x0000FF00};
    std::vector<int32_t> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = edges[i % std::size(edges)];
    return values;
}

// A fixed pseudo-random sequence over all 32 bits.
std::vector<int32_t> spreadValues(size_t count) {
    std::vector<int32_t> values(count);
    uint32_t state = 12345;
    for (int32_t& value : values) {
        state = state * 1664525u + 1013904223u;
        value = static_cast<int32_t>(state);
    }
    return values;
}

std::vector<uint8_t> bigEndianLowWords(const int32_t* values, size_t count) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) {
        const auto bits = static_cast<uint32_t>(values[i]);
        bytes.push_back(static_cast<uint8_t>((bits >> 8) & 0xFF));
        bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
    }
    return bytes;
}

class PackingPathTest : public testing::TestWithParam<cgm::PackingPath> {};

TEST_P(PackingPathTest, MatchesReferenceAtEveryLengthAndOffset) {
    const cgm::PackingPath path = GetParam();
    std::vector<uint8_t> out(kGuard + kByteOffsets + 2 * kLongest + kGuard);
    for (const std::vector<int32_t>& source :
         {edgeValues(kValueOffsets + kLongest), spreadValues(kValueOffsets + kLongest)}) {
        for (size_t valueOffset = 0; valueOffset < kValueOffsets; ++valueOffset) {
            const int32_t* values = source.data() + valueOffset;
            for (size_t byteOffset = 0; byteOffset < kByteOffsets; ++byteOffset) {
                for (size_t count = 0; count <= kLongest; ++count) {
                    std::fill(out.begin(), out.end(), kGuardByte);
                    uint8_t* start = out.data() + kGuard + byteOffset;
                    path.pack(start, values, count);
                    std::vector<uint8_t> expected(out.size(), kGuardByte);
                    const std::vector<uint8_t> words = bigEndianLowWords(values, count);
                    std::copy(words.begin(), words.end(),
                              expected.begin() + static_cast<ptrdiff_t>(kGuard + byteOffset));
                    ASSERT_EQ(out, expected)
                        << path.name << ": " << count << " values from " << valueOffset << ", bytes at " << byteOffset;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryAvailablePath, PackingPathTest, testing::ValuesIn(cgm::packingPaths()),
                         [](const testing::TestParamInfo<cgm::PackingPath>& info) {
                             return std::string(info.param.name);
                         });

TEST(PackingPaths, ScalarComesFirstAndTheChosenPathIsOneOfThem) {
    const auto paths = cgm::packingPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front().pack, &cgm::packWordsScalar);
    EXPECT_EQ(cgm::packWords(), paths.back().pack);
}

}  // namespace
}  // namespace cgmtest
