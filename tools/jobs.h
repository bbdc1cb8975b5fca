// Batches: many inputs converted at once on as many threads, one reference
// host per thread.
#pragma once

#include <cstddef>
#include <functional>

#include "host/reference_host.h"

namespace cgmtool {

// The threads for count jobs: wanted (0 for one per processor), never more
// than there are jobs.
unsigned threadCount(unsigned wanted, size_t count);

// Runs job(i, host) for every i below count on the threads, each thread with
// a host of its own, calling finished() after each. The result is the exit
// code of the first job, in order, that failed; failedCount receives how
// many did.
int runJobs(size_t count, unsigned threads, const std::function<int(size_t, cgmhost::ReferenceHost&)>& job,
            const std::function<void()>& finished, size_t& failedCount);

}  // namespace cgmtool
