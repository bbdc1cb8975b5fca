#include "plugin/lifecycle.h"

#include <cstring>

#include "format/start_state.h"
#include "plugin/dispatch.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/colour.h"
#include "plugin/encoder/failure.h"
#include "plugin/framing.h"
#include "plugin/handlers/font_cache.h"
#include "plugin/handlers/handlers.h"
#include "plugin/webcgm/held_text.h"
#include "plugin/webcgm/structures.h"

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
    target->edgeType = start::kEdgeType;
    target->edgeWidth = start::kEdgeWidth;
    target->edgeVisible = start::kEdgeVisible;
    target->fillStyle = start::kFillStyle;
    target->fillPattern = start::kFillPattern;
    target->lineType = start::kLineType;
    target->lineWidth = start::kLineWidth;
    target->lineAuxA = start::kLineAux;
    target->lineAuxB = start::kLineAux;
    target->markerType = start::kMarkerType;
    target->markerSize = start::kMarkerSize;
}

void initialiseTextCaches(CgmTarget* target) {
    target->charHeight = start::kCharHeight;
    target->textAlignH = start::kTextAlign;
    target->textAlignV = start::kTextAlign;
    target->textPath = start::kTextPath;
    target->textAngle = start::kTextAngle;
    target->charExpansion = start::kCharExpansion;
    std::memset(&target->currentFont, 0, sizeof target->currentFont);
    std::strcpy(target->currentFont.name, start::kFontName);
    target->currentFont.attrs[start::kFontFamilyWord] = start::kFontFamily;
    target->currentFont.attrs[start::kFontPitchWord] = start::kFontPitch;
    target->currentFont.attrs[start::kFontCharSetWord] = start::kFontCharSet;
    target->fontIndex = start::kFontIndex;
}

const char* fontMapLocation(const PictureInfo* picture) {
    return static_cast<const char*>(picture->fontMapSource) + kFontMapLocationOffset;
}

// Whether the target opens, and later closes, the font map that the picture
// names: only when the host has none open.
bool opensFontMap(const PictureInfo* picture) {
    if (picture->fontMapSource == nullptr || picture->fontMap != nullptr) return false;
    return fontMapLocation(picture)[0] != '\0';
}

void openNamedFontMap(CgmTarget* target) {
    PictureInfo* picture = target->picture;
    if (!opensFontMap(picture)) return;
    const char* location = fontMapLocation(picture);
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

void freeFontCache(CgmTarget* target) {
    HostServices* services = target->services;
    while (target->fontCache != nullptr) {
        FontCacheEntry* entry = target->fontCache;
        target->fontCache = entry->next;
        services->freeMemory(services, entry);
    }
}

// Returns everything the target holds to the host, in the order of
// shut-down: the font index cache, the book of structures, a held text, a font map it
// opened, the sink's end, the
// buffer, the colour table, the target. A creation that failed ends the same
// way, without the sink's end, since its output never began.
void releaseTarget(CgmTarget* target, bool opened) {
    HostServices* services = target->services;
    freeFontCache(target);
    freeStructureBook(target);
    freeHeldText(target);
    closeOwnFontMap(target);
    target->signature = 0;
    if (opened && target->sink->endOutput != nullptr) target->sink->endOutput(target->sink);
    if (target->buffer != nullptr) services->freeMemory(services, target->buffer);
    if (target->palette != nullptr) services->freePalette(services, target->palette);
    services->freeMemory(services, target);
}

// Undoes a creation that failed.
CgmTarget* abandonTarget(CgmTarget* target) {
    releaseTarget(target, false);
    return nullptr;
}

template <class... Operations>
bool allPresent(Operations... operations) {
    return ((operations != nullptr) && ...);
}

// Every operation that the target calls without asking first, and the font
// map ones where it opens a map. Checked before anything is obtained, so that a
// host missing one gets null with nothing called.
bool hasRequiredOperations(const OutputSink* sink, const PictureInfo* picture) {
    const HostServices* s = picture->services;
    if (s == nullptr || sink->writeOutput == nullptr) return false;
    if (!allPresent(s->allocate, s->allocateCleared, s->freeMemory, s->releaseObject, s->allocatePalette,
                    s->duplicatePalette, s->freePalette, s->mapFontName, s->prepareTarget, s->setEngineParam,
                    s->engineSetupA, s->engineSetupB, s->engineSetupC)) {
        return false;
    }
    return !opensFontMap(picture) || allPresent(s->openFontMap, s->closeFontMap);
}

}  // namespace

CgmTarget* openTarget(OutputSink* sink, PictureInfo* picture, ProgressFn progress) noexcept {
    if (!hasRequiredOperations(sink, picture)) return nullptr;
    HostServices* services = picture->services;
    auto* target = static_cast<CgmTarget*>(services->allocateCleared(services, 1, sizeof(CgmTarget)));
    if (target == nullptr) return nullptr;
    target->services = services;
    target->hostData = picture->hostData;
    target->buffer = static_cast<uint8_t*>(services->allocate(services, kBufferSize));
    if (target->buffer == nullptr) return abandonTarget(target);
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

// Once END PICTURE and END METAFILE wait in the buffer, the metafile is
// closed: only the end object, which hands them over, may follow.
bool waitsForEnd(const CgmTarget* target, const DrawObject* object) {
    return target->epilogueBuffered != 0 && !isEndObject(object);
}

// A target that takes no more objects refuses each one without a word to
// the sink, whatever its type.
int translateObject(CgmTarget* target, DrawObject* object) {
    if (isBroken(target)) {
        target->lastFailure = target->failure;
        return 0;
    }
    target->lastFailure = CGM_FAILURE_NONE;
    if (waitsForEnd(target, object)) return noteFailure(target, CGM_FAILURE_END_PENDING);
    if (!settleEarlierObject(target, object)) return 0;  // what a failed image owes goes first
    if (!settleHeldText(target, object)) return 0;       // then a text held for its final piece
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

void closeTarget(CgmTarget* target) noexcept { releaseTarget(target, true); }

}  // namespace cgm
