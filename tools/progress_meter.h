// A progress bar on stderr for conversions that take a while: shown only on
// a terminal, only once the work has lasted about a second, redrawn a few
// times a second, and wiped when the work ends. Safe to feed from several
// threads at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace cgmtool {

class ProgressMeter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Writer = std::function<void(const std::string& text)>;

    // enabled false: nothing is ever drawn, messages still go out.
    ProgressMeter(bool enabled, Writer writer, Clock clock = std::chrono::steady_clock::now);

    // Work becomes known as scenes are read.
    void addWork(int64_t units);
    void advance(int64_t units = 1);
    void sceneFinished();
    void setSceneCount(int count);
    // A line of text (a message), written whole, with the bar wiped first.
    void message(const std::string& line);
    // Wipes the bar, if shown.
    void finish();

    static constexpr std::chrono::milliseconds kDelay{1000};
    static constexpr std::chrono::milliseconds kRedraw{100};
    static constexpr int kWidth = 30;

private:
    void drawIfDue();
    std::string bar() const;
    void wipe();

    bool enabled_;
    Writer writer_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<int64_t> total_{0};
    std::atomic<int64_t> done_{0};
    std::atomic<int> scenesDone_{0};
    std::atomic<int> sceneCount_{0};
    std::mutex drawing_;
    std::chrono::steady_clock::time_point lastDraw_{};
    bool shown_ = false;
};

}  // namespace cgmtool
