// libFuzzer target: arbitrary bytes as a stream of drawing objects. Any
// crash, leak of a host block or palette, or malformed output of a stream
// whose objects all succeeded is a finding.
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
        std::fprintf(stderr, "malformed output: %s\n", outcome.outputProblem.c_str());
        std::abort();
    }
    return 0;
}
