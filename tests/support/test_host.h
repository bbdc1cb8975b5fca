// A strict host for the tests: it records every host and sink call in order,
// tracks every live block and palette, captures the output with the size of
// each write, and can make any chosen call fail.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cgmtarget.h"

namespace cgmtest {

using Bytes = std::vector<uint8_t>;

struct TestHost;

// The host's tables, each followed by the way back to the host.
struct TestServices {
    HostServices table;
    TestHost* host;
};
struct TestSink {
    OutputSink sink;
    TestHost* host;
};

struct TestHost {
    TestServices services;
    TestSink sink;

    // What happened.
    std::vector<std::string> calls;
    std::set<const void*> liveBlocks;
    std::set<const void*> livePalettes;
    std::vector<uint8_t> output;       // every byte the sink accepted
    std::vector<size_t> writeSizes;    // the length of each accepted write
    std::vector<size_t> refusedSizes;  // the length of each refused write
    std::map<const DrawObject*, int> releases;
    int allocations = 0;            // allocate and allocateCleared calls
    int paletteAllocations = 0;     // allocatePalette and duplicatePalette calls
    int writes = 0;                 // writeOutput calls, accepted or not
    int strayFrees = 0;             // frees of blocks or palettes that were not live
    std::string injectedFailure;    // the call that last failed by injection
    bool keepWrites = false;        // keep the bytes of every write call below
    std::vector<Bytes> writeCalls;  // with keepWrites: the data of each writeOutput, refused ones included

    // Failures to inject; 0 means none. Calls are counted from 1.
    int failAllocation = 0;         // the k-th of all four allocators
    int failBlockAllocation = 0;    // the k-th allocate or allocateCleared
    int failPaletteAllocation = 0;  // the k-th allocatePalette or duplicatePalette
    int failWrite = 0;              // the k-th writeOutput, once
    int failWritesFrom = 0;         // every writeOutput from the k-th on
    bool failBegin = false;
    bool failPrepare = false;
    bool hasBeginEnd = true;   // whether the sink offers beginOutput and endOutput
    size_t maxAllocation = 0;  // blocks and palettes above this many bytes fail; 0: no limit

    // What prepareTarget and the font map hand out.
    int32_t relativeArcs = 0;
    int32_t profile = CGM_PROFILE_EXACT;
    double millimetresPerUnit = 0.0;
    const ProfileDescription* profileDescription = nullptr;
    std::map<std::string, std::string> fontReplacements;
    bool fontMapOpens = true;

    TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    OutputSink* outputSink();
    // A picture descriptor using this host: index mode, kind 1.
    PictureInfo picture(const char* metafileName = "M", const char* pictureName = "P",
                        CgmFrame frame = {0, 0, 640, 480});
    bool balanced() const { return liveBlocks.empty() && livePalettes.empty() && strayFrees == 0; }
    int callCount(const std::string& prefix) const;

    // A handle that stands for the open font map.
    static void* fontMapHandle();
    int allocationAttempts() const { return allocations + paletteAllocations; }
};

// The bytes of a drawing object that a test builds.
template <class Params>
struct Object {
    DrawObject header{};
    Params params{};
    explicit Object(int32_t type) { header.type = type; }
    DrawObject* get() { return &header; }
};

// Hex text such as "00 22 01 4D" to bytes; spaces and '|' are ignored.
Bytes hex(const std::string& text);
std::string toHex(const Bytes& bytes);

// A host palette with entries built by a function of the index.
class TestPalette {
public:
    explicit TestPalette(int32_t count);
    Palette* get() { return reinterpret_cast<Palette*>(storage_.data()); }
    void set(int32_t index, uint8_t red, uint8_t green, uint8_t blue);

private:
    std::vector<int32_t> storage_;
};

}  // namespace cgmtest
