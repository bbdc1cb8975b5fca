// A test that opens one target on a TestHost and reads back what it wrote.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/test_host.h"

namespace cgmtest {

class TargetTest : public ::testing::Test {
protected:
    TestHost host;
    PictureInfo picture = host.picture();
    CgmTarget* target = nullptr;

    // Opens the target; the test fails when it cannot.
    void open(ProgressFn progress = nullptr) {
        target = startTrgCGM(host.outputSink(), &picture, progress);
        ASSERT_NE(target, nullptr);
    }

    void TearDown() override {
        if (target != nullptr) shutDownCGMtrg(target);
        EXPECT_TRUE(host.balanced()) << host.liveBlocks.size() << " blocks and " << host.livePalettes.size()
                                     << " palettes live, " << host.strayFrees << " stray frees";
    }

    int put(DrawObject* object) { return putCGMobject(target, object); }

    // Everything written so far: the bytes the sink took, then the pending ones.
    Bytes stream() const {
        Bytes bytes = host.output;
        bytes.insert(bytes.end(), target->buffer, target->buffer + target->bufferUsed);
        return bytes;
    }

    size_t mark() const { return host.output.size() + static_cast<size_t>(target->bufferUsed); }

    // What was written after a mark.
    Bytes since(size_t from) const {
        Bytes bytes = stream();
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    }

    // Runs one object and returns what it wrote.
    Bytes written(DrawObject* object, int expectedResult = 1) {
        const size_t from = mark();
        EXPECT_EQ(put(object), expectedResult);
        return since(from);
    }
};

}  // namespace cgmtest
