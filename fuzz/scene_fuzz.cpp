// libFuzzer target: arbitrary text as a scene (fuzz/scene_check.h).
#include <cstdio>
#include <cstdlib>

#include "fuzz/scene_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem = cgmfuzz::checkScene(data, size);
    if (problem.empty()) return 0;
    std::fprintf(stderr, "a scene that read converted badly: %s\n", problem.c_str());
    std::abort();
}
