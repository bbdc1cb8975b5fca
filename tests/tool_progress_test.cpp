// The progress bar: hidden for short work and off a terminal, drawn a few
// times a second after that, and wiped before messages and at the end.
#include <gtest/gtest.h>

#include "tools/progress_meter.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The clock and the output are both members. A test moves time by adding to now, without sleeping,
// and reads in written what a terminal would have received.
class Progress : public testing::Test {
protected:
    Clock::time_point now = Clock::time_point{} + 1h;
    std::string written;

    cgmtool::ProgressMeter meter(bool enabled = true) {
        // Both callbacks hold this, so the meter must not outlive the fixture.
        return cgmtool::ProgressMeter(
            enabled, [this](const std::string& text) { written += text; }, [this] { return now; });
    }
};

TEST_F(Progress, NothingDuringTheFirstSecond) {
    auto bar = meter();
    bar.addWork(10);
    now += 900ms;
    bar.advance(5);
    bar.finish();
    EXPECT_EQ(written, "");
}

TEST_F(Progress, DrawnAfterASecondAndWipedAtTheEnd) {
    auto bar = meter();
    bar.addWork(4);
    now += 1100ms;
    bar.advance();
    // One of four units is 25%. The carriage return and the escape sequence clear the line before
    // the bar is drawn.
    EXPECT_EQ(written, "\r\033[K[#######                       ] 25%");
    written.clear();
    bar.finish();
    EXPECT_EQ(written, "\r\033[K");
}

TEST_F(Progress, RedrawnAtMostTenTimesASecond) {
    auto bar = meter();
    bar.addWork(100);
    now += 2s;
    bar.advance();
    const std::string first = written;
    // 50 ms after the first drawing is too soon, and 60 ms more makes 110 ms, past the tenth of a
    // second.
    now += 50ms;
    bar.advance();
    EXPECT_EQ(written, first);
    now += 60ms;
    bar.advance();
    EXPECT_NE(written, first);
}

TEST_F(Progress, CountsScenesOfABatch) {
    auto bar = meter();
    bar.setSceneCount(3);
    bar.addWork(2);
    now += 2s;
    bar.advance(2);
    now += 200ms;
    bar.sceneFinished();
    // The percentage covers the work added so far, so it can be 100% with one scene of three
    // finished.
    EXPECT_NE(written.find("100%  1/3 scenes"), std::string::npos) << written;
}

TEST_F(Progress, MessagesWipeTheBarFirst) {
    auto bar = meter();
    bar.addWork(2);
    now += 2s;
    bar.advance();
    written.clear();
    bar.message("cgmtarget draw: a.json: trouble");
    EXPECT_EQ(written, "\r\033[Kcgmtarget draw: a.json: trouble\n");
}

TEST_F(Progress, DisabledShowsOnlyMessages) {
    auto bar = meter(false);
    bar.addWork(2);
    now += 5s;
    bar.advance();
    bar.message("note");
    bar.finish();
    EXPECT_EQ(written, "note\n");
}

}  // namespace
