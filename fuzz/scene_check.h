// The scene fuzz check, shared by the fuzzer and the suite's replay: reading
// arbitrary text as a scene ends in a scene or a SceneError, and a scene
// that reads converts into a well formed metafile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cgmfuzz {

// What went wrong, or "" when the check holds. Any exception other than a
// SceneError escapes, as a fault of its own.
std::string checkScene(const uint8_t* data, size_t size);

}  // namespace cgmfuzz
