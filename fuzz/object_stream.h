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
    std::string outputProblem;  // the first problem a reader finds in the output, if it must be clean
};

StreamOutcome runObjectStream(const uint8_t* data, size_t size);

}  // namespace cgmfuzz
