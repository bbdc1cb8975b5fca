// Turns arbitrary bytes into a stream of well-formed drawing objects (any
// type code, any payload values) and drives a target with them through the
// strict test host; shared by the libFuzzer target and the regression replay
// in the test suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cgmfuzz {

struct StreamOutcome {
    bool opened = false;
    bool broken = false;        // the target reported itself broken; its output need not be sound
    bool balanced = true;       // every block and palette returned
    std::string outputProblem;  // the first broken promise, or problem a reader finds in the output
};

// Checks beyond the contract's basics, each of which a replay may turn off
// to tell one broken promise from another.
struct StreamChecks {
    // A hostile stream whose objects all end as in the same stream with no
    // fault draws the same primitives and private records: no resend repeats
    // what its failed call wrote.
    bool resendsWriteOnlyWhatIsMissing = true;
};

// The first input byte chooses relative arcs, the profile and whether the
// host is hostile: it then refuses writes, fails allocations and cancels
// images at points the input chooses, sends failed objects again and may end
// the picture mid-stream. Every call is checked against the header's
// promises: a stopped target takes nothing and never calls the sink, only
// END follows a refused END, END returns 2 only with a metafile that reads
// back whole (and, in the interchange profile, that strict readers read
// alike), and a target that is not broken can always finish.
StreamOutcome runObjectStream(const uint8_t* data, size_t size, const StreamChecks& checks = {});

}  // namespace cgmfuzz
