// The reference host: a small stand-in for a picture-conversion host, used by
// the command-line tool and the tests to drive a target.
//
// A ReferenceHost owns a HostServices table backed by the C heap, an engine
// that records the set-up calls it receives, and the relative-arc choice that
// prepareTarget passes to each target. It is not shared between threads: use
// one host per target that runs at the same time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cgmtarget.h"

namespace cgmhost {

// One set-up call received by the engine.
struct EngineCall {
    std::string name;
    int32_t code;
    int32_t value;
};

struct Engine {
    std::vector<EngineCall> calls;
};

struct ReferenceHost;

// The services table followed by the way back to its host.
struct ServicesRecord {
    HostServices table;
    ReferenceHost* host;
};

struct ReferenceHost {
    ServicesRecord services;
    Engine engine;
    int32_t relativeArcs = 0;                                // given to every target by prepareTarget
    int32_t profile = CGM_PROFILE_EXACT;                     // likewise
    double millimetresPerUnit = 0.0;                         // likewise; 0 keeps the abstract scale
    const ProfileDescription* profileDescription = nullptr;  // likewise; for the WebCGM profile
    int64_t liveBlocks = 0;
    int64_t livePalettes = 0;
    int64_t releasedObjects = 0;
    int64_t progressCalls = 0;
    int64_t progressLimit = -1;        // progress says stop after this many calls; -1 never
    std::function<void()> onProgress;  // called at every progress poll, e.g. to draw a progress bar

    ReferenceHost();
    ReferenceHost(const ReferenceHost&) = delete;
    ReferenceHost& operator=(const ReferenceHost&) = delete;
};

ReferenceHost* hostOf(HostServices* services);

// A progress callback that counts calls in the ReferenceHost that the
// target's hostData points to.
int countProgress(CgmTarget* target);

// The font map location record of PictureInfo.fontMapSource: one word the
// target does not read, then the NUL-terminated location.
std::vector<char> makeFontMapSource(const std::string& location);

// Output sinks. Each embeds the OutputSink as its first member.
struct MemorySink {
    OutputSink sink;
    std::vector<uint8_t> bytes;
    MemorySink();
};

// Takes every byte and keeps only their number: for measuring the target.
struct CountingSink {
    OutputSink sink;
    uint64_t bytes = 0;
    CountingSink();
};

struct FileSink {
    OutputSink sink;
    std::FILE* file = nullptr;  // borrowed; the caller opens and closes it
    explicit FileSink(std::FILE* file);
};

// A palette the host owns, laid out as the Palette record.
class OwnedPalette {
public:
    explicit OwnedPalette(int32_t count);
    Palette* get() { return reinterpret_cast<Palette*>(storage_.data()); }
    void set(int32_t index, uint8_t red, uint8_t green, uint8_t blue);

private:
    std::vector<int32_t> storage_;
};

// A point list the host owns, laid out as the PointList record.
class OwnedPointList {
public:
    OwnedPointList() : storage_(1, 0) {}
    explicit OwnedPointList(const std::vector<CgmPoint>& points);
    const PointList* get() const { return reinterpret_cast<const PointList*>(storage_.data()); }
    void add(int32_t x, int32_t y);

private:
    std::vector<int32_t> storage_;
};

// A drawing object: the header and the payload record of its type.
template <class Params>
struct HostObject {
    DrawObject header{};
    Params params{};
    explicit HostObject(int32_t type) { header.type = type; }
    DrawObject* get() { return &header; }
};

// A complete picture descriptor with its defaults: index colour mode, kind 1.
PictureInfo makePicture(ReferenceHost& host, const char* metafileName, const char* pictureName, CgmFrame frame);

}  // namespace cgmhost
