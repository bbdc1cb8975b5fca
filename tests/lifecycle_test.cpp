// Opening, dispatching and shutting down targets: the order of host calls,
// every failure path of creation, and what shut-down returns.
#include <string>
#include <vector>

#include "plugin/handlers/font_cache.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

using Calls = std::vector<std::string>;

class LifecycleTest : public TargetTest {
protected:
    CgmTarget* start() { return startTrgCGM(host.outputSink(), &picture, nullptr); }
    std::vector<char> fontMapSource = {'x', 'x', 'x', 'x', 'f', 'o', 'n', 't', 's', '\0'};
};

TEST_F(LifecycleTest, CreationCallsTheHostInOrder) {
    picture.fontMapSource = fontMapSource.data();
    open();
    const Calls expected = {"allocateCleared 1 " + std::to_string(sizeof(CgmTarget)),
                            "allocate 20496",
                            "beginOutput",
                            "openFontMap fonts CGM",
                            "prepareTarget",
                            "setEngineParam 7 70",
                            "setEngineParam 16 160",
                            "setEngineParam 33 330",
                            "engineSetupA 0",
                            "engineSetupB",
                            "engineSetupC"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(target->signature, CGM_TARGET_SIGNATURE);
    EXPECT_EQ(target->ownsFontMap, 1);
    EXPECT_EQ(picture.fontMap, TestHost::fontMapHandle());
    EXPECT_EQ(target->hostData, &host);
    EXPECT_EQ(target->putObject, &putCGMobject);
    EXPECT_EQ(target->shutDown, &shutDownCGMtrg);
}

TEST_F(LifecycleTest, OutputFieldsAreWrittenBeforePrepare) {
    picture.reals[0] = 1.5;
    picture.reals[1] = -2.0;
    picture.frame = {1, 2, 3, 4};
    picture.colourMode = 7;
    open();
    EXPECT_EQ(picture.outputCode, 3);
    EXPECT_EQ(picture.outputKind, 1);
    EXPECT_EQ(picture.outputColourMode, 1);
    EXPECT_EQ(picture.outputReals[0], 1.5);
    EXPECT_EQ(picture.outputReals[1], -2.0);
    EXPECT_EQ(picture.outputFrame.x1, 1);
    EXPECT_EQ(picture.outputFrame.y2, 4);
}

TEST_F(LifecycleTest, CachesHoldTheirStartValues) {
    open();
    EXPECT_EQ(target->edgeType, 1);
    EXPECT_EQ(target->edgeWidth, -1);
    EXPECT_EQ(target->fillStyle, 2);
    EXPECT_EQ(target->lineType, 1);
    EXPECT_EQ(target->lineWidth, -1);
    EXPECT_EQ(target->markerType, 2058);
    EXPECT_EQ(target->markerSize, -1);
    EXPECT_EQ(target->charHeight, -1);
    EXPECT_EQ(target->textAngle, 3600);
    EXPECT_EQ(target->charExpansion, 1.0);
    EXPECT_STREQ(target->currentFont.name, "Courier");
    EXPECT_EQ(target->currentFont.attrs[6], 3);
    EXPECT_EQ(target->currentFont.attrs[7], 1);
    EXPECT_EQ(target->currentFont.attrs[8], 1);
    EXPECT_EQ(target->fontIndex, 1);
    EXPECT_EQ(target->objectCount, 0);
}

TEST_F(LifecycleTest, MissingServicesCallNothing) {
    picture.services = nullptr;
    EXPECT_EQ(start(), nullptr);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(LifecycleTest, FailedTargetAllocationCallsNothingElse) {
    host.failBlockAllocation = 1;
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(host.calls, Calls{"allocateCleared 1 " + std::to_string(sizeof(CgmTarget))});
}

TEST_F(LifecycleTest, FailedBufferAllocationFreesTheTarget) {
    host.failBlockAllocation = 2;
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(host.calls.back(), "freeMemory");
    EXPECT_EQ(host.callCount("beginOutput"), 0);
}

TEST_F(LifecycleTest, FailedBeginFreesBufferAndTargetOnly) {
    host.failBegin = true;
    picture.fontMapSource = fontMapSource.data();
    EXPECT_EQ(start(), nullptr);
    const Calls tail(host.calls.end() - 3, host.calls.end());
    EXPECT_EQ(tail, (Calls{"beginOutput", "freeMemory", "freeMemory"}));
    EXPECT_EQ(host.callCount("prepareTarget"), 0);
    EXPECT_EQ(host.callCount("openFontMap"), 0);
    EXPECT_EQ(host.callCount("endOutput"), 0);
}

TEST_F(LifecycleTest, FailedPrepareClosesAFontMapItOpened) {
    host.failPrepare = true;
    picture.fontMapSource = fontMapSource.data();
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(host.callCount("closeFontMap"), 1);
    EXPECT_EQ(picture.fontMap, nullptr);
    EXPECT_EQ(host.callCount("endOutput"), 0);
    EXPECT_EQ(host.callCount("setEngineParam"), 0);
}

TEST_F(LifecycleTest, FailedPrepareLeavesTheHostsFontMapOpen) {
    host.failPrepare = true;
    int hostMap = 0;
    picture.fontMap = &hostMap;
    picture.fontMapSource = fontMapSource.data();
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(host.callCount("openFontMap"), 0);
    EXPECT_EQ(host.callCount("closeFontMap"), 0);
    EXPECT_EQ(picture.fontMap, &hostMap);
}

TEST_F(LifecycleTest, EmptyFontMapLocationOpensNothing) {
    std::vector<char> empty = {'x', 'x', 'x', 'x', '\0'};
    picture.fontMapSource = empty.data();
    open();
    EXPECT_EQ(host.callCount("openFontMap"), 0);
    EXPECT_EQ(target->ownsFontMap, 0);
}

TEST_F(LifecycleTest, FontMapThatFailsToOpenIsStillClosed) {
    host.fontMapOpens = false;
    picture.fontMapSource = fontMapSource.data();
    open();
    EXPECT_EQ(target->ownsFontMap, 1);
    shutDownCGMtrg(target);
    target = nullptr;
    EXPECT_EQ(host.callCount("closeFontMap other"), 1) << "closed with the null handle";
}

TEST_F(LifecycleTest, SinkWithoutBeginAndEndWorks) {
    host.hasBeginEnd = false;
    open();
    shutDownCGMtrg(target);
    target = nullptr;
    EXPECT_EQ(host.callCount("beginOutput"), 0);
    EXPECT_EQ(host.callCount("endOutput"), 0);
}

TEST_F(LifecycleTest, IgnoredTypeCodesAreCountedAndReleasedOnce) {
    open();
    const size_t before = mark();
    std::vector<Object<int32_t>> objects;
    for (int32_t type : {2, 7, 9, 11, 16, 26, 33, 35, 37, 0, -5, 1000}) objects.emplace_back(type);
    for (auto& object : objects) {
        EXPECT_EQ(put(object.get()), 1) << object.header.type;
        EXPECT_EQ(host.releases[object.get()], 1) << object.header.type;
    }
    EXPECT_EQ(target->objectCount, 12);
    EXPECT_EQ(mark(), before);
}

TEST_F(LifecycleTest, FailingHandlerStillReleasesTheObject) {
    open();
    host.failWritesFrom = 1;
    Object<int32_t> end(OBJ_END);
    EXPECT_EQ(put(end.get()), 0);
    EXPECT_EQ(host.releases[end.get()], 1);
}

TEST_F(LifecycleTest, ShutDownWithoutEndDiscardsPendingBytes) {
    open();
    shutDownCGMtrg(target);
    target = nullptr;
    EXPECT_EQ(host.writes, 0);
    EXPECT_EQ(host.callCount("endOutput"), 1);
}

TEST_F(LifecycleTest, ShutDownFreesFontCacheNewestFirstThenTheRest) {
    picture.fontMapSource = fontMapSource.data();
    picture.colourMode = 4;  // gives the target a colour table to free
    open();
    std::vector<void*> entries;
    for (int i = 0; i < 3; ++i) {
        auto* entry = static_cast<FontCacheEntry*>(
            host.services.table.allocateCleared(&host.services.table, 1, sizeof(FontCacheEntry)));
        entry->next = target->fontCache;
        target->fontCache = entry;
        entries.push_back(entry);
    }
    host.calls.clear();
    shutDownCGMtrg(target);
    target = nullptr;
    const Calls expected = {"freeMemory", "freeMemory", "freeMemory",  "closeFontMap",
                            "endOutput",  "freeMemory", "freePalette", "freeMemory"};
    EXPECT_EQ(host.calls, expected);
}

}  // namespace
}  // namespace cgmtest
