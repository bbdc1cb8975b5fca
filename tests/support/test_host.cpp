/*
 * Implements the callbacks that a CGM target receives from its host and its output sink. The
 * TestHost constructor puts them into two function tables, and each callback finds its way back to
 * the TestHost, appends a line to the shared call log, and then either does the work or fails as
 * the test asked. Allocations enter the live sets and leave them when freed, so leaks and stray
 * frees can be counted afterwards. The helpers at the end turn hex text into bytes and back and
 * build palettes in the host's memory layout.
 */
#include "tests/support/test_host.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace cgmtest {

namespace {

// The target only knows the address of the inner table. The cast works because the table is the
// first member of its wrapper, so both share one address; a member placed before it would break
// this.
TestHost* hostOf(HostServices* services) { return reinterpret_cast<TestServices*>(services)->host; }
TestHost* hostOf(OutputSink* sink) { return reinterpret_cast<TestSink*>(sink)->host; }

bool tooLarge(const TestHost* host, size_t bytes) { return host->maxAllocation != 0 && bytes > host->maxAllocation; }

// Counts the call before any test, so numbering starts at 1 and a setting of 0 never matches.
// Calls refused for their size use up a number too. After two block calls and one palette call,
// the next block call fails with failBlockAllocation 3 or failAllocation 4.
bool injectBlockFailure(TestHost* host, size_t bytes) {
    ++host->allocations;
    if (tooLarge(host, bytes)) return true;
    const int total = host->allocationAttempts();
    return host->allocations == host->failBlockAllocation || total == host->failAllocation;
}

bool injectPaletteFailure(TestHost* host, int32_t entries) {
    ++host->paletteAllocations;
    // Only the entries count towards the limit, at three bytes each: 100 entries need 300 bytes,
    // so a limit of 299 refuses them and 300 lets them pass.
    if (tooLarge(host, 3 * static_cast<size_t>(entries < 0 ? 0 : entries))) return true;
    const int total = host->allocationAttempts();
    return host->paletteAllocations == host->failPaletteAllocation || total == host->failAllocation;
}

void* allocate(HostServices* services, size_t size) {
    TestHost* host = hostOf(services);
    host->calls.push_back("allocate " + std::to_string(size));
    if (injectBlockFailure(host, size)) {
        host->injectedFailure = host->calls.back();
        return nullptr;
    }
    // malloc(0) may return null, which the caller would take for a failure, so an empty request
    // gets one byte.
    void* block = std::malloc(size == 0 ? 1 : size);
    host->liveBlocks.insert(block);
    return block;
}

void* allocateCleared(HostServices* services, size_t count, size_t size) {
    TestHost* host = hostOf(services);
    host->calls.push_back("allocateCleared " + std::to_string(count) + " " + std::to_string(size));
    // Dividing finds the overflow without computing the product. Such a request is then measured
    // as SIZE_MAX, so a smaller size limit refuses it.
    const bool overflows = size != 0 && count > SIZE_MAX / size;
    if (injectBlockFailure(host, overflows ? SIZE_MAX : count * size)) {
        host->injectedFailure = host->calls.back();
        return nullptr;
    }
    void* block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    host->liveBlocks.insert(block);
    return block;
}

void freeMemory(HostServices* services, void* block) {
    TestHost* host = hostOf(services);
    host->calls.push_back("freeMemory");
    // A block that is not live is counted but not passed to free, so a double free shows up in
    // balanced() instead of corrupting the heap.
    if (host->liveBlocks.erase(block) == 0) {
        ++host->strayFrees;
        return;
    }
    std::free(block);
}

// Only counts releases per object; the object's memory stays with the test that built it.
void releaseObject(HostServices* services, DrawObject* object) {
    TestHost* host = hostOf(services);
    host->calls.push_back("releaseObject");
    ++host->releases[object];
}

// Header and entries share one malloc block, so a single free releases both. A negative count
// gives null and leaves the live set alone.
Palette* newPalette(TestHost* host, int32_t n) {
    if (n < 0) return nullptr;
    auto* palette = static_cast<Palette*>(std::malloc(sizeof(Palette) + 3 * static_cast<size_t>(n)));
    palette->count = n;
    std::memset(palette->entries, 0xEE, 3 * static_cast<size_t>(n));  // the host's contents, not zeros
    host->livePalettes.insert(palette);
    return palette;
}

Palette* allocatePalette(HostServices* services, int32_t n) {
    TestHost* host = hostOf(services);
    host->calls.push_back("allocatePalette " + std::to_string(n));
    if (injectPaletteFailure(host, n)) {
        host->injectedFailure = host->calls.back();
        return nullptr;
    }
    return newPalette(host, n);
}

Palette* duplicatePalette(HostServices* services, const Palette* palette) {
    TestHost* host = hostOf(services);
    host->calls.push_back("duplicatePalette " + std::to_string(palette->count));
    if (injectPaletteFailure(host, palette->count)) {
        host->injectedFailure = host->calls.back();
        return nullptr;
    }
    Palette* copy = newPalette(host, palette->count);
    std::memcpy(copy->entries, palette->entries, 3 * static_cast<size_t>(palette->count));
    return copy;
}

void freePalette(HostServices* services, Palette* palette) {
    TestHost* host = hostOf(services);
    host->calls.push_back("freePalette");
    // Palettes have their own live set, so one handed to freeMemory, or a block handed here,
    // counts as a stray free.
    if (host->livePalettes.erase(palette) == 0) {
        ++host->strayFrees;
        return;
    }
    std::free(palette);
}

void* openFontMap(HostServices* services, const char* location, const char* format) {
    TestHost* host = hostOf(services);
    host->calls.push_back(std::string("openFontMap ") + location + " " + format);
    return host->fontMapOpens ? TestHost::fontMapHandle() : nullptr;
}

// Null means that there is no replacement. Otherwise the text belongs to fontReplacements and
// stays valid only while that entry is unchanged.
const char* mapFontName(HostServices* services, void* fontMap, char* name) {
    TestHost* host = hostOf(services);
    host->calls.push_back(std::string("mapFontName ") + name + (fontMap ? "" : " (no map)"));
    const auto found = host->fontReplacements.find(name);
    return found == host->fontReplacements.end() ? nullptr : found->second.c_str();
}

void closeFontMap(HostServices* services, void* fontMap) {
    TestHost* host = hostOf(services);
    host->calls.push_back(fontMap == TestHost::fontMapHandle() ? "closeFontMap" : "closeFontMap other");
}

// Copies the host's settings into the target at the moment of the call, so a test must set them
// beforehand. On an injected failure the target is left untouched.
int prepareTarget(PictureInfo* picture, CgmTarget* target) {
    TestHost* host = hostOf(picture->services);
    host->calls.push_back("prepareTarget");
    if (host->failPrepare) return 0;
    // The engine callbacks below cast this pointer straight back to TestHost.
    target->engine = host;
    target->relativeArcs = host->relativeArcs;
    target->profile = host->profile;
    target->millimetresPerUnit = host->millimetresPerUnit;
    target->profileDescription = host->profileDescription;
    return 1;
}

int setEngineParam(void* engine, int32_t code, int32_t value) {
    static_cast<TestHost*>(engine)->calls.push_back("setEngineParam " + std::to_string(code) + " " +
                                                    std::to_string(value));
    return 0;  // the target ignores these results
}

int engineSetupA(void* engine, int32_t value) {
    static_cast<TestHost*>(engine)->calls.push_back("engineSetupA " + std::to_string(value));
    return 0;
}

int engineSetupB(void* engine) {
    static_cast<TestHost*>(engine)->calls.push_back("engineSetupB");
    return 0;
}

int engineSetupC(void* engine) {
    static_cast<TestHost*>(engine)->calls.push_back("engineSetupC");
    return 0;
}

int beginOutput(OutputSink* sink) {
    TestHost* host = hostOf(sink);
    host->calls.push_back("beginOutput");
    return host->failBegin ? 0 : 1;
}

int writeOutput(OutputSink* sink, const uint8_t* data, size_t length) {
    TestHost* host = hostOf(sink);
    ++host->writes;
    host->calls.push_back("writeOutput " + std::to_string(length));
    // failWrite refuses one call, failWritesFrom that call and all later ones: with 2, the first
    // refuses just the second write, the other also the third. The check for > 0 keeps the default
    // 0 from refusing everything.
    const bool refuse =
        host->writes == host->failWrite || (host->failWritesFrom > 0 && host->writes >= host->failWritesFrom);
    // Stored before the refusal is acted on, so that refused data is kept as well.
    if (host->keepWrites) host->writeCalls.emplace_back(data, data + length);
    if (refuse) {
        host->refusedSizes.push_back(length);
        return 0;
    }
    host->output.insert(host->output.end(), data, data + length);
    host->writeSizes.push_back(length);
    return 1;
}

int endOutput(OutputSink* sink) {
    hostOf(sink)->calls.push_back("endOutput");
    return 0;  // ignored by the target
}

}  // namespace

