#include "plugin/lifecycle.h"

#include <cstring>

#include "plugin/dispatch.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/failure.h"
#include "plugin/framing.h"
#include "plugin/handlers/font_cache.h"

extern "C" {
int putCGMobject(CgmTarget* target, DrawObject* object);
void shutDownCGMtrg(CgmTarget* target);
}

namespace cgm {

namespace {

constexpr const char* kFontMapFormat = "CGM";
constexpr size_t kFontMapLocationOffset = 4;  // the source record's first word is not a name

void initialiseHeader(CgmTarget* target, OutputSink* sink, PictureInfo* picture, ProgressFn progress) {
    target->signature = CGM_TARGET_SIGNATURE;
    target->sink = sink;
    target->picture = picture;
    target->progress = progress;
    target->putObject = putCGMobject;
    target->shutDown = shutDownCGMtrg;
    target->objectCount = 0;
}

void initialiseShapeCaches(CgmTarget* target) {
    target->edgeType = 1;
    target->edgeWidth = -1;
    target->edgeVisible = 0;
    target->fillStyle = 2;
    target->fillPattern = 0;
    target->lineType = 1;
    target->lineWidth = -1;
    target->lineAuxA = 0;
    target->lineAuxB = 0;
    target->markerType = 2058;
    target->markerSize = -1;
}

void initialiseTextCaches(CgmTarget* target) {
    target->charHeight = -1;
    target->textAlignH = 0;
    target->textAlignV = 0;
    target->textPath = 0;
    target->textAngle = 3600;  // no normalised angle equals it
    target->charExpansion = 1.0;
    std::memset(&target->currentFont, 0, sizeof target->currentFont);
    std::strcpy(target->currentFont.name, "Courier");
    target->currentFont.attrs[6] = 3;
    target->currentFont.attrs[7] = 1;
    target->currentFont.attrs[8] = 1;
    target->fontIndex = 1;
}

// Opens the font map that the picture names, unless the host has one open.
void openNamedFontMap(CgmTarget* target) {
    PictureInfo* picture = target->picture;
    if (picture->fontMapSource == nullptr || picture->fontMap != nullptr) return;
    const char* location = static_cast<const char*>(picture->fontMapSource) + kFontMapLocationOffset;
    if (location[0] == '\0') return;
    HostServices* services = target->services;
    picture->fontMap = services->openFontMap(services, location, kFontMapFormat);
    target->ownsFontMap = 1;
}

void closeOwnFontMap(CgmTarget* target) {
    if (!target->ownsFontMap) return;
    HostServices* services = target->services;
    services->closeFontMap(services, target->picture->fontMap);
    target->picture->fontMap = nullptr;
}

void fillOutputFields(PictureInfo* picture) {
    picture->outputCode = 3;
    picture->outputKind = 1;
    picture->outputReals[0] = picture->reals[0];
    picture->outputReals[1] = picture->reals[1];
    picture->outputFrame = picture->frame;
    picture->outputColourMode = 1;
}

void setUpEngine(CgmTarget* target) {
    const HostServices* services = target->services;
    void* engine = target->engine;
    services->setEngineParam(engine, 7, services->engineValue7);
    services->setEngineParam(engine, 16, services->engineValue16);
    services->setEngineParam(engine, 33, services->engineValue33);
    services->engineSetupA(engine, 0);
    services->engineSetupB(engine);
    services->engineSetupC(engine);
}

// Undoes a creation that failed after the buffer was obtained.
CgmTarget* abandonTarget(CgmTarget* target) {
    HostServices* services = target->services;
    if (target->palette != nullptr) services->freePalette(services, target->palette);
    services->freeMemory(services, target->buffer);
    closeOwnFontMap(target);
    services->freeMemory(services, target);
    return nullptr;
}

void freeFontCache(CgmTarget* target) {
    HostServices* services = target->services;
    while (target->fontCache != nullptr) {
        FontCacheEntry* entry = target->fontCache;
        target->fontCache = entry->next;
        services->freeMemory(services, entry);
    }
}

}  // namespace

CgmTarget* openTarget(OutputSink* sink, PictureInfo* picture, ProgressFn progress) noexcept {
    HostServices* services = picture->services;
    if (services == nullptr) return nullptr;
    auto* target = static_cast<CgmTarget*>(services->allocateCleared(services, 1, sizeof(CgmTarget)));
    if (target == nullptr) return nullptr;
    target->services = services;
    target->hostData = picture->hostData;
    target->buffer = static_cast<uint8_t*>(services->allocate(services, kBufferSize));
    if (target->buffer == nullptr) {
        services->freeMemory(services, target);
        return nullptr;
    }
    target->picture = picture;  // the clean-up reads the font map through it
    if (sink->beginOutput != nullptr && sink->beginOutput(sink) == 0) return abandonTarget(target);
    initialiseHeader(target, sink, picture, progress);
    initialiseShapeCaches(target);
    openNamedFontMap(target);
    initialiseTextCaches(target);
    fillOutputFields(picture);
    if (services->prepareTarget(picture, target) == 0) return abandonTarget(target);
    setUpEngine(target);
    if (!putPrologue(target)) return abandonTarget(target);
    return target;
}

namespace {

constexpr int kPictureEnded = 2;

// A target that takes no more objects refuses each one without a word to
// the sink, whatever its type.
int translateObject(CgmTarget* target, DrawObject* object) {
    if (isBroken(target)) {
        target->lastFailure = target->failure;
        return 0;
    }
    target->lastFailure = CGM_FAILURE_NONE;
    const int result = handlerFor(object->type)(target, object);
    if (result == kPictureEnded) target->failure = CGM_FAILURE_AFTER_END;
    if (result != 0) {
        target->lastFailure = CGM_FAILURE_NONE;  // a failure the handler tolerated
        return result;
    }
    return noteFailure(target, CGM_FAILURE_UNWRITABLE_OBJECT);
}

}  // namespace

int dispatchObject(CgmTarget* target, DrawObject* object) noexcept {
    ++target->objectCount;
    const int result = translateObject(target, object);
    HostServices* services = target->services;
    services->releaseObject(services, object);
    return result;
}

void closeTarget(CgmTarget* target) noexcept {
    HostServices* services = target->services;
    freeFontCache(target);
    closeOwnFontMap(target);
    target->signature = 0;
    OutputSink* sink = target->sink;
    if (sink->endOutput != nullptr) sink->endOutput(sink);
    if (target->buffer != nullptr) services->freeMemory(services, target->buffer);
    if (target->palette != nullptr) services->freePalette(services, target->palette);
    services->freeMemory(services, target);
}

}  // namespace cgm
