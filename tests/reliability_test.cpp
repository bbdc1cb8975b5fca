// The host's guarantees across the whole library: every allocation and every
// write may fail, and each failure costs exactly the object it hit; refused
// bytes are offered again unchanged; targets on many threads never disturb
// each other.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "plugin/handlers/font_cache.h"
#include "format/start_state.h"
#include "reader/validator.h"
#include "tests/support/reference_picture.h"
#include "tests/support/test_host.h"

namespace cgmtest {
namespace {

struct Variant {
    int32_t colourMode;
    int32_t relativeArcs;
};

std::string variantName(const ::testing::TestParamInfo<Variant>& info) {
    return std::string(info.param.colourMode == cgm::start::kGreySlotMode ? "GreySlot" : "Index") +
           (info.param.relativeArcs ? "RelativeArcs" : "AbsoluteArcs");
}

struct PictureRun {
    bool opened = false;
    int startAllocations = 0;
    std::vector<int> results;
    std::vector<int> allocationsBefore;  // attempts before each object, and after the last
    std::vector<int> writesBefore;       // write calls before each object, and after the last
};

PictureRun runReferencePicture(TestHost& host, const Variant& variant) {
    ReferencePicture picture({variant.colourMode});
    host.relativeArcs = variant.relativeArcs;
    for (const auto& [from, to] : ReferencePicture::fontReplacements()) host.fontReplacements[from] = to;
    std::vector<char> fontMapSource = {'x', 'x', 'x', 'x', 'f', 'o', 'n', 't', 's', '\0'};
    PictureInfo info = host.picture("reference", "every object", {0, 0, 640, 480});
    info.colourMode = variant.colourMode;
    info.fontMapSource = fontMapSource.data();
    PictureRun run;
    CgmTarget* target = startTrgCGM(host.outputSink(), &info, nullptr);
    run.startAllocations = host.allocationAttempts();
    if (target == nullptr) return run;
    run.opened = true;
    for (DrawObject* object : picture.objects()) {
        run.allocationsBefore.push_back(host.allocationAttempts());
        run.writesBefore.push_back(host.writes);
        run.results.push_back(putCGMobject(target, object));
    }
    run.allocationsBefore.push_back(host.allocationAttempts());
    run.writesBefore.push_back(host.writes);
    shutDownCGMtrg(target);
    return run;
}

// The object during which the k-th call (counted from 1) happened.
size_t objectOfCall(const std::vector<int>& callsBefore, int k) {
    for (size_t i = 0; i + 1 < callsBefore.size(); ++i) {
        if (callsBefore[i] < k && k <= callsBefore[i + 1]) return i;
    }
    return callsBefore.size();
}

class ReliabilityTest : public ::testing::TestWithParam<Variant> {};

TEST_P(ReliabilityTest, EveryAllocationFailureCostsOnlyItsObject) {
    TestHost baselineHost;
    const PictureRun baseline = runReferencePicture(baselineHost, GetParam());
    ASSERT_TRUE(baseline.opened);
    ASSERT_TRUE(baselineHost.balanced());
    const std::string fontCacheEntry = "allocateCleared 1 " + std::to_string(sizeof(FontCacheEntry));
    int swept = 0;
    for (int k = 1;; ++k) {
        TestHost host;
        host.failAllocation = k;
        const PictureRun run = runReferencePicture(host, GetParam());
        EXPECT_TRUE(host.balanced()) << "allocation " << k;
        if (host.injectedFailure.empty()) {
            EXPECT_EQ(run.results, baseline.results) << "no failure injected";
            break;
        }
        ++swept;
        if (k <= baseline.startAllocations) {
            EXPECT_FALSE(run.opened) << "allocation " << k << ": " << host.injectedFailure;
            EXPECT_TRUE(host.output.empty());
            continue;
        }
        ASSERT_TRUE(run.opened) << "allocation " << k;
        const size_t failing = objectOfCall(run.allocationsBefore, k);
        const bool tolerated = host.injectedFailure == fontCacheEntry;  // the font index is still used
        for (size_t i = 0; i < run.results.size(); ++i) {
            const int expected = i == failing && !tolerated ? 0 : baseline.results[i];
            EXPECT_EQ(run.results[i], expected)
                << "allocation " << k << " (" << host.injectedFailure << "), object " << i;
        }
    }
    std::cout << "allocation failure points swept: " << swept << "\n";
}

TEST_P(ReliabilityTest, RefusedWriteIsOfferedAgainUnchanged) {
    TestHost baselineHost;
    const PictureRun baseline = runReferencePicture(baselineHost, GetParam());
    ASSERT_TRUE(cgmread::validate(baselineHost.output).empty());
    const int writes = baselineHost.writes;
    ASSERT_GE(writes, 1);
    int headerFailures = 0;
    for (int k = 1; k <= writes; ++k) {
        TestHost host;
        host.failWrite = k;
        host.keepWrites = true;
        const PictureRun run = runReferencePicture(host, GetParam());
        EXPECT_TRUE(host.balanced());
        ASSERT_EQ(host.refusedSizes.size(), 1u);
        const size_t failing = objectOfCall(run.writesBefore, k);
        for (size_t i = 0; i < run.results.size(); ++i) {
            EXPECT_EQ(run.results[i], i == failing ? 0 : baseline.results[i]) << "write " << k << ", object " << i;
        }
        if (k < host.writes) {
            const Bytes& refused = host.writeCalls[static_cast<size_t>(k - 1)];
            const Bytes& next = host.writeCalls[static_cast<size_t>(k)];
            ASSERT_GE(next.size(), refused.size()) << "write " << k;
            EXPECT_TRUE(std::equal(refused.begin(), refused.end(), next.begin())) << "write " << k;
        }
        // A hand-over inside a long element comes with a full buffer, and the
        // element it cut short leaves the rest of the stream unreadable. Any
        // other refused hand-over was asked for by an element header, so that
        // element was never begun: once the refused bytes went out again (a
        // refused last write never does) the metafile must be well formed.
        if (host.refusedSizes[0] != 20480 && k < host.writes) {
            const auto problems = cgmread::validate(host.output);
            EXPECT_TRUE(problems.empty())
                << "write " << k << ": " << problems.front().message << " at " << problems.front().offset;
            ++headerFailures;
        }
    }
    std::cout << "write failure points swept: " << writes << ", " << headerFailures << " of them at a header\n";
}

TEST_P(ReliabilityTest, SinkThatFailsForGood) {
    TestHost baselineHost;
    const PictureRun baseline = runReferencePicture(baselineHost, GetParam());
    for (int from : {1, 2, baselineHost.writes}) {
        TestHost host;
        host.failWritesFrom = from;
        const PictureRun run = runReferencePicture(host, GetParam());
        EXPECT_TRUE(host.balanced());
        for (size_t i = 0; i < run.results.size(); ++i) {
            const bool handedOver = run.writesBefore[i + 1] > run.writesBefore[i];
            const bool refused = handedOver && run.writesBefore[i + 1] >= from;
            EXPECT_EQ(run.results[i], refused ? 0 : baseline.results[i]) << "from write " << from << ", object " << i;
        }
    }
}

TEST_P(ReliabilityTest, TargetsOnManyThreadsWriteWhatOneThreadWrites) {
    TestHost single;
    runReferencePicture(single, GetParam());
    constexpr int kThreads = 16;
    std::vector<Bytes> outputs(kThreads);
    std::vector<char> balanced(kThreads);  // not vector<bool>: each thread writes its own byte
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            TestHost host;
            runReferencePicture(host, GetParam());
            outputs[static_cast<size_t>(t)] = host.output;
            balanced[static_cast<size_t>(t)] = host.balanced();
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(outputs[static_cast<size_t>(t)] == single.output) << "thread " << t;
        EXPECT_TRUE(balanced[static_cast<size_t>(t)]) << "thread " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ReliabilityTest,
                         ::testing::Values(Variant{0, 0}, Variant{0, 1}, Variant{4, 0}, Variant{4, 1}), variantName);

}  // namespace
}  // namespace cgmtest
