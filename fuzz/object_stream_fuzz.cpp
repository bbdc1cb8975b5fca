// libFuzzer target: arbitrary bytes as a stream of drawing objects, in
// either profile, from a host that may refuse writes, fail allocations,
// cancel images, send failed objects again and end the picture mid-stream.
// Any crash, leak of a host block or palette, broken promise of the header
// or malformed output of a target that says it is sound is a finding.
#include <cstdio>
#include <cstdlib>

#include "fuzz/object_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cgmfuzz::StreamOutcome outcome = cgmfuzz::runObjectStream(data, size);
    if (!outcome.balanced) {
        std::fprintf(stderr, "a host block or palette was not returned\n");
        std::abort();
    }
    if (!outcome.outputProblem.empty()) {
        std::fprintf(stderr, "broken promise or malformed output: %s\n", outcome.outputProblem.c_str());
        std::abort();
    }
    return 0;
}
