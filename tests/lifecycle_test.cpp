// Opening, dispatching and shutting down targets: the order of host calls,
// every failure path of creation, and what shut-down returns.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/elements.h"
#include "format/start_state.h"
#include "plugin/handlers/font_cache.h"
#include "reader/decoder.h"
#include "reader/validator.h"
#include "tests/support/draw_objects.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

using Calls = std::vector<std::string>;
namespace start = cgm::start;

class LifecycleTest : public TargetTest {
protected:
    // Returns what creation gives back with no check, so failure tests can expect null. The result
    // is not stored in target; a test that goes on to use the target must assign it itself.
    CgmTarget* start() { return startTrgCGM(host.outputSink(), &picture, nullptr); }
    // The font map location starts at the fifth character: the four leading ones are skipped, so
    // this text reaches the host as "fonts". The fixture owns the characters, which keeps the
    // pointer put into picture valid for the whole test.
    std::vector<char> fontMapSource = {'x', 'x', 'x', 'x', 'f', 'o', 'n', 't', 's', '\0'};
};

TEST_F(LifecycleTest, CreationCallsTheHostInOrder) {
    picture.fontMapSource = fontMapSource.data();
    open();
    // The order carries the clean-up rules tested further down. beginOutput comes before
    // openFontMap, so a refused begin has only two blocks to give back, and the engine parameters
    // wait until prepareTarget has succeeded.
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
    // Comparing the whole log also catches an extra, missing or repeated call, not just a wrong
    // order.
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(target->signature, CGM_TARGET_SIGNATURE);
    // Set because the target opened the map itself. The flag decides whether shut-down closes it;
    // a map the host had already opened leaves it at 0.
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
    // The output colour mode is not a plain copy: a mode of 7 goes in here and 1 is expected out.
    picture.colourMode = 7;
    open();
    EXPECT_EQ(picture.outputCode, 3);
    EXPECT_EQ(picture.outputKind, 1);
    EXPECT_EQ(picture.outputColourMode, 1);
    // 1.5 and -2.0 have exact binary forms, so plain equality is enough for these copies.
    EXPECT_EQ(picture.outputReals[0], 1.5);
    EXPECT_EQ(picture.outputReals[1], -2.0);
    EXPECT_EQ(picture.outputFrame.x1, 1);
    EXPECT_EQ(picture.outputFrame.y2, 4);
}

TEST_F(LifecycleTest, ObjectCountStartsAtZero) {
    open();
    EXPECT_EQ(target->objectCount, 0);
}

// One way to move a fresh target away from its start state. The change edits one attribute family,
// and element is the code that must then turn up in the output.
struct StartStateCase {
    const char* name;
    cgmformat::ElementCode element;
    std::function<void(LineAttributes&, FillAttributes&, MarkerAttributes&, TextAttributes&)> change;
};

class StartStateTest : public LifecycleTest, public ::testing::WithParamInterface<StartStateCase> {
protected:
    // The elements a fresh target writes for one object of each attribute
    // family, after the change.
    std::vector<cgmformat::ElementCode> writtenAfter(const StartStateCase& c) {
        // Built anew on each call, so a change made for one case cannot leak into the next round.
        StartAttributeObjects objects;
        // An empty std::function throws when called, so the baseline round, which passes nullptr,
        // has to be skipped here.
        if (c.change) c.change(objects.line.params, objects.fill.params, objects.marker.params, objects.text.params);
        // The position is taken before the objects go in, so only the elements they cause are
        // decoded, not the ones written while opening.
        const size_t from = mark();
        for (DrawObject* object : objects.all()) EXPECT_EQ(put(object), 1);
        std::vector<cgmformat::ElementCode> codes;
        for (const cgmread::Element& element : cgmread::decodeAll(since(from))) codes.push_back(element.code());
        return codes;
    }
};

