// libFuzzer target for the metafile decoder: see reader_fuzz.h for what it
// checks on every input.
#include "fuzz/reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return cgmfuzz::fuzzReaderInput(data, size); }