TestHost::TestHost() {
    services.host = this;
    sink.host = this;
    HostServices& table = services.table;
    // Clears every entry first, so a table field not set below is null or zero.
    table = HostServices{};
    table.allocate = allocate;
    table.allocateCleared = allocateCleared;
    table.freeMemory = freeMemory;
    table.releaseObject = releaseObject;
    table.allocatePalette = allocatePalette;
    table.duplicatePalette = duplicatePalette;
    table.freePalette = freePalette;
    table.openFontMap = openFontMap;
    table.mapFontName = mapFontName;
    table.closeFontMap = closeFontMap;
    table.engineValue7 = 70;
    table.engineValue16 = 160;
    table.engineValue33 = 330;
    table.prepareTarget = prepareTarget;
    table.setEngineParam = setEngineParam;
    table.engineSetupA = engineSetupA;
    table.engineSetupB = engineSetupB;
    table.engineSetupC = engineSetupC;
    sink.sink = OutputSink{beginOutput, writeOutput, endOutput};
}

// Applies hasBeginEnd on each call, so the flag must be set before the sink is fetched. The
// pointer leads into this host, which must outlive its use.
OutputSink* TestHost::outputSink() {
    sink.sink.beginOutput = hasBeginEnd ? beginOutput : nullptr;
    sink.sink.endOutput = hasBeginEnd ? endOutput : nullptr;
    return &sink.sink;
}