TEST_P(StartStateTest, OnlyAChangedValueWritesItsElement) {
    open();
    // The baseline round shows that the start objects agree with the caches. It also uses up the
    // one orientation element a new target still has to write, so what follows comes from the
    // change.
    const auto unchanged = writtenAfter({"", {}, nullptr});
    EXPECT_EQ(unchanged, std::vector<cgmformat::ElementCode>{cgmformat::element::kCharacterOrientation})
        << "the start state itself writes nothing but the first orientation";
    const auto changed = writtenAfter(GetParam());
    // Looks for the element anywhere in the list instead of comparing the whole list, since one
    // change may bring other elements with it.
    EXPECT_NE(std::find(changed.begin(), changed.end(), GetParam().element), changed.end())
        << cgmformat::standardName(GetParam().element);
}

namespace element = cgmformat::element;

// Generic lambdas let each case name just the family it edits. A pattern has no element of its own
// here and shows up as interior style, and the extra line values show up as application data.
// CharacterHeight keeps height and width equal, while Expansion makes them unequal, 1 and 2, to
// get the expansion factor. The names become test name suffixes, so they must be unique and hold
// no spaces.
INSTANTIATE_TEST_SUITE_P(
    Caches, StartStateTest,
    ::testing::Values(
        StartStateCase{"LineType", element::kLineType, [](auto& l, auto&, auto&, auto&) { l.type = 2; }},
        StartStateCase{"LineWidth", element::kLineWidth, [](auto& l, auto&, auto&, auto&) { l.width = 0; }},
        StartStateCase{"LineExtras", element::kApplicationData, [](auto& l, auto&, auto&, auto&) { l.auxB = 1; }},
        StartStateCase{"EdgeType", element::kEdgeType, [](auto&, auto& f, auto&, auto&) { f.edgeType = 2; }},
        StartStateCase{"EdgeWidth", element::kEdgeWidth, [](auto&, auto& f, auto&, auto&) { f.edgeWidth = 0; }},
        StartStateCase{"EdgeVisibility", element::kEdgeVisibility,
                       [](auto&, auto& f, auto&, auto&) { f.edgeVisible = 1; }},
        StartStateCase{"FillStyle", element::kInteriorStyle, [](auto&, auto& f, auto&, auto&) { f.style = 1; }},
        StartStateCase{"FillPattern", element::kInteriorStyle, [](auto&, auto& f, auto&, auto&) { f.pattern = 1; }},
        StartStateCase{"MarkerType", element::kMarkerType, [](auto&, auto&, auto& m, auto&) { m.type = 2056; }},
        StartStateCase{"MarkerSize", element::kMarkerSize, [](auto&, auto&, auto& m, auto&) { m.size = 0; }},
        StartStateCase{"CharacterHeight", element::kCharacterHeight,
                       [](auto&, auto&, auto&, auto& t) { t.height = t.width = 0; }},
        StartStateCase{"Expansion", element::kCharacterExpansionFactor,
                       [](auto&, auto&, auto&, auto& t) { t.height = 1, t.width = 2; }},
        StartStateCase{"TextPath", element::kTextPath, [](auto&, auto&, auto&, auto& t) { t.path = 1; }},
        StartStateCase{"TextAlignment", element::kTextAlignment, [](auto&, auto&, auto&, auto& t) { t.alignV = 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The current font a target starts with: the same description changes
// nothing, any other one writes its record.
TEST_F(LifecycleTest, StartFontWritesNothingAndAnotherFontItsRecord) {
    open();
    // Zeroed first, so every attribute word not set below is 0 and the description matches the
    // start font in full.
    FontSpec font{};
    std::strcpy(font.name, start::kFontName);
    font.attrs[start::kFontFamilyWord] = start::kFontFamily;
    font.attrs[start::kFontPitchWord] = start::kFontPitch;
    font.attrs[start::kFontCharSetWord] = start::kFontCharSet;
    Object<TextAttributes> text(OBJ_TEXT_ATTR);
    text.params = startTextAttributes();
    text.params.font = &font;
    ASSERT_EQ(put(text.get()), 1);
    // Taken after the first put, which may still write the first orientation. The second put of
    // the same object must then add no bytes at all.
    const size_t from = mark();
    ASSERT_EQ(put(text.get()), 1);
    EXPECT_TRUE(since(from).empty());
    // The description is edited in place while text.params.font keeps the same address, so the
    // expected record depends on the contents being compared and not the pointer.
    font.attrs[0] = 1;  // bold
    ASSERT_EQ(put(text.get()), 1);
    const auto elements = cgmread::decodeAll(since(from));
    // A hard assertion, because the next two lines index into the list.
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_TRUE(elements[0].is(element::kTextFontIndex));
    EXPECT_TRUE(elements[1].is(element::kApplicationData));
}

TEST_F(LifecycleTest, MissingServicesCallNothing) {
    // Without the service table there is nothing to allocate with or report to, so creation has to
    // give up before its first host call.
    picture.services = nullptr;
    EXPECT_EQ(start(), nullptr);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(LifecycleTest, FailedTargetAllocationCallsNothingElse) {
    // The number picks which allocation fails, counting from 1: first the target block, then the
    // buffer. The failed attempt is still logged, which is why one call is expected.
    host.failBlockAllocation = 1;
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(host.calls, Calls{"allocateCleared 1 " + std::to_string(sizeof(CgmTarget))});
}

TEST_F(LifecycleTest, FailedBufferAllocationFreesTheTarget) {
    host.failBlockAllocation = 2;
    EXPECT_EQ(start(), nullptr);
    // The target block was already obtained when the buffer was refused, so it has to go back to
    // the host before null is returned.
    EXPECT_EQ(host.calls.back(), "freeMemory");
    EXPECT_EQ(host.callCount("beginOutput"), 0);
}

TEST_F(LifecycleTest, FailedBeginFreesBufferAndTargetOnly) {
    host.failBegin = true;
    picture.fontMapSource = fontMapSource.data();
    EXPECT_EQ(start(), nullptr);
    // Five calls are logged in this case: two allocations, the begin and two frees. The last three
    // show that both blocks are freed straight after the refusal.
    const Calls tail(host.calls.end() - 3, host.calls.end());
    EXPECT_EQ(tail, (Calls{"beginOutput", "freeMemory", "freeMemory"}));
    EXPECT_EQ(host.callCount("prepareTarget"), 0);
    // A map is named, yet it is not opened, because the begin comes first. There is likewise no
    // endOutput for a begin that failed.
    EXPECT_EQ(host.callCount("openFontMap"), 0);
    EXPECT_EQ(host.callCount("endOutput"), 0);
}

TEST_F(LifecycleTest, FailedPrepareClosesAFontMapItOpened) {
    host.failPrepare = true;
    picture.fontMapSource = fontMapSource.data();
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(host.callCount("closeFontMap"), 1);
    // The handle is cleared as well as closed, so the picture does not keep pointing at a map that
    // is gone.
    EXPECT_EQ(picture.fontMap, nullptr);
    // A failed prepare does not call endOutput, even though beginOutput has already succeeded by
    // then.
    EXPECT_EQ(host.callCount("endOutput"), 0);
    EXPECT_EQ(host.callCount("setEngineParam"), 0);
}

TEST_F(LifecycleTest, FailedPrepareLeavesTheHostsFontMapOpen) {
    host.failPrepare = true;
    // Only the address matters: any non-null handle tells the target that the host already has a
    // map open.
    int hostMap = 0;
    picture.fontMap = &hostMap;
    picture.fontMapSource = fontMapSource.data();
    EXPECT_EQ(start(), nullptr);
    // An open map wins over the named location, so nothing is opened. Since the target does not
    // own the map, the failure path must leave both the map and the handle alone.
    EXPECT_EQ(host.callCount("openFontMap"), 0);
    EXPECT_EQ(host.callCount("closeFontMap"), 0);
    EXPECT_EQ(picture.fontMap, &hostMap);
}

TEST_F(LifecycleTest, EmptyFontMapLocationOpensNothing) {
    // Four skipped characters and then the terminator: the location exists but is empty, which
    // counts as no map named.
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
    // Ownership records that the target made the open call, not that it got a usable handle.
    // Creation goes on without a map, and the close call still follows at shut-down.
    EXPECT_EQ(target->ownsFontMap, 1);
    shutDownCGMtrg(target);
    // Shut-down frees the target, so the pointer is cleared to keep it from being used again.
    target = nullptr;
    EXPECT_EQ(host.callCount("closeFontMap other"), 1) << "closed with the null handle";
}

TEST_F(LifecycleTest, SinkWithoutBeginAndEndWorks) {
    // Begin and end are optional as a pair. Both creation and shut-down must check for them before
    // calling.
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
    // The addresses are taken only after the vector has stopped growing. Growth can move the
    // objects, and the releases are counted by address.
    for (auto& object : objects) {
        EXPECT_EQ(put(object.get()), 1) << object.header.type;
        EXPECT_EQ(host.releases[object.get()], 1) << object.header.type;
    }
    // Twelve codes went in, among them 0, a negative one and 1000. An ignored object still counts,
    // although it adds no bytes to the stream.
    EXPECT_EQ(target->objectCount, 12);
    EXPECT_EQ(mark(), before);
}

TEST_F(LifecycleTest, FailingHandlerStillReleasesTheObject) {
    open();
    // Every write from the first one on fails, so the end object cannot flush the buffer and put
    // returns 0. The object still goes back to the host exactly once.
    host.failWritesFrom = 1;
    Object<int32_t> end(OBJ_END);
    EXPECT_EQ(put(end.get()), 0);
    EXPECT_EQ(host.releases[end.get()], 1);
}

TEST_F(LifecycleTest, ShutDownWithoutEndDiscardsPendingBytes) {
    open();
    shutDownCGMtrg(target);
    target = nullptr;
    // Shut-down does not flush: only an end object completes the metafile. The output is still
    // closed once, so the host can release its side.
    EXPECT_EQ(host.writes, 0);
    EXPECT_EQ(host.callCount("endOutput"), 1);
}

TEST_F(LifecycleTest, ShutDownFreesFontCacheNewestFirstThenTheRest) {
    picture.fontMapSource = fontMapSource.data();
    picture.colourMode = 4;  // gives the target a colour table to free
    open();
    std::vector<void*> entries;
    for (int i = 0; i < 3; ++i) {
        // Taken from the host's own allocator, because shut-down hands each entry back through the
        // host's freeMemory.
        auto* entry = static_cast<FontCacheEntry*>(
            host.services.table.allocateCleared(&host.services.table, 1, sizeof(FontCacheEntry)));
        // Each entry goes in at the head of the list, so walking it from fontCache meets the
        // newest one first.
        entry->next = target->fontCache;
        target->fontCache = entry;
        entries.push_back(entry);
    }
    // Drops the calls made by opening and by the three allocations, leaving only what shut-down
    // does.
    host.calls.clear();
    shutDownCGMtrg(target);
    target = nullptr;
    // The first three frees are the cache entries. The font map and the output are closed next,
    // and the remaining blocks and the colour table go last.
    const Calls expected = {"freeMemory", "freeMemory", "freeMemory",  "closeFontMap",
                            "endOutput",  "freeMemory", "freePalette", "freeMemory"};
    EXPECT_EQ(host.calls, expected);
}

// ---- host operations checked at the start ------------------------------------

struct MissingOperationCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
    // comes in through the host argument.
    void (*remove)(TestHost& host);
    bool namesFontMap;  // the picture names a font map for the target to open
    // True where the target can do without the operation and creation must succeed.
    bool starts;
};

class MissingOperationTest : public LifecycleTest, public ::testing::WithParamInterface<MissingOperationCase> {};

// An operation the target calls without asking first, missing, gets null
// before anything is obtained or called; one it can do without does not
// stop the start.
TEST_P(MissingOperationTest, RequiredOperationsAreCheckedBeforeAnything) {
    const MissingOperationCase& c = GetParam();
    if (c.namesFontMap) picture.fontMapSource = fontMapSource.data();
    // Has to happen before start(), since the operations are checked during creation.
    c.remove(host);
    target = start();
    if (c.starts) {
        ASSERT_NE(target, nullptr);
        Object<int32_t> end(OBJ_END);
        // The result 2 means the end object completed the metafile, against 1 for another object
        // that was taken and 0 for a failure. Going this far shows that the target works without
        // the operation, not just that it opens.
        EXPECT_EQ(put(end.get()), 2);
        return;
    }
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(host.calls, Calls{});
    // No allocation may even be attempted. With freeMemory missing, for example, a block obtained
    // first could not be given back.
    EXPECT_EQ(host.allocationAttempts(), 0);
}

// The two font map operations appear twice, because they are required only when the picture names
// a map to open. WriteOutput is taken from the sink, the other required operations from the
// service table.
const MissingOperationCase kMissingOperationCases[] = {
    {"Allocate", [](TestHost& h) { h.services.table.allocate = nullptr; }, false, false},
    {"AllocateCleared", [](TestHost& h) { h.services.table.allocateCleared = nullptr; }, false, false},
    {"FreeMemory", [](TestHost& h) { h.services.table.freeMemory = nullptr; }, false, false},
    {"ReleaseObject", [](TestHost& h) { h.services.table.releaseObject = nullptr; }, false, false},
    {"AllocatePalette", [](TestHost& h) { h.services.table.allocatePalette = nullptr; }, false, false},
    {"DuplicatePalette", [](TestHost& h) { h.services.table.duplicatePalette = nullptr; }, false, false},
    {"FreePalette", [](TestHost& h) { h.services.table.freePalette = nullptr; }, false, false},
    {"MapFontName", [](TestHost& h) { h.services.table.mapFontName = nullptr; }, false, false},
    {"PrepareTarget", [](TestHost& h) { h.services.table.prepareTarget = nullptr; }, false, false},
    {"SetEngineParam", [](TestHost& h) { h.services.table.setEngineParam = nullptr; }, false, false},
    {"EngineSetupA", [](TestHost& h) { h.services.table.engineSetupA = nullptr; }, false, false},
    {"EngineSetupB", [](TestHost& h) { h.services.table.engineSetupB = nullptr; }, false, false},
    {"EngineSetupC", [](TestHost& h) { h.services.table.engineSetupC = nullptr; }, false, false},
    {"WriteOutput", [](TestHost& h) { h.sink.sink.writeOutput = nullptr; }, false, false},
    {"OpenFontMapForANamedMap", [](TestHost& h) { h.services.table.openFontMap = nullptr; }, true, false},
    {"CloseFontMapForANamedMap", [](TestHost& h) { h.services.table.closeFontMap = nullptr; }, true, false},
    {"OpenFontMapWithNoMapNamed", [](TestHost& h) { h.services.table.openFontMap = nullptr; }, false, true},
    {"CloseFontMapWithNoMapNamed", [](TestHost& h) { h.services.table.closeFontMap = nullptr; }, false, true},
    {"BeginAndEndOutput", [](TestHost& h) { h.hasBeginEnd = false; }, false, true},
};

INSTANTIATE_TEST_SUITE_P(Operations, MissingOperationTest, ::testing::ValuesIn(kMissingOperationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The other half of the font map rule: a location is named, but the open handle means neither
// operation will be called, so their absence must not stop creation.
TEST_F(LifecycleTest, FontMapOperationsAreNotNeededWhenTheHostHasTheMapOpen) {
    int hostMap = 0;
    picture.fontMap = &hostMap;
    picture.fontMapSource = fontMapSource.data();
    host.services.table.openFontMap = nullptr;
    host.services.table.closeFontMap = nullptr;
    open();
    EXPECT_EQ(target->ownsFontMap, 0);
}

// ---- objects after a refused end -----------------------------------------------

// One object of each kind that writes, and one that is ignored.
struct SampleObjects {
    Object<RectangleParams> rectangle{OBJ_RECTANGLE};
    Object<LineAttributes> line{OBJ_LINE_ATTR};
    Object<PaletteParams> palette{OBJ_PALETTE};
    Object<TextParams> text{OBJ_TEXT};
    Object<int32_t> ignored{7};
    // Holds the colours that the palette object points to. It lives in the same struct, so the
    // pointer stays valid as long as the sample objects do.
    TestPalette colours{2};

    SampleObjects() {
        rectangle.params = {{0, 0}, {10, 10}};
        line.params = startLineAttributes();
        // Moves the line away from the start state. An object equal to the caches writes nothing
        // anyway and would prove nothing about the refusal.
        line.params.width = 5;
        colours.set(1, 9, 8, 7);
        palette.params = {0, colours.get()};
        text.params.final = 1;
        text.params.string = "after the end";
    }
    DrawObject* of(int32_t type) {
        switch (type) {
            case OBJ_RECTANGLE: return rectangle.get();
            case OBJ_LINE_ATTR: return line.get();
            case OBJ_PALETTE: return palette.get();
            case OBJ_TEXT: return text.get();
            // Any other code gets the object of type 7, one of the ignored types. It must be
            // refused too while the end is pending.
            default: return ignored.get();
        }
    }
};

class PendingEndTest : public LifecycleTest, public ::testing::WithParamInterface<int32_t> {};

// While END PICTURE and END METAFILE wait for the sink, an object returns 0
// and writes nothing, and the end object sent again still completes the
// metafile with END METAFILE last.
TEST_P(PendingEndTest, OnlyTheEndObjectIsTakenWhileTheEpilogueWaits) {
    open();
    // Only the first write fails, so the end object sent again later can go through.
    host.failWrite = 1;
    Object<int32_t> end(OBJ_END);
    ASSERT_EQ(put(end.get()), 0);
    // The closing elements are already in the buffer. The flag lets the second end object send
    // them without adding them twice.
    ASSERT_EQ(target->epilogueBuffered, 1);
    SampleObjects samples;
    DrawObject* object = samples.of(GetParam());
    const Bytes before = stream();
    const int writes = host.writes;
    EXPECT_EQ(put(object), 0);
    // The refusal is reported for this call only. The target's lasting failure stays clear, which
    // is what allows the end object to succeed afterwards.
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_END_PENDING);
    EXPECT_EQ(target->failure, CGM_FAILURE_NONE);
    // A refused object is released like any other, so the host need not treat it specially.
    EXPECT_EQ(host.releases[object], 1);
    EXPECT_EQ(toHex(stream()), toHex(before));
    EXPECT_EQ(host.writes, writes) << "the sink is not called";
    ASSERT_EQ(put(end.get()), 2);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_NONE);
    EXPECT_TRUE(cgmread::validate(host.output).empty());
    // Each header packs class, element id and length into 4, 7 and 5 bits. END PICTURE is class 0,
    // id 5, and 5 * 32 gives 00 A0; END METAFILE is id 2, and 2 * 32 gives 00 40. Neither has
    // parameters, so these four bytes are both elements.
    EXPECT_EQ(toHex(Bytes(host.output.end() - 4, host.output.end())), "00 A0 00 40");
}

INSTANTIATE_TEST_SUITE_P(Objects, PendingEndTest,
                         ::testing::Values(OBJ_RECTANGLE, OBJ_LINE_ATTR, OBJ_PALETTE, OBJ_TEXT, 7));

}  // namespace
}  // namespace cgmtest
