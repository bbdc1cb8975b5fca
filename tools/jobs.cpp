/*
 * Spreads numbered jobs over threads that each draw the next index from a shared atomic counter,
 * then folds the exit codes in job order, whatever order the jobs finished in.
 */
#include "tools/jobs.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tools/failure.h"

namespace cgmtool {

unsigned threadCount(unsigned wanted, size_t count) {
    const unsigned threads = wanted != 0 ? wanted : std::max(1u, std::thread::hardware_concurrency());
    // With 8 wanted, 3 jobs give 3 threads and no jobs still give 1.
    return static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(count, 1)));
}

int runJobs(size_t count, unsigned threads, const std::function<int(size_t, cgmhost::ReferenceHost&)>& job,
            const std::function<void()>& finished, size_t& failedCount) {
    std::vector<int> codes(count, kDone);
    std::atomic<size_t> next{0};
    auto work = [&] {
        cgmhost::ReferenceHost host;
        for (size_t i = next++; i < count; i = next++) {
            codes[i] = job(i, host);
            // Called on whichever thread ran the job, so calls can overlap.
            finished();
        }
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread works too.
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    failedCount = 0;
    int exitCode = kDone;
    for (const int code : codes) {
        if (code == kDone) continue;
        ++failedCount;
        if (exitCode == kDone) exitCode = code;
    }
    return exitCode;
}

}  // namespace cgmtool
