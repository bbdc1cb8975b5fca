/*
 * Draws a one-line progress bar through the writer from counters that several threads raise. The
 * counters are atomic, while drawing_ guards the writer, shown_ and lastDraw_. advance and
 * sceneFinished may redraw the bar; message and finish take it off the line first.
 */
#include "tools/progress_meter.h"

#include <algorithm>

namespace cgmtool {

namespace {

// Back to the start of the line and clear it.
constexpr const char* kWipe = "\r\033[K";

}  // namespace

// start_ reads the member clock_, since the parameter has been moved from; clock_ must stay
// declared before start_.
ProgressMeter::ProgressMeter(bool enabled, Writer writer, Clock clock)
    : enabled_(enabled), writer_(std::move(writer)), clock_(std::move(clock)), start_(clock_()) {}

void ProgressMeter::addWork(int64_t units) { total_ += units; }

void ProgressMeter::advance(int64_t units) {
    done_ += units;
    drawIfDue();
}

void ProgressMeter::sceneFinished() {
    ++scenesDone_;
    drawIfDue();
}

void ProgressMeter::setSceneCount(int count) { sceneCount_ = count; }

void ProgressMeter::message(const std::string& line) {
    const std::lock_guard<std::mutex> lock(drawing_);
    wipe();
    writer_(line + "\n");
}

void ProgressMeter::finish() {
    const std::lock_guard<std::mutex> lock(drawing_);
    wipe();
}

void ProgressMeter::drawIfDue() {
    if (!enabled_) return;
    const auto now = clock_();
    if (now - start_ < kDelay) return;
    // Workers never wait for the bar: one that finds it busy goes on.
    std::unique_lock<std::mutex> lock(drawing_, std::try_to_lock);
    // shown_ is read only with the lock held. After a wipe it is false, so the next due call
    // redraws without waiting for kRedraw.
    if (!lock.owns_lock() || (shown_ && now - lastDraw_ < kRedraw)) return;
    lastDraw_ = now;
    shown_ = true;
    writer_(kWipe + bar());
}

std::string ProgressMeter::bar() const {
    // At least 1, to avoid dividing by zero before work is known. With 45 of 60 units done, 22 of
    // 30 cells are filled and the text says 75%.
    const int64_t total = std::max<int64_t>(total_, 1);
    const int64_t done = std::min<int64_t>(done_, total);
    const int filled = static_cast<int>(done * kWidth / total);
    std::string text = "[" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(kWidth - filled), ' ') + "] " +
                       std::to_string(done * 100 / total) + "%";
    if (sceneCount_ > 1) text += "  " + std::to_string(scenesDone_) + "/" + std::to_string(sceneCount_) + " scenes";
    return text;
}

// The caller must hold drawing_.
void ProgressMeter::wipe() {
    if (!shown_) return;
    writer_(kWipe);
    shown_ = false;
}

}  // namespace cgmtool