PictureInfo TestHost::picture(const char* metafileName, const char* pictureName, CgmFrame frame) {
    PictureInfo picture{};
    picture.metafileName = metafileName;
    picture.pictureName = pictureName;
    picture.kind = 1;
    picture.frame = frame;
    picture.services = &services.table;
    picture.hostData = this;
    return picture;
}

// Matches at the start of the text only. "allocate" also counts allocateCleared and
// allocatePalette calls; "allocate " with the space counts plain allocate alone.
int TestHost::callCount(const std::string& prefix) const {
    int count = 0;
    for (const auto& call : calls) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

void* TestHost::fontMapHandle() {
    // The address of a static is non-null and the same on each call, which is all a handle needs
    // here.
    static int handle;
    return &handle;
}

// Separators are dropped before digits are paired, so "4 D" and "4D" both give the byte 77. Other
// characters or an odd number of digits throw.
Bytes hex(const std::string& text) {
    Bytes bytes;
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
        else if (c != ' ' && c != '|' && c != '\n')
            throw std::invalid_argument("not hex: " + text);
    }
    if (digits.size() % 2 != 0) throw std::invalid_argument("odd hex: " + text);
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string toHex(const Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) text += ' ';
        // High half first: 0x4D gives 4, then 13, which is 'D'.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// One word holds the count, and the entry bytes are rounded up to whole words: 5 entries take 15
// bytes, so (15 + 3) / 4 = 4 words, 5 in all. A negative count reserves no entries but is stored
// as given, so a test can present it.
TestPalette::TestPalette(int32_t count) : storage_(1 + (3 * static_cast<size_t>(count < 0 ? 0 : count) + 3) / 4, 0) {
    storage_[0] = count;
}

// The index is not checked; it must lie between 0 and count - 1.
void TestPalette::set(int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* entry = get()->entries + 3 * index;
    entry[0] = red;
    entry[1] = green;
    entry[2] = blue;
}

}  // namespace cgmtest
