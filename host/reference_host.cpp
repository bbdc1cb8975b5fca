/*
 * Supplies the services a target calls on its host, and the sinks its output goes to. The
 * constructor fills a table of plain functions, makePicture puts that table's address into the
 * picture, and each function that needs the host gets back to it through hostOf. Allocations and
 * frees keep live counts on the host, so a caller can compare them before and after a run. The
 * sinks use the same pattern: a function receives the embedded OutputSink and casts it back to the
 * record around it.
 */
#include "host/reference_host.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "host/font_map.h"

namespace cgmhost {

namespace {

void* allocateBlock(HostServices* services, size_t size) {
    // malloc(0) may return null, which the caller could not tell from a lack of memory, so at
    // least one byte is asked for.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) ++hostOf(services)->liveBlocks;
    return block;
}

void* allocateClearedBlock(HostServices* services, size_t count, size_t size) {
    void* block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    if (block != nullptr) ++hostOf(services)->liveBlocks;
    return block;
}

void freeBlock(HostServices* services, void* block) {
    // Null returns before the count changes, as it was never counted as a block.
    if (block == nullptr) return;
    --hostOf(services)->liveBlocks;
    std::free(block);
}

void releaseObject(HostServices* services, DrawObject*) { ++hostOf(services)->releasedObjects; }

Palette* allocatePalette(HostServices* services, int32_t n) {
    // A negative count would turn into a huge size_t below. The entries follow the header at three
    // bytes each, so 256 colours add 768 bytes, all zero at first.
    if (n < 0) return nullptr;
    auto* palette = static_cast<Palette*>(std::calloc(1, sizeof(Palette) + 3 * static_cast<size_t>(n)));
    if (palette == nullptr) return nullptr;
    palette->count = n;
    ++hostOf(services)->livePalettes;
    return palette;
}

Palette* duplicatePalette(HostServices* services, const Palette* palette) {
    // allocatePalette sets the count and adds to livePalettes, so the copy needs its own
    // freePalette.
    Palette* copy = allocatePalette(services, palette->count);
    if (copy != nullptr) std::memcpy(copy->entries, palette->entries, 3 * static_cast<size_t>(palette->count));
    return copy;
}

void freePalette(HostServices* services, Palette* palette) {
    if (palette == nullptr) return;
    --hostOf(services)->livePalettes;
    std::free(palette);
}

void* openFontMapFile(HostServices*, const char* location, const char*) { return openFontMap(location); }

// The result belongs to the font map and ends with it; the name itself is left unchanged although
// it arrives writable.
const char* mapFontName(HostServices*, void* fontMap, char* name) {
    return lookUpFont(static_cast<const FontMap*>(fontMap), name);
}

void closeFontMapFile(HostServices*, void* fontMap) { closeFontMap(static_cast<FontMap*>(fontMap)); }

// Copies the host's settings as they stand now, so changing them later does not affect this
// target. The engine and the profile description are passed as pointers and must outlive it.
int prepareTarget(PictureInfo* picture, CgmTarget* target) {
    ReferenceHost* host = hostOf(picture->services);
    target->engine = &host->engine;
    target->relativeArcs = host->relativeArcs;
    target->profile = host->profile;
    target->millimetresPerUnit = host->millimetresPerUnit;
    target->profileDescription = host->profileDescription;
    return 1;
}

Engine* engineOf(void* engine) { return static_cast<Engine*>(engine); }

// The engine functions only log their calls, in order, and report success.
int setEngineParam(void* engine, int32_t code, int32_t value) {
    engineOf(engine)->calls.push_back({"setEngineParam", code, value});
    return 1;
}

int engineSetupA(void* engine, int32_t value) {
    engineOf(engine)->calls.push_back({"engineSetupA", 0, value});
    return 1;
}

int engineSetupB(void* engine) {
    engineOf(engine)->calls.push_back({"engineSetupB", 0, 0});
    return 1;
}

int engineSetupC(void* engine) {
    engineOf(engine)->calls.push_back({"engineSetupC", 0, 0});
    return 1;
}

int writeToMemory(OutputSink* sink, const uint8_t* data, size_t length) {
    // The cast holds only for the sink embedded in a MemorySink, at its start; the other sink
    // functions rely on the same layout.
    auto* memory = reinterpret_cast<MemorySink*>(sink);
    memory->bytes.insert(memory->bytes.end(), data, data + length);
    return 1;
}

int countBytes(OutputSink* sink, const uint8_t*, size_t length) {
    reinterpret_cast<CountingSink*>(sink)->bytes += length;
    return 1;
}

int writeToFile(OutputSink* sink, const uint8_t* data, size_t length) {
    auto* file = reinterpret_cast<FileSink*>(sink);
    // A short write counts as a refusal, though part of the data may already be in the file.
    return std::fwrite(data, 1, length, file->file) == length ? 1 : 0;
}

int flushFile(OutputSink* sink) { return std::fflush(reinterpret_cast<FileSink*>(sink)->file) == 0 ? 1 : 0; }

}  // namespace

ReferenceHost::ReferenceHost() {
    // The record points back at this object, so the host must stay at its address while the table
    // is in use.
    services.host = this;
    HostServices& table = services.table;
    table = HostServices{};
    table.allocate = allocateBlock;
    table.allocateCleared = allocateClearedBlock;
    table.freeMemory = freeBlock;
    table.releaseObject = releaseObject;
    table.allocatePalette = allocatePalette;
    table.duplicatePalette = duplicatePalette;
    table.freePalette = freePalette;
    table.openFontMap = openFontMapFile;
    table.mapFontName = mapFontName;
    table.closeFontMap = closeFontMapFile;
    table.engineValue7 = 1;
    table.engineValue16 = 1;
    table.engineValue33 = 0;
    table.prepareTarget = prepareTarget;
    table.setEngineParam = setEngineParam;
    table.engineSetupA = engineSetupA;
    table.engineSetupB = engineSetupB;
    table.engineSetupC = engineSetupC;
}

// Works only for the table inside a ServicesRecord; a separate copy of the table has no host
// behind it.
ReferenceHost* hostOf(HostServices* services) { return reinterpret_cast<ServicesRecord*>(services)->host; }

int countProgress(CgmTarget* target) {
    auto* host = static_cast<ReferenceHost*>(target->hostData);
    if (host == nullptr) return 1;
    ++host->progressCalls;
    if (host->onProgress) host->onProgress();
    // A negative limit never stops the target. With a limit of 2, calls one and two return 1 and
    // the third returns 0.
    return host->progressLimit < 0 || host->progressCalls <= host->progressLimit;
}

std::vector<char> makeFontMapSource(const std::string& location) {
    // Four zero bytes, the location, then its terminating zero: "ab" makes a record of 7 bytes.
    std::vector<char> record(4 + location.size() + 1, '\0');
    std::memcpy(record.data() + 4, location.data(), location.size());
    return record;
}

MemorySink::MemorySink() { sink = OutputSink{nullptr, writeToMemory, nullptr}; }

CountingSink::CountingSink() { sink = OutputSink{nullptr, countBytes, nullptr}; }

FileSink::FileSink(std::FILE* f) : file(f) { sink = OutputSink{nullptr, writeToFile, flushFile}; }

// One word holds the count, and the colour bytes are rounded up to whole words: 5 colours take 15
// bytes, so 4 words follow the first.
OwnedPalette::OwnedPalette(int32_t count) : storage_(1 + (3 * static_cast<size_t>(count) + 3) / 4, 0) {
    storage_[0] = count;
}

// The index is not checked and must lie between 0 and count - 1.
void OwnedPalette::set(int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* entry = get()->entries + 3 * index;
    entry[0] = red;
    entry[1] = green;
    entry[2] = blue;
}

// The first word is the number of points, which add keeps in step; three points fill 1 + 6 words.
OwnedPointList::OwnedPointList(const std::vector<CgmPoint>& points) : storage_(1, 0) {
    storage_.reserve(1 + 2 * points.size());
    for (const CgmPoint& p : points) add(p.x, p.y);
}

// Growing may move the storage, so a pointer to the list taken earlier must be fetched again.
void OwnedPointList::add(int32_t x, int32_t y) {
    storage_.push_back(x);
    storage_.push_back(y);
    ++storage_[0];
}

// The picture points at the host, which must outlive it. countProgress expects this same host
// pointer in the target's hostData.
PictureInfo makePicture(ReferenceHost& host, const char* metafileName, const char* pictureName, CgmFrame frame) {
    PictureInfo picture{};
    picture.metafileName = metafileName;
    picture.pictureName = pictureName;
    picture.kind = 1;
    picture.frame = frame;
    picture.services = &host.services.table;
    picture.hostData = &host;
    return picture;
}

}  // namespace cgmhost
